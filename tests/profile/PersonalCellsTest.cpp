// The member detail cells and the member level page: badges and texts from
// member records (nulls included), the layout at two screen widths, the
// thumbnail row's tiles for short and long post lists, and the medal rows.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <memory>

#include "../platform/ui/UiFixture.h"
#include "Button.h"
#include "HostConfig.h"
#include "ImageView.h"
#include "MyShowDetailViewController.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "PersonalCellKit.h"
#include "PersonalHeaderCell.h"
#include "PersonalInformationCell.h"
#include "PersonalShuoShuoCell.h"
#include "RemoteImage.h"
#include "Value.h"

namespace {

// Turns a list of key and value pairs into a member record. Keys are read as Latin-1, so they must
// stay plain ASCII, and a key given twice keeps its last value because insert replaces the earlier
// one.
QVariantMap personalCellsRecord(std::initializer_list<std::pair<const char *, QVariant>> entries) {
  QVariantMap m;
  for (const auto &[k, v] : entries) m.insert(QString::fromLatin1(k), v);
  return m;
}

// Keeps copies of what the cell hands over, in the order of the calls, so a test can check both
// how often a button reported and with which data.
class PersonalHeaderSpy : public PersonalHeaderCellDelegate {
 public:
  void iconButtonPressedWithImgUrl(const QUrl &url) override { icons << url; }
  void chatButtonPressedWithData(const QVariantMap &record) override { chats << record; }
  QList<QUrl> icons;
  QList<QVariantMap> chats;
};

class PersonalShuoShuoSpy : public PersonalShuoShuoCellDelegate {
 public:
  void addAShuoShuoButtonPressed() override { calls << "add"; }
  // Folds both arguments into one string, so one list compare checks the order, the id and the
  // flag together: post 501 with circle true is logged as "501:1".
  void seeAShuoShuoWithId(const QString &id, bool circle) override { calls << id + (circle ? ":1" : ":0"); }
  void seeAllShuoShuoButtonPressed() override { calls << "more"; }
  QStringList calls;
};

// Builds n posts with ids counting up from 500 and a qxState that alternates, starting at "0". For
// n = 2 that is 500 with "0" and 501 with "1". The picture text carries "#640#480" after the path,
// which the expected tile URLs below do not contain. With n = 0 the list is empty.
QVariantList personalCellsPosts(int n) {
  QVariantList out;
  for (int i = 0; i < n; ++i)
    out << QVariantMap{{"ID", QString::number(500 + i)},
                       {"Imgs", QStringLiteral("Upload/p%1.jpg#640#480").arg(i)},
                       {"qxState", i % 2 ? "1" : "0"}};
  return out;
}

}  // namespace

class PersonalCellsTest : public UiFixture {
 protected:
  // The cells are designed for a 320-point screen.
  PersonalCellsTest() : UiFixture(1000.0, {320, 568}) {}
  // The host is set after the base class has set up and before a test builds a cell, because the
  // expected picture URLs are this address followed by the relative path of the record. The tests
  // compare URLs and need no reply from that port.
  void SetUp() override {
    UiFixture::SetUp();
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:9/"));
  }
  // Undoes the setup in reverse: the hint and the host setting go first, the base fixture last, so
  // neither carries over into the next test.
  void TearDown() override {
    ui::OverlayHud::dismiss();
    HostConfig::reset();
    UiFixture::TearDown();
  }
  // Hints that are still in the window but no longer visible are skipped, so a caption counts only
  // while it is on screen.
  QStringList hintCaptions() {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get()))
      if (h->isVisible()) out << h->caption();
    return out;
  }
};

