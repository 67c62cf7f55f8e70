// The member list and the settings of a chat group against the messaging
// host: owner rules for adding and removing, the list fetched again after an
// addition, the rows by kind of group, do-not-disturb that flips back on a
// refusal, the rename rules, the head picture (kept for the owner, restored
// when refused), the report of the group, and where a dissolve or a leave
// ends up.
#include <QJsonArray>
#include <QJsonObject>

#include "BarButtonItem.h"
#include "CircleDetailViewController.h"
#include "ContactsFixture.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "GroupItemsViewController.h"
#include "GroupManageViewController.h"
#include "GroupRoutes.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "PersonTableViewCell.h"
#include "ShownAlerts.h"
#include "StandinStore.h"
#include "StatusHud.h"
#include "TabBarController.h"

// Groups are made and changed directly on the hub, and the pages then have to agree with it. The
// accounts that keep coming back are 100231 (张伟), 1002417 (李娜) and 10025839 (王芳).
class GroupPagesTest : public ContactsSuite {
 protected:
  // Makes the group on the host and copies the outcome into the type the pages take. Members come
  // back with the owner first, then the invited.
  ImGroup madeGroup(const QString &owner, const QString &title, const QStringList &invitees) {
    const ImHub::GroupOutcome made = standin->hub().createGroup(owner, title, invitees, 500, false);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(made.refused.isEmpty());
    ImGroup g;
    g.groupId = made.group.groupId;
    g.title = made.group.title;
    g.ownerAccount = made.group.owner;
    g.memberAccounts = made.group.members;
    return g;
  }
  static QStringList rowNames(GroupItemsViewController *page) {
    QStringList out;
    for (const QVariant &v : page->dataSource()) out << v.toMap().value("yl3").toString();
    return out;
  }
  // The kind of group is set before the push, since the rows depend on it. Returns once the rows
  // are there and the HUD has gone, so a test can press things at once.
  GroupManageViewController *openSettings(const QString &groupId, bool circle = false) {
    auto *page = GroupManageViewController::initWIthGroupID(groupId);
    page->setIsQZQ(circle);
    page->setCircleID(circle ? QStringLiteral("301") : QString());
    nav->pushViewController(page, false);
    EXPECT_TRUE(waitFor([&] { return !page->dataSource().isEmpty() && !ui::StatusHud::isVisible(); }));
    return page;
  }
};

