// Running circles against the in-process stand-in with real messaging
// clients: 王芳 appoints 刘洋 a manager of her circle and removes him (he
// leaves the chat group too); 李娜, invited into 张伟's circle, leaves it and
// its group; 张伟 dissolves it and 我的圈子 reloads without it; a circle set
// to "禁止被搜索" is found by nobody; 王芳 invites 张伟 with the add button
// (circle and chat group) and 刘洋 through the friend picker, and both find
// her circle under 我加入的. UI_SCREENSHOT_DIR keeps the screens.
#include "Button.h"
#include "ChoosePerosonSeeOrNoViewController.h"
#include "ChoosePersonTableViewCell.h"
#include "CircleDetailViewController.h"
#include "CircleEndToEndFixture.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "EditCircleViewController.h"
#include "FindResultTableViewCell.h"
#include "FindResultViewController.h"
#include "ManageCircleViewController.h"
#include "Screenshots.h"
#include "SearchBar.h"

namespace {

const QString kBeijingGroup = QStringLiteral("1445330000003");  // circle 301, 王芳's
const QString kStartupGroup = QStringLiteral("1445330000002");  // circle 302, 张伟's

class CircleRunEndToEndTest : public CircleEndToEndSuite {
 protected:
  [[nodiscard]] bool confirm(const QString &message) {
    if (!until([] { return !ui::AlertController::visibleAlertControllers().isEmpty(); })) return false;
    ui::AlertController *alert = ui::AlertController::visibleAlertControllers().last();
    EXPECT_EQ(alert->message(), message);
    return alert->tapButton(QStringLiteral("好的"));
  }
  EditCircleViewController *openInfo(const QString &circle, const QString &group, int rows) {
    EditCircleViewController *page = EditCircleViewController::initWithCircleID(circle);
    page->setGroupId(group);
    hubNav->pushViewController(page, false);
    page->loadViewIfNeeded();
    EXPECT_TRUE(until([&] { return page->dataSource().size() == rows && !ui::StatusHud::isVisible(); }));
    return page;
  }
  static QStringList members(const ImGroup &g) { return g.memberAccounts; }
  ImGroup groupOf(ImClient &client, const QString &groupId) {
    ImGroup out;
    bool done = false;
    client.chatService().fetchGroupInfoAsync(groupId, [&](const ImGroup &g, const ImError &) {
      out = g;
      done = true;
    });
    EXPECT_TRUE(until([&] { return done; }));
    return out;
  }
  static ui::Button *rowButton(CircleDetailViewController *page, int row, int base) {
    ui::TableViewCell *cell = page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row});
    if (!cell) return nullptr;
    for (ui::Button *b : cell->contentView()->findChildren<ui::Button *>())
      if (b->tag() == row + base) return b;
    return nullptr;
  }

  // The ids of the circles under 我加入的 for the member acting now.
  QStringList joinedCircles() {
    auto *mine = new ManageCircleViewController;
    hubNav->pushViewController(mine, false);
    mine->loadViewIfNeeded();
    EXPECT_TRUE(until([&] { return mine->joinData().isValid() && !mine->joinData().isNull(); }));
    QStringList out;
    for (const QVariant &c : mine->joinData().toList()) out << c.toMap().value("ID").toString();
    hubNav->popViewController(false);
    return out;
  }
};

