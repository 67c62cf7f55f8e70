// Text measuring for cell layouts and the publish check.
#include "NSStringNow.h"
#include "Screen.h"
#include "Util.h"
#include "Value.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The size is in pixels, not points, so the widths do not follow the screen's resolution. The
// tests that count Chinese characters per line rest on this size: at 15 pixels each, a width of
// 150.5 holds ten.
QFont listFont() {
  QFont f("WenQuanYi Micro Hei");
  f.setPixelSize(15);
  return f;
}

// Height of one laid-out line; every further line adds the same.
double lineHeight(const QFont &font) { return Util::sizeWithString("M", QSizeF(1000, 1000), font).height(); }

// Rounding to the nearest whole number absorbs small fractions in either height. The result is
// right only if the size was measured with the same font that is passed here.
int lines(const QSizeF &size, const QFont &font) { return int(std::lround(size.height() / lineHeight(font))); }

TEST(TextSize, NullAndEmptyTextsMeasureNothing) {
  const QSizeF room(300, 1000);
  // An invalid variant, the project's own null value and a variant holding a null string all stand
  // for no text. Each must give a size of zero, not the height of one empty line.
  for (const QVariant &text : {QVariant(), Value::null(), QVariant(QString())})
    EXPECT_EQ(Util::sizeWithString(text, room, listFont()), QSizeF(0, 0));
}

TEST(TextSize, OneLineIsAsHighAsTheFontWithItsLeading) {
  const QFontMetricsF fm(listFont());
  EXPECT_NEAR(lineHeight(listFont()), fm.ascent() + fm.descent() + fm.leading(), 1.0);
}

TEST(TextSize, OneShortLineIsAsWideAsItsText) {
  // The samples are plain Latin, plain Chinese and a mix with a space and a digit. Each is far
  // narrower than 300, so no wrapping can disturb the comparison with the unbroken advance.
  const QFont font = listFont();
  for (const QString &text : {QString("Hello"), QString::fromUtf8("信用圈"), QString::fromUtf8("张三 Li 4")}) {
    const QSizeF size = Util::sizeWithString(text, QSizeF(300, 1000), font);
    EXPECT_NEAR(size.width(), QFontMetricsF(font).horizontalAdvance(text), 1.0) << text.toStdString();
    EXPECT_EQ(lines(size, font), 1) << text.toStdString();
  }
}

// One wrapping case: the text, the width it may use and the number of lines expected. The name
// serves as test name and failure text, so it must be unique and hold only characters that
// GoogleTest allows in test names.
struct Wrap {
  const char *name;
  QString text;
  double width;
  int lines;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Wrap &p, std::ostream *os) { *os << p.name; }

class Wrapping : public testing::TestWithParam<Wrap> {};

TEST_P(Wrapping, BreaksIntoLinesWithinTheWidth) {
  const Wrap &w = GetParam();
  const QFont font = listFont();
  // The height of 10000 is far above what any case needs, so only the width decides the number of
  // lines.
  const QSizeF size = Util::sizeWithString(w.text, QSizeF(w.width, 10000), font);
  EXPECT_LE(size.width(), w.width);
  // Twelve characters at 15 pixels in a width of 61 go four to a line (60 pixels), which makes
  // three lines. Six characters take 90 pixels and fit in 90.5. "\r\n" counts as one break, and
  // the empty line between two breaks keeps its full height.
  EXPECT_EQ(lines(size, font), w.lines);
  EXPECT_NEAR(size.height(), w.lines * lineHeight(font), 0.01);
}

// The font draws every Chinese character 15 pixels wide at 15 pixels.
INSTANTIATE_TEST_SUITE_P(
    Texts, Wrapping,
    testing::Values(Wrap{"chineseBreaksBetweenCharacters", QString::fromUtf8("信用圈信用圈信用圈信用圈"), 61, 3},
                    Wrap{"chineseFitsExactly", QString::fromUtf8("信用圈信用圈"), 90.5, 1},
                    Wrap{"hardLineBreaks", "one\ntwo\r\nthree", 300, 3},
                    Wrap{"emptyLineCounts", "one\n\nthree", 300, 3}),
    [](const testing::TestParamInfo<Wrap> &info) { return std::string(info.param.name); });