TEST_F(GroupPagesTest, TheOwnerAddsAndRemovesAndTheListShowsTheGroupAsItIsNow) {
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kZhang, zhang);
  const ImGroup group = madeGroup("100231", "三人行", {"1002417"});
  auto *page = GroupItemsViewController::initWithGoup(group);
  // The page is told by its opener whether the member owns the group; the add button and the right
  // to remove rows follow from this.
  page->setIsOwner(true);
  nav->pushViewController(page, false);
  EXPECT_EQ(page->title(), QStringLiteral("群组成员"));
  ASSERT_TRUE(waitFor([&] { return page->dataSource().size() == 2; }));
  // The owner stands last here although the group names him first. Row 0 is therefore 李娜 and row 1
  // 张伟 in the checks that follow.
  EXPECT_EQ(rowNames(page), QStringList({"李娜", "张伟"}));
  ASSERT_TRUE(page->navigationItem()->rightBarButtonItem());
  EXPECT_EQ(page->navigationItem()->rightBarButtonItem()->systemItem(), ui::BarButtonItem::SystemItem::Add);
  settle();
  auto *zhangRow = qobject_cast<PersonTableViewCell *>(page->tableVIew()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(1, 0)));
  auto *liRow = qobject_cast<PersonTableViewCell *>(page->tableVIew()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)));
  // The casts give null for a missing row or another kind of cell, and the labels below are read
  // through these pointers.
  ASSERT_TRUE(zhangRow && liRow);
  // Asks whether the label would show inside its row, so the answer does not depend on the window
  // being on screen.
  EXPECT_TRUE(zhangRow->ownerLabel()->isVisibleTo(zhangRow));
  EXPECT_FALSE(liRow->ownerLabel()->isVisibleTo(liRow));
  EXPECT_FALSE(page->canEditRowAtIndexPath(page->tableVIew(), ui::IndexPath::indexPathForRow(1, 0))) << "never himself";
  EXPECT_TRUE(page->canEditRowAtIndexPath(page->tableVIew(), ui::IndexPath::indexPathForRow(0, 0)));

  // Adding 王芳 through the chooser: the list is read again from the host's group.
  page->addMembers();
  auto *chooser = qobject_cast<CreateGroupChooseFriendsViewController *>(nav->topViewController());
  ASSERT_TRUE(chooser);
  // The page opens the chooser in mode 3, which leaves out the members the group already has. 王芳
  // is the one friend of 张伟 left to offer.
  EXPECT_EQ(chooser->type(), 3);
  ASSERT_TRUE(waitFor([&] { return chooser->offeredEntries().size() == 1; }));
  chooser->didSelectRowAtIndexPath(chooser->friendsTable(), ui::IndexPath::indexPathForRow(0, 0));
  chooser->leftBarButtonItemPressed();
  // Waits on the member list lying under the chooser: it must load again by itself when the
  // chooser reports the addition.
  ASSERT_TRUE(waitFor([&] { return page->dataSource().size() == 3; }));
  EXPECT_EQ(rowNames(page), QStringList({"李娜", "王芳", "张伟"}));

  // After the addition row 1 is 王芳, no longer 张伟, so this removes her and the group is back to its
  // first two members.
  page->commitEditingStyle(page->tableVIew(), ui::TableViewCell::EditingStyle::Delete, ui::IndexPath::indexPathForRow(1, 0));
  ASSERT_TRUE(waitFor([&] { return page->dataSource().size() == 2; }));
  EXPECT_TRUE(hints().contains(QStringLiteral("删除成员成功...")));
  EXPECT_EQ(standin->hub().hubStore().group(group.groupId)->members, QStringList({"100231", "1002417"}));
}

