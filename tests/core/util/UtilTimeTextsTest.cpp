// Time texts read "now" from the app clock; tests pin it and its zone.
#include "Clock.h"
#include "NSStringNow.h"
#include "Util.h"

#include <gtest/gtest.h>

namespace {

// Serves as the default zone of pin(), so a text such as "2024-05-15 09:00:00" means 01:00 UTC on
// the same day unless a test names another zone.
const QTimeZone kShanghai("Asia/Shanghai");

// pin() installs a virtual clock for the running test and TearDown installs a null one, so a
// pinned time does not carry over into the next test.
class PinnedClock : public testing::Test {
 protected:
  void pin(const QString &localTime, const QTimeZone &zone = kShanghai) {
    // The text must be exactly "yyyy-MM-dd HH:mm:ss": left(10) takes the date, index 10 is the
    // separator, and mid(11) takes the time.
    QDateTime local(QDate::fromString(localTime.left(10), "yyyy-MM-dd"),
                    QTime::fromString(localTime.mid(11), "HH:mm:ss"), zone);
    // A failed ASSERT leaves only pin() itself; the calling test body runs on with whatever clock
    // was there before.
    ASSERT_TRUE(local.isValid());
    Clock::install(std::make_shared<VirtualClock>(local.toMSecsSinceEpoch() / 1000.0, zone));
  }
  void TearDown() override { Clock::install(nullptr); }
};

struct Relative {
  // Becomes part of the generated test name, so it must be unique in the list and hold only
  // characters that GoogleTest allows in a name.
  const char *name;
  QString now;
  QString time;
  QString text;
};
// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const Relative &p, std::ostream *os) { *os << p.name; }

class RelativeTime : public PinnedClock, public testing::WithParamInterface<Relative> {};

TEST_P(RelativeTime, ReadsAgainstThePinnedNow) {
  const Relative &r = GetParam();
  pin(r.now);
  EXPECT_EQ(NSStringNow::getStringForTime(r.time), r.text) << r.time.toStdString();
}

// The hour picks the word: below 6 凌晨, from 6 上午, from 12 下午, from 18 晚上. Afternoon and evening
// hours lose 12 and their padding, so 22:05 reads 10:05 and 12:07 reads 0:07, while morning hours
// stay as 06:30. Yesterday adds 昨天, other days of this year show month and day, and another year
// shows the full text. Malformed times give an empty text.
INSTANTIATE_TEST_SUITE_P(
    AroundMidnight, RelativeTime,
    testing::Values(
        Relative{"yesterdayEvening", "2024-05-15 09:00:00", "2024-05-14 22:05:00", "昨天晚上10:05"},
        Relative{"yesterdayJustBeforeMidnight", "2024-05-15 00:00:30", "2024-05-14 23:59:59", "昨天晚上11:59"},
        Relative{"yesterdayEarlyMorning", "2024-05-15 00:01:00", "2024-05-14 00:00:00", "昨天凌晨00:00"},
        Relative{"yesterdayMorning", "2024-05-15 12:00:00", "2024-05-14 06:30:00", "昨天上午06:30"},
        Relative{"yesterdayNoon", "2024-05-15 12:00:00", "2024-05-14 12:07:00", "昨天下午0:07"},
        Relative{"todayJustAfterMidnight", "2024-05-15 00:10:00", "2024-05-15 00:00:00", "凌晨00:00"},
        Relative{"todayFiveFiftyNine", "2024-05-15 23:00:00", "2024-05-15 05:59:00", "凌晨05:59"},
        Relative{"todaySix", "2024-05-15 23:00:00", "2024-05-15 06:00:00", "上午06:00"},
        Relative{"todayAfternoon", "2024-05-15 23:00:00", "2024-05-15 17:59:00", "下午5:59"},
        Relative{"todayEvening", "2024-05-15 23:59:59", "2024-05-15 18:00:00", "晚上6:00"},
        Relative{"twoDaysAgo", "2024-05-15 00:00:00", "2024-05-13 23:59:00", "05-13 23:59"},
        Relative{"laterThisMonth", "2024-05-15 10:00:00", "2024-05-20 08:00:00", "05-20 08:00"},
        Relative{"otherMonth", "2024-05-15 10:00:00", "2024-04-15 08:00:00", "04-15 08:00"},
        Relative{"otherYear", "2024-05-15 10:00:00", "2023-05-15 08:00:00", "2023-05-15 08:00:00"},
        // Yesterday across a month's and a year's end still reads as yesterday.
        Relative{"lastDayOfLastMonth", "2024-03-01 00:10:00", "2024-02-29 23:50:00", "昨天晚上11:50"},
        Relative{"newYearsEve", "2024-01-01 00:00:05", "2023-12-31 21:15:00", "昨天晚上9:15"},
        Relative{"hourOutOfRange", "2024-05-15 10:00:00", "2024-05-15 24:00:00", ""},
        Relative{"hourNotANumber", "2024-05-15 10:00:00", "2024-05-15 xx:00:00", ""},
        Relative{"tooShort", "2024-05-15 10:00:00", "2024-05-15", ""}),
    [](const testing::TestParamInfo<Relative> &info) { return std::string(info.param.name); });

TEST_F(PinnedClock, TodayFollowsTheClocksZoneNotUtc) {
  // 00:30 in Shanghai is still the previous day in UTC.
  pin("2024-05-15 00:30:00");
  EXPECT_EQ(NSStringNow::getStringForTime("2024-05-15 00:05:00"), "凌晨00:05");
  // Now is 16:30 UTC on the 14th. A day taken from UTC would count the 14th as today and drop the
  // 昨天 from this text.
  EXPECT_EQ(NSStringNow::getStringForTime("2024-05-14 16:05:00"), "昨天下午4:05");
}

TEST_F(PinnedClock, NowTextsUseTheClock) {
  pin("2024-02-29 23:59:58");
  EXPECT_EQ(Util::getCurrentTimeString(), "2024-02-29 23:59:58");
  EXPECT_EQ(NSStringNow::nowTimeString(), "2024-02-29 23:59:58");
  // This variant puts nothing between date and time, so the day runs straight into the hour.
  EXPECT_EQ(NSStringNow::nowTimeString1(), "2024-02-2923:59:58");
  // The unchecked cast holds only because pin() has just installed a VirtualClock. Three seconds
  // after 23:59:58 on the leap day is 00:00:01 on March 1st.
  static_cast<VirtualClock &>(Clock::instance()).advance(3);
  EXPECT_EQ(NSStringNow::nowTimeString(), "2024-03-01 00:00:01");
}

TEST_F(PinnedClock, DaysFromNow) {
  pin("2024-02-28 08:00:00");
  struct Case {
    QString days;
    QString text;
  };
  // The leading number counts and the unit after it does not matter, so "2d" works like "2天"; a
  // text without a number counts as 0 days. From February 28th 2024, two days pass the leap day
  // and reach March 1st, and 365 days end on February 27th 2025. A number too large to hold gives
  // an empty text.
  const Case cases[] = {{"1天", "2024-02-29 08:00:00"},  {"2d", "2024-03-01 08:00:00"},
                        {"0天", "2024-02-28 08:00:00"},  {"-1天", "2024-02-27 08:00:00"},
                        {"365天", "2025-02-27 08:00:00"}, {"x", "2024-02-28 08:00:00"},
                        {"99999999999999999999天", ""}};
  for (const Case &c : cases) EXPECT_EQ(NSStringNow::dateStringFromDays(c.days), c.text) << c.days.toStdString();
}

TEST_F(PinnedClock, StampsInSecondsAndMillisecondsGiveTheSameText) {
  pin("2024-05-15 10:00:00");
  struct Case {
    qint64 stamp;
    QString text;
  };
  // The size of the stamp decides its unit: 140000000000 is still read as seconds and lands in the
  // year 6406, while one more is read as milliseconds and lands in 1974. Milliseconds below a full
  // second are cut, not rounded, so 999 of them change nothing. Stamp 0 reads 08:00 because the
  // zone is eight hours ahead of UTC.
  const Case cases[] = {{1715738400, "2024-05-15 10:00:00"},
                        {1715738400000, "2024-05-15 10:00:00"},
                        {1715738400999, "2024-05-15 10:00:00"},
                        {0, "1970-01-01 08:00:00"},
                        {140000000000, "6406-06-04 16:53:20"},
                        {140000000001, "1974-06-09 16:53:20"}};
  for (const Case &c : cases) EXPECT_EQ(NSStringNow::timeFromString(c.stamp), c.text) << c.stamp;
}

}  // namespace
