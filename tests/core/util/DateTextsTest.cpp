// Date and time texts with a pinned clock, zone and locale.
#include <gtest/gtest.h>
#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <limits>
#include <memory>
#include "Clock.h"
#include "DateFormatter.h"
#include "NSDateCategory.h"
#include "NSDateFormatterCategory.h"
#include "NSDateUtils.h"

// A namespace of its own: the test programs are built in unity batches.
namespace date_texts_test {

// Pins "now", the zone and the locale, then compares the exact texts and instants the date helpers
// return. The fixture starts each test at 2015-06-10 15:00 in Shanghai with the Chinese locale.
// Tables then move the clock with setNow(), and at() turns wall-clock text into an instant in the
// clock's current zone. The clock and the default locale are process-wide, so both are put back
// after each test. The locales differ in their hour style and in the day that starts a week.
const QLocale kChina(QLocale::Chinese, QLocale::China);                                        // 24-hour
const QLocale kTaiwan(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);  // 12-hour
const QLocale kUs(QLocale::English, QLocale::UnitedStates);                                    // 12-hour
const QLocale kUk(QLocale::English, QLocale::UnitedKingdom);                                   // 24-hour

class DateTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLocale_ = QLocale();
    QLocale::setDefault(kChina);
    clock_ = std::make_shared<VirtualClock>(0, QTimeZone("Asia/Shanghai"));
    Clock::install(clock_);
    // Comes after the clock is created, because the text is read in the clock's zone.
    setNow("2015-06-10 15:00");
  }
  void TearDown() override {
    Clock::install(nullptr);
    QLocale::setDefault(savedLocale_);
  }
  // Local wall-clock time in the clock's zone, "yyyy-MM-dd HH:mm[:ss]".
  QDateTime at(const QString &text) const {
    // Sixteen characters is a text without seconds, such as "2015-06-10 15:00"; it gets ":00" so
    // that one pattern fits both forms.
    const QString full = text.size() == 16 ? text + QStringLiteral(":00") : text;
    QDateTime d = QDateTime::fromString(full, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The parsed value supplies just the date and time fields, which are rebuilt in the clock's
    // zone. In Shanghai, 15:00 therefore becomes 07:00 UTC.
    return QDateTime(d.date(), d.time(), clock_->timeZone());
  }
  // The clock counts in seconds, hence the division. The text is read in the zone set at this
  // moment, so a test that changes the zone does so first.
  void setNow(const QString &text) { clock_->setNow(at(text).toMSecsSinceEpoch() / 1000.0); }
  // Moves the zone and leaves the instant alone: the same "now" gets another wall-clock reading.
  void setZone(const char *id) { clock_->setTimeZone(QTimeZone(id)); }

  std::shared_ptr<VirtualClock> clock_;
  QLocale savedLocale_;
};

// Two wall-clock texts for at() and the expected result in UTF-8. The day-distance test uses the
// first two as start and end, and the third as a number.
struct TimeCase {
  const char *now;
  const char *when;
  const char *expected;
};

TEST_F(DateTexts, LocaleClockStyleIsReadFromTheLocale) {
  EXPECT_FALSE(DateFormatter::usesTwelveHourClock(kChina));
  EXPECT_FALSE(DateFormatter::usesTwelveHourClock(kUk));
  EXPECT_TRUE(DateFormatter::usesTwelveHourClock(kTaiwan));
  EXPECT_TRUE(DateFormatter::usesTwelveHourClock(kUs));
}