// Each sign reads the member's own record: 张伟 (a man) the male sign, 李娜
// and 王芳 the female one; 刘洋, whose identity is not verified (sex unknown),
// neither a sign nor the verified mark. In the group's member list and in the
// chooser offering the group's members alike.
TEST_F(GroupPagesTest, SexSignsAndTheVerifiedMarkReadEachMembersOwnRecord) {
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kZhang, zhang);
  // A group starts with its owner's friends only: 刘洋 becomes 张伟's first.
  ImHubStore::ContactPairs pairs = ImHubStore::loadContacts();
  // replaceContacts puts in the whole list at once. The present pairs are therefore loaded first
  // and the new one is appended, or everybody else would lose their friends.
  pairs.append({QStringLiteral("100231"), {QStringLiteral("100264")}});
  standin->hub().hubStore().replaceContacts(pairs);
  const ImGroup group = madeGroup("100231", "标记群", {"1002417", "10025839", "100264"});
  struct Case {
    QString name;
    QString sex;  // "" for no sign
    bool verified;
  };
  // The sex texts are the names of the pictures, nan for a man and nv for a woman. 刘洋 has neither
  // sign, which catches a row that shows the sign of its neighbour.
  const Case cases[] = {{"张伟", "nan", true}, {"李娜", "nv", true}, {"王芳", "nv", true}, {"刘洋", "", false}};
  auto *list = GroupItemsViewController::initWithGoup(group);
  nav->pushViewController(list, false);
  ASSERT_TRUE(waitFor([&] { return list->dataSource().size() == 4; }));
  settle();
  for (int r = 0; r < 4; ++r) {
    auto *row = qobject_cast<PersonTableViewCell *>(list->tableVIew()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(r, 0)));
    ASSERT_TRUE(row);
    // Rows are matched to the cases by the name they show, so this test does not depend on the
    // order of the list.
    for (const Case &c : cases) {
      if (row->nameLabel()->text() != c.name) continue;
      SCOPED_TRACE(c.name.toStdString());
      // Badge 1 is the sex sign and badge 3 the verified mark. Without a sign the badge must hold
      // an empty picture, not one left from another member.
      EXPECT_EQ(row->badge(1)->image(), c.sex.isEmpty() ? QImage() : ui::Image::named(c.sex));
      EXPECT_EQ(row->badge(3)->image().isNull(), !c.verified);
    }
  }
  nav->popToRootViewController(false);
  settle();

  auto *chooser = new CreateGroupChooseFriendsViewController;
  chooser->setType(CreateGroupChooseFriendsViewController::Mention);
  chooser->setGroup(group);
  nav->pushViewController(chooser, false);
  // The sender (张伟, signed in) is no one he mentions: the other three.
  ASSERT_TRUE(waitFor([&] { return chooser->offeredEntries().size() == 3; }));
  settle();
  // Counts the rows that matched a case. Without it the loop would pass even if the table had no
  // rows at all.
  int seen = 0;
  for (int s = 0; s < chooser->friendsTable()->numberOfSections(); ++s)
    for (int r = 0; r < chooser->friendsTable()->numberOfRowsInSection(s); ++r) {
      auto *row = qobject_cast<ChooseFriendCell *>(chooser->friendsTable()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(r, s)));
      ASSERT_TRUE(row);
      for (const Case &c : cases) {
        if (row->nameLabel()->text() != c.name) continue;
        SCOPED_TRACE(c.name.toStdString());
        ++seen;
        EXPECT_NE(c.name, "张伟");
        // The chooser's cell keeps the name of its picture as a property, so names are compared
        // here and not pixels as in the member list.
        EXPECT_EQ(row->maleOrFemale()->property("imageName").toString(), c.sex);
        EXPECT_EQ(row->trueNameImgView()->property("imageName").toString(), c.verified ? "shen" : "");
      }
    }
  EXPECT_EQ(seen, 3);
}

// 李娜 is signed in and is a plain member of 张伟's group. She may remove nobody, and her own row is
// no exception.
TEST_F(GroupPagesTest, MembersAndCirclesOnlyLook) {
  ImClient &li = signedIn(imseed::kLi);
  actAs(imseed::kLi, li);
  const ImGroup group = madeGroup("100231", "看看群", {"1002417"});
  auto *member = GroupItemsViewController::initWithGoup(group);
  member->setIsOwner(false);
  nav->pushViewController(member, false);
  ASSERT_TRUE(waitFor([&] { return member->dataSource().size() == 2; }));
  EXPECT_FALSE(member->navigationItem()->rightBarButtonItem());
  for (int r = 0; r < 2; ++r)
    EXPECT_FALSE(member->canEditRowAtIndexPath(member->tableVIew(), ui::IndexPath::indexPathForRow(r, 0)));

  // A list opened from bare ids has no group and so no owner. That gives it another title and
  // takes away the editing.
  auto *circle = GroupItemsViewController::initWIthCruIDs({"10025839", "100231"});
  nav->pushViewController(circle, false);
  EXPECT_EQ(circle->title(), QStringLiteral("圈子成员"));
  ASSERT_TRUE(waitFor([&] { return circle->dataSource().size() == 2; }));
  EXPECT_EQ(rowNames(circle), QStringList({"王芳", "张伟"})) << "the host's order";
  EXPECT_FALSE(circle->canEditRowAtIndexPath(circle->tableVIew(), ui::IndexPath::indexPathForRow(0, 0)));
  settle();
  // Row 1 is 张伟, who owns the group shown just before. In a circle's list he must not carry the
  // owner label.
  auto *row = qobject_cast<PersonTableViewCell *>(circle->tableVIew()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(1, 0)));
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->ownerLabel()->isVisibleTo(row));
}

