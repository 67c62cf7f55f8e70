#include "SmsCodeBook.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include "Standin.h"

namespace {
QString keyOf(const QString &phone, const QString &kind) { return phone + QLatin1Char('/') + kind; }
}  // namespace

SmsCodeBook &SmsCodeBook::of(Standin &standin) {
  // Search and creation happen under one lock, so two first calls at once cannot make two books.
  static std::mutex creation;
  std::lock_guard<std::mutex> lock(creation);
  // The class declares no Q_OBJECT, so it is the object name that tells the book from other direct
  // children.
  if (auto *book = standin.findChild<SmsCodeBook *>(QStringLiteral("smsCodeBook"), Qt::FindDirectChildrenOnly))
    return *book;
  auto *book = new SmsCodeBook(&standin);
  book->setObjectName(QStringLiteral("smsCodeBook"));
  return *book;
}

bool SmsCodeBook::fresh(TimePoint issuedAt) { return std::chrono::steady_clock::now() - issuedAt < kLifetime; }

QString SmsCodeBook::issue(const QString &phone, const QString &kind) {
  // Draws 0 to 999999 and pads with zeros: 4271 becomes "004271".
  const QString code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
  std::lock_guard<std::mutex> lock(mutex_);
  codes_.insert(keyOf(phone, kind), Code{code, std::chrono::steady_clock::now(), 0});
  // Kept by phone alone, so it holds the latest code of whichever kind; consume does not touch it.
  last_.insert(phone, LastCode{code, kind});
  return code;
}

bool SmsCodeBook::consume(const QString &phone, const QString &kind, const QString &typed) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = codes_.find(keyOf(phone, kind));
  if (it == codes_.end()) return false;
  if (!fresh(it->issuedAt)) {
    codes_.erase(it);
    return false;
  }
  if (typed.isEmpty() || typed != it->code) {
    // Counted before the comparison, so the fifth wrong try erases the code and the right one then
    // fails too. An empty entry counts as wrong; a newly issued code starts again at 0.
    if (++it->failures >= kMaxFailures) codes_.erase(it);
    return false;
  }
  codes_.erase(it);
  return true;
}

std::optional<SmsCodeBook::LastCode> SmsCodeBook::lastCode(const QString &phone) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = last_.constFind(phone);
  if (it == last_.constEnd()) return std::nullopt;
  return *it;
}

void SmsCodeBook::markProven(const QString &phone) {
  std::lock_guard<std::mutex> lock(mutex_);
  proven_.insert(phone, std::chrono::steady_clock::now());
}

bool SmsCodeBook::isProven(const QString &phone) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = proven_.constFind(phone);
  // Asking does not use the proof up: it holds until the lifetime since the last markProven has
  // passed.
  return it != proven_.constEnd() && fresh(*it);
}

QString SmsCodeBook::issueToken(const QString &phone, bool needsIdentity) {
  const QByteArray random = QByteArray::number(QRandomGenerator::system()->generate64()) +
                            QByteArray::number(QRandomGenerator::system()->generate64());
  const QString value = QString::fromLatin1(QCryptographicHash::hash(random, QCryptographicHash::Sha256).toHex());
  std::lock_guard<std::mutex> lock(mutex_);
  // One live token a phone: a new verification replaces the old one.
  for (auto it = tokens_.begin(); it != tokens_.end();) {
    if (it->token.phone == phone) it = tokens_.erase(it);
    else ++it;
  }
  tokens_.insert(value, TokenEntry{Token{phone, needsIdentity, false}, std::chrono::steady_clock::now(), 0});
  return value;
}

std::optional<SmsCodeBook::Token> SmsCodeBook::token(const QString &value) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tokens_.constFind(value);
  if (value.isEmpty() || it == tokens_.constEnd() || !fresh(it->issuedAt)) return std::nullopt;
  // The caller gets a copy, in which a later markIdentityChecked does not show.
  return it->token;
}

void SmsCodeBook::markIdentityChecked(const QString &value) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tokens_.find(value);
  // Age is not looked at here; token() still refuses an expired one.
  if (it != tokens_.end()) it->token.identityChecked = true;
}

void SmsCodeBook::failIdentity(const QString &value) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tokens_.find(value);
  if (it != tokens_.end() && ++it->failures >= kMaxFailures) tokens_.erase(it);
}

void SmsCodeBook::dropToken(const QString &value) {
  std::lock_guard<std::mutex> lock(mutex_);
  tokens_.remove(value);
}