// The choice goes by calendar day: today gives the bare time, yesterday adds 昨天, and other days,
// future ones included, give month and day. The year is not shown, so 2014-06-10 reads "06-10
// 15:00".
TEST_F(DateTexts, FormattedTimeInA24HourLocale) {
  const TimeCase cases[] = {
      {"2015-06-10 15:00", "2015-06-10 00:00", "00:00"},
      {"2015-06-10 15:00", "2015-06-10 08:05", "08:05"},
      {"2015-06-10 15:00", "2015-06-10 11:59", "11:59"},
      {"2015-06-10 15:00", "2015-06-10 12:00", "12:00"},
      {"2015-06-10 15:00", "2015-06-10 23:59", "23:59"},
      // Late last night is yesterday, not today.
      {"2015-06-10 15:00", "2015-06-09 23:30", "昨天23:30"},
      {"2015-06-10 15:00", "2015-06-09 20:00", "昨天20:00"},
      {"2015-06-10 15:00", "2015-06-09 00:00", "昨天00:00"},
      // The day before yesterday is a date, even within 25 hours of midnight.
      {"2015-06-10 15:00", "2015-06-08 23:30", "06-08 23:30"},
      {"2015-06-10 15:00", "2015-06-08 22:00", "06-08 22:00"},
      {"2015-06-10 15:00", "2015-06-03 09:00", "06-03 09:00"},
      {"2015-06-10 15:00", "2014-06-10 15:00", "06-10 15:00"},
      {"2015-06-10 15:00", "2015-06-11 00:30", "06-11 00:30"},
      {"2015-06-10 00:00", "2015-06-09 23:59", "昨天23:59"},
      {"2015-06-10 00:00", "2015-06-10 00:00", "00:00"},
      {"2015-06-10 23:59", "2015-06-10 00:01", "00:01"},
      // Year end: today still lies in this year, yesterday across New Year.
      {"2015-12-31 10:00", "2015-12-31 08:00", "08:00"},
      {"2015-12-31 10:00", "2015-12-30 08:00", "昨天08:00"},
      {"2016-01-01 00:10", "2015-12-31 23:50", "昨天23:50"},
      {"2016-01-01 00:10", "2015-12-30 23:50", "12-30 23:50"},
  };
  // The British locale has to give the same Chinese texts; the locale decides the hour style, not
  // the language.
  for (const QLocale &locale : {kChina, kUk}) {
    QLocale::setDefault(locale);
    for (const TimeCase &c : cases) {
      setNow(c.now);
      EXPECT_EQ(NSDateCategory::formattedTime(at(c.when)), QString::fromUtf8(c.expected))
          << locale.name().toStdString() << " now " << c.now << " date " << c.when;
    }
  }
}

// Today's times get a word for the part of the day: 凌晨 before 07:00, 上午 before 12:00, 下午 before
// 18:00, then 晚上. The hour is padded and runs to 12, so 00:00 reads 12:00 and 17:59 reads 05:59.
// Yesterday and dates keep the 24-hour form even here.
TEST_F(DateTexts, FormattedTimeInA12HourLocale) {
  const TimeCase cases[] = {
      {"2015-06-10 15:00", "2015-06-10 00:00", "凌晨12:00"},
      {"2015-06-10 15:00", "2015-06-10 05:30", "凌晨05:30"},
      {"2015-06-10 15:00", "2015-06-10 06:59", "凌晨06:59"},
      {"2015-06-10 15:00", "2015-06-10 07:00", "上午07:00"},
      {"2015-06-10 15:00", "2015-06-10 11:59", "上午11:59"},
      {"2015-06-10 15:00", "2015-06-10 12:00", "下午12:00"},
      {"2015-06-10 15:00", "2015-06-10 17:59", "下午05:59"},
      {"2015-06-10 15:00", "2015-06-10 18:00", "晚上06:00"},
      {"2015-06-10 15:00", "2015-06-10 19:45", "晚上07:45"},
      {"2015-06-10 15:00", "2015-06-10 23:59", "晚上11:59"},
      // Not "凌晨11:30": 23:30 of yesterday is yesterday.
      {"2015-06-10 15:00", "2015-06-09 23:30", "昨天23:30"},
      {"2015-06-10 15:00", "2015-06-08 23:30", "06-08 23:30"},
      // Tomorrow's 00:30 is not "晚上12:30" of today.
      {"2015-06-10 15:00", "2015-06-11 00:30", "06-11 00:30"},
      {"2015-06-10 00:00", "2015-06-09 23:59", "昨天23:59"},
  };
  for (const QLocale &locale : {kTaiwan, kUs}) {
    QLocale::setDefault(locale);
    for (const TimeCase &c : cases) {
      setNow(c.now);
      EXPECT_EQ(NSDateCategory::formattedTime(at(c.when)), QString::fromUtf8(c.expected))
          << locale.name().toStdString() << " now " << c.now << " date " << c.when;
    }
  }
}

// 16:30 UTC on the 9th is 00:30 on the 10th in Shanghai, the same day as "now", which is 15:00
// there. In UTC "now" is 07:00 on the 10th, so the same message falls on yesterday.
TEST_F(DateTexts, FormattedTimeUsesTheClockZone) {
  const QDateTime message = QDateTime(QDate(2015, 6, 9), QTime(16, 30), QTimeZone::utc());
  const double nowUtc = QDateTime(QDate(2015, 6, 10), QTime(7, 0), QTimeZone::utc()).toMSecsSinceEpoch() / 1000.0;
  clock_->setNow(nowUtc);
  EXPECT_EQ(NSDateCategory::formattedTime(message), QStringLiteral("00:30"));  // Shanghai: today 00:30
  setZone("UTC");
  EXPECT_EQ(NSDateCategory::formattedTime(message), QStringLiteral("昨天16:30"));
}

