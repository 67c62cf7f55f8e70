// The post detail's own rows: the floor's writer mark in a reused row, the
// floor avatar asked by plain number, the rule under a floor with replies,
// the three reply formats with their colours, the head's pin control, and
// every row height against its formula and the row's own layout.
#include <gtest/gtest.h>

#include <QSet>
#include <cmath>
#include <QTest>

#include "AttLabel.h"
#include "CengPLCell.h"
#include "CircleCellKit.h"
#include "HostConfig.h"
#include "LouPLCell.h"
#include "Screen.h"
#include "ShowAllCell.h"
#include "ShuoShuoHeaderCell.h"
#include "UIButtonBackGroundImage.h"
#include "Util.h"
#include "Value.h"

namespace postdetailcells {

// Drives the post detail's four row types directly, with no list around them: a test sizes a cell,
// fills it from a map shaped like the server's reply, then reads back its labels, buttons and
// geometry. Expected heights come from textHeight, which measures the text apart from the cells,
// plus the fixed margins, so a change to a cell's layout and a change to its height function are
// both noticed. The sizes assume the 375 wide screen that the fixture sets, where s is 1.171875.
// Several tests refill one cell in a loop, so the order of their cases is part of what they check.
constexpr double W = 375, s = W / 320;

class PostDetailCellsTest : public ::testing::Test {
 protected:
  // Row sizes depend on the global screen size, so it is fixed before a cell is built. The API
  // host is a loopback address that serves no pictures, which keeps the avatars on their
  // placeholders.
  void SetUp() override {
    ui::Screen::setSize({int(W), 667});
    HostConfig::setApiHost("http://127.0.0.1:1/");
  }
  // Both settings are global and would otherwise carry over into the next test.
  void TearDown() override {
    HostConfig::reset();
    ui::Screen::reset();
  }
};

// Gives the wrapped height of the text at the rows' 12 point font, 14.0625 once scaled. The 1e7
// height bound is there so that the width alone limits the text.
double textHeight(const QVariant &text, double width) {
  return Util::sizeWithString(text, QSizeF(width, 1e7), CircleCellKit::font(12 * s)).height();
}

// Stands in as delegate for both the head and the floor row. Floor taps keep the id itself rather
// than a count, so a test can see the exact text that was handed over.
struct Taps : ShuoShuoHeaderCellDelegate, LouPLCellDelegate {
  int icon = 0, pin = 0;
  QStringList floorIds;
  void FBZIconBtnPressed() override { ++icon; }
  void topPostBtnPressed() override { ++pin; }
  void PLIconBtnPressedWithCruid(const QString &cruid) override { floorIds << cruid; }
};

TEST_F(PostDetailCellsTest, FloorRowShowsOneWriterMarkInAReusedRow) {
  struct Case {
    const char *name;
    QVariantMap floor;
    bool publisher;
    QString avatarId;
    bool rule;
  };
  // One reply is enough to ask for the rule. The cases below also cover an empty list and a map
  // with no "zipl" at all, and both leave the rule out.
  const QVariantList replies{QVariantMap{{"ID", 9}}};
  const Case cases[] = {
      {"publisher, leading zeros", {{"DiscussCRUID", "007"}, {"DiscussCRUName", "王芳"}, {"zipl", replies}}, true, "7",
       true},
      {"another writer", {{"DiscussCRUID", 8}, {"DiscussCRUName", "李四四四"}, {"zipl", QVariantList{}}}, false, "8",
       false},
      {"publisher again", {{"DiscussCRUID", 7}, {"DiscussCRUName", "王"}}, true, "7", false},
      {"another, with replies", {{"DiscussCRUID", "12"}, {"DiscussCRUName", "赵六"}, {"zipl", replies}}, false, "12",
       true},
  };
  // One cell serves all four cases, alternating publisher and other writer, so a mark or rule left
  // over from the previous floor would fail the next case.
  LouPLCell cell(ui::TableViewCell::CellStyle::Default, "LOUPLCELL");
  cell.resize(int(W), 60);
  int floor = 1;
  for (const Case &c : cases) {
    cell.setFloor(floor);
    cell.setFBZId("7");
    // The geometry is read straight after this call with no layout pass between, so filling the
    // row must already have placed the name and the mark.
    cell.setPerPLDic(c.floor);
    QLabel *shown = c.publisher ? cell.buildOwnerLabel() : cell.floorOwnerLabel();
    QLabel *hidden = c.publisher ? cell.floorOwnerLabel() : cell.buildOwnerLabel();
    // isHidden() reads the label's own state. isVisible() would be false for both labels here,
    // because the cell itself is never shown.
    EXPECT_FALSE(shown->isHidden()) << c.name;
    EXPECT_TRUE(hidden->isHidden()) << c.name;
    EXPECT_EQ(hidden->width(), 0) << c.name;
    const QRect name = cell.nameLabel()->geometry();
    // The mark starts 5 after the name's right edge and so moves with the name's length. Its size
    // of 33.125 by 14.0625 becomes 33 by 14 in whole pixels.
    EXPECT_EQ(shown->geometry(), QRectF(name.x() + name.width() + 5, name.y(), 24 * s + 5, 12 * s).toRect()) << c.name;
    EXPECT_EQ(cell.floorLabel()->text(), QString("%1楼").arg(floor)) << c.name;
    // "007" is asked for as "7", and it also counts as publisher "7" above, so ids are compared by
    // number and not by their text.
    EXPECT_EQ(UIButtonBackGroundImage::usernameOf(cell.PLIconBtn()), c.avatarId) << c.name;
    EXPECT_EQ(cell.lineLabel1()->isHidden(), !c.rule) << c.name;
    EXPECT_EQ(cell.lineLabel1()->height(), c.rule ? 1 : 0) << c.name;
    ++floor;
  }
}

TEST_F(PostDetailCellsTest, FloorHeightMatchesItsFormulaAndEndsWithTheRule) {
  for (const QString &text : {QString("好"), QString(90, QChar(0x8BC4)), QString()}) {
    // The single empty reply is there to make the rule appear, as its position is what the loop
    // below checks.
    const QVariantMap floor{{"DiscussCRUID", 8}, {"discussContent", text}, {"zipl", QVariantList{QVariantMap{}}}};
    const double height = LouPLCell::heightForFloor(floor, W);
    // The text is 314.84 wide and the fixed part is 63.125. A text height of 17 would give 80.125,
    // so the rows tried below would be 80 and 81 high.
    EXPECT_DOUBLE_EQ(height, textHeight(text, W - 30 * s - 25) + 24 * s + 35);
    LouPLCell cell(ui::TableViewCell::CellStyle::Default, "LOUPLCELL");
    cell.resize(int(W), 60);
    cell.setFBZId("7");
    cell.setPerPLDic(floor);
    // The rule is the row's last pixel line in the whole pixels the list
    // gives the row, whichever way it rounds the height.
    for (const int rowHeight : {int(std::floor(height)), int(std::ceil(height))}) {
      cell.resize(int(W), rowHeight);
      cell.layoutIfNeeded();  // as the list does when it places the row
      // QRect::bottom() is the last pixel inside the rectangle, hence the 1 added before comparing
      // it with the row height.
      EXPECT_EQ(cell.lineLabel1()->geometry().bottom() + 1, rowHeight) << text.size() << " characters";
      EXPECT_EQ(cell.lineLabel1()->height(), 1);
    }
  }
}

TEST_F(PostDetailCellsTest, FloorAvatarTapHandsOverTheWriterAsSent) {
  LouPLCell cell(ui::TableViewCell::CellStyle::Default, "LOUPLCELL");
  cell.resize(int(W), 60);
  cell.resize(int(W), 100);
  cell.setPerPLDic({{"DiscussCRUID", "0012"}});
  QTest::mouseClick(cell.PLIconBtn(), Qt::LeftButton, {}, cell.PLIconBtn()->rect().center());  // no delegate
  Taps taps;
  cell.setDelegate(&taps);
  QTest::mouseClick(cell.PLIconBtn(), Qt::LeftButton, {}, cell.PLIconBtn()->rect().center());
  // The delegate gets the id with its leading zeros, unlike the avatar request, which uses the
  // plain number. The first tap, made without a delegate, must leave no trace here.
  EXPECT_EQ(taps.floorIds, QStringList{"0012"});
}

TEST_F(PostDetailCellsTest, ReplyLineFormatsMarksAndColours) {
  const QColor green = CircleCellKit::green();
  // A span is a start and a length in QString characters. In "张三 楼主：回复" the name is 0 to 1, the
  // mark with its leading space and colon 2 to 5, and 回复 starts at 6. Without a mark the colon at
  // 2 stays uncoloured and 回复 starts at 3.
  struct Case {
    const char *name;
    QVariant writer;
    QString line;
    QList<AttLabel::ColorSpan> spans;
  };
  // Publisher 7 opened the floor in the first two cases' floor owner "7";
  // the table's floor owner is given per case below.
  const Case cases[] = {
      {"publisher (checked first)", "07", "张三 楼主：回复 李四：好的",
       {{0, 2, green}, {2, 4, AttLabel::markColor()}, {6, 2, AttLabel::greyColor()}}},
      {"floor owner", 9, "张三 层主：回复 李四：好的",
       {{0, 2, green}, {2, 4, AttLabel::markColor()}, {6, 2, AttLabel::greyColor()}}},
      {"anyone else", 10, "张三：回复 李四：好的", {{0, 2, green}, {3, 2, AttLabel::greyColor()}}},
  };
  CengPLCell cell(ui::TableViewCell::CellStyle::Default, "CENGPLCELL");
  cell.resize(int(W), 60);
  for (const Case &c : cases) {
    const QVariantMap reply{{"DiscussCRUID", c.writer},
                            {"DiscussCRUName", "张三"},
                            {"byDiscussCRUName", "李四"},
                            {"discussContent", "好的"}};
    // The floor owner is chosen by the case's name, so renaming a case can change what it tests.
    // In the publisher case the writer is both publisher and floor owner, and the publisher's mark
    // has to win.
    const QString owner = QString(c.name).startsWith("publisher") ? "7" : "9";
    cell.setFBZId("7");
    cell.setCengOwnerId(owner);
    cell.setPerCengPLDic(reply);
    EXPECT_EQ(cell.subPLAttLabel()->attString(), c.line) << c.name;
    const auto spans = cell.subPLAttLabel()->colorSpans();
    // Stops here on a different count, since the loop indexes both lists by the same i.
    ASSERT_EQ(spans.size(), c.spans.size()) << c.name;
    for (int i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(spans[i].location, c.spans[i].location) << c.name << " span " << i;
      EXPECT_EQ(spans[i].length, c.spans[i].length) << c.name << " span " << i;
      EXPECT_EQ(spans[i].color, c.spans[i].color) << c.name << " span " << i;
    }
    const double h = textHeight(c.line, W - 30 * s - 25);
    EXPECT_EQ(cell.subPLAttLabel()->geometry(), QRectF(30 * s + 15, 10, W - 30 * s - 25, h).toRect()) << c.name;
    // The row is the line's height with 10 above and 10 below. Both ids are passed because a
    // writer mark lengthens the line and can change where it wraps.
    EXPECT_DOUBLE_EQ(CengPLCell::heightForReply(reply, "7", owner, W), h + 20) << c.name;
  }
}

TEST_F(PostDetailCellsTest, ReplyLineKeepsPercentSignsAndMeasuresTheComposedLine) {
  // Names that look like QString::arg placeholders would be replaced if the line were built by
  // chained arg() calls. Writer 3 is neither publisher 7 nor floor owner 9, so no mark is added.
  const QVariantMap reply{{"DiscussCRUID", 3}, {"DiscussCRUName", "%2"}, {"byDiscussCRUName", "%1"},
                          {"discussContent", QString(120, QChar(0x5B57))}};
  const QString line = CengPLCell::composeLine(reply, "7", "9");
  EXPECT_EQ(line, "%2：回复 %1：" + QString(120, QChar(0x5B57)));
  // A long line wraps: the row is taller than a single line's.
  EXPECT_GT(CengPLCell::heightForReply(reply, "7", "9", W), 2 * 12 * s + 20);
}

TEST_F(PostDetailCellsTest, HeadShowsThePinControlOnlyToManagers) {
  struct Case {
    bool manager, pinned;
    bool visible;
    QString title;
    QColor colour;
  };
  // Visibility follows the manager flag and the title follows the pinned flag, so the last case
  // expects the pinned title on a hidden button. It also checks that the control is hidden again
  // after being shown.
  const Case cases[] = {
      {false, false, false, "置顶", CircleCellKit::green()},
      {true, false, true, "置顶", CircleCellKit::green()},
      {true, true, true, "取消置顶", QColor(Qt::gray)},
      {false, true, false, "取消置顶", QColor(Qt::gray)},
  };
  ShuoShuoHeaderCell cell(ui::TableViewCell::CellStyle::Default, "SHUOSHUOHEADERCELL");
  cell.resize(int(W), 60);
  for (const Case &c : cases) {
    cell.setIsManager(c.manager);
    cell.setIsAlreadyTopPost(c.pinned);
    cell.setSourceDataDic({{"fbz_ID", 7}, {"Content", "x"}});
    EXPECT_EQ(!cell.topPostBtn()->isHidden(), c.visible);
    EXPECT_EQ(cell.topPostBtn()->currentTitle(), c.title);
  }
}

TEST_F(PostDetailCellsTest, HeadFillsAndEndsTwelvePointsAboveItsRow) {
  const QVariantMap post{{"fbz_ID", Value::null()}, {"fbz_Name", "王芳"}, {"Title", "标题"},
                         {"createTime", "2026-12-01 10:00:00"}, {"Content", QString(200, QChar(0x5E16))}};
  ShuoShuoHeaderCell cell(ui::TableViewCell::CellStyle::Default, "SHUOSHUOHEADERCELL");
  cell.resize(int(W), 60);
  cell.setSourceDataDic(post);
  // A null writer id must end as an empty name on the avatar button, not as 0 or the word null.
  EXPECT_EQ(UIButtonBackGroundImage::usernameOf(cell.FBZIconButton()), "");
  EXPECT_EQ(cell.FBZNameLabel()->text(), "王芳");
  EXPECT_EQ(cell.titleLabel()->text(), "标题");
  EXPECT_EQ(cell.createTimeLabel()->text(), "2026-12-01 10:00:00");
  const double height = ShuoShuoHeaderCell::heightForPost(post, W);
  // The text is 355 wide here, and the fixed part is 56 * s + 60, or 125.625.
  EXPECT_DOUBLE_EQ(height, textHeight(post.value("Content"), W - 20) + 56 * s + 60);
  const QRect text = cell.contentLabel()->geometry();
  // The label sits on whole pixels while the formula keeps its fraction, hence the tolerance of 1.
  EXPECT_NEAR(text.y() + text.height() + 12, height, 1.0);
  // Taps reach the delegate.
  cell.resize(int(W), int(height));
  // The pin control is hidden from anyone else, so the row becomes a manager's before it is
  // tapped.
  cell.setIsManager(true);
  Taps taps;
  cell.setDelegate(&taps);
  QTest::mouseClick(cell.FBZIconButton(), Qt::LeftButton, {}, cell.FBZIconButton()->rect().center());
  QTest::mouseClick(cell.topPostBtn(), Qt::LeftButton, {}, cell.topPostBtn()->rect().center());
  EXPECT_EQ(taps.icon, 1);
  EXPECT_EQ(taps.pin, 1);
}

// The avatar buttons draw the placeholder they are given while the member's
// picture loads (the host here answers nothing).
TEST_F(PostDetailCellsTest, AvatarsShowTheirPlaceholder) {
  LouPLCell floor(ui::TableViewCell::CellStyle::Default, "LOUPLCELL");
  floor.setPerPLDic({{"DiscussCRUID", "100275"}, {"DiscussCRUName", "陈静"}, {"discussContent", "x"}});
  ShuoShuoHeaderCell head(ui::TableViewCell::CellStyle::Default, "SHUOSHUOHEADERCELL");
  head.setSourceDataDic({{"fbz_ID", "100264"}, {"fbz_Name", "刘洋"}, {"Content", "x"}});
  for (QAbstractButton *avatar : {static_cast<QAbstractButton *>(floor.PLIconBtn()),
                                  static_cast<QAbstractButton *>(head.FBZIconButton())}) {
    avatar->resize(35, 35);
    const QImage shown = avatar->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    // A picture, not a plain fill.
    QSet<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) colours.insert(shown.pixel(x, y));
    // A flat fill has one colour and a flat shape on a flat ground has two, so more than two means
    // that a picture was drawn.
    EXPECT_GT(colours.size(), 2);
  }
}

