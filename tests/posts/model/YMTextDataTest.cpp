// The layout model of a status-post row: the shown texts and their entries,
// the like line cut to 3 or 30 names, the comment lines, and every height,
// measured the way the row draws them (also on a worker thread).
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <future>

#include "Screen.h"
#include "WFTextLayout.h"
#include "WFTextView.h"
#include "YMTextData.h"

namespace {

class YMTextDataTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::Screen::setSize(QSizeF(320, 568)); }
  void TearDown() override { ui::Screen::reset(); }

  static WFMessageBodyPtr body(const QString &content, int showState = 0) {
    auto b = std::make_shared<WFMessageBody>();
    b->posterContent = content;
    b->showState = showState;
    return b;
  }
  // Every height, in the order the screens ask.
  static void computeAll(YMTextData &data) {
    data.shuoshuoHeight = data.calculateShuoshuoHeightWithWidth(0, false);
    data.unFoldShuoHeight = data.calculateShuoshuoHeightWithWidth(0, true);
    data.replyHeight = data.calculateReplyHeightWithWidth(0);
    data.favourHeight = data.calculateFavourHeightWithWidth(0);
  }
  // Characters of "字" that fill a line of the given width.
  static int perLine(double width) {
    return int(width / QFontMetricsF(WFTextLayout::textFont()).horizontalAdvance(QChar(0x5B57)));
  }
  static QString han(int n) { return QString(n, QChar(0x5B57)); }
  static double postWidth() { return YMTextData::shuoshuoWidth(ui::Screen::width()); }
};

TEST_F(YMTextDataTest, PostTextFoldsAtFourLines) {
  const int k = perLine(postWidth());
  struct Case {
    int chars;
    double folded, unfolded;
    bool lessLimit;
  };
  const Case cases[] = {{0, 0, 0, true}, {1, 23, 23, true}, {4 * k, 92, 92, true}, {4 * k + 1, 92, 115, false},
                        {5 * k, 92, 115, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.chars);
    YMTextData data;
    data.setMessageBody(body(han(c.chars)));
    computeAll(data);
    EXPECT_EQ(data.shuoshuoHeight, c.folded);
    EXPECT_EQ(data.unFoldShuoHeight, c.unfolded);
    EXPECT_EQ(data.islessLimit, c.lessLimit);
    EXPECT_TRUE(data.foldOrNot);
  }
  // A null text reads as empty.
  YMTextData none;
  none.setMessageBody(body(QString()));
  computeAll(none);
  EXPECT_EQ(none.shuoshuoHeight, 0);
  EXPECT_TRUE(none.islessLimit);
  EXPECT_TRUE(none.attributedDataShuoshuo.isEmpty());
  EXPECT_EQ(none.completionShuoshuo, QStringLiteral(""));
}

TEST_F(YMTextDataTest, ShownTextLosesTagsAndShowsLinksAsWebPageWords) {
  YMTextData data;
  data.setMessageBody(body(QStringLiteral("[em:12:]去http://a.com/xyz和www.bb.cn看，电话13812345678")));
  computeAll(data);
  EXPECT_EQ(data.completionShuoshuo, QStringLiteral("去#网页链接和#网页链接看，电话13812345678"));
  ASSERT_EQ(data.attributedDataShuoshuo.size(), 3);
  EXPECT_EQ(data.attributedDataShuoshuo[0], (TextLinkEntry{{1, 5}, "http://a.com/xyz"}));
  // The second link moved back by the first one's length less 5.
  EXPECT_EQ(data.attributedDataShuoshuo[1], (TextLinkEntry{{7, 5}, "www.bb.cn"}));
  // The number after the links still covers its own digits.
  const TextLinkEntry number = data.attributedDataShuoshuo[2];
  EXPECT_EQ(number.value, QStringLiteral("13812345678"));
  EXPECT_EQ(data.completionShuoshuo.mid(number.range.location, number.range.length), QStringLiteral("13812345678"));
  // Only the tag goes: nothing takes its place.
  YMTextData tagOnly;
  tagOnly.setMessageBody(body(QStringLiteral("[em:12:]")));
  computeAll(tagOnly);
  EXPECT_EQ(tagOnly.completionShuoshuo, QString());
  EXPECT_EQ(tagOnly.shuoshuoHeight, 0);
}

TEST_F(YMTextDataTest, NumberInsideAReplacedLinkGoesWithTheLink) {
  YMTextData data;
  data.setMessageBody(body(QStringLiteral("http://a.com/13812345678 和 15012345678")));
  computeAll(data);
  EXPECT_EQ(data.completionShuoshuo, QStringLiteral("#网页链接 和 15012345678"));
  ASSERT_EQ(data.attributedDataShuoshuo.size(), 2);
  EXPECT_EQ(data.attributedDataShuoshuo[0].value, QStringLiteral("http://a.com/13812345678"));
  EXPECT_EQ(data.attributedDataShuoshuo[1], (TextLinkEntry{{8, 11}, "15012345678"}));
  for (const TextLinkEntry &e : data.attributedDataShuoshuo)
    EXPECT_LE(e.range.location + e.range.length, data.completionShuoshuo.size());
}