TEST_F(DateTexts, FormattedTimeOnADaylightSavingDayUsesTheWallClockHour) {
  // New York springs forward at 02:00 on 2015-03-08: 07:00 is morning even
  // though only six hours have passed since midnight.
  setZone("America/New_York");
  QLocale::setDefault(kUs);
  setNow("2015-03-08 12:00");
  EXPECT_EQ(NSDateCategory::formattedTime(at("2015-03-08 07:00")), QStringLiteral("上午07:00"));
  setNow("2015-03-09 09:00");
  // The two instants are 23 hours apart, less than one full day, yet the calendar date differs by
  // one.
  EXPECT_EQ(NSDateUtils::stringYearMonthDayCompareToday(at("2015-03-08 10:00")), QStringLiteral("昨天"));
  EXPECT_EQ(NSDateCategory::daysBetweenCurrentDateAndDate(at("2015-03-08 10:00")), -1);
}

// Values above 140000000000 are taken as milliseconds; that value and anything below, negatives
// included, are taken as seconds. So 1.5 becomes 1500 ms and -1000 becomes -1000000 ms. NaN,
// infinity and numbers too large for a date give an invalid date.
TEST_F(DateTexts, MillisecondStamps) {
  const QDateTime instant = at("2015-06-10 15:00");
  const qint64 ms = instant.toMSecsSinceEpoch();
  struct Case {
    double value;
    double expectedMs;  // NaN: no date
  } cases[] = {
      {double(ms), double(ms)},
      {double(ms / 1000), double(ms)},
      {140000000000.0, 140000000000000.0},  // the threshold itself is seconds
      {140000000001.0, 140000000001.0},
      {0.0, 0.0},
      {-1000.0, -1000000.0},
      {1.5, 1500.0},
      {std::nan(""), std::nan("")},
      {std::numeric_limits<double>::infinity(), std::nan("")},
      {1e300, std::nan("")},
  };
  for (const Case &c : cases) {
    const QDateTime d = NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(c.value);
    // NaN never equals itself, so the marker for "no date" has to be tested with isnan.
    if (std::isnan(c.expectedMs)) {
      EXPECT_FALSE(d.isValid()) << c.value;
      EXPECT_TRUE(NSDateCategory::formattedTime(d).isNull());
    } else {
      ASSERT_TRUE(d.isValid()) << c.value;
      EXPECT_EQ(NSDateCategory::timeIntervalSince1970InMilliSecond(d), c.expectedMs) << c.value;
    }
  }
  EXPECT_EQ(NSDateCategory::formattedTimeFromTimeInterval(ms), QStringLiteral("15:00"));
  EXPECT_EQ(NSDateCategory::formattedTimeFromTimeInterval(ms / 1000), QStringLiteral("15:00"));
  // 86400000 ms is 24 hours, which lands on the same time yesterday.
  EXPECT_EQ(NSDateCategory::formattedTimeFromTimeInterval(ms - 86400000), QStringLiteral("昨天15:00"));
}

// Minutes and hours are not cut: 100 s is 1.67 minutes and reads 2, 5400 s is 1.5 hours and reads
// 2, and 3599 s reads 60 minutes. At 40 days the text is a month and day, and from 365 days a
// number of years. A future time reads like one less than a minute old.
TEST_F(DateTexts, TimeIntervalDescription) {
  struct Case {
    qint64 secondsFromNow;
    const char *expected;
  } cases[] = {
      {3600, "1分钟内"},       {0, "1分钟内"},          {-59, "1分钟内"},        {-60, "1分钟前"},
      {-100, "2分钟前"},       {-3599, "60分钟前"},     {-3600, "1小时前"},      {-5400, "2小时前"},
      {-86399, "24小时前"},    {-86400, "1天前"},       {-29 * 86400, "29天前"}, {-40 * 86400, "5月1日"},
      {-364 * 86400, "6月11日"}, {-365 * 86400, "1年前"}, {-400 * 86400, "1年前"}, {-3 * 365 * 86400, "3年前"},
  };
  // Equals the fixture's "now", so each offset is exactly the age the helper computes.
  const QDateTime now = at("2015-06-10 15:00");
  for (const auto &c : cases)
    EXPECT_EQ(NSDateCategory::timeIntervalDescription(now.addSecs(c.secondsFromNow)), QString::fromUtf8(c.expected))
        << c.secondsFromNow;
}

// Recent times read as an age, and that comes before the day check: at 00:30, 21:30 of the evening
// before is "3小时前", not 昨天. Seven hours back is too old for an age and gets the day word with the
// time. A future time, even tomorrow's, reads 1分钟内.
TEST_F(DateTexts, FormattedDateDescription) {
  const TimeCase cases[] = {
      {"2015-06-10 15:00", "2015-06-10 14:59", "1分钟前"},
      {"2015-06-10 15:00", "2015-06-10 12:00", "3小时前"},
      {"2015-06-10 15:00", "2015-06-10 08:00", "今天 08:00"},
      {"2015-06-10 00:30", "2015-06-09 21:30", "3小时前"},
      {"2015-06-10 00:30", "2015-06-09 17:30", "昨天 17:30"},
      {"2015-06-10 15:00", "2015-06-09 08:00", "昨天 08:00"},
      {"2015-06-10 15:00", "2015-06-08 23:00", "2015-06-08 23:00"},
      {"2015-06-10 15:00", "2015-06-11 08:00", "1分钟内"},
  };
  for (const TimeCase &c : cases) {
    setNow(c.now);
    EXPECT_EQ(NSDateCategory::formattedDateDescription(at(c.when)), QString::fromUtf8(c.expected)) << c.when;
  }
}