// 10 points in a row 30 high, right-aligned 10 in from the edge; above 375
// wide it grows as the floors do, and at every size it holds a whole line
// of its font inside its row.
TEST_F(PostDetailCellsTest, ShowAllRow) {
  struct Case {
    QSize window;
    double growth;
  };
  // A small window does not shrink the row, so 320 wide keeps growth 1. The wide windows grow by
  // height over 667, the smaller of their two ratios: 1200 by 900 gives 1.349, not 3.2.
  for (const Case c : {Case{{320, 480}, 1}, Case{{375, 667}, 1}, Case{{1200, 900}, 900 / 667.0}, Case{{1280, 720}, 720 / 667.0}}) {
    SCOPED_TRACE(c.window.width());
    ui::Screen::setSize(c.window);
    const int w = c.window.width();
    EXPECT_DOUBLE_EQ(ShowAllCell::heightFor(w), 30 * c.growth);
    ShowAllCell cell(ui::TableViewCell::CellStyle::Default, "SHOWALLCELL");
    // The height is rounded as a whole-pixel row needs: 40.48 becomes 40 for the 900 high window
    // and 32.39 becomes 32 for the 720 high one.
    cell.resize(w, int(std::lround(ShowAllCell::heightFor(w))));
    cell.layoutSubviews();
    const QLabel *label = cell.showAllLabel();
    EXPECT_EQ(label->text(), "显示更多");
    EXPECT_EQ(label->font().pixelSize(), int(std::lround(10 * c.growth)));
    EXPECT_EQ(label->geometry().left(), 0);
    EXPECT_NEAR(label->geometry().right() + 1, w - 10 * c.growth, 1);
    // The label's centre lies at a third of the row's height, above the middle, so the line has
    // less room upwards. The last checks make sure that it still fits.
    EXPECT_NEAR(QRectF(label->geometry()).center().y(), 10 * c.growth, 1);
    EXPECT_GE(label->height(), ui::Screen::lineHeight(label->font()));
    EXPECT_GE(label->y(), 0);
    EXPECT_LE(label->geometry().bottom() + 1, cell.height());
  }
}

}  // namespace postdetailcells