TEST_F(YMTextDataTest, CommentLinesWithNameEntries) {
  auto b = body(QStringLiteral("正文"));
  b->posterReplies = {WFReplyBody{"张三", "11", "", "", "好[em:3:]的", "c1"},
                      WFReplyBody{"张三", "11", "李四五", "12", "hi 13812345678", "c2"}};
  YMTextData data;
  data.setMessageBody(b);
  EXPECT_EQ(data.defineAttrData, (QList<QStringList>{{"{0, 2}"}, {"{0, 2}", "{4, 3}"}}));
  computeAll(data);
  EXPECT_EQ(data.completionReplySource, (QStringList{"张三：好的", "张三回复李四五：hi 13812345678"}));
  ASSERT_EQ(data.attributedDataReply.size(), 2);
  EXPECT_EQ(data.attributedDataReply[0], (TextLinkEntries{{{0, 2}, "张三"}}));
  EXPECT_EQ(data.attributedDataReply[1],
            (TextLinkEntries{{{11, 11}, "13812345678"}, {{0, 2}, "张三"}, {{4, 3}, "李四五"}}));
  EXPECT_EQ(data.replyHeight, 2 * (23 + 5));
  // The lists are the body's own.
  EXPECT_EQ(&data.replyDataSource(), &b->posterReplies);
}

TEST_F(YMTextDataTest, LikeLineCutsNamesInTheBodyItself) {
  // A first name such as "张%1" is shown as it is, never filled in.
  QString first;
  auto names = [&first](int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QStringLiteral("N%1").arg(i);
    if (!first.isEmpty() && n > 0) out[0] = first;
    return out;
  };
  struct Case {
    int showState, likers;
    QString tail;
    int kept;
    QString first = {};
  };
  const Case cases[] = {{0, 3, "觉得赞", 3},
                        {0, 4, "等觉得赞", 3},
                        {1, 30, "觉得赞", 30},
                        {1, 31, "等31人觉得赞", 30},
                        {1, 31, "等31人觉得赞", 30, "张%1"},
                        {1, 31, "等31人觉得赞", 30, "%2%1%3"},
                        {0, 4, "等觉得赞", 3, "%1"},
                        {1, 30, "觉得赞", 30, "李%1"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.likers);
    SCOPED_TRACE(c.first.toStdString());
    first = c.first;
    auto b = body(QStringLiteral("x"), c.showState);
    b->posterFavour = names(c.likers);
    YMTextData data;
    data.setMessageBody(b);
    computeAll(data);
    EXPECT_EQ(b->posterFavour, names(c.kept));
    EXPECT_EQ(data.showFavour, names(c.kept).join(','));
    EXPECT_EQ(data.completionFavour, data.showFavour + c.tail);
    ASSERT_EQ(data.attributedDataFavour.size(), c.kept);
    qint64 start = 0;
    for (int k = 0; k < c.kept; ++k) {
      EXPECT_EQ(data.attributedDataFavour[k], (TextLinkEntry{{start, names(c.kept)[k].size()}, names(c.kept)[k]}));
      start += names(c.kept)[k].size() + 1;
    }
    EXPECT_GT(data.favourHeight, 0);
  }
  YMTextData none;
  none.setMessageBody(body(QStringLiteral("x")));
  computeAll(none);
  EXPECT_EQ(none.completionFavour, QStringLiteral("觉得赞"));
  EXPECT_EQ(none.favourHeight, 0);
}