// Uses an unpadded 12-hour time even in this 24-hour locale: 00:10 reads 上午12:10. Six days back
// still gives the weekday name, seven days back gives the full date, and the day after tomorrow
// gets its weekday too.
TEST_F(DateTexts, MinuteDescription) {
  // 2015-06-10 is a Wednesday.
  const TimeCase cases[] = {
      {"2015-06-10 15:00", "2015-06-10 09:05", "上午9:05"},
      {"2015-06-10 15:00", "2015-06-10 13:05", "下午1:05"},
      {"2015-06-10 15:00", "2015-06-10 00:10", "上午12:10"},
      {"2015-06-10 15:00", "2015-06-09 20:00", "昨天 下午8:00"},
      {"2015-06-10 15:00", "2015-06-07 10:00", "星期日 上午10:00"},
      {"2015-06-10 15:00", "2015-06-04 10:00", "星期四 上午10:00"},
      {"2015-06-10 15:00", "2015-06-03 10:00", "2015-06-03 上午10:00"},
      {"2015-06-10 15:00", "2015-06-12 10:00", "星期五 上午10:00"},
  };
  for (const TimeCase &c : cases) {
    setNow(c.now);
    EXPECT_EQ(NSDateCategory::minuteDescription(at(c.when)), QString::fromUtf8(c.expected)) << c.when;
  }
}

TEST_F(DateTexts, FixedFormatTexts) {
  // A day earlier than the clock's "now", so a result from the argument cannot be confused with
  // one from the forms that take no date.
  const QDateTime d = at("2015-06-09 13:05:07");
  EXPECT_EQ(NSDateUtils::stringTime(d), "13:05");
  EXPECT_EQ(NSDateUtils::timeHourMinute(d), "13:05");
  EXPECT_EQ(NSDateUtils::stringYearMonthDay(d), "2015-06-09");
  EXPECT_EQ(NSDateUtils::stringYearMonthDayWithDate(d), "2015-06-09");
  EXPECT_EQ(NSDateUtils::stringYearMonthDayWithDate(), "2015-06-10");
  EXPECT_EQ(NSDateUtils::stringMonthDay(d), "06.09");
  EXPECT_EQ(NSDateUtils::dateMonthDayWithDate(), "06.10");
  EXPECT_EQ(NSDateUtils::stringYearMonthDayHourMinuteSecond(d), "2015-06-09 13:05:07");
  EXPECT_EQ(NSDateUtils::string(d), "2015-06-09 13:05:07");
  EXPECT_EQ(NSDateUtils::stringCutSeconds(d), "2015-06-09 13:05");
  // 年 is quoted in the pattern while 月 and 日 stand bare; each comes through as written.
  EXPECT_EQ(NSDateUtils::stringWithFormat(d, "yyyy'年'M月d日 EEEE"), QStringLiteral("2015年6月9日 星期二"));
  EXPECT_EQ(NSDateUtils::stringLoacalDate(), "2015-06-10 15:00:00");
  EXPECT_EQ(NSDateUtils::weekdayString(), QStringLiteral("星期三"));
  // Digits stay ASCII for the server whatever the locale.
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  EXPECT_EQ(NSDateUtils::string(d), "2015-06-09 13:05:07");
}

// The markers do not change the hour, which stays in 24-hour form: 下午13:05. The am or pm also goes
// in front of the time, and with both markers it precedes the Chinese word.
TEST_F(DateTexts, HourMinuteWithMarkers) {
  struct Case {
    const char *when;
    const char *prefix;
    const char *suffix;
    const char *both;
  } cases[] = {
      {"2015-06-10 00:30", "上午00:30", "am00:30", "am上午00:30"},
      {"2015-06-10 11:59", "上午11:59", "am11:59", "am上午11:59"},
      // Noon and after is afternoon.
      {"2015-06-10 12:30", "下午12:30", "pm12:30", "pm下午12:30"},
      {"2015-06-10 13:05", "下午13:05", "pm13:05", "pm下午13:05"},
      {"2015-06-10 23:59", "下午23:59", "pm23:59", "pm下午23:59"},
  };
  for (const auto &c : cases) {
    const QDateTime d = at(c.when);
    EXPECT_EQ(NSDateUtils::timeHourMinuteWithPrefix(d), QString::fromUtf8(c.prefix)) << c.when;
    EXPECT_EQ(NSDateUtils::timeHourMinuteWithSuffix(d), QString::fromUtf8(c.suffix)) << c.when;
    EXPECT_EQ(NSDateUtils::timeHourMinuteWithPrefix(d, true, true), QString::fromUtf8(c.both)) << c.when;
    // Skips the 11 characters of "2015-06-10 ", which leaves the bare time expected when both
    // markers are off.
    EXPECT_EQ(NSDateUtils::timeHourMinuteWithPrefix(d, false, false), QString::fromUtf8(c.when).mid(11));
  }
}