TEST_F(GroupPagesTest, AListWithoutIdsAsksTheHostNothing) {
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kZhang, zhang, false);
  api.on("/mobile/InstantMessaging/GetImListByIMIDStr", {.body = "[]"});
  ImGroup empty;
  // A group with an id but no members, so there is nobody to ask about.
  empty.groupId = QStringLiteral("1999999999999");
  // The two lists without ids come first. If one of them did ask, its request would be counted
  // along with the single one expected from the third.
  GroupItemsViewController *const pages[] = {GroupItemsViewController::initWIthCruIDs({}),
                                             GroupItemsViewController::initWithGoup(empty),
                                             GroupItemsViewController::initWIthCruIDs({"100231"})};
  for (GroupItemsViewController *page : pages) {
    nav->pushViewController(page, false);
    settle();
    EXPECT_TRUE(page->dataSource().isEmpty());
    // A page that asks nothing gets no answer that could close its HUD, so it must not leave one
    // open.
    EXPECT_FALSE(ui::StatusHud::isVisible()) << page->title().toStdString();
  }
  // Only the list with an id asks.
  const QString list = QStringLiteral("/mobile/InstantMessaging/GetImListByIMIDStr");
  ASSERT_TRUE(waitFor([&] { return !api.requestsTo(list).isEmpty(); }));
  // Lets requests still under way arrive before they are counted; a count taken too early could
  // miss one that should not exist.
  ASSERT_EQ(TestHost::waitUntilLanded(), "");
  ASSERT_EQ(api.requestsTo(list).size(), 1);
  EXPECT_EQ(api.requestsTo(list).first().form("ids"), "100231");
}