TEST_F(CircleRunEndToEndTest, ACreatorAppointsAndRemovesAMemberWhoLeavesTheChatGroupToo) {
  ImClient &wang = messaging(imseed::kWang);
  messaging(imseed::kLiu);
  actAs(imseed::kWang, wang);
  EditCircleViewController *info = openInfo("301", kBeijingGroup, 5);
  EXPECT_EQ(info->state(), 1);
  Screenshots::keep(window->grab().toImage(), "circle-info-creator.png");

  info->didSelectRowAtIndexPath(info->tableview(), ui::IndexPath{0, 0});
  auto *list = qobject_cast<CircleDetailViewController *>(hubNav->topViewController());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(until([&] { return list->dataSource().size() == 2; }));
  EXPECT_EQ(list->dataSource().first().toMap().value("yl").toInt(), 3);
  EXPECT_EQ(list->dataSource().at(1).toMap().value("yl3").toString(), "刘洋");
  Screenshots::keep(window->grab().toImage(), "circle-members.png");

  ui::Button *role = rowButton(list, 1, CircleDetailViewController::kRoleTag);
  ASSERT_NE(role, nullptr);
  list->buttonPressed(role);
  ASSERT_TRUE(confirm("确定设置 刘洋 为管理员吗?"));
  ASSERT_TRUE(until([&] { return hints().contains("设置成功"); }));
  EXPECT_EQ(role->currentTitle(), "取消管理员");

  list->buttonPressed(rowButton(list, 1, CircleDetailViewController::kRemoveTag));
  ASSERT_TRUE(confirm("确定删除 刘洋 吗?"));
  ASSERT_TRUE(until([&] { return hints().contains("删除成员成功..."); })) << hints().join("|").toStdString();
  EXPECT_EQ(list->dataSource().size(), 1);
  // The information page reloaded through the list's block.
  hubNav->popViewController(false);
  ASSERT_TRUE(until([&] { return info->memberAvatars().size() == 1; }));
  EXPECT_FALSE(members(groupOf(wang, kBeijingGroup)).contains("100264"));
}

TEST_F(CircleRunEndToEndTest, AMemberLeavesTheCreatorDissolvesAndAForbiddenCircleIsNotFound) {
  ImClient &zhang = messaging(imseed::kZhang);
  ImClient &li = messaging(imseed::kLi);
  // 张伟 invites 李娜 into his circle and its chat group.
  actAs(imseed::kZhang, zhang);
  CircleDetailViewController *list = CircleDetailViewController::initWithData({{"ID", "302"}, {"qName", "北京创业交流"}}, true);
  hubNav->pushViewController(list, false);
  list->didChsedPersons({QVariantMap{{"name", "李娜"}, {"cruID", "1002417"}}});
  ASSERT_TRUE(confirm("确定添加李娜等好友吗？"));
  ASSERT_TRUE(until([&] { return list->dataSource().size() == 2; }));
  bool added = false;
  zhang.chatService().addGroupMembersAsync({"1002417"}, kStartupGroup, QString(), [&](const ImGroup &, const ImError &e) {
    added = !e.isError();
  });
  ASSERT_TRUE(until([&] { return added; }));
  hubNav->popToRootViewController(false);

  // 李娜 leaves from the information page, back to the page beneath it.
  actAs(imseed::kLi, li);
  auto *beneath = new ui::ViewController;
  hubNav->pushViewController(beneath, false);
  hubNav->pushViewController(new ui::ViewController, false);
  EditCircleViewController *info = openInfo("302", kStartupGroup, 2);
  Screenshots::keep(window->grab().toImage(), "circle-info-member.png");
  info->deleteButtonPressed();
  ASSERT_TRUE(confirm("确定退出圈子  '北京创业交流'  吗？"));
  ASSERT_TRUE(until([&] { return hubNav->topViewController() == beneath; }));
  EXPECT_TRUE(hints().contains("退出成功"));
  EXPECT_FALSE(members(groupOf(zhang, kStartupGroup)).contains("1002417"));
  hubNav->popToRootViewController(false);

  // 张伟 forbids searching his circle: nobody finds it, by name or number.
  actAs(imseed::kZhang, zhang);
  info = openInfo("302", kStartupGroup, 5);
  info->selectedRow(2);
  ASSERT_TRUE(until([&] { return info->tableview()->cellForRowAtIndexPath(ui::IndexPath{0, 3})->detailTextLabel()->text() == "禁止被搜索"; }));
  hubNav->popToRootViewController(false);
  actAs(imseed::kLi, li);
  auto *find = new FindResultViewController;
  hubNav->pushViewController(find, false);
  find->loadViewIfNeeded();
  auto searchFor = [&](const QString &text, const QString &kind) {
    find->search()->setText(text);
    find->searchBarSearchButtonClicked(find->search());
    EXPECT_TRUE(until([] { return !ui::AlertController::visibleAlertControllers().isEmpty(); }));
    if (!ui::AlertController::visibleAlertControllers().isEmpty())
      ui::AlertController::visibleAlertControllers().last()->tapButton(kind);
  };
  // By name only 王芳's circle (by its name) comes back; by number, nothing.
  searchFor("北京", "按圈子名称搜索");
  ASSERT_TRUE(until([&] { return find->dataSource().size() == 1; }));
  EXPECT_EQ(find->dataSource().first().toMap().value("ID").toString(), "301");
  Screenshots::keep(window->grab().toImage(), "circle-search-results.png");
  searchFor("100302", "按圈子ID搜索");
  ASSERT_TRUE(until([&] { return hints().contains("未找到数据，请更改关键字再试一次"); }));
  EXPECT_TRUE(find->dataSource().isEmpty());
  hubNav->popToRootViewController(false);

  // 张伟 dissolves it from 我的圈子, which reloads without it.
  actAs(imseed::kZhang, zhang);
  auto *mine = new ManageCircleViewController;
  hubNav->pushViewController(mine, false);
  mine->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return mine->createData().toList().size() == 1; }));
  ImMessagePtr said = ImMessage::create(kStartupGroup, {ImMessageBody::createWith(ImTextContent::create(QStringLiteral("散了吧")))});
  said->setChatType(ImChatType::GroupChat);
  ASSERT_TRUE(zhang.chatService().insertLocalMessage(said));
  info = openInfo("302", kStartupGroup, 5);
  info->deleteButtonPressed();
  ASSERT_TRUE(confirm("确定删除圈子  '北京创业交流' 吗？ "));
  ASSERT_TRUE(until([&] { return hubNav->topViewController() == mine; }));
  EXPECT_TRUE(hints().contains("删除成功"));
  ASSERT_TRUE(until([&] { return mine->createData().toList().isEmpty(); }));
  for (const ImGroup &g : zhang.chatService().joinedGroups()) EXPECT_NE(g.groupId, kStartupGroup);
  // The group's conversation goes from his 消息 too, as from every member's.
  for (const ImConversationPtr &c : zhang.chatService().conversationList()) EXPECT_NE(c->peer(), kStartupGroup);
}