TEST(TextSize, OneLongWordBreaksAnywhere) {
  const QFont font = listFont();
  const double advance = QFontMetricsF(font).horizontalAdvance('w');
  // The cast rounds down, as a letter that fits only in part moves to the next line. With an
  // advance of 11, for example, 100 / 11 gives 9 letters per line.
  const int perLine = int(100 / advance);
  const QSizeF size = Util::sizeWithString(QString(60, 'w'), QSizeF(100, 10000), font);
  EXPECT_LE(size.width(), 100);
  // This is a division rounded up: with 9 letters per line, (60 + 8) / 9 gives 7, six full lines
  // and one with the last 6 letters.
  EXPECT_EQ(lines(size, font), (60 + perLine - 1) / perLine);
}

TEST(TextSize, NarrowerRoomNeverNeedsFewerLines) {
  const QFont font = listFont();
  const QString text = QString::fromUtf8("今天在信用圈里认识了一位做外贸的朋友，他说 credit is everything。") .repeated(3);
  int previous = 0;
  // The widths must stay in falling order, because each line count becomes the lower limit for the
  // next one.
  for (double width : {600.0, 300.0, 200.0, 120.0, 60.0}) {
    const int n = lines(Util::sizeWithString(text, QSizeF(width, 10000), font), font);
    EXPECT_GE(n, previous) << width;
    previous = n;
  }
  // Without this check, a measure that reported one line for every width would pass the loop.
  EXPECT_GT(previous, 1);
}

TEST(TextSize, LinesBelowTheMaximumHeightAreCutOff) {
  const QFont font = listFont();
  const QString text = QString::fromUtf8("信用").repeated(40);
  const double line = lineHeight(font);
  struct Case {
    double maxHeight;
    int lines;
  };
  // The 80 characters go ten to a line at a width of 150.5, so they need 8 lines when height is no
  // limit. A line that fits only in part is dropped, so three lines less one pixel give 2, but the
  // first line stays even when only half of it fits.
  const Case cases[] = {{line * 3 + 1, 3}, {line * 3 - 1, 2}, {line * 0.5, 1}, {10000, 8}};
  for (const Case &c : cases)
    EXPECT_EQ(lines(Util::sizeWithString(text, QSizeF(150.5, c.maxHeight), font), font), c.lines) << c.maxHeight;
}

TEST(TextSize, ScreenMeasuresUseScreenWidthLessTwentyAndHeightLessOneTwenty) {
  const QFont font = listFont();
  const QString text = QString::fromUtf8("信用").repeated(200);
  for (double width : {320.0, 375.0}) {
    // The screen size is shared by the whole program, so it is set before each measure and put
    // back after the loop.
    ui::Screen::setSize(QSizeF(width, 568));
    EXPECT_EQ(NSStringNow::getLengthFromString(text, font),
              Util::sizeWithString(text, QSizeF(width - 20, 568 - 120), font));
    // The third argument takes the place of the screen width and is reduced by the same 20, so 200
    // leaves 180. The height still comes from the screen: 568 - 120 = 448.
    EXPECT_EQ(NSStringNow::getLengthFromString(text, font, 200),
              Util::sizeWithString(text, QSizeF(180, 568 - 120), font));
    EXPECT_LE(NSStringNow::getLengthFromString(text, font).height(), 568 - 120);
  }
  ui::Screen::reset();
}

TEST(PublishCheck, BlanksAtEitherEndBlockPublishing) {
  struct Case {
    QString text;
    bool ok;
  };
  // Blanks inside the text are allowed, but a single one at either end is enough to refuse it.
  // Empty text is refused too, while one letter is enough to publish.
  const Case cases[] = {{"hello", true},   {"hello world", true}, {" hello", false}, {"hello ", false},
                        {" ", false},      {"", false},           {"a", true},       {QString::fromUtf8("你 好"), true},
                        {"  two  ", false}};
  for (const Case &c : cases) EXPECT_EQ(NSStringNow::stringIsCanPublish(c.text), c.ok) << c.text.toStdString();
}

}  // namespace