// Pins the badge limits from both sides. A score of 600 still gives "xinhui" and 601 gives
// "xinliang"; 100 silver medals give "yinpai" and 101 give "jinpai". For sex, 1 gives "nan", 0 and
// 2 give "nv", and -1 hides the badge although its picture is still set to "nv". Numbers may also
// arrive as text, as in the third case.
TEST_F(PersonalCellsTest, BadgesFollowSexScoreAndMedals) {
  struct Case {
    const char *name;
    QVariantMap record;
    QString gender;
    bool genderHidden;
    QString credit, medal;
  };
  // A key that holds null is not the same as a key that is absent. With sex null the gender
  // picture has no name, while the empty record gets "nv"; in both cases the badge is not hidden.
  const QVariant null = Value::null();
  const Case cases[] = {
      {"male", personalCellsRecord({{"sex", 1}, {"yhzhdf_Total", 601}, {"silverMedalNum", 101}}), "nan", false,
       "xinliang", "jinpai"},
      {"sex 0", personalCellsRecord({{"sex", 0}, {"yhzhdf_Total", 600}, {"silverMedalNum", 100}}), "nv", false,
       "xinhui", "yinpai"},
      {"sex 2 as text", personalCellsRecord({{"sex", "2"}, {"yhzhdf_Total", "601"}, {"silverMedalNum", "100"}}), "nv",
       false, "xinliang", "yinpai"},
      {"no verified identity", personalCellsRecord({{"sex", -1}}), "nv", true, "xinhui", "yinpai"},
      {"nulls read as 0", personalCellsRecord({{"sex", null}, {"yhzhdf_Total", null}, {"silverMedalNum", null}}), "",
       false, "xinhui", "yinpai"},
      {"empty record", {}, "nv", false, "xinhui", "yinpai"},
  };
  // Each case gets a new cell, so a picture or a hidden state set by one record cannot make the
  // next case pass. For the position check at the end, QRect::right() is x + width - 1, so the 1
  // brings it to the true edge and the 2 is the gap between the badges.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PersonalHeaderCell cell;
    cell.setPersonalDic(c.record);
    EXPECT_EQ(PersonalCellKit::imageName(cell.genderImgView()), c.gender);
    // isHidden() is used because the cell is never shown here: isVisible() would be false for its
    // children whatever the record says, while isHidden() tells whether the badge itself was
    // hidden.
    EXPECT_EQ(cell.genderImgView()->isHidden(), c.genderHidden);
    EXPECT_EQ(PersonalCellKit::imageName(cell.creditImgView()), c.credit);
    EXPECT_EQ(PersonalCellKit::imageName(cell.tureNameImgView()), "shen");
    EXPECT_EQ(PersonalCellKit::imageName(cell.medalImgView()), c.medal);
    // The credit badge takes the gender badge's place when that is hidden.
    EXPECT_EQ(cell.creditImgView()->x(),
              c.genderHidden ? cell.nameLabel()->x() : cell.genderImgView()->geometry().right() + 1 + 2);
  }
}

// Null, empty and absent are three different inputs here. A null sName shows "未知", but an absent
// one shows nothing. A null or absent qm shows the stock sentence, while an empty string leaves
// just the prefix. The number keeps its "ID:" prefix even without a SUID.
TEST_F(PersonalCellsTest, NameNumberAndSignatureTexts) {
  struct Case {
    const char *name;
    QVariantMap record;
    QString shownName, number, sign;
  };
  const QVariant null = Value::null();
  const QString lazy = QStringLiteral("个性签名:这家伙很懒，什么也没留下...");
  const Case cases[] = {
      {"full", personalCellsRecord({{"sName", "李娜"}, {"SUID", "8801"}, {"qm", "诚信为本"}}), "李娜", "ID:8801",
       "个性签名:诚信为本"},
      {"null name and signature", personalCellsRecord({{"sName", null}, {"SUID", null}, {"qm", null}}), "未知", "ID:",
       lazy},
      {"no signature", personalCellsRecord({{"sName", "王"}}), "王", "ID:", lazy},
      {"empty signature", personalCellsRecord({{"sName", "王"}, {"qm", ""}}), "王", "ID:", "个性签名:"},
      {"markup stays text", personalCellsRecord({{"sName", "<b>x</b>"}, {"qm", "<i>y</i>"}}), "<b>x</b>", "ID:",
       "个性签名:<i>y</i>"},
      {"empty record", {}, "", "ID:", lazy},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PersonalHeaderCell cell;
    cell.setPersonalDic(c.record);
    EXPECT_EQ(cell.nameLabel()->text(), c.shownName);
    EXPECT_EQ(cell.numberLabel()->text(), c.number);
    EXPECT_EQ(cell.signLabel()->text(), c.sign);
    // A QLabel guesses the format by default and would render a name or signature such as
    // "<i>y</i>" as rich text. Plain text keeps what members typed on screen as typed.
    EXPECT_EQ(cell.signLabel()->textFormat(), Qt::PlainText);
    // The public id follows the name directly.
    EXPECT_EQ(cell.numberLabel()->x(), cell.nameLabel()->geometry().right() + 1 + 5);
  }
}