// The row draws the like line with its tail and the comment lines at
// W − G − 25; the heights must hold what is drawn.
TEST_F(YMTextDataTest, HeightsHoldWhatTheRowDraws) {
  const double w = ui::Screen::width();
  const QFontMetricsF fm(WFTextLayout::textFont());
  // One liker whose name fills the like line, so the tail wraps.
  QString name;
  while (fm.horizontalAdvance(name + QChar(0x5B57)) <= YMTextData::favourWidth(w)) name += QChar(0x5B57);
  ASSERT_GT(fm.horizontalAdvance(name + QStringLiteral("觉得赞")), YMTextData::favourWidth(w));
  // A comment that fits at W − G − 10 but not at W − G − 25.
  QString info;
  while (fm.horizontalAdvance(QStringLiteral("甲：") + info + QChar(0x5B57)) <= YMTextData::shuoshuoWidth(w))
    info += QChar(0x5B57);
  ASSERT_GT(fm.horizontalAdvance(QStringLiteral("甲：") + info), YMTextData::replyWidth(w));

  auto b = body(QStringLiteral("x"));
  b->posterFavour = {name};
  b->posterReplies = {WFReplyBody{"甲", "1", "", "", info, "c"}};
  YMTextData data;
  data.setMessageBody(b);
  computeAll(data);
  EXPECT_EQ(data.favourHeight, 46);
  EXPECT_EQ(data.replyHeight, 46 + 5);

  // The same texts in views of the row's widths.
  WFTextView like(QRect(0, 0, int(YMTextData::favourWidth(w)), 100));
  like.setAttributedData(data.attributedDataFavour);
  like.setIsFold(false);
  like.setOldString(data.showFavour, data.completionFavour);
  EXPECT_EQ(like.getTextHeight(), data.favourHeight);
  WFTextView comment(QRect(0, 0, int(YMTextData::replyWidth(w)), 100));
  comment.setIsFold(false);
  comment.setOldString(data.completionReplySource[0], data.completionReplySource[0]);
  EXPECT_EQ(comment.getTextHeight() + 5, data.replyHeight);
}

TEST_F(YMTextDataTest, PictureGridRowsOfThree) {
  struct Case {
    double screen;
    int pictures;
    double height;
  };
  const Case cases[] = {{320, 0, 0},      {320, 1, 90},      {320, 3, 90},      {320, 4, 180},     {320, 6, 180},
                        {320, 7, 270},    {320, 9, 270},     {375, 1, 103.75},  {375, 5, 207.5},   {375, 9, 311.25}};
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 × %2").arg(c.screen).arg(c.pictures).toStdString());
    ui::Screen::setSize(QSizeF(c.screen, 667));
    auto b = body(QStringLiteral("x"));
    for (int i = 0; i < c.pictures; ++i) b->posterPostImage << QStringLiteral("p%1.jpg").arg(i);
    YMTextData data;
    data.setMessageBody(b);
    computeAll(data);
    EXPECT_DOUBLE_EQ(data.showImageHeight, c.height);
    EXPECT_EQ(data.showImageArray.size(), c.pictures);
  }
}

// The detail page lays out on a worker at the size it took on the main
// thread: a window resized meanwhile changes nothing of that layout (the
// worker reads nothing of the window; the page lays out again for the new size).
TEST_F(YMTextDataTest, APictureGridIsLaidOutAtTheSizeTakenNotTheWindowsNow) {
  auto b = body(QStringLiteral("x"));
  for (int i = 0; i < 4; ++i) b->posterPostImage << QStringLiteral("p%1.jpg").arg(i);
  auto grid = [&b](const ui::LaidOutSize &size) {
    YMTextData data;
    data.setMessageBody(b);
    data.rowWidth = size.width;
    data.rowGrowth = size.growth;
    computeAll(data);
    return data.showImageHeight;
  };
  ui::Screen::setSize(QSizeF(1200, 900));
  const ui::LaidOutSize taller = ui::LaidOutSize::at(1200);
  const double atTaller = grid(taller);
  ui::Screen::setSize(QSizeF(1200, 600));
  const double atShorter = grid(ui::LaidOutSize::at(1200));
  ASSERT_NE(atTaller, atShorter) << "the grid grows with the window's height";
  EXPECT_DOUBLE_EQ(grid(taller), atTaller);
}

TEST_F(YMTextDataTest, HeightsMeasuredOnAWorkerThreadAgree) {
  QList<WFMessageBodyPtr> bodies;
  for (int i = 0; i < 20; ++i) {
    auto b = body(han(i * 7) + QStringLiteral(" http://x.com/%1 138%2").arg(i).arg(10000000 + i));
    b->posterFavour = {QStringLiteral("甲"), QStringLiteral("乙%1").arg(i)};
    b->posterReplies = {WFReplyBody{"丙", "1", i % 2 ? "丁" : "", "2", han(i * 3), "c"}};
    bodies << b;
  }
  auto heights = [](const WFMessageBodyPtr &b) {
    auto copy = std::make_shared<WFMessageBody>(*b);
    YMTextData data;
    data.setMessageBody(copy);
    computeAll(data);
    return QList<double>{data.shuoshuoHeight, data.unFoldShuoHeight, data.replyHeight, data.favourHeight};
  };
  QList<QList<double>> onMain;
  for (const auto &b : bodies) onMain << heights(b);
  auto worker = std::async(std::launch::async, [&] {
    QList<QList<double>> out;
    for (const auto &b : bodies) out << heights(b);
    return out;
  });
  EXPECT_EQ(worker.get(), onMain);
}

}  // namespace
