// The "me" tab's header cell: its texts from the member reply (nulls, a
// missing or empty signature), its frames at two screen widths, and the
// three taps reaching the delegate as the member makes them.
#include <gtest/gtest.h>

#include "../platform/ui/UiFixture.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "MyInfoHeaderCell.h"
#include "PersonalCellKit.h"
#include "SessionStore.h"
#include "UIButtonBackGroundImage.h"
#include "Value.h"

namespace {
// Each tap appends one word, so a single list comparison checks which taps arrived, how often and
// in what order.
class MyInfoHeaderSpy : public MyInfoHeaderCellDelegate {
 public:
  void iconButtonPressed() override { calls << "icon"; }
  void signTapped() override { calls << "sign"; }
  void settingButtonPressed() override { calls << "setting"; }
  QStringList calls;
};
}  // namespace

class MyInfoHeaderCellTest : public UiFixture {
 protected:
  MyInfoHeaderCellTest() : UiFixture(1000.0, {320, 568}) {}
  // The loopback host keeps requests made on behalf of the cell on this machine. The session
  // record is static state that outlives the test, so it is copied before being replaced and
  // TearDown puts the copy back.
  void SetUp() override {
    UiFixture::SetUp();
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:9/"));
    saved_ = SessionStore::userInfoRecord();
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"SUID", "8801"}});
  }
  void TearDown() override {
    SessionStore::setUserInfoRecord(saved_);
    HostConfig::reset();
    UiFixture::TearDown();
  }
  QVariantMap saved_;
};