// The sizes grow with width / 320 while the margins stay fixed. At 375 points the 60-point avatar
// becomes 70 (60 * 375 / 320 = 70.3) and the 72-point chat button becomes 84. The name starts 10
// after the avatar, 10 + 60 + 10 = 80 against 90. The chat button ends 10 before the right edge,
// 238 + 72 = 310 and 281 + 84 = 365, and the signature ends 5 before it. The height is 30 + avatar
// + 10, so 100 and 110.
TEST_F(PersonalCellsTest, HeaderFramesAt320And375Points) {
  struct Case {
    double width;
    QRect icon, chat, sign;
    QPoint name;
    int badgeTop, badge, height;
  };
  const Case cases[] = {
      {320, {10, 30, 60, 60}, {238, 44, 72, 24}, {80, 71, 235, 25}, {80, 35}, 54, 12, 100},
      {375, {10, 30, 70, 70}, {281, 46, 84, 28}, {90, 75, 280, 29}, {90, 35}, 56, 14, 110},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    // The cell is given no width of its own, so the screen size has to be in place before the cell
    // is built and filled.
    ui::Screen::setSize({c.width, 667});
    PersonalHeaderCell cell;
    cell.setPersonalDic(personalCellsRecord({{"sName", "李娜"}, {"sex", 1}}));
    EXPECT_EQ(qRound(PersonalHeaderCell::cellHeight(c.width)), c.height);
    EXPECT_EQ(cell.headerView()->geometry(), QRect(0, 0, int(c.width), 20));
    EXPECT_EQ(cell.iconButton()->geometry(), c.icon);
    EXPECT_EQ(cell.nameLabel()->pos(), c.name);
    EXPECT_EQ(cell.genderImgView()->geometry(), QRect(c.name.x(), c.badgeTop, c.badge, c.badge));
    EXPECT_EQ(cell.chatButton()->geometry(), c.chat);
    EXPECT_EQ(cell.signLabel()->geometry(), c.sign);
  }
}

// The two switches can hide the chat button but do not bring it back: after setIsMyself(true) a
// later setIsMyself(false) leaves it hidden. Passing false to a cell whose button is showing
// changes nothing. Being a friend changes the title and not the visibility.
TEST_F(PersonalCellsTest, ChatButtonTitleAndSwitchesThatOnlyHide) {
  PersonalHeaderCell cell;
  EXPECT_EQ(cell.chatButton()->currentTitle(), "临时会话");
  cell.setIsMyFriend(true);
  EXPECT_EQ(cell.chatButton()->currentTitle(), "会 话");
  EXPECT_FALSE(cell.chatButton()->isHidden());
  cell.setIsMyself(false);
  cell.setDonotShowChatBtn(false);
  EXPECT_FALSE(cell.chatButton()->isHidden());
  cell.setIsMyself(true);
  EXPECT_TRUE(cell.chatButton()->isHidden());
  cell.setIsMyself(false);
  EXPECT_TRUE(cell.chatButton()->isHidden());
  // A second cell is needed because the button of the first one is hidden by now, which would let
  // the check pass without setDonotShowChatBtn doing anything.
  PersonalHeaderCell other;
  other.setDonotShowChatBtn(true);
  EXPECT_TRUE(other.chatButton()->isHidden());
}