TEST_F(GroupPagesTest, SettingsRowsFollowTheKindOfGroup) {
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kZhang, zhang);
  const ImGroup own = madeGroup("100231", "自己的群", {"1002417"});
  const ImGroup others = madeGroup("10025839", "别人的群", {"100231"});
  struct Case {
    const char *name;
    QString groupId;
    bool circle;
    QStringList rows;
  };
  // The circle case uses a group 张伟 owns, yet it has no rows for picture, name or dissolving: the
  // circle setting goes before ownership. An unknown group counts as somebody else's with 0
  // members, so it offers leaving.
  const Case cases[] = {
      {"owner", own.groupId, false, {"查看群成员(2人)", "免打扰模式", "群头像", "群名称", "解散群"}},
      {"member", others.groupId, false, {"查看群成员(2人)", "免打扰模式", "退出群"}},
      {"circle", own.groupId, true, {"查看群成员(2人)", "免打扰模式", "进入圈子"}},
      {"no group", "1999999999999", false, {"查看群成员(0人)", "免打扰模式", "退出群"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GroupManageViewController *page = openSettings(c.groupId, c.circle);
    EXPECT_EQ(page->dataSource(), c.rows);
    nav->popToRootViewController(false);
    settle();
  }
}

// The member row of a circle's group opens the circle's member management:
// the owner with the rights and the group id, whose changes reach the opener;
// another member only to look; a refused lookup asks to try again.
TEST_F(GroupPagesTest, ACircleGroupsMemberRowOpensTheCirclesMemberManagement) {
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kZhang, zhang, false);
  const ImGroup own = madeGroup("100231", "圈子群", {"1002417"});
  const ImGroup others = madeGroup("10025839", "别人的圈子群", {"100231"});
  struct Case {
    const char *name;
    QString groupId;
    std::string reply;
    bool opens;
    bool manages;
  };
  // Owner and member get the same reply from the host, so the rights on the next page can only
  // come from who owns the chat group.
  const Case cases[] = {
      {"owner", own.groupId, R"({"Result":1,"Data":{"ID":"301","qName":"诚信圈"}})", true, true},
      {"member", others.groupId, R"({"Result":1,"Data":{"ID":"301","qName":"诚信圈"}})", true, false},
      {"refused", own.groupId, R"({"Result":0,"Data":null})", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    api.on("/API/GetMyCircleDetailsByID", {.body = c.reply});
    GroupManageViewController *page = openSettings(c.groupId, true);
    int refreshed = 0;
    page->setNeedRefreshCircleDetail([&](bool changed) { refreshed += changed ? 1 : 0; });
    // The number of requests so far. The search below starts there, so a lookup made by an earlier
    // case is not taken for this one.
    const int before = api.requestCount();
    page->didSelectRowAtIndexPath(page->tableView(), ui::IndexPath::indexPathForRow(0, 0));
    // The HUD must be up as soon as the row is pressed, before any answer has come.
    EXPECT_TRUE(ui::StatusHud::isVisible());
    EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("请稍后..."));
    // Other lookups (avatars) may go out meanwhile: the circle's is among the new ones.
    int asked = -1;
    // The condition also stores the place of the request in asked, so its form can be read once
    // the wait is over.
    ASSERT_TRUE(waitFor([&] {
      const auto all = api.requests();
      for (int i = before; i < all.size(); ++i)
        if (all.at(i).path == "/API/GetMyCircleDetailsByID") asked = i;
      return asked >= 0;
    }));
    EXPECT_EQ(api.requests().at(asked).form("id"), "301");
    if (!c.opens) {
      // After a refusal the settings page stays on top and nothing is pushed.
      ASSERT_TRUE(waitFor([&] { return hints().contains(QStringLiteral("请重试...")); }));
      EXPECT_EQ(nav->topViewController(), page);
    } else {
      CircleDetailViewController *members = nullptr;
      // The cast gives null as long as the settings page is still on top, so the wait ends when
      // the member management has been pushed.
      ASSERT_TRUE(waitFor([&] { return (members = qobject_cast<CircleDetailViewController *>(nav->topViewController())); }));
      EXPECT_FALSE(ui::StatusHud::isVisible());
      EXPECT_EQ(members->title(), QStringLiteral("诚信圈"));
      EXPECT_EQ(members->can(), c.manages);
      EXPECT_EQ(members->canAddNews(), c.manages);
      // Only the owner's page is given the group id; a member's page gets an empty one.
      EXPECT_EQ(members->groupID(), c.manages ? c.groupId : QString());
      EXPECT_EQ(bool(members->navigationItem()->rightBarButtonItem()), c.manages) << "the invite button";
      ASSERT_TRUE(members->needRefreshCircleDetailBlock());
      members->needRefreshCircleDetailBlock()(true);
      // The block is set in both cases, but a report passes on to the opener only for the owner.
      // The member's call must leave the count at 0.
      EXPECT_EQ(refreshed, c.manages ? 1 : 0);
    }
    nav->popToRootViewController(false);
    settle();
  }
}

// The do-not-disturb switch sits centred at (width - 45, 22) of its row.
TEST_F(GroupPagesTest, TheDoNotDisturbSwitchIsCentredInItsRow) {
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kZhang, zhang);
  const ImGroup group = madeGroup("100231", "开关群", {"1002417"});
  GroupManageViewController *page = openSettings(group.groupId);
  settle();
  const QRect frame = page->pushSwitch()->geometry();
  // One pixel is allowed because QRect::center() rounds down in whole pixels: a switch 50 wide
  // starting at 0 has its centre at 24, not 25.
  EXPECT_NEAR(frame.center().x(), ui::Screen::width() - 45, 1);
  EXPECT_NEAR(frame.center().y(), 22, 1);
}

