// The cells and the contact footer of a post's page on real widgets
// offscreen: picture grid and heights, likers and comment texts with their
// coloured names, the action row, the header and the footer's refusals.
#include <QLabel>
#include <QTest>

#include "ActionView.h"
#include "AttLabel.h"
#include "ImageView.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "SupplyActionCell.h"
#include "SupplyCommentCell.h"
#include "SupplyContentCell.h"
#include "SupplyDetailFooterView.h"
#include "SupplyFixture.h"
#include "SupplyGiveYesCell.h"
#include "SupplyHeaderCell.h"
#include "SupplyImgsCell.h"
#include "SupplyPictureButton.h"
#include "SupplyViewKit.h"
#include "Util.h"
#include "Value.h"

// A namespace of its own: the test programs are built in unity batches.
namespace supply_detail_cells_test {

// One recorder stands in for four delegate interfaces. Callbacks append a short text such as
// "img:4" or "call:13800138000" to a single list, so one comparison checks which callback fired,
// with what argument, in what order and how many times.
struct DetailCellsSpy : SupplyHeaderCellDelegate,
                        SupplyImgCellDelegate,
                        SupplyActionCellDelegate,
                        SupplyDetailFooterViewDelegate {
  void collectBtnPressedWithID(const QString &id) override { calls << QStringLiteral("collect:") + id; }
  void imgButtonPressedWithTag(int index) override { calls << QStringLiteral("img:%1").arg(index); }
  void actionButtonPressedWithTag(int index) override { calls << QStringLiteral("action:%1").arg(index); }
  void makePhoneBtnPressedWithPhone(const QString &phone) override { calls << QStringLiteral("call:") + phone; }
  void makeMessageBtnPressedWithPhone(const QString &phone) override { calls << QStringLiteral("sms:") + phone; }
  void chatBtnPressedWithCruid(const QString &cruid, const QString &name) override {
    // The two-argument form of arg() fills both places in one pass, so a percent sign inside cruid
    // is not taken for the place of the name.
    calls << QStringLiteral("chat:%1:%2").arg(cruid, name);
  }
  QStringList calls;
};

// "p0.jpg#600#400,p1.jpg#600#400,…": n pictures in the picture-field form.
QString detailCellsPictureField(int n) {
  QStringList entries;
  // For n = 2 the result is "sd/p0.jpg#600#400,sd/p1.jpg#600#400". The index in the path lets a
  // test tell which entry landed on which button, and n = 0 gives an empty string.
  for (int i = 0; i < n; ++i) entries << QStringLiteral("sd/p%1.jpg#600#400").arg(i);
  return entries.join(u',');
}

// Likers built here share one CRUID and differ by name alone, so expectations about the likers'
// text rest on CRUName.
QVariantMap detailCellsLiker(const QString &name) {
  return {{QStringLiteral("CRUID"), QStringLiteral("1002500")}, {QStringLiteral("CRUName"), name}};
}

// GoogleTest builds a new fixture object for each test, so the spy starts with an empty list every
// time. Within one test the list keeps growing, and a test that wants a fresh start has to clear
// it.
class SupplyDetailCellsTest : public SupplyFixture {
 protected:
  // The rows' width: the page's at the phone size.
  static constexpr double kW = 375;
  // Puts a cell on the fixture's page at the row width and returns it for chaining with new. The
  // page becomes the owner, so a cell that a test does not delete goes away with the page.
  // Deleting it earlier is also fine, because a QObject removes itself from its parent.
  template <class Cell>
  Cell *place(Cell *cell, double height) {
    cell->setParent(page());
    cell->setGeometry(0, 70, int(kW), qRound(height));
    // setParent() hides a widget, so show() has to come after it. Without it isVisible() would be
    // false for the children too, and the count of visible picture buttons would be 0.
    cell->show();
    return cell;
  }
  DetailCellsSpy spy;
};

TEST_F(SupplyDetailCellsTest, PictureRowHeightButtonsAndAddressesFollowTheField) {
  // Three columns with four gaps of 5 leave (375 - 20) / 3 = 118.33 for a picture. The value stays
  // unrounded here because the cell height is compared as a double.
  const double side = (kW - 20) / 3;
  // An invalid img means that the post has no Img key at all, which is a different input from a
  // null or an empty value. A field with nothing but commas and blanks also counts as no pictures.
  struct Case {
    QVariant img;
    int shown;
    int rows;
  };
  const Case cases[] = {
      {QVariant(), 0, 0},
      {Value::null(), 0, 0},
      {QString(), 0, 0},
      {QStringLiteral(",, ,"), 0, 0},
      {detailCellsPictureField(3), 3, 1},
      {detailCellsPictureField(4), 4, 2},
      {detailCellsPictureField(7), 7, 3},
      // Only nine are shown, so only nine take room.
      {detailCellsPictureField(12), 9, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(Value::str(c.img).toStdString());
    QVariantMap post{{QStringLiteral("ID"), 7}};
    if (c.img.isValid()) post.insert(QStringLiteral("Img"), c.img);
    const double height = SupplyImgsCell::cellHeightWithSupplyDic(post, kW);
    // Rows cost side + 5 each, plus one closing gap of 5: one row is 128.33 high and three rows
    // are 375. With no pictures the height is exactly 0, without the closing gap.
    EXPECT_DOUBLE_EQ(height, c.rows == 0 ? 0.0 : c.rows * (side + 5) + 5);

    auto *cell =
        place(new SupplyImgsCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("SupplyImagesCell")), height);
    cell->setSupplyDic(post);
    int visible = 0;
    for (int i = 0; i < SupplyImgsCell::kButtons; ++i) {
      SupplyPictureButton *b = cell->button(i);
      // The tag is checked before hidden buttons are skipped, so unused buttons must carry theirs
      // as well.
      EXPECT_EQ(b->tag(), 200 + i);
      if (!b->isVisible()) continue;
      ++visible;
      // The address comes from the part of the entry before the first '#': "sd/p0.jpg#600#400"
      // loads "sd/p0.jpg" from the image host. The two numbers must not reach the URL.
      EXPECT_EQ(RemoteImage::currentURL(b), imageHostPath(QStringLiteral("sd/p%1.jpg").arg(i)));
    }
    EXPECT_EQ(visible, c.shown);
    // The separator takes the last pixel of the row: 127 for a height of 128.33. At height 0 it
    // lies at -1, above the cell's own area.
    EXPECT_EQ(cell->lineLabel()->y(), qRound(height - 1));
    // The cases all place their cell at the same spot, so the old one is removed before the next
    // is built.
    delete cell;
  }
}

TEST_F(SupplyDetailCellsTest, PictureGridRowsAndTheTwoByTwoSquare) {
  const int side = qRound((kW - 20) / 3);
  // An empty post gives height 0, and the cell keeps that size. The buttons are still laid out by
  // setSupplyDic(), so their geometry can be checked without a cell tall enough to hold them.
  auto *seven = place(new SupplyImgsCell, SupplyImgsCell::cellHeightWithSupplyDic({}, kW));
  seven->setSupplyDic({{QStringLiteral("Img"), detailCellsPictureField(7)}});
  // Three columns; the seventh alone on the third row.
  EXPECT_EQ(seven->button(2)->y(), seven->button(0)->y());
  EXPECT_GT(seven->button(3)->y(), seven->button(0)->y());
  // Index 6 is the first column of the third row, and that column starts at the outer gap of 5.
  EXPECT_EQ(seven->button(6)->x(), 5);
  EXPECT_GT(seven->button(6)->y(), seven->button(3)->y());

  auto *four = place(new SupplyImgsCell, 0);
  four->setSupplyDic({{QStringLiteral("Img"), detailCellsPictureField(4)}});
  const QRect b0 = four->button(0)->geometry(), b1 = four->button(1)->geometry();
  const QRect b2 = four->button(2)->geometry(), b3 = four->button(3)->geometry();
  // Four pictures form two columns instead of three, so the third one starts the second row at x =
  // 5. QRect::bottom() and right() name the last pixel inside, hence the + 1 before the gap of 5.
  EXPECT_EQ(b2.topLeft(), QPoint(5, b0.bottom() + 1 + 5));
  EXPECT_EQ(b3.topLeft(), QPoint(b2.right() + 1 + 5, b1.bottom() + 1 + 5));
  EXPECT_EQ(b3.size(), QSize(side, side));
  EXPECT_EQ(b1.x(), b3.x());
}

TEST_F(SupplyDetailCellsTest, PictureTapReportsItsIndex) {
  // Five pictures need two rows, and the cell gets that height so that button 4, in the second
  // row, lies inside it when it is clicked.
  auto *cell = place(new SupplyImgsCell,
                     SupplyImgsCell::cellHeightWithSupplyDic({{QStringLiteral("Img"), detailCellsPictureField(5)}}, kW));
  cell->setDelegate(&spy);
  cell->setSupplyDic({{QStringLiteral("Img"), detailCellsPictureField(5)}});
  clickOn(cell->button(4));
  clickOn(cell->button(0));
  // The delegate receives the index from 0, not the button's tag: a tap on the button tagged 204
  // arrives as 4.
  EXPECT_EQ(spy.calls, (QStringList{QStringLiteral("img:4"), QStringLiteral("img:0")}));
}

// At most three names are listed, joined by commas. "等" is added when there are more than three
// likers, so exactly three do not get it.
TEST_F(SupplyDetailCellsTest, LikersTextAndColouredNames) {
  struct Case {
    QStringList names;
    QString text;
  };
  const Case cases[] = {
      {{QStringLiteral("李雷")}, QStringLiteral("李雷觉得很赞")},
      {{QStringLiteral("李雷"), QStringLiteral("韩梅梅"), QStringLiteral("Tom")},
       QStringLiteral("李雷,韩梅梅,Tom觉得很赞")},
      {{QStringLiteral("李雷"), QStringLiteral("韩梅梅"), QStringLiteral("Tom"), QStringLiteral("露西"),
        QStringLiteral("张伟")},
       QStringLiteral("李雷,韩梅梅,Tom等觉得很赞")},
  };
  const QColor blue(30, 133, 180);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    QVariantList likers;
    for (const QString &n : c.names) likers << detailCellsLiker(n);
    auto *cell = place(new SupplyGiveYesCell, SupplyGiveYesCell::cellHeight(kW));
    cell->setGiveYesArr(likers);
    EXPECT_EQ(cell->yesLabel()->attString(), c.text);
    QList<AttLabel::ColorSpan> expected;
    qint64 at = 0;
    for (int k = 0; k < qMin<qsizetype>(c.names.size(), 3); ++k) {
      // Spans count UTF-16 units, and the + 1 below steps over the comma. For "李雷,韩梅梅,Tom" they
      // are (0, 2), (3, 3) and (7, 3); the commas and the closing words stay uncoloured.
      expected.append({at, c.names.at(k).size(), blue});
      at += c.names.at(k).size() + 1;
    }
    const QList<AttLabel::ColorSpan> spans = cell->yesLabel()->colorSpans();
    // ASSERT leaves the test on a mismatch, which keeps the loop below from indexing past the end
    // of expected.
    ASSERT_EQ(spans.size(), expected.size());
    for (int k = 0; k < spans.size(); ++k) {
      EXPECT_EQ(spans[k].location, expected[k].location);
      EXPECT_EQ(spans[k].length, expected[k].length);
      EXPECT_EQ(spans[k].color, blue);
    }
    EXPECT_EQ(SupplyViewKit::imageNameOf(cell->yesImg()), QStringLiteral("zan1"));
    delete cell;
  }
}