// The record holds two paths: "yl2" is the picture shown on the button, and "_yl2" is the one
// handed to the delegate on a tap. The tap needs a "_yl2" of at least two characters, so "/" gives
// the hint and "ab" opens. The shown picture is not a fallback: it is present in all six cases,
// and four of them still open nothing.
TEST_F(PersonalCellsTest, AvatarTapOpensOnlyAFullSizePathLongerThanOneCharacter) {
  struct Case {
    const char *name;
    QVariant yl2;
    bool opens;
  };
  const Case cases[] = {
      {"missing", QVariant(), false}, {"null", Value::null(), false}, {"empty", "", false},
      {"one character", "/", false},  {"two characters", "ab", true}, {"path", "Upload/Head/big7.jpg", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A hint from the case before could still be on screen. It would satisfy the cases that expect
    // the hint and fail the ones that expect none.
    ui::OverlayHud::dismiss();
    PersonalHeaderSpy spy;
    PersonalHeaderCell cell;
    cell.setDelegate(&spy);
    QVariantMap record = personalCellsRecord({{"yl2", "Upload/Head/7.jpg"}});
    // An invalid QVariant stands for a record without the key, while the null case does insert the
    // key with a null value.
    if (c.yl2.isValid()) record.insert("_yl2", c.yl2);
    cell.setPersonalDic(record);
    EXPECT_EQ(RemoteImage::currentURL(cell.iconButton()), "http://127.0.0.1:9/Upload/Head/7.jpg");
    cell.iconButton()->click();
    if (c.opens) {
      ASSERT_EQ(spy.icons.size(), 1);
      EXPECT_EQ(spy.icons[0], QUrl("http://127.0.0.1:9/" + c.yl2.toString()));
      EXPECT_FALSE(hintCaptions().contains("该用户没有头像"));
    } else {
      EXPECT_TRUE(spy.icons.isEmpty());
      EXPECT_TRUE(hintCaptions().contains("该用户没有头像"));
    }
  }
  // Second part: a record without "yl2" gives the button no picture URL, and the chat button
  // passes on the record it was filled with, seen here by its cruID.
  PersonalHeaderSpy spy;
  PersonalHeaderCell cell;
  cell.setDelegate(&spy);
  cell.setPersonalDic(personalCellsRecord({{"cruID", "100231"}}));
  EXPECT_TRUE(RemoteImage::currentURL(cell.iconButton()).isEmpty());
  cell.chatButton()->click();
  ASSERT_EQ(spy.chats.size(), 1);
  EXPECT_EQ(spy.chats[0].value("cruID"), "100231");
}

// The row shows at most ten posts, then the more tile, with an optional add tile in front. The
// more tile's slot is min(posts, 10), plus 1 with the add tile: 3 posts give slot 3 or 4, and 12
// posts give 10 or 11. A slot is 70 wide (60 and a gap of 10), so slot 11 starts at 10 + 11 * 70 =
// 780 and the content is 12 * 70 + 10 = 850 wide.
TEST_F(PersonalCellsTest, ThumbnailTilesForShortAndLongPostLists) {
  struct Case {
    int posts;
    bool addTile;
    int moreSlot;
  };
  const Case cases[] = {{0, false, 0}, {3, false, 3},  {10, false, 10}, {12, false, 10},
                        {0, true, 1},  {3, true, 4},   {10, true, 11},  {12, true, 11}};
  const int S = 60;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.posts << " posts, add tile " << c.addTile);
    std::unique_ptr<PersonalShuoShuoCell> cell(
        PersonalShuoShuoCell::initWithStyle(ui::TableViewCell::CellStyle::Default, "shuoShuoCell", c.addTile));
    // The add tile is asked for at creation and again through the setter, both before the posts
    // arrive, since the posts' tags and positions depend on it.
    cell->setWithAddShuoShuoBtn(c.addTile);
    cell->setShuoShuoArr(personalCellsPosts(c.posts));
    // Tags run from left to right. With the add tile, 100 is that tile, 101 to 110 are the posts
    // and 111 is the more tile; without it the posts are 100 to 109 and the more tile is 110. The
    // tag after the more tile belongs to no tile.
    const int first = c.addTile ? 101 : 100;
    if (c.addTile) {
      EXPECT_FALSE(cell->tileWithTag(100)->isHidden());
      EXPECT_EQ(PersonalCellKit::imageName(cell->tileWithTag(100)), "jiahao");
    }
    // All ten post tiles exist for any list, so unused ones are checked for being hidden and not
    // for being absent. The more tile moves up to the first free slot instead of staying behind a
    // gap.
    for (int i = 0; i < 10; ++i) {
      QAbstractButton *tile = cell->tileWithTag(first + i);
      EXPECT_EQ(tile->isHidden(), i >= c.posts) << i;
      if (i < c.posts) {
        EXPECT_EQ(RemoteImage::currentURL(tile), QStringLiteral("http://127.0.0.1:9/Upload/p%1.jpg").arg(i));
        EXPECT_EQ(tile->geometry(), QRect(10 + (i + (c.addTile ? 1 : 0)) * (S + 10), 10, S, S));
      }
    }
    EXPECT_EQ(cell->tileWithTag(first + 10), cell->moreTile());
    EXPECT_EQ(cell->tileWithTag(first + 11), nullptr);
    EXPECT_FALSE(cell->moreTile()->isHidden());
    EXPECT_EQ(cell->moreTile()->geometry(), QRect(10 + c.moreSlot * (S + 10), 10, S, S));
    EXPECT_EQ(cell->contentSize(), QSize((S + 10) * (c.moreSlot + 1) + 10, 80));
  }
}