// Dates are compared, not hours: midnight nine hours ahead is already 明天, while 23:59 two dates
// back is a plain date.
TEST_F(DateTexts, CompareToday) {
  const TimeCase cases[] = {
      {"2015-06-10 15:00", "2015-06-10 00:00", "今天"},
      {"2015-06-10 15:00", "2015-06-10 23:59", "今天"},
      {"2015-06-10 15:00", "2015-06-11 00:00", "明天"},
      {"2015-06-10 15:00", "2015-06-09 23:59", "昨天"},
      {"2015-06-10 00:00", "2015-06-09 00:00", "昨天"},
      {"2015-06-10 15:00", "2015-06-12 09:00", "2015-06-12"},
      {"2015-06-10 15:00", "2015-06-08 23:59", "2015-06-08"},
  };
  for (const TimeCase &c : cases) {
    setNow(c.now);
    EXPECT_EQ(NSDateUtils::stringYearMonthDayCompareToday(at(c.when)), QString::fromUtf8(c.expected)) << c.when;
  }
}

// The whole text has to fit the pattern, so a missing time, a trailing letter, February 30 and
// hour 24 all give no date. Single digits pass where separators mark the fields, but the
// run-together pattern needs its full 12 digits. Fields absent from the pattern default to 1970
// and midnight.
TEST_F(DateTexts, ParsingTexts) {
  struct Case {
    const char *text;
    const char *pattern;
    const char *expected;  // "yyyy-MM-dd HH:mm:ss" or nullptr for no date
  } cases[] = {
      {"2015-06-10 15:00:00", "yyyy-MM-dd HH:mm:ss", "2015-06-10 15:00:00"},
      {"2015-6-9 5:04:03", "yyyy-MM-dd HH:mm:ss", "2015-06-09 05:04:03"},
      {"2015-02-30 10:00:00", "yyyy-MM-dd HH:mm:ss", nullptr},
      {"2015-06-10 24:00:00", "yyyy-MM-dd HH:mm:ss", nullptr},
      {"2015-06-10", "yyyy-MM-dd HH:mm:ss", nullptr},
      {"2015-06-10 15:00:00x", "yyyy-MM-dd HH:mm:ss", nullptr},
      {"", "yyyy-MM-dd HH:mm:ss", nullptr},
      {"abc", "yyyy-MM-dd HH:mm:ss", nullptr},
      {"201506101530", "yyyyMMddHHmm", "2015-06-10 15:30:00"},
      {"2015061015", "yyyyMMddHHmm", nullptr},
      {"2015-06-10 下午3:30", "yyyy-MM-dd ah:mm", "2015-06-10 15:30:00"},
      {"2015-06-10 上午12:30", "yyyy-MM-dd ah:mm", "2015-06-10 00:30:00"},
      {"2015年6月9日", "yyyy'年'M月d日", "2015-06-09 00:00:00"},
      {"06-09", "MM-dd", "1970-06-09 00:00:00"},
  };
  for (const auto &c : cases) {
    const QDateTime d = NSDateUtils::dateFromString(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern));
    // A null expected text marks a case that must be rejected. It ends here, because at() needs a
    // text to compare with.
    if (!c.expected) {
      EXPECT_FALSE(d.isValid()) << c.text;
      continue;
    }
    ASSERT_TRUE(d.isValid()) << c.text;
    EXPECT_EQ(d, at(c.expected)) << c.text;
  }
  // Without a pattern, the full date and time form applies.
  EXPECT_EQ(NSDateUtils::dateFromString("2015-06-10 15:00:00"), at("2015-06-10 15:00"));
  EXPECT_EQ(NSDateFormatterCategory::defaultDateFormatter().dateFormat(), "yyyy-MM-dd HH:mm:ss");
  // Every text the app prints reads back as the same minute.
  for (const char *pattern : {"yyyy-MM-dd ah:mm", "yyyy-MM-dd EEEE HH:mm", "yyyy-MM-dd hh:mm a"}) {
    // An evening hour needs the half-day marker to survive the trip. The seconds are zero because
    // the patterns do not carry them, so the comparison can be exact.
    const QDateTime d = at("2015-06-10 21:47");
    const QString text = NSDateUtils::stringWithFormat(d, pattern);
    EXPECT_EQ(NSDateUtils::dateFromString(text, pattern), d) << pattern << " " << text.toStdString();
  }
}