TEST_F(SupplyDetailCellsTest, LikerWithoutNameShowsNothingForIt) {
  auto *cell = place(new SupplyGiveYesCell, SupplyGiveYesCell::cellHeight(kW));
  cell->setGiveYesArr(
      {QVariantMap{{QStringLiteral("CRUName"), Value::null()}}, detailCellsLiker(QStringLiteral("李雷"))});
  // The nameless liker still takes a place in the join, so the text begins with the comma rather
  // than dropping the entry.
  EXPECT_EQ(cell->yesLabel()->attString(), QStringLiteral(",李雷觉得很赞"));
}

// The reply form is chosen by byDiscussCRUName: empty, null and missing all give the plain form.
// byDiscussCRUID stays empty in all the cases, the reply included, so it does not decide. In the
// reply the second name starts at 4, after two characters of name and two of "回复".
TEST_F(SupplyDetailCellsTest, CommentsAndRepliesWithTheirNamesInBlue) {
  struct Case {
    QVariant answered;
    QString text;
    QList<std::pair<qint64, qint64>> names;
  };
  const Case cases[] = {
      {QString(), QStringLiteral("李雷:价格多少"), {{0, 2}}},
      {Value::null(), QStringLiteral("李雷:价格多少"), {{0, 2}}},
      {QVariant(), QStringLiteral("李雷:价格多少"), {{0, 2}}},
      {QStringLiteral("韩梅梅"), QStringLiteral("李雷回复韩梅梅:价格多少"), {{0, 2}, {4, 3}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    QVariantMap comment{{QStringLiteral("ID"), 31},
                        {QStringLiteral("DiscussCRUID"), 1002500},
                        {QStringLiteral("DiscussCRUName"), QStringLiteral("李雷")},
                        {QStringLiteral("byDiscussCRUID"), QString()},
                        {QStringLiteral("discussContent"), QStringLiteral("价格多少")}};
    if (c.answered.isValid()) comment.insert(QStringLiteral("byDiscussCRUName"), c.answered);
    auto *cell = place(new SupplyCommentCell, SupplyCommentCell::cellHeightWithDic(comment, kW));
    cell->setPLDic(comment);
    EXPECT_EQ(cell->PLLabel()->attString(), c.text);
    const QList<AttLabel::ColorSpan> spans = cell->PLLabel()->colorSpans();
    // This also proves that a plain comment has one coloured span, with no empty second one for
    // the absent name.
    ASSERT_EQ(spans.size(), c.names.size());
    for (int k = 0; k < spans.size(); ++k) {
      EXPECT_EQ(spans[k].location, c.names[k].first);
      EXPECT_EQ(spans[k].length, c.names[k].second);
      EXPECT_EQ(spans[k].color, QColor(30, 133, 180));
    }
    delete cell;
  }
}

TEST_F(SupplyDetailCellsTest, CommentHeightGrowsWithTheTextFromAOneLineFloor) {
  const double u = kW / 320;
  const QVariantMap shortOne{{QStringLiteral("DiscussCRUName"), QStringLiteral("李雷")},
                             {QStringLiteral("discussContent"), QStringLiteral("好")}};
  QVariantMap longOne = shortOne;
  longOne.insert(QStringLiteral("discussContent"), QString(200, QChar(u'长')));
  // With u = 375 / 320 = 1.171875 the floor is about 23.7. A one-character comment must stay
  // within 10 of it, while 200 characters must pass three times that, about 71.
  const double floor = 10 * u + 12;
  EXPECT_GE(SupplyCommentCell::cellHeightWithDic(shortOne, kW), floor);
  EXPECT_LT(SupplyCommentCell::cellHeightWithDic(shortOne, kW), floor + 10);
  EXPECT_GT(SupplyCommentCell::cellHeightWithDic(longOne, kW), 3 * floor);

  auto *cell = place(new SupplyCommentCell, SupplyCommentCell::cellHeightWithDic(longOne, kW));
  cell->setPLDic(longOne);
  const int h = qRound(SupplyCommentCell::cellHeightWithDic(longOne, kW));
  // Both rectangles follow from the same rounded height, so the text area grows with the
  // background. At this width they are 355 and 335 wide.
  EXPECT_EQ(cell->backgroudView1()->geometry(), QRect(10, 1, qRound(kW - 20), h - 2));
  EXPECT_EQ(cell->PLLabel()->geometry(), QRect(10, 5, qRound(kW - 40), h - 12));
}

// Empty counts leave the brackets empty instead of showing 0, and empty flags count as not set.
// The third flag has no effect on the picture: with flags 1, 0, 1 the first turns to "zan1" but
// the last stays "ping".
TEST_F(SupplyDetailCellsTest, ActionRowCountsFlagsAndTaps) {
  struct Case {
    QVariantList counts, flags;
    QStringList texts, pictures;
  };
  const Case cases[] = {
      {{QString(), QString(), QString()},
       {QString(), QString(), QString()},
       {QStringLiteral("赞()"), QStringLiteral("踩()"), QStringLiteral("评论()")},
       {QStringLiteral("zan"), QStringLiteral("cai"), QStringLiteral("ping")}},
      {{3, 0, 12},
       {1, 0, 1},
       {QStringLiteral("赞(3)"), QStringLiteral("踩(0)"), QStringLiteral("评论(12)")},
       {QStringLiteral("zan1"), QStringLiteral("cai"), QStringLiteral("ping")}},
      {{0, 5, 1},
       {0, 1, 0},
       {QStringLiteral("赞(0)"), QStringLiteral("踩(5)"), QStringLiteral("评论(1)")},
       {QStringLiteral("zan"), QStringLiteral("cai1"), QStringLiteral("ping")}},
  };
  for (const Case &c : cases) {
    auto *cell = place(new SupplyActionCell, SupplyActionCell::cellHeight(kW));
    cell->setActionSumArr(c.counts);
    cell->setActionStatusArr(c.flags);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(cell->actionView(i)->tag(), 200 + i);
      EXPECT_EQ(cell->actionView(i)->sumLabel()->text(), c.texts[i]);
      EXPECT_EQ(cell->actionView(i)->imgName(), c.pictures[i]);
      EXPECT_EQ(cell->actionView(i)->button()->backgroundName(), c.pictures[i]);
    }
    delete cell;
  }
  auto *cell = place(new SupplyActionCell, SupplyActionCell::cellHeight(kW));
  cell->setDelegate(&spy);
  // This cell has had neither counts nor flags set, yet its taps are reported. The mixed order 2,
  // 0, 1 shows that the index belongs to the button and not to the sequence of taps.
  for (int i : {2, 0, 1}) clickOn(cell->actionView(i)->button());
  EXPECT_EQ(spy.calls,
            (QStringList{QStringLiteral("action:2"), QStringLiteral("action:0"), QStringLiteral("action:1")}));
  // The count text is part of the control: "评论(0)" opens the bar as its picture does.
  spy.calls.clear();
  cell->setActionSumArr({0, 0, 0});
  for (int i : {2, 0}) clickOn(cell->actionView(i)->sumLabel());
  EXPECT_EQ(spy.calls, (QStringList{QStringLiteral("action:2"), QStringLiteral("action:0")}));
}

// Gender 0 and null give "nv", while 1 and the text "2" give "nan", so a value other than 0 is
// enough. The favourite picture depends on the third status entry, where the number 1 and the text
// "1" are equal and an empty string means not kept.
TEST_F(SupplyDetailCellsTest, HeaderShowsNameGenderFixedBadgesAndFavourite) {
  struct Case {
    QVariant sex;
    QVariant kept;
    QString gender, favourite;
  };
  const Case cases[] = {
      {0, 0, QStringLiteral("nv"), QStringLiteral("shoucang1")},
      {1, 1, QStringLiteral("nan"), QStringLiteral("quxiao")},
      {QStringLiteral("2"), QString(), QStringLiteral("nan"), QStringLiteral("shoucang1")},
      {Value::null(), QStringLiteral("1"), QStringLiteral("nv"), QStringLiteral("quxiao")},
  };
  for (const Case &c : cases) {
    auto *cell = place(new SupplyHeaderCell, SupplyHeaderCell::cellHeight(kW));
    cell->setSupplyDic(
        {{QStringLiteral("ID"), 88}, {QStringLiteral("yl3"), QStringLiteral("张伟")}, {QStringLiteral("sex"), c.sex}});
    cell->setActionStatusArr({0, 0, c.kept});
    EXPECT_EQ(cell->nameLabel()->text(), QStringLiteral("张伟"));
    EXPECT_EQ(SupplyViewKit::imageNameOf(cell->genderImg()), c.gender);
    // The badges are the same for every poster.
    EXPECT_EQ(SupplyViewKit::imageNameOf(cell->creditImg()), QStringLiteral("xinliang"));
    EXPECT_EQ(SupplyViewKit::imageNameOf(cell->trueNameImg()), QStringLiteral("shen"));
    EXPECT_EQ(SupplyViewKit::imageNameOf(cell->goldenImg()), QStringLiteral("yinpai"));
    EXPECT_EQ(cell->collectBtn()->backgroundName(), c.favourite);
    delete cell;
  }
}

// The status and the avatar are set before any post here, so the setters must work without a
// record and in this order.
TEST_F(SupplyDetailCellsTest, HeaderBeforeTheReplyAvatarAndFavouriteTap) {
  auto *cell = place(new SupplyHeaderCell, SupplyHeaderCell::cellHeight(kW));
  cell->setDelegate(&spy);
  cell->setActionStatusArr({QString(), QString(), QString()});
  cell->setHeadImgStr(QStringLiteral("upload/head/7.jpg"));
  // Before the first reply: no name, gender image of 0, not a favourite.
  EXPECT_EQ(cell->nameLabel()->text(), QString());
  EXPECT_EQ(SupplyViewKit::imageNameOf(cell->genderImg()), QStringLiteral("nv"));
  EXPECT_EQ(cell->collectBtn()->backgroundName(), QStringLiteral("shoucang1"));
  // The avatar path is appended to the API host, unlike the pictures of a post, which go through
  // imageHostPath().
  EXPECT_EQ(RemoteImage::currentURL(cell->iconBtn()), HostConfig::apiHost() + QStringLiteral("upload/head/7.jpg"));

  cell->setHeadImgStr(QString());
  // An empty path must also drop the address of the earlier avatar, otherwise a reused header
  // would go on showing the previous picture.
  EXPECT_EQ(RemoteImage::currentURL(cell->iconBtn()), QString());
  EXPECT_EQ(cell->iconBtn()->backgroundName(), QStringLiteral("moren"));

  cell->setSupplyDic({{QStringLiteral("ID"), 88}, {QStringLiteral("yl3"), Value::null()}});
  EXPECT_EQ(cell->nameLabel()->text(), QString());
  clickOn(cell->collectBtn());
  // The numeric ID 88 reaches the delegate as the text "88", and a null name does not stop the
  // tap.
  EXPECT_EQ(spy.calls, QStringList{QStringLiteral("collect:88")});
  const double u = kW / 320;
  EXPECT_DOUBLE_EQ(SupplyHeaderCell::cellHeight(kW), 60 * u + 20);
  // The button is placed from the right edge: 375 - 35.16 - 10 = 329.84, which rounds to 330.
  EXPECT_EQ(cell->collectBtn()->x(), qRound(kW - 30 * u - 10));
}

TEST_F(SupplyDetailCellsTest, ContentRowMeasuresItsText) {
  const QString text = QString(90, QChar(u'字'));
  auto *cell = place(new SupplyContentCell, SupplyContentCell::cellHeightWithDetailString(text, kW));
  cell->setTitleString(QStringLiteral("供应内容:"));
  cell->setDetailString(text);
  const double u = kW / 320;
  const QRect content = cell->contentLabel()->geometry();
  // The text starts at the first pixel after the title, so its width, and with it the number of
  // lines, depends on the title's column.
  EXPECT_EQ(content.x(), cell->titleLabel()->geometry().right() + 1);
  EXPECT_EQ(content.y(), 10);
  EXPECT_GT(content.height(), 3 * 12 * u);  // several lines
  // The separator is the last pixel of the 10 pixels of padding below the text.
  EXPECT_EQ(cell->lineLabel()->y(), content.bottom() + 1 + 10 - 1);
  // The static height has to agree with the real layout, or the table would cut the text or leave
  // a gap. The tolerance of 1 covers rounding to whole pixels.
  EXPECT_NEAR(SupplyContentCell::cellHeightWithDetailString(text, kW), content.height() + 20, 1.0);
  // An empty text leaves just the padding of 10 above and 10 below; unlike the comment row there
  // is no one-line minimum.
  EXPECT_DOUBLE_EQ(SupplyContentCell::cellHeightWithDetailString(QString(), kW), 20.0);
}

TEST_F(SupplyDetailCellsTest, FooterWithoutPhoneCentresTheNameAndRefusesCallAndSms) {
  const double u = kW / 320;
  auto *footer = new SupplyDetailFooterView(QRect(0, 400, int(kW), qRound(40 * u)), page());
  footer->show();
  footer->setDelegate(&spy);
  footer->setSupplyDic({{QStringLiteral("CRUID"), 1002500},
                        {QStringLiteral("yl3"), QStringLiteral("张伟")},
                        {QStringLiteral("yl2"), Value::null()}});
  EXPECT_EQ(footer->nameLabel()->text(), QStringLiteral("张伟"));
  EXPECT_EQ(footer->phoneLabel()->text(), QString());
  // Without a phone the name takes the vertical middle. The footer is 47 high, so y is 23.5 -
  // 7.03, rounded to 16, with a height of 14 and a width of 150, two fifths of the row.
  EXPECT_EQ(footer->nameLabel()->geometry(),
            QRect(0, qRound(footer->height() / 2.0 - 6 * u), qRound(2 * kW / 5), qRound(12 * u)));
  clickOn(footer->makePhoneBtn());
  clickOn(footer->messageBtn());
  // A refused tap must not reach the delegate. It leaves one hint per tap instead, so the two taps
  // give the same text twice.
  EXPECT_TRUE(spy.calls.isEmpty());
  const QString refusal = QStringLiteral("发布者没有预留电话，请选择在线聊天");
  EXPECT_EQ(hints(), (QStringList{refusal, refusal}));
  // Chat still works without a phone.
  clickOn(footer->chatBtn());
  EXPECT_EQ(spy.calls, QStringList{QStringLiteral("chat:1002500:张伟")});
}

// No record and a record without a phone are different states: the first ignores taps silently,
// the second explains the refusal with a hint.
TEST_F(SupplyDetailCellsTest, FooterButtonsActOnTheLoadedRecordOnly) {
  const double u = kW / 320;
  auto *footer = new SupplyDetailFooterView(QRect(0, 400, int(kW), qRound(40 * u)), page());
  footer->show();
  footer->setDelegate(&spy);
  // Before the first reply nothing is called and nothing is said.
  for (QWidget *b : {static_cast<QWidget *>(footer->makePhoneBtn()), static_cast<QWidget *>(footer->messageBtn()),
                     static_cast<QWidget *>(footer->chatBtn())})
    clickOn(b);
  EXPECT_TRUE(spy.calls.isEmpty());
  EXPECT_TRUE(hints().isEmpty());

  // The same footer gets its record now, so the earlier ignored taps must not have disabled the
  // buttons or been kept for later.
  footer->setSupplyDic({{QStringLiteral("CRUID"), 1002500},
                        {QStringLiteral("yl3"), QStringLiteral("张伟")},
                        {QStringLiteral("yl2"), QStringLiteral("13800138000")}});
  EXPECT_EQ(footer->phoneLabel()->text(), QStringLiteral("13800138000"));
  clickOn(footer->makePhoneBtn());
  clickOn(footer->messageBtn());
  clickOn(footer->chatBtn());
  EXPECT_EQ(spy.calls, (QStringList{QStringLiteral("call:13800138000"), QStringLiteral("sms:13800138000"),
                                    QStringLiteral("chat:1002500:张伟")}));
  EXPECT_TRUE(hints().isEmpty());
}

// The poster's id is compared with the member's as text. The number 1002417 turns into "1002417"
// and matches, while "01002417" differs by its leading zero and is treated as another person,
// although both are equal as numbers.
TEST_F(SupplyDetailCellsTest, FooterRefusesAChatWithOneselfByIdText) {
  const double u = kW / 320;
  auto *footer = new SupplyDetailFooterView(QRect(0, 400, int(kW), qRound(40 * u)), page());
  footer->show();
  footer->setDelegate(&spy);
  // The member is "1002417": the number is the same id, "01002417" is not.
  footer->setSupplyDic({{QStringLiteral("CRUID"), 1002417}, {QStringLiteral("yl3"), QStringLiteral("王明")}});
  clickOn(footer->chatBtn());
  EXPECT_TRUE(spy.calls.isEmpty());
  EXPECT_EQ(hints(), QStringList{QStringLiteral("亲，不要和自己聊天哦")});
  // Loading a second record replaces the first, so the refusal does not stick to the footer. The
  // id is passed on with its leading zero intact.
  footer->setSupplyDic(
      {{QStringLiteral("CRUID"), QStringLiteral("01002417")}, {QStringLiteral("yl3"), QStringLiteral("王明")}});
  clickOn(footer->chatBtn());
  EXPECT_EQ(spy.calls, QStringList{QStringLiteral("chat:01002417:王明")});
}

}  // namespace supply_detail_cells_test