// Order-free: 刘洋 may still be in the circle from the first case; the host
// skips a member invited again and he finds the circle either way.
TEST_F(CircleRunEndToEndTest, TheCreatorInvitesFriendsWhoThenFindTheCircleUnderJoined) {
  ImClient &wang = messaging(imseed::kWang);
  ImClient &zhang = messaging(imseed::kZhang);
  ImClient &liu = messaging(imseed::kLiu);
  actAs(imseed::kWang, wang);
  EditCircleViewController *info = openInfo("301", kBeijingGroup, 5);
  info->didSelectRowAtIndexPath(info->tableview(), ui::IndexPath{0, 0});
  auto *list = qobject_cast<CircleDetailViewController *>(hubNav->topViewController());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(until([&] { return !list->dataSource().isEmpty(); }));
  const qsizetype before = list->dataSource().size();

  // The add button: the chooser puts 张伟 into the circle and its chat group.
  list->rightItemPressed();
  auto *chooser = qobject_cast<CreateGroupChooseFriendsViewController *>(hubNav->topViewController());
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(until([&] {
    for (const QVariant &e : chooser->offeredEntries())
      if (e.toMap().value("cruID").toString() == "100231") return true;
    return false;
  }));
  const QVariantList sections = chooser->friendsListArr();
  for (int s = 0; s < sections.size(); ++s)
    for (int r = 0; r < sections[s].toList().size(); ++r)
      if (sections[s].toList()[r].toMap().value("cruID").toString() == "100231")
        chooser->didSelectRowAtIndexPath(chooser->friendsTable(), ui::IndexPath::indexPathForRow(r, s));
  ASSERT_EQ(chooser->choosenFriendsArr().size(), 1);
  chooser->leftBarButtonItemPressed();
  ASSERT_TRUE(until([&] { return hubNav->topViewController() == list; })) << hints().join("|").toStdString();
  EXPECT_TRUE(hints().contains("添加成功"));
  ASSERT_TRUE(until([&] { return list->dataSource().size() == before + 1; }));
  EXPECT_TRUE(members(groupOf(wang, kBeijingGroup)).contains("100231"));

  // The friend picker: 刘洋, after the question.
  list->addNewFreinds();
  auto *picker = qobject_cast<ChoosePerosonSeeOrNoViewController *>(hubNav->topViewController());
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(until([&] { return picker->dataSource().size() == 2; }));
  const int liuRow = picker->dataSource().at(0).toMap().value("cruID").toString() == "100264" ? 0 : 1;
  auto *row = static_cast<ChoosePersonTableViewCell *>(picker->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, liuRow}));
  ASSERT_NE(row, nullptr);
  row->buttonPressed();
  Screenshots::keep(window->grab().toImage(), "circle-invite-picker.png");
  picker->didChosedFreinds();
  ASSERT_TRUE(confirm("确定添加刘洋等好友吗？"));
  ASSERT_TRUE(until([&] { return hints().contains("邀请成功"); }));
  ASSERT_TRUE(until([&] {
    for (const QVariant &m : list->dataSource())
      if (m.toMap().value("cruid").toString() == "100264") return true;
    return false;
  }));
  EXPECT_EQ(list->dataSource().first().toMap().value("yl").toInt(), 3);
  hubNav->popToRootViewController(false);

  actAs(imseed::kZhang, zhang);
  EXPECT_TRUE(joinedCircles().contains("301"));
  actAs(imseed::kLiu, liu);
  EXPECT_TRUE(joinedCircles().contains("301"));
}