// Fields out of range carry over: month 13 is January of the next year and hour 24 the next
// midnight.
TEST_F(DateTexts, Construction) {
  EXPECT_EQ(NSDateUtils::dateWithYear(2015, 6, 10, 15, 0, 0), at("2015-06-10 15:00"));
  EXPECT_EQ(NSDateUtils::dateWithYear(2015, 13, 1, 0, 0, 0), at("2016-01-01 00:00"));
  EXPECT_EQ(NSDateUtils::dateWithYear(2015, 6, 10, 24, 0, 0), at("2015-06-11 00:00"));
  // Day 0 of March is February 28, and minute -1 steps back from its midnight to 23:59 on the
  // 27th.
  EXPECT_EQ(NSDateUtils::dateWithYear(2015, 3, 0, 0, -1, 0), at("2015-02-27 23:59"));
  // The date part comes from the clock's "now".
  EXPECT_EQ(NSDateUtils::dateWithHour(8, 30), at("2015-06-10 08:30"));
  EXPECT_EQ(NSDateUtils::dateStandardFormatTimeZeroWithDate(at("2015-06-09 13:05")), at("2015-06-09 00:00"));
  EXPECT_EQ(NSDateUtils::dateStandardFormatTimeZeroWithDate(), at("2015-06-10 00:00"));
  EXPECT_EQ(NSDateCategory::dateAtStartOfDay(at("2015-06-09 13:05")), at("2015-06-09 00:00"));
}

TEST_F(DateTexts, ArithmeticIsInPlainSeconds) {
  EXPECT_EQ(NSDateCategory::dateByAddingDays(at("2015-06-10 15:00"), 2), at("2015-06-12 15:00"));
  EXPECT_EQ(NSDateCategory::dateBySubtractingHours(at("2015-06-10 01:00"), 2), at("2015-06-09 23:00"));
  EXPECT_EQ(NSDateCategory::dateByAddingMinutes(at("2015-06-10 23:59"), 1), at("2015-06-11 00:00"));
  // Both sides read "now" from the clock, which stands still between the calls, so they can be
  // equal.
  EXPECT_EQ(NSDateCategory::dateWithDaysBeforeNow(1), NSDateCategory::dateYesterday());
  // 15:00 plus nine hours is midnight.
  EXPECT_EQ(NSDateCategory::dateWithHoursFromNow(9), at("2015-06-11 00:00"));
  EXPECT_EQ(NSDateCategory::dateWithMinutesBeforeNow(60), at("2015-06-10 14:00"));
  // A day of 23 hours: one added day of seconds lands an hour later on the clock.
  setZone("America/New_York");
  EXPECT_EQ(NSDateCategory::dateByAddingDays(at("2015-03-07 12:00"), 1), at("2015-03-08 13:00"));
  // The start of the day is taken from the calendar. Going back 13 hours from 13:00 would end at
  // 23:00 the day before, as just 12 hours have passed since midnight.
  EXPECT_EQ(NSDateCategory::dateAtStartOfDay(at("2015-03-08 13:00")), at("2015-03-08 00:00"));
}

// Each unit is cut on its own from the full difference: -86399 s is -1439 minutes, -23 hours and 0
// days. The cut goes toward zero, so -119 s is -1 minute and not -2.
TEST_F(DateTexts, DifferencesCutTowardZero) {
  struct Case {
    qint64 seconds;  // date - other
    qint64 minutes, hours, days;
  } cases[] = {
      {0, 0, 0, 0},         {119, 1, 0, 0},         {-119, -1, 0, 0},
      {3599, 59, 0, 0},     {7300, 121, 2, 0},      {-86399, -1439, -23, 0},
      {86400, 1440, 24, 1}, {-172800, -2880, -48, -2},
  };
  const QDateTime other = at("2015-06-10 15:00");
  for (const auto &c : cases) {
    const QDateTime date = other.addSecs(c.seconds);
    EXPECT_EQ(NSDateCategory::minutesAfterDate(date, other), c.minutes) << c.seconds;
    EXPECT_EQ(NSDateCategory::hoursAfterDate(date, other), c.hours) << c.seconds;
    EXPECT_EQ(NSDateCategory::daysAfterDate(date, other), c.days) << c.seconds;
    // The "before" forms with swapped arguments must return the same number with the same sign.
    EXPECT_EQ(NSDateCategory::minutesBeforeDate(other, date), c.minutes) << c.seconds;
    EXPECT_EQ(NSDateCategory::hoursBeforeDate(other, date), c.hours) << c.seconds;
    EXPECT_EQ(NSDateCategory::daysBeforeDate(other, date), c.days) << c.seconds;
  }
}

