// Three members' clients on the in-process stand-in: 张伟 makes a group with
// 李娜 and 王芳 on the chooser, and both hear it on their contacts tabs; the
// owner removes 王芳, who alone hears it; 李娜 cannot dissolve what is not hers;
// past the groups a member may own, the create page says so.
#include "ContactsFixture.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "GroupItemsViewController.h"
#include "ImHub.h"
#include "PersonsAndGroupViewController.h"

class GroupsEndToEndTest : public ContactsSuite {};

TEST_F(GroupsEndToEndTest, AGroupMadeRemovedFromAndDefended) {
  ImClient &zhang = signedIn(imseed::kZhang);
  ImEventLog *liLog = nullptr, *wangLog = nullptr;
  ImClient &li = signedIn(imseed::kLi, &liLog);
  ImClient &wang = signedIn(imseed::kWang, &wangLog);
  // Each member's contacts tab listens to that member's client.
  ChatSendHelper::setChatService(&li.chatService());
  PersonsAndGroupViewController liTab;
  ChatSendHelper::setChatService(&wang.chatService());
  PersonsAndGroupViewController wangTab;
  actAs(imseed::kZhang, zhang);

  nav->pushViewController(new ui::ViewController, false);  // 张伟's groups list
  auto *chooser = new CreateGroupChooseFriendsViewController;
  chooser->setType(0);
  chooser->setGroupNameStr("周末读书会");
  chooser->setGroupIconStr("");
  nav->pushViewController(chooser, false);
  ASSERT_TRUE(waitFor([&] { return chooser->offeredEntries().size() == 2; }));
  for (int s = 0; s < chooser->friendsListArr().size(); ++s)
    for (int r = 0; r < chooser->friendsListArr()[s].toList().size(); ++r)
      chooser->didSelectRowAtIndexPath(chooser->friendsTable(), ui::IndexPath::indexPathForRow(r, s));
  chooser->leftBarButtonItemPressed();
  ASSERT_TRUE(waitFor([&] { return alertWith("周末读书会创建成功") != nullptr; }));
  alertWith("周末读书会创建成功")->tapButton(QStringLiteral("好的"));
  ASSERT_TRUE(waitFor([&] { return hints().count(QStringLiteral("您已被拉入“周末读书会”群组")) == 2; }))
      << hints().join("|").toStdString();

  ImGroup group;
  for (const ImGroup &g : zhang.chatService().joinedGroups())
    if (g.title == "周末读书会") group = g;
  ASSERT_FALSE(group.groupId.isEmpty());
  EXPECT_EQ(group.memberAccounts.size(), 3);

  // The owner takes 王芳 out on the member list: she alone hears she was removed.
  auto *members = GroupItemsViewController::initWithGoup(group);
  members->setChatService(&zhang.chatService());
  members->setIsOwner(true);
  nav->pushViewController(members, false);
  ASSERT_TRUE(waitFor([&] { return members->dataSource().size() == 3; }));
  int wangRow = -1;
  for (int i = 0; i < members->dataSource().size(); ++i)
    if (members->dataSource()[i].toMap().value("cruID").toString() == imseed::kWang.cruID) wangRow = i;
  ASSERT_GE(wangRow, 0);
  members->commitEditingStyle(members->tableVIew(), ui::TableViewCell::EditingStyle::Delete,
                              ui::IndexPath::indexPathForRow(wangRow, 0));
  ASSERT_TRUE(waitFor([&] { return hints().contains(QStringLiteral("您被“周末读书会”的管理员移除群")); }));
  EXPECT_EQ(hints().count(QStringLiteral("您被“周末读书会”的管理员移除群")), 1);
  EXPECT_TRUE(wangLog->has("groupLeft:" + group.groupId));
  EXPECT_FALSE(liLog->has("groupLeft:" + group.groupId));

  // 李娜 is no owner: the host refuses her dissolve and the group lives on.
  std::optional<ImError> refused;
  li.chatService().dissolveGroupAsync(group.groupId, [&](const ImGroup &, const ImError &e) { refused = e; });
  ASSERT_TRUE(waitFor([&] { return refused.has_value(); }));
  EXPECT_EQ(refused->code(), ImError::NotGroupOwner);
  ASSERT_TRUE(standin->hub().hubStore().group(group.groupId));
  EXPECT_EQ(standin->hub().hubStore().group(group.groupId)->members, QStringList({"100231", "1002417"}));
}

// A member owns at most so many groups: past them the create page says so in
// the host's words and nothing is made; once he dissolves one he makes it.
TEST_F(GroupsEndToEndTest, PastTheGroupsAMemberMayOwnTheCreatePageSaysSo) {
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kZhang, zhang);
  const auto owned = [] {
    QStringList ids;
    for (const SeedData::Group &g : standin->hub().hubStore().groups())
      if (g.owner == "100231") ids << g.groupId;
    return ids;
  };
  QStringList made;
  while (owned().size() < ImHub::kMaxOwnedGroups) {
    const ImHub::GroupOutcome one = standin->hub().createGroup("100231", "已有小组", {}, 500, false);
    ASSERT_TRUE(one.refused.isEmpty()) << one.refused.toStdString();
    made << one.group.groupId;
  }

  nav->pushViewController(new ui::ViewController, false);  // 张伟's groups list
  auto *chooser = new CreateGroupChooseFriendsViewController;
  chooser->setType(0);
  chooser->setGroupNameStr("周末球友会");
  chooser->setGroupIconStr("");
  nav->pushViewController(chooser, false);
  ASSERT_TRUE(waitFor([&] { return chooser->offeredEntries().size() == 2; }));
  for (int s = 0; s < chooser->friendsListArr().size(); ++s)
    for (int r = 0; r < chooser->friendsListArr()[s].toList().size(); ++r)
      chooser->didSelectRowAtIndexPath(chooser->friendsTable(), ui::IndexPath::indexPathForRow(r, s));
  chooser->leftBarButtonItemPressed();
  ASSERT_TRUE(waitFor([&] { return alertWith("最多只能创建100个群") != nullptr; }));
  EXPECT_EQ(alertWith("周末球友会创建成功"), nullptr);
  EXPECT_EQ(owned().size(), ImHub::kMaxOwnedGroups);
  alertWith("最多只能创建100个群")->tapButton(QStringLiteral("好的"));

  ASSERT_TRUE(standin->hub().dissolveGroupBy("100231", made.takeLast()).refused.isEmpty());
  chooser->leftBarButtonItemPressed();
  ASSERT_TRUE(waitFor([&] { return alertWith("周末球友会创建成功") != nullptr; }));
  alertWith("周末球友会创建成功")->tapButton(QStringLiteral("好的"));
  // The suite's host is shared: what he owns comes back to what it was.
  for (const SeedData::Group &g : standin->hub().hubStore().groups())
    if (g.title == "周末球友会") made << g.groupId;
  for (const QString &id : made) ASSERT_TRUE(standin->hub().dissolveGroupBy("100231", id).refused.isEmpty());
}