// The switch changes at once and the host is asked afterwards. On a refusal it must return to the
// state the host still holds, here muted.
TEST_F(GroupPagesTest, DoNotDisturbFlipsBackWhenRefused) {
  ImClient &li = signedIn(imseed::kLi);
  actAs(imseed::kLi, li);
  const ImGroup group = madeGroup("100231", "免打扰群", {"1002417"});
  GroupManageViewController *page = openSettings(group.groupId);
  EXPECT_FALSE(page->pushSwitch()->isChecked());
  page->pushSwitch()->setChecked(true);
  // Waits for the host to have stored the setting. The removal that follows would otherwise
  // overtake the request.
  ASSERT_TRUE(waitFor([&] { return standin->hub().hubStore().isMuted(group.groupId, "1002417"); }));
  EXPECT_TRUE(page->pushSwitch()->isChecked());
  // Taken out of the group meanwhile: the host refuses, the switch goes back.
  ASSERT_TRUE(standin->hub().removeMembers("100231", group.groupId, {"1002417"}).refused.isEmpty());
  // The host no longer counts 李娜 as a member, so turning the mode off is refused and the switch
  // must end up checked again.
  page->pushSwitch()->setChecked(false);
  ASSERT_TRUE(waitFor([&] { return hints().contains(QStringLiteral("关闭免打扰失败,请重试")); }));
  EXPECT_TRUE(page->pushSwitch()->isChecked());
}

TEST_F(GroupPagesTest, TheOwnerRenamesWithinTheRules) {
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kZhang, zhang);
  const ImGroup group = madeGroup("100231", "旧名字", {"1002417"});
  GroupManageViewController *page = openSettings(group.groupId);
  QStringList renamed;
  QObject owner;
  // Collects the names posted after a change. The list must hold exactly one at the end, so the
  // refused names may not be posted.
  NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("didChangeGroupName"),
                                                  [&](const Notification &n) { renamed << n.objectValue.toString(); });
  struct Case {
    QString name;
    const char *alert;
  };
  // Empty, unchanged, and one character too long: the last name has 11 characters where 10 are
  // allowed. All three are stopped on the page.
  for (const Case &c : {Case{"", "请输入新的群名"}, Case{"旧名字", "请输入新的群名"}, Case{"一二三四五六七八九十壹", "请控制在10个字符内"}}) {
    page->nameText()->setText(c.name);
    page->renameGroup();
    EXPECT_EQ(ShownAlerts::messages(), QStringList{c.alert}) << c.name.toStdString();
    // Closed after every case, because the next one expects its own alert to be the only one.
    ShownAlerts::dismissAll();
  }
  EXPECT_EQ(standin->hub().hubStore().group(group.groupId)->title, "旧名字");
  // Exactly 10 characters, the longest name that is accepted.
  page->nameText()->setText("一二三四五六七八九十");
  page->renameGroup();
  ASSERT_TRUE(waitFor([&] { return ShownAlerts::messages() == QStringList{"修改成功"}; }));
  EXPECT_EQ(page->title(), "一二三四五六七八九十");
  EXPECT_EQ(renamed, QStringList{"一二三四五六七八九十"});
  EXPECT_EQ(standin->hub().hubStore().group(group.groupId)->title, "一二三四五六七八九十");
  ShownAlerts::dismissAll();
  // Gone meanwhile: the host refuses, and the member is told.
  ASSERT_TRUE(standin->hub().dissolveGroupBy("100231", group.groupId).refused.isEmpty());
  page->nameText()->setText("新名字");
  page->renameGroup();
  ASSERT_TRUE(waitFor([&] { return hints().contains(QStringLiteral("修改失败,请重试")); }));
  // A refusal by the host is told as a hint, while the page's own rules speak through alerts.
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
  EXPECT_EQ(page->title(), "一二三四五六七八九十");
}

