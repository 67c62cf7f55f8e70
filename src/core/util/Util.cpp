#include "Util.h"

#include "AlertView.h"
#include "Clock.h"
#include "Preferences.h"
#include "SecurityUtil.h"
#include "Value.h"
#include "WholeText.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Base of the random text: adding any 32-bit number keeps it a minus sign and
// 19 digits, so only the last ten digits change from one login to the next.
constexpr qint64 kRandomTextBase = -5278394017600000000LL;
static_assert(kRandomTextBase >= std::numeric_limits<qint64>::min());
static_assert(kRandomTextBase + qint64(UINT32_MAX) <= -1000000000000000000LL);

constexpr int kCutLength = 8;
constexpr int kCutStarts = 13;
constexpr char kMissingKeyMessage[] = "密钥为空，内容解析失败";

QVariantMap keyAndIv(const QString &key) {
  if (key.isEmpty()) return {};
  return {{"key", key}, {"iv", Util::reversed(key)}};
}

bool isNullPiece(const QVariant &v) { return Value::isMissing(v) || Value::isNull(v); }

}  // namespace

QString Util::reversed(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (auto it = text.crbegin(); it != text.crend(); ++it) out.append(*it);
  return out;
}

QString Util::sessionKey(const QString &phone, const QString &randomText, int start) {
  if (phone.size() < 11 || start < 0 || randomText.size() < start + kCutLength) return {};
  return phone.mid(4, 4) + randomText.mid(start, kCutLength) + phone.mid(7, 4);
}

QVariantMap Util::getKeyAndIv() {
  auto *random = QRandomGenerator::system();
  const QString cct = QString::number(kRandomTextBase + qint64(random->generate()));
  const int start = int(random->generate() % kCutStarts);
  auto &prefs = Preferences::standard();
  const QString key = sessionKey(Value::str(prefs.objectForKey("tempPhone")), cct, start);
  if (key.isEmpty()) return {};

  const QString iv = reversed(key);
  const QString bt = QString::number(start);
  const QString at = QString::number(start + kCutLength);
  prefs.setObject("keyValue", key);
  prefs.setObject("iv", iv);
  prefs.setObject("cct", cct);
  prefs.setObject("bt", bt);
  prefs.setObject("at", at);
  prefs.synchronize();
  return {{"key", key}, {"iv", iv}, {"bt", bt}, {"at", at}, {"cct", cct}};
}

QVariantMap Util::returnKeyAndIv() {
  const auto &prefs = Preferences::standard();
  const QString phone = Value::str(prefs.objectForKey("tempPhone"));
  const QVariant serverCct = prefs.objectForKey("serverCct");
  if (!Value::isString(serverCct) && !Value::isNumber(serverCct)) return {};
  const qint64 start = Value::longLongValue(prefs.objectForKey("serverBt"));
  if (start < 0 || start > std::numeric_limits<int>::max()) return {};
  return keyAndIv(sessionKey(phone, Value::str(serverCct), int(start)));
}

std::optional<QString> Util::encodingStringWithCodingString(const QVariant &coded, const QVariant &coding,
                                                            const QVariant &startLocal, int keyLength) {
  if (isNullPiece(coded) || isNullPiece(coding) || isNullPiece(startLocal))
    return QString::fromUtf8(kMissingKeyMessage);
  const QString codingText = Value::str(coding);
  const qint64 start = Value::longLongValue(startLocal);
  // Compared without adding, so a huge start cannot wrap round into range.
  if (keyLength <= 0 || start < 0 || keyLength > codingText.size() || start > codingText.size() - keyLength)
    return std::nullopt;
  const QString key = codingText.mid(int(start), keyLength);
  return SecurityUtil::decryptAESData(Value::str(coded), key, reversed(key));
}

QString Util::getCurrentTimeString() {
  return Clock::instance().currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
}

int Util::windowsFix() {
  // Our platform lays screens out under the status bar, as the phone does from version 7 on.
  return 20;
}

void Util::showAlert(const QString &title, const QString &message) {
  // The alert releases itself once dismissed.
  (new ui::AlertView(title, message, nullptr, QStringLiteral("确定")))->show();
}

QString Util::md5Hash(const QString &text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString Util::sha1(const QString &text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString Util::getWebString(const QString &address) {
  return address + (address.contains('?') ? "&External=true" : "?External=true");
}

// Like the platform's range search, the empty text is found nowhere.
bool Util::containsString(const QString &a, const QString &b) { return !a.isEmpty() && b.contains(a); }

QColor Util::getColor(const QString &rrggbb) {
  static const QRegularExpression sixHexDigits = wholeTextPattern(QStringLiteral("[0-9A-Fa-f]{6}"));
  if (!sixHexDigits.match(rrggbb).hasMatch()) return {};
  const uint rgb = rrggbb.toUInt(nullptr, 16);
  return QColor::fromRgb((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

QSizeF Util::sizeWithString(const QVariant &text, const QSizeF &size, const QFont &font) {
  QString s = isNullPiece(text) ? QString() : Value::str(text);
  if (s.isEmpty()) return QSizeF(0, 0);
  // Hard line breaks end a line, as in the phone's text drawing.
  s.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
  s.replace('\n', QChar::LineSeparator);
  s.replace('\r', QChar::LineSeparator);

  QTextLayout layout(s, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setCacheEnabled(false);

  double width = 0, height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLeadingIncluded(true);
    line.setLineWidth(size.width());
    // Lines below the maximum height are cut off; the first line always shows.
    if (height > 0 && height + line.height() > size.height()) break;
    width = std::max(width, line.naturalTextWidth());
    height += line.height();
  }
  layout.endLayout();
  // In whole pixels, rounded up: a frame of this size holds the text as it is
  // drawn (a fraction of a pixel short, an eliding label shows only "…").
  return QSizeF(std::min(std::ceil(width), size.width()), std::ceil(height));
}