// A host of its own: 张伟 dissolves his circle here. With 查找's list open
// under him, his dissolving and the host's notice of it (he is a member) come
// in one moment and make one question, about that circle alone, which then
// leaves the list; the other circle stays without being asked about.
class CircleFindListEndToEndTest : public CircleRunEndToEndTest {};

TEST_F(CircleFindListEndToEndTest, DissolvingACircleAsksTheFindListAboutItOnce) {
  ImClient &zhang = messaging(imseed::kZhang);
  actAs(imseed::kZhang, zhang);
  auto *find = FindResultViewController::initWithData(
      {QVariantMap{{"ID", "301"}, {"qName", "诚信圈·北京"}}, QVariantMap{{"ID", "302"}, {"qName", "北京创业交流"}}});
  hubNav->pushViewController(find, false);
  find->loadViewIfNeeded();
  EditCircleViewController *info = openInfo("302", kStartupGroup, 5);

  StandinRequestLog log;
  info->deleteButtonPressed();
  ASSERT_TRUE(confirm("确定删除圈子  '北京创业交流' 吗？ "));
  ASSERT_TRUE(until([&] { return hubNav->topViewController() == find; }));
  EXPECT_TRUE(hints().contains("删除成功"));
  auto listed = [&] {
    QStringList ids;
    for (const QVariant &row : find->dataSource()) ids << row.toMap().value("ID").toString();
    return ids;
  };
  ASSERT_TRUE(until([&] { return listed() == QStringList{"301"}; })) << "the dissolved circle left the list";
  // Well past the moment the notices were taken together in.
  for (int i = 0; i < 10; ++i) settle();
  EXPECT_EQ(log.countOnce("API/GetMyCircleDetailsByID"), 1);
  ASSERT_EQ(find->tableView()->numberOfRowsInSection(0), 1);
  auto *row = static_cast<FindResultTableViewCell *>(find->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 0}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->name()->text(), "诚信圈·北京");
}

}  // namespace