TEST_F(GroupPagesTest, TheHeadPictureIsKeptForTheOwnerAndRestoredWhenRefused) {
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kZhang, zhang);
  const ImGroup own = madeGroup("100231", "有头像的群", {"1002417"});
  const ImGroup others = madeGroup("10025839", "别人的群二", {"100231"});
  QImage picture(300, 200, QImage::Format_RGB32);
  // Dark green marks the new picture. The dots drawn next run diagonally and miss the centre: at x
  // = 150 the dot is at y = 150, while the centre is at y = 100. The check after the refusal looks
  // at that middle.
  picture.fill(Qt::darkGreen);
  // The Base64 text goes plain: an escaped "+" would not decode on the host.
  for (int x = 0; x < 300; x += 3) picture.setPixel(x, x % 200, qRgb(x % 255, 251, 255 - x % 255));
  GroupManageViewController *page = openSettings(own.groupId);
  page->yesButtonPressedWithImage(QVariant::fromValue(picture));
  EXPECT_TRUE(hints().contains(QStringLiteral("上传中...")));
  // The new picture is shown before the host has answered, which is why a refusal has to put the
  // old one back.
  EXPECT_FALSE(page->groupHeader()->icon().isNull());
  ASSERT_TRUE(waitFor([&] { return hints().contains(QStringLiteral("修改成功")); }));
  EXPECT_FALSE(grouproutes::pictureFile(*standin, own.groupId).isEmpty());
  nav->popToRootViewController(false);
  settle();

  // 张伟 is only a member here, and the settings offer him no picture row. The handler is called
  // directly to reach the host's refusal.
  GroupManageViewController *other = openSettings(others.groupId);
  other->yesButtonPressedWithImage(QVariant::fromValue(picture));
  ASSERT_TRUE(waitFor([&] { return hints().contains(QStringLiteral("上传失败")); }));
  // The group's own picture again, not the refused one.
  const QImage shown = other->groupHeader()->icon().pixmap(QSize(50, 50)).toImage();
  // No picture at all is fine too; what must not be seen is the dark green of the refused one.
  EXPECT_TRUE(shown.isNull() || QColor(shown.pixel(shown.width() / 2, shown.height() / 2)) != QColor(Qt::darkGreen));
  EXPECT_TRUE(grouproutes::pictureFile(*standin, others.groupId).isEmpty());
}

TEST_F(GroupPagesTest, TheReportNamesTheGroup) {
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kZhang, zhang);
  const ImGroup group = madeGroup("100231", "被举报的群", {"1002417"});
  GroupManageViewController *page = openSettings(group.groupId);
  // The right button of the settings brings up the table of reasons; nothing is sent until a
  // reason is confirmed.
  page->navigationItem()->rightBarButtonItem()->trigger();
  EXPECT_TRUE(page->reportTable()->isVisible());
  page->okButtonPressedWithSelectedRow(2);
  // The report is looked for in the host's own store by the id of the group, so this waits until
  // it has been saved and not merely sent.
  ASSERT_TRUE(waitFor([&] {
    for (const QJsonValue &r : standin->store().document("reports").value("list").toArray())
      if (r.toObject().value("ztID").toString() == group.groupId) return true;
    return false;
  }));
  // The wait only told that the report exists, so it is fetched here by the same id.
  QJsonObject report;
  for (const QJsonValue &r : standin->store().document("reports").value("list").toArray())
    if (r.toObject().value("ztID").toString() == group.groupId) report = r.toObject();
  EXPECT_EQ(report.value("type").toString(), "3");
  EXPECT_EQ(report.value("ztType").toString(), "2");
  EXPECT_EQ(report.value("by").toString(), "100231");
}