// Checks that a tap reports the post's own id and its qxState as a flag. Id and state may be text
// or numbers: the third post has the number 77 and the number 1, and is reported as "77:1".
TEST_F(PersonalCellsTest, ThumbnailTapsNameThePostAndItsVisibility) {
  for (bool addTile : {false, true}) {
    SCOPED_TRACE(addTile);
    // The spy is declared before the cell, so it is destroyed after it and the cell's delegate
    // pointer stays valid for the cell's whole life.
    PersonalShuoShuoSpy spy;
    std::unique_ptr<PersonalShuoShuoCell> cell(
        PersonalShuoShuoCell::initWithStyle(ui::TableViewCell::CellStyle::Default, "shuoShuoCell", addTile));
    cell->setDelegate(&spy);
    cell->setWithAddShuoShuoBtn(addTile);
    QVariantList posts = personalCellsPosts(2);
    // A post without any picture keeps the placeholder.
    posts << QVariantMap{{"ID", 77}, {"Imgs", Value::null()}, {"qxState", 1}};
    cell->setShuoShuoArr(posts);
    const int first = addTile ? 101 : 100;
    EXPECT_TRUE(RemoteImage::currentURL(cell->tileWithTag(first + 2)).isEmpty());
    // The tile without a URL must still show an image, which tells the placeholder from an empty
    // tile.
    EXPECT_FALSE(RemoteImage::shownImage(cell->tileWithTag(first + 2)).isNull());
    for (int i = 0; i < 3; ++i) cell->tileWithTag(first + i)->click();
    cell->moreTile()->click();
    // Tag 100 is the add tile only when there is one. Without it, tag 100 is the first post and
    // this click would report 500 a second time.
    if (addTile) cell->tileWithTag(100)->click();
    QStringList want = {"500:0", "501:1", "77:1", "more"};
    if (addTile) want << "add";
    EXPECT_EQ(spy.calls, want);
  }
}

// The heights follow from the contents: the title row is 10 + 14 + 10 = 34 and the information row
// is 10 + 20 + 10 = 40. The 12-point text is centred at (40 - 12) / 2 = 14, and the separator
// takes the last point of the row, at y 39. The disclosure arrow is off until it is asked for.
TEST_F(PersonalCellsTest, InformationAndTitleRowsAt320Points) {
  EXPECT_EQ(qRound(PersonalHeaderViewCell::cellHeight(320)), 34);
  EXPECT_EQ(qRound(PersonalInformationCell::cellHeight(320)), 40);
  PersonalHeaderViewCell title;
  title.setHeaderLabelText("个人信息");
  EXPECT_EQ(title.headerLabel()->text(), "个人信息");
  EXPECT_EQ(title.headerLabel()->geometry(), QRect(10, 10, 300, 14));
  EXPECT_EQ(title.backgroundColor(), QColor(235, 235, 235));
  PersonalInformationCell row;
  row.setImgString("shoujihao");
  row.setDetailString("138****5678");
  row.setDetailColor(Qt::gray);
  EXPECT_EQ(row.img()->geometry(), QRect(10, 10, 20, 20));
  EXPECT_FALSE(row.img()->image().isNull());
  EXPECT_EQ(row.detailLabel()->geometry(), QRect(40, 14, 260, 12));
  EXPECT_EQ(row.detailLabel()->text(), "138****5678");
  EXPECT_EQ(row.detailLabel()->palette().color(QPalette::WindowText), QColor(Qt::gray));
  EXPECT_EQ(row.lineLabel()->geometry(), QRect(0, 39, 320, 1));
  EXPECT_EQ(row.accessoryType(), ui::TableViewCell::AccessoryType::None);
  row.setShowAccessory(true);
  EXPECT_EQ(row.accessoryType(), ui::TableViewCell::AccessoryType::DisclosureIndicator);
}

class MemberLevelPageTest : public PersonalCellsTest {
 protected:
  // Puts the page into the shown window before loading its view and table, then runs the pending
  // events, so that callers can read rows, positions and widths at once.
  MyShowDetailViewController *open(const QVariantMap &record) {
    auto *page = MyShowDetailViewController::initWithUserInfo(record);
    window->setRootViewController(new ui::NavigationController(page));
    page->loadViewIfNeeded();
    page->tableView()->reloadData();
    QCoreApplication::processEvents();
    return page;
  }
  // Finds the medals by their look alone: 20 by 20 pictures at y 20, the middle of a 60-point row.
  // If the page changes that size or position, this returns an empty list, and the tests that
  // expect no medals would still pass. The positions are sorted because findChildren follows the
  // order of the children and not their place on screen.
  static QList<int> medalXs(ui::TableViewCell *cell) {
    QList<int> xs;
    for (ui::ImageView *v : cell->contentView()->findChildren<ui::ImageView *>())
      if (v->size() == QSize(20, 20) && v->y() == 20) xs << v->x();
    std::sort(xs.begin(), xs.end());
    return xs;
  }
};