// These two functions count full 24-hour spans in either direction: 23:00 to 01:00 is 0 although
// the date changes, and three days less one minute is 2.
TEST_F(DateTexts, CalendarDayDistances) {
  const TimeCase cases[] = {
      {"2015-06-09 23:00", "2015-06-10 01:00", "0"},
      {"2015-06-09 10:00", "2015-06-10 10:00", "1"},
      {"2015-06-09 10:00", "2015-06-12 09:59", "2"},
      {"2015-06-10 10:00", "2015-06-09 10:00", "-1"},
      {"2015-06-10 01:00", "2015-06-09 23:00", "0"},
  };
  for (const TimeCase &c : cases) {
    EXPECT_EQ(NSDateCategory::distanceInDaysToDate(at(c.now), at(c.when)), QString(c.expected).toLongLong()) << c.now;
    EXPECT_EQ(NSDateCategory::daysOffsetBetweenStartDate(at(c.now), at(c.when)), QString(c.expected).toLongLong());
  }
  // This one counts dates instead. With "now" at 15:00, 23:59 of the evening before is -1 and the
  // coming midnight is 1, though neither is 24 hours away.
  EXPECT_EQ(NSDateCategory::daysBetweenCurrentDateAndDate(at("2015-06-09 23:59")), -1);
  EXPECT_EQ(NSDateCategory::daysBetweenCurrentDateAndDate(at("2015-06-11 00:00")), 1);
  EXPECT_EQ(NSDateCategory::daysBetweenCurrentDateAndDate(at("2015-06-10 00:00")), 0);
}

// The largest units are taken first: from 2014-04-01 10:00, one year and two months reach
// 2015-06-01, a week and two days reach June 10 at 10:00, and 5:30:20 remains. Swapping the dates
// negates each part.
TEST_F(DateTexts, ComponentsBetweenDates) {
  const DateComponents c =
      NSDateCategory::componentsWithOffsetFromDate(at("2015-06-10 15:30:20"), at("2014-04-01 10:00"));
  EXPECT_EQ(std::make_tuple(c.year, c.month, c.week, c.day, c.hour, c.minute, c.second),
            std::make_tuple(1, 2, 1, 2, 5, 30, 20));
  const DateComponents back =
      NSDateCategory::componentsWithOffsetFromDate(at("2014-04-01 10:00"), at("2015-06-10 15:30:20"));
  EXPECT_EQ(std::make_tuple(back.year, back.month, back.week, back.day, back.hour, back.minute, back.second),
            std::make_tuple(-1, -2, -1, -2, -5, -30, -20));
  // 23:00 to the next day's 01:00 is two hours, not a day.
  const DateComponents late = NSDateCategory::componentsWithOffsetFromDate(at("2015-06-10 01:00"), at("2015-06-09 23:00"));
  EXPECT_EQ(std::make_tuple(late.day, late.hour), std::make_tuple(0, 2));
}

// With "now" on a Wednesday and weeks starting on Sunday, this week runs from June 7 to June 13.
// June 6 therefore belongs to last week and June 14 to the next.
TEST_F(DateTexts, Comparisons) {
  const QDateTime now = at("2015-06-10 15:00");
  EXPECT_TRUE(NSDateCategory::isToday(at("2015-06-10 00:00")));
  EXPECT_FALSE(NSDateCategory::isToday(at("2015-06-09 23:59")));
  EXPECT_TRUE(NSDateCategory::isYesterday(at("2015-06-09 23:59")));
  EXPECT_TRUE(NSDateCategory::isTomorrow(at("2015-06-11 00:00")));
  EXPECT_TRUE(NSDateCategory::isThisWeek(at("2015-06-07 00:00")));   // Sunday starts the week in China
  EXPECT_FALSE(NSDateCategory::isThisWeek(at("2015-06-06 23:59")));
  EXPECT_TRUE(NSDateCategory::isLastWeek(at("2015-06-06 23:59")));
  EXPECT_TRUE(NSDateCategory::isNextWeek(at("2015-06-14 08:00")));
  // Equal week numbers a year apart are different weeks.
  EXPECT_EQ(NSDateCategory::week(at("2014-06-11 15:00")), NSDateCategory::week(now));
  // The year has to be part of the comparison, since the week numbers alone are equal.
  EXPECT_FALSE(NSDateCategory::isSameWeekAsDate(at("2014-06-11 15:00"), now));
  EXPECT_TRUE(NSDateCategory::isThisMonth(at("2015-06-01 00:00")));
  EXPECT_FALSE(NSDateCategory::isSameMonthAsDate(at("2014-06-10 15:00"), now));
  EXPECT_TRUE(NSDateCategory::isThisYear(at("2015-01-01 00:00")));
  EXPECT_TRUE(NSDateCategory::isLastYear(at("2014-12-31 23:59")));
  EXPECT_TRUE(NSDateCategory::isNextYear(at("2016-01-01 00:00")));
  // The comparisons are strict: an equal instant is neither earlier nor later, and "now" is
  // neither past nor future.
  EXPECT_FALSE(NSDateCategory::isEarlierThanDate(now, now));
  EXPECT_FALSE(NSDateCategory::isLaterThanDate(now, now));
  EXPECT_TRUE(NSDateCategory::isEarlierThanDate(now, now.addMSecs(1)));
  EXPECT_FALSE(NSDateCategory::isInFuture(now));
  EXPECT_FALSE(NSDateCategory::isInPast(now));
  EXPECT_TRUE(NSDateCategory::isInFuture(now.addSecs(1)));
  EXPECT_TRUE(NSDateCategory::isInPast(now.addSecs(-1)));
}

