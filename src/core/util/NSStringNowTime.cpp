// Time texts, measuring and small text helpers of NSStringNow.
#include "NSStringNow.h"

#include "Clock.h"
#include "JsonText.h"
#include "Screen.h"
#include "Util.h"
#include "Value.h"


namespace {

constexpr char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
constexpr qint64 kLargestSecondsStamp = 140000000000LL;
constexpr qint64 kSecondsPerDay = 86400;
// Beyond this many days the calendar has no date to show.
constexpr qint64 kMaxDays = 100000000LL;

QString formatted(const QDateTime &t, const char *format) { return t.toString(QString::fromLatin1(format)); }

// "凌晨09:05", "下午3:05" ...: the day part by hour; the afternoon and evening
// use the hour minus 12 without a leading zero.
QString dayPartText(int hour, const QString &hourText, const QString &minuteText) {
  if (hour < 0 || hour > 23) return QString();
  if (hour <= 5) return QString("凌晨%1:%2").arg(hourText, minuteText);
  if (hour <= 11) return QString("上午%1:%2").arg(hourText, minuteText);
  if (hour <= 17) return QString("下午%1:%2").arg(hour - 12).arg(minuteText);
  return QString("晚上%1:%2").arg(hour - 12).arg(minuteText);
}

}  // namespace

QString NSStringNow::nowTimeString() { return formatted(Clock::instance().currentDateTime(), kTimeFormat); }

QString NSStringNow::nowTimeString1() {
  return formatted(Clock::instance().currentDateTime(), "yyyy-MM-ddHH:mm:ss");
}

QString NSStringNow::timeFromString(qint64 stamp) {
  const qint64 seconds = stamp > kLargestSecondsStamp ? stamp / 1000 : stamp;
  return formatted(QDateTime::fromSecsSinceEpoch(seconds, Clock::instance().timeZone()), kTimeFormat);
}

QString NSStringNow::dateStringFromDays(const QString &daysWithUnit) {
  const qint64 days = Value::longLongValue(daysWithUnit.left(daysWithUnit.size() - 1));
  if (days > kMaxDays || days < -kMaxDays) return QString();
  return formatted(Clock::instance().currentDateTime().addSecs(days * kSecondsPerDay), kTimeFormat);
}

QString NSStringNow::getStringForTime(const QString &time) {
  // "yyyy-MM-dd HH:mm" at least; a shorter text has no fields to compare.
  if (time.size() < 16) return QString();
  const QDateTime now = Clock::instance().currentDateTime();
  const QString nowText = formatted(now, kTimeFormat);
  const QString hourText = time.mid(11, 2), minuteText = time.mid(14, 2);
  bool hourOk = false;
  const int hour = hourText.toInt(&hourOk);
  const int h = hourOk ? hour : -1;

  // Yesterday by the calendar, so that a time from just before midnight
  // reads "昨天" on the first of a month or a year too.
  const QDate given(time.mid(0, 4).toInt(), time.mid(5, 2).toInt(), time.mid(8, 2).toInt());
  if (given.isValid() && given == now.date().addDays(-1)) {
    const QString text = dayPartText(h, hourText, minuteText);
    return text.isEmpty() ? text : "昨天" + text;
  }
  if (time.mid(0, 4) != nowText.mid(0, 4)) return time;
  if (time.mid(5, 2) != nowText.mid(5, 2)) return time.mid(5, 11);
  if (time.mid(8, 2) == nowText.mid(8, 2)) return dayPartText(h, hourText, minuteText);
  return time.mid(5, 11);
}

QSizeF NSStringNow::getLengthFromString(const QVariant &text, const QFont &font) {
  return getLengthFromString(text, font, ui::Screen::width());
}

QSizeF NSStringNow::getLengthFromString(const QVariant &text, const QFont &font, double largeWidth) {
  return Util::sizeWithString(text, QSizeF(largeWidth - 20, ui::Screen::height() - 120), font);
}

bool NSStringNow::stringIsCanPublish(const QString &text) {
  if (text.isEmpty()) return false;  // nothing to publish
  return !text.startsWith(' ') && !text.endsWith(' ');
}

QString NSStringNow::getJSONStrWithPragma(const QVariantMap &dict) {
  QVariantMap copy;
  for (auto it = dict.cbegin(); it != dict.cend(); ++it) copy.insert(it.key(), Value::str(it.value()));
  return QString::fromUtf8(JsonText::toJson(copy));
}