// Counts may be numbers or text, as the two medal counts show. Medals start at x 160, gold ones 30
// apart and silver ones 23 apart, so three silver medals stand at 160, 183 and 206. The data
// source separates label and value with two tabs, and the cells show each tab as a U+3000 wide
// space.
TEST_F(MemberLevelPageTest, FiveTextsAndOneMedalPerMedal) {
  auto *page = open({{"currentIntegral", 1280}, {"currentLevel", "3"}, {"currentTitle", "诚信会员"},
                     {"goldMedalNum", 3}, {"silverMedalNum", "3"}});
  EXPECT_EQ(page->title(), "会员等级");
  EXPECT_EQ(page->dataSource(), QStringList({"会员积分\t\t1280分", "会员等级\t\t3级", "会员称谓\t\t诚信会员",
                                             "会员金牌\t\t3块", "会员银牌\t\t3块"}));
  ui::TableView *table = page->tableView();
  ASSERT_EQ(table->numberOfSections(), 5);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 60);
  for (int s = 0; s < 5; ++s)
    EXPECT_EQ(table->cellForRowAtIndexPath({s, 0})->textLabel()->text(),
              QString(page->dataSource()[s]).replace('\t', QChar(0x3000)));
  // The value ends before the first medal picture.
  QLabel *silver = table->cellForRowAtIndexPath({4, 0})->textLabel();
  EXPECT_LT(silver->x() + silver->fontMetrics().horizontalAdvance(silver->text()), 160);
  EXPECT_EQ(medalXs(table->cellForRowAtIndexPath({3, 0})), QList<int>({160, 190, 220}));
  EXPECT_EQ(medalXs(table->cellForRowAtIndexPath({4, 0})), QList<int>({160, 183, 206}));
  EXPECT_TRUE(medalXs(table->cellForRowAtIndexPath({2, 0})).isEmpty());
}

// Missing values become empty text, not 0 or a null word, and the units 分, 级 and 块 stay.
TEST_F(MemberLevelPageTest, AnEmptyRecordShowsTheLabelsAndNoMedals) {
  auto *page = open({});
  EXPECT_EQ(page->dataSource(),
            QStringList({"会员积分\t\t分", "会员等级\t\t级", "会员称谓\t\t", "会员金牌\t\t块", "会员银牌\t\t块"}));
  EXPECT_TRUE(medalXs(page->tableView()->cellForRowAtIndexPath({3, 0})).isEmpty());
  EXPECT_TRUE(medalXs(page->tableView()->cellForRowAtIndexPath({4, 0})).isEmpty());
}

// 9000000000 does not fit a 32-bit int, so the count must neither wrap nor build that many
// pictures; a negative count gives none. medalsThatFit takes count, step and row width. With step
// 30 in 320 points the fifth medal ends at 160 + 4 * 30 + 20 = 300 and a sixth would end at 330,
// so 5 fit. With step 23 in 375 points the ninth ends at 364 and a tenth would end at 387, so 9
// fit.
TEST_F(MemberLevelPageTest, AHugeCountBuildsOnlyTheMedalsThatFitTheRow) {
  auto *page = open({{"goldMedalNum", "9000000000"}, {"silverMedalNum", -4}});
  const QList<int> gold = medalXs(page->tableView()->cellForRowAtIndexPath({3, 0}));
  // This has to stop the test, because first() and last() below must not be called on an empty
  // list.
  ASSERT_FALSE(gold.isEmpty());
  EXPECT_LE(gold.size(), 8);
  EXPECT_EQ(gold.first(), 160);
  EXPECT_LE(gold.last() + 20, page->tableView()->viewport()->width());
  EXPECT_TRUE(medalXs(page->tableView()->cellForRowAtIndexPath({4, 0})).isEmpty());
  EXPECT_EQ(MyShowDetailViewController::medalsThatFit(3, 30, 320), 3);
  EXPECT_EQ(MyShowDetailViewController::medalsThatFit(1000, 30, 320), 5);
  EXPECT_EQ(MyShowDetailViewController::medalsThatFit(1000, 23, 375), 9);
  EXPECT_EQ(MyShowDetailViewController::medalsThatFit(0, 23, 375), 0);
}