// Weekdays run from 1 for Sunday to 7 for Saturday. nth tells which occurrence in the month it is:
// June 29 is the fifth Monday after the 1st, 8th, 15th and 22nd.
TEST_F(DateTexts, CalendarComponents) {
  struct Case {
    const char *when;
    int weekday, nth;
    bool weekend;
  } cases[] = {
      {"2015-06-07 10:00", 1, 1, true},   // Sunday
      {"2015-06-08 10:00", 2, 2, false},  // Monday
      {"2015-06-10 10:00", 4, 2, false},
      {"2015-06-13 10:00", 7, 2, true},   // Saturday
      {"2015-06-29 10:00", 2, 5, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(NSDateCategory::weekday(at(c.when)), c.weekday) << c.when;
    EXPECT_EQ(NSDateCategory::nthWeekday(at(c.when)), c.nth) << c.when;
    EXPECT_EQ(NSDateCategory::isTypicallyWeekend(at(c.when)), c.weekend) << c.when;
    EXPECT_EQ(NSDateCategory::isTypicallyWorkday(at(c.when)), !c.weekend) << c.when;
  }
  const QDateTime d = at("2015-06-09 13:05:07");
  EXPECT_EQ(std::make_tuple(NSDateUtils::year(d), NSDateUtils::month(d), NSDateUtils::day(d), NSDateUtils::hour(d),
                            NSDateUtils::minute(d), NSDateUtils::second(d), NSDateCategory::seconds(d)),
            std::make_tuple(2015, 6, 9, 13, 5, 7, 7));
  // Week of the year: Sunday-first weeks hold January 1 in week 1; Monday-first weeks follow ISO 8601.
  EXPECT_EQ(NSDateCategory::week(at("2016-01-01 10:00")), 1);
  // December 27 is the Sunday that opens the week holding January 1, so it is already week 1; the
  // Saturday before is still in week 52.
  EXPECT_EQ(NSDateCategory::week(at("2015-12-27 10:00")), 1);
  EXPECT_EQ(NSDateCategory::week(at("2015-12-26 10:00")), 52);
  // The locale is what changes the week rule: with Monday first, January 1, 2016 belongs to week
  // 53 of the year before.
  QLocale::setDefault(kUk);
  EXPECT_EQ(NSDateCategory::week(at("2016-01-01 10:00")), 53);
  // "Now" is 15:00 here. At 15:30 the half hour rounds up to 16.
  EXPECT_EQ(NSDateCategory::nearestHour(), 15);
  setNow("2015-06-10 15:30");
  EXPECT_EQ(NSDateCategory::nearestHour(), 16);
}

// An invalid date gives a null text, which is stricter than an empty one, and false from the day
// checks. Weekday 0 lies outside the valid 1 to 7.
TEST_F(DateTexts, NoDateGivesNoText) {
  const QDateTime none;
  EXPECT_TRUE(NSDateCategory::formattedTime(none).isNull());
  EXPECT_TRUE(NSDateCategory::timeIntervalDescription(none).isNull());
  EXPECT_TRUE(NSDateCategory::formattedDateDescription(none).isNull());
  EXPECT_TRUE(NSDateCategory::minuteDescription(none).isNull());
  EXPECT_TRUE(NSDateUtils::stringYearMonthDay(none).isNull());
  EXPECT_TRUE(NSDateUtils::timeHourMinuteWithPrefix(none).isNull());
  EXPECT_TRUE(NSDateUtils::stringYearMonthDayCompareToday(none).isNull());
  EXPECT_FALSE(NSDateCategory::isToday(none));
  // An invalid date must not count as a workday, so the answer cannot be just the opposite of the
  // weekend check.
  EXPECT_FALSE(NSDateCategory::isTypicallyWorkday(none));
  EXPECT_EQ(NSDateCategory::weekday(none), 0);
  EXPECT_FALSE(NSDateCategory::dateAtStartOfDay(none).isValid());
}

}  // namespace date_texts_test