// A missing name and a null one differ: without "sName" the label stays empty, while a null shows
// "未知". The number takes a string or an integer alike, 8802 giving "ID:8802", and is the bare
// "ID:" when there is none.
TEST_F(MyInfoHeaderCellTest, TextsFollowTheRecord) {
  struct Case {
    const char *name;
    QVariantMap record;
    QString shownName, number, sign;
  };
  const QVariant null = Value::null();
  const QString none = MyInfoHeaderCell::kNoSignature;
  const Case cases[] = {
      {"before the first reply", {}, "", "ID:", none},
      {"full", {{"sName", "张伟"}, {"SUID", "8801"}, {"qm", "诚信为本"}}, "张伟", "ID:8801", "诚信为本"},
      {"null name and signature", {{"sName", null}, {"SUID", 8802}, {"qm", null}}, "未知", "ID:8802", none},
      // No signature shows the prompt, where the member taps to set one:
      // null, missing, empty or nothing but blanks.
      {"empty signature", {{"sName", "王"}, {"qm", ""}}, "王", "ID:", none},
      {"blank signature", {{"qm", "  "}}, "", "ID:", none},
      {"line breaks and a full-width blank", {{"qm", "\n\u3000"}}, "", "ID:", none},
      {"markup stays text", {{"sName", "<b>x</b>"}, {"qm", "<i>y</i>"}}, "<b>x</b>", "ID:", "<i>y</i>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new cell per case, so no text can be left over from the case before.
    MyInfoHeaderCell cell;
    cell.setPersonalDic(c.record);
    EXPECT_EQ(cell.nameLabel()->text(), c.shownName);
    EXPECT_EQ(cell.numberLabel()->text(), c.number);
    EXPECT_EQ(cell.personalizedSignaturesLabel()->text(), c.sign);
    // QLabel guesses the format by default and would draw "<b>x</b>" as a bold x. Member-written
    // text must therefore be pinned to plain text.
    EXPECT_EQ(cell.personalizedSignaturesLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(PersonalCellKit::imageName(cell.backImgView()), "chun-1");
    EXPECT_EQ(PersonalCellKit::imageName(cell.settingBtn()), "shezhi");
  }
}

// The avatar is keyed by the "cruID" of the session record, 100231 from SetUp. It is there before
// any record is set, and a record carrying 555 does not move it.
TEST_F(MyInfoHeaderCellTest, AvatarIsTheSignedInMembersWhateverRecordIsShown) {
  MyInfoHeaderCell cell;
  EXPECT_EQ(UIButtonBackGroundImage::usernameOf(cell.iconButton()), "100231");
  cell.setPersonalDic({{"cruID", "555"}, {"sName", "李娜"}});
  EXPECT_EQ(UIButtonBackGroundImage::usernameOf(cell.iconButton()), "100231");
}

TEST_F(MyInfoHeaderCellTest, FramesScaleWithTheScreen) {
  struct Case {
    double width;
    // Only the sizes scale, not the gaps: 129 is the avatar, name, number and signature heights
    // together (80 + 14 + 10 + 25) and 154 is the fixed rest. At width 320 that makes 283, at 375
    // about 305.17.
    double height;
    // Sizes are multiplied by s and margins are kept, then rounded. At 375 the avatar is 80 *
    // 1.171875 = 93.75, so 94 wide, and is centred at (375 - 93.75) / 2 = 140.625, so 141. The
    // name starts 15 below it, at 84 + 93.75 + 15 = 192.75, so 193.
    QRect setting, icon, name, number, sign;
  };
  // s = 1 and s = 1.171875 (375 points).
  const Case cases[] = {
      {320, 283, {290, 25, 20, 20}, {120, 84, 80, 80}, {0, 179, 320, 14}, {0, 198, 320, 10}, {30, 218, 260, 25}},
      {375, 129 * 1.171875 + 154, {342, 25, 23, 23}, {141, 84, 94, 94}, {0, 193, 375, 16}, {0, 214, 375, 12},
       {30, 236, 315, 29}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    // The width has to be set before the cell is made and filled, as the frames are read straight
    // afterwards.
    ui::Screen::setSize({c.width, 667});
    MyInfoHeaderCell cell;
    cell.setPersonalDic({{"sName", "张伟"}});
    EXPECT_DOUBLE_EQ(MyInfoHeaderCell::cellHeight(c.width), c.height);
    EXPECT_EQ(cell.settingBtn()->geometry(), c.setting);
    EXPECT_EQ(cell.iconButton()->geometry(), c.icon);
    EXPECT_EQ(cell.nameLabel()->geometry(), c.name);
    EXPECT_EQ(cell.numberLabel()->geometry(), c.number);
    EXPECT_EQ(cell.personalizedSignaturesLabel()->geometry(), c.sign);
    EXPECT_EQ(cell.backImgView()->geometry(), QRect(0, 0, int(c.width), qRound(c.height)));
  }
}

TEST_F(MyInfoHeaderCellTest, TapsReachTheDelegateOnlyWhenSet) {
  // The view becomes the cell's Qt parent and deletes it, hence no delete here.
  auto *cell = new MyInfoHeaderCell;
  cell->setParent(root->view());
  cell->setGeometry(0, 0, 320, int(MyInfoHeaderCell::cellHeight(320)));
  cell->setPersonalDic({{"qm", "诚信为本"}});
  cell->show();
  // Without a delegate the taps do nothing (and do not crash).
  clickOn(cell->iconButton());
  MyInfoHeaderSpy spy;
  cell->setDelegate(&spy);
  clickOn(cell->iconButton());
  clickOn(cell->personalizedSignaturesLabel());
  clickOn(cell->settingBtn());
  // The name label takes no taps: the expected list has three entries for four clicks.
  clickOn(cell->nameLabel());
  EXPECT_EQ(spy.calls, (QStringList{"icon", "sign", "setting"}));
  // The spy is a local and dies before the cell does, so the cell must let go of it first.
  cell->setDelegate(nullptr);
}

TEST_F(MyInfoHeaderCellTest, TextsAndPicturesAreDrawnAsSet) {
  ui::Screen::setSize({320, 568});
  MyInfoHeaderCell cell;
  cell.setPersonalDic({{"sName", "张伟"}, {"SUID", "8801"}, {"qm", "诚信为本"}});
  // The app has the named pictures: a missing one draws nothing.
  EXPECT_FALSE(ui::Image::named(QStringLiteral("chun-1"), QSize(64, 56)).isNull());
  EXPECT_FALSE(ui::Image::named(QStringLiteral("shezhi"), QSize(20, 20)).isNull());
  for (QLabel *l : {cell.nameLabel(), cell.numberLabel(), cell.personalizedSignaturesLabel()}) {
    // The style of a widget that was never shown may not be applied yet; polishing applies it, so
    // the palette is read afterwards.
    l->ensurePolished();
    EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(68, 137, 147)) << l->text().toStdString();
    EXPECT_EQ(l->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  }
}