// Where the member lands depends on the selected tab: on the contacts tab one page above the root
// is kept, on the conversations tab only the root.
TEST_F(GroupPagesTest, ADissolveEndsOnTheGroupsListOrTheConversations) {
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kZhang, zhang);
  // Tab 0 the conversations, tab 1 the contacts: the settings pushed on each in turn.
  auto *chats = new ui::NavigationController(new ui::ViewController);
  auto *contacts = new ui::NavigationController(new ui::ViewController);
  auto *tabs = new ui::TabBarController;
  tabs->setViewControllers({chats, contacts});
  window->setRootViewController(tabs);
  // Runs on through both cases, so it must be 1 after the first and 2 after the second.
  int refreshed = 0;
  QObject owner;
  NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("deleteGroupOrExitGroup"),
                                                  [&](const Notification &) { ++refreshed; });
  struct Case {
    const char *name;
    int tab;
    ui::NavigationController *stack;
    bool owner;
    int left;
    const char *done;
  };
  // Before the button is pressed each stack holds four pages: the root, the groups, the chat and
  // the settings. From the contacts two stay, the root and the groups; from the conversations one.
  const Case cases[] = {{"dissolved from contacts", 1, contacts, true, 2, "解散成功"},
                        {"left from conversations", 0, chats, false, 1, "退出群组成功"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ImGroup group = c.owner ? madeGroup("100231", "散场群", {"1002417"}) : madeGroup("1002417", "离开群", {"100231"});
    // Selected before the pages are pushed, so the stack in use is also the one on screen.
    tabs->setSelectedIndex(c.tab);
    c.stack->pushViewController(new ui::ViewController, false);  // my groups
    c.stack->pushViewController(new ui::ViewController, false);  // the chat
    auto *page = GroupManageViewController::initWIthGroupID(group.groupId);
    c.stack->pushViewController(page, false);
    ASSERT_TRUE(waitFor([&] { return !page->dataSource().isEmpty() && !ui::StatusHud::isVisible(); }));
    page->dissolveOrQuit();
    // The question differs for owner and member and names the group. Nothing is done until it has
    // been answered.
    const QString ask = (c.owner ? QStringLiteral("确定解散群组：'%1'。") : QStringLiteral("确定退出群组：'%1'。")).arg(group.title);
    ASSERT_TRUE(alertWith(ask));
    alertWith(ask)->tapButton("好的");
    ASSERT_TRUE(waitFor([&] { return ShownAlerts::messages().contains(QString::fromUtf8(c.done)); }));
    settle();
    EXPECT_EQ(c.stack->viewControllers().size(), c.left);
    EXPECT_EQ(refreshed, c.tab == 1 ? 1 : 2);
    // A dissolved group is gone from the host altogether. A group that was left lives on without
    // the member, so it can still be read for its members.
    if (c.owner) EXPECT_FALSE(standin->hub().hubStore().group(group.groupId));
    else EXPECT_FALSE(standin->hub().hubStore().group(group.groupId)->members.contains("100231"));
    // The success alert is closed here, so that the next case waits for its own.
    ShownAlerts::dismissAll();
    c.stack->popToRootViewController(false);
  }
  // Taken out of the group meanwhile: the host refuses the leave, the page stays and says so.
  const ImGroup gone = madeGroup("1002417", "已被移出群", {"100231"});
  // On the contacts tab a successful leave would close the settings. The page still being on top
  // at the end therefore shows that the refusal stopped it.
  tabs->setSelectedIndex(1);
  auto *page = GroupManageViewController::initWIthGroupID(gone.groupId);
  contacts->pushViewController(page, false);
  ASSERT_TRUE(waitFor([&] { return !page->dataSource().isEmpty() && !ui::StatusHud::isVisible(); }));
  // Done after the settings have loaded, so the page still believes 张伟 is a member and sends the
  // request.
  ASSERT_TRUE(standin->hub().removeMembers("1002417", gone.groupId, {"100231"}).refused.isEmpty());
  page->dissolveOrQuit();
  ASSERT_TRUE(alertWith(QStringLiteral("确定退出群组：'%1'。").arg(gone.title)));
  alertWith(QStringLiteral("确定退出群组：'%1'。").arg(gone.title))->tapButton("好的");
  ASSERT_TRUE(waitFor([&] { return hints().contains(QStringLiteral("退出失败,请重试")); }));
  EXPECT_EQ(contacts->topViewController(), page);
}
