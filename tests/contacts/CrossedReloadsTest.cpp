// A page's reload and the member's own change to the same list, answered in
// either order: the API host (a scripted TestHost) holds the reload's answer
// until the messaging host (the in-process stand-in) has answered the change,
// or answers it first. What the member changed stays changed, and a reload
// that left before the change is followed by one that brings the list in line.
#include <QPushButton>
#include <QTest>

#include "ContactsFixture.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "GroupItemsViewController.h"
#include "MYGroupViewController.h"
#include "MyGroupTableViewCell.h"
#include "NetworkIdle.h"
#include "PersonsAndGroupViewController.h"
#include "TableView.h"
#include "TestSupport.h"
#include "Value.h"

namespace {
const QString kRosterPath = QStringLiteral("/mobile/InstantMessaging/GetImListByIMIDStr");

// 孙丽's friends 赵薇 and 周文 as the roster answers them; `zhao` names 赵薇.
std::string crossedRoster(bool withZhou, const char *zhao = "赵薇") {
  std::string body = std::string(R"([{"cruID":"100305","yl3":")") + zhao + R"(","yl2":"","yl6":600,"isOver":1})";
  if (withZhou) body += R"(,{"cruID":"100306","yl3":"周文","yl2":"","yl6":600,"isOver":1})";
  return body + "]";
}

QStringList crossedNames(const QVariantList &rows, int from) {
  QStringList out;
  for (int i = from; i < rows.size(); ++i) out << rows[i].toMap().value("name").toString();
  return out;
}

// Swipes the row open and taps its delete button.
void crossedSwipeDelete(ui::TableView *table, const ui::IndexPath &path) {
  table->showDeleteConfirmationForRowAtIndexPath(path);
  ui::TableViewCell *row = table->cellForRowAtIndexPath(path);
  ASSERT_TRUE(row && row->isShowingDeleteConfirmation());
  QTest::mouseClick(static_cast<QPushButton *>(row->deleteConfirmationButton()), Qt::LeftButton);
}
}  // namespace

class CrossedReloadsTest : public ContactsSuite {
 protected:
  void SetUp() override {
    ContactsSuite::SetUp();
    sun = &signedIn(contactsseed::kSun);
    actAs(contactsseed::kSun, *sun, false);
  }

  // 好友录 with its first roster in; the next roster answers with `reload`.
  void openRoster(TestHost::Reply reload, std::vector<TestHost::Reply> after = {}) {
    std::vector<TestHost::Reply> replies{{.body = crossedRoster(true)}, std::move(reload)};
    for (TestHost::Reply &r : after) replies.push_back(std::move(r));
    api.onSequence(kRosterPath, std::move(replies));
    roster = new PersonsAndGroupViewController;
    nav->pushViewController(roster, false);
    ASSERT_TRUE(waitFor([&] { return rosterNames() == QStringList({"赵薇", "周文"}); })) << "the first roster";
  }
  QStringList rosterNames() const { return crossedNames(roster->dataSource(), PersonsAndGroupViewController::kFixedRows); }
  // Removes 周文 on the page and waits until the host's answer took his row out.
  void removeZhou() {
    crossedSwipeDelete(roster->tableView(), {1, int(rosterNames().indexOf("周文"))});
    ui::AlertController *ask = alertWith("确定删除该好友？");
    ASSERT_TRUE(ask);
    ask->tapButton("好的");
    ASSERT_TRUE(waitFor([&] { return hints().contains("删除周文成功"); })) << "the removal answered";
    ASSERT_FALSE(rosterNames().contains("周文"));
    ASSERT_FALSE(sun->chatService().contactList().contains(ImContact{"100306"}));
  }

  ImClient *sun = nullptr;
  PersonsAndGroupViewController *roster = nullptr;
};

TEST_F(CrossedReloadsTest, RosterReloadAnsweredAfterTheRemovalDoesNotBringTheFriendBack) {
  // The reload asks while 周文 is still a friend; the host answers it after the removal.
  openRoster({.body = crossedRoster(true), .hold = true}, {{.body = crossedRoster(false, "赵薇薇")}});
  roster->initializeDataSource();
  ASSERT_TRUE(api.waitForHeld(1));
  removeZhou();
  ASSERT_FALSE(HasFailure());
  api.release();
  // The held answer is dropped, and the roster asked again brings the list in line.
  ASSERT_TRUE(waitFor([&] { return rosterNames() == QStringList{"赵薇薇"}; })) << rosterNames().join(",").toStdString();
  ASSERT_EQ(api.requestsTo(kRosterPath).size(), 3);
  EXPECT_FALSE(api.requestsTo(kRosterPath).last().form("ids").contains("100306"));
  TestSupport::pauseThenCheckNothing(200);
  EXPECT_EQ(rosterNames(), QStringList{"赵薇薇"});
  EXPECT_EQ(api.requestsTo(kRosterPath).size(), 3);
}

TEST_F(CrossedReloadsTest, RosterReloadAnsweredBeforeTheRemovalIsTakenAndTheRemovalStays) {
  openRoster({.body = crossedRoster(true, "赵薇薇")});
  roster->initializeDataSource();
  ASSERT_TRUE(waitFor([&] { return rosterNames() == QStringList({"周文", "赵薇薇"}); })) << "the reload";
  removeZhou();
  ASSERT_FALSE(HasFailure());
  TestSupport::pauseThenCheckNothing(200);
  EXPECT_EQ(rosterNames(), QStringList{"赵薇薇"});
  // Nothing was out when the removal came: nothing more to ask.
  EXPECT_EQ(api.requestsTo(kRosterPath).size(), 2);
}

// ---- the same for every page that reloads and changes its rows at an answer ----
// (关注者 and 附近的人 run their tables of changes in CrossedFollowsNearbyTest.cpp)

// Whether the reload is answered after the member's change (held by the host
// until then) or before it.
enum class CrossedOrder { ReloadAnsweredLast, ReloadAnsweredFirst };

class CrossedPagesTest : public ContactsSuite, public ::testing::WithParamInterface<CrossedOrder> {
 protected:
  bool reloadLast() const { return GetParam() == CrossedOrder::ReloadAnsweredLast; }
  // The reload's reply: held until release() when it is to be answered last.
  TestHost::Reply reloadReply(std::string body) const { return {.body = std::move(body), .hold = reloadLast()}; }
  // After the reload left (and, answered first, landed): the change comes;
  // `changed` waits until the page shows it. Answered last, the reload is
  // released then.
  void crossWith(const std::function<void()> &change, const std::function<bool()> &changed, int held = 1) {
    if (reloadLast()) {
      ASSERT_TRUE(api.waitForHeld(held)) << "the reload held";
    } else {
      ASSERT_TRUE(waitFor([] { return TestSupport::networkIdle(); })) << "the reload answered";
      settle();
    }
    change();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitFor(changed)) << "the change shown";
    if (reloadLast()) api.release();
  }
  // Answered last, the reload was dropped and the list asked again: `more`
  // requests in all on the path. Answered first, nothing more was asked.
  void expectBroughtInLine(const QString &path, int asked, int more) {
    ASSERT_TRUE(waitFor([&] { return countOn(path) >= asked + (reloadLast() ? more : 0); }));
    ASSERT_TRUE(waitFor([] { return TestSupport::networkIdle(); })) << TestSupport::requestsInFlight();
    settle();
    EXPECT_EQ(countOn(path), asked + (reloadLast() ? more : 0));
  }
  int countOn(const QString &path) const {
    int n = 0;
    for (const TestHost::Request &r : api.requests()) n += r.path == path;
    return n;
  }
};

namespace {
const QString kGroupRecordsPath = QStringLiteral("/API/GetQunListByIds");

QStringList crossedGroupNames(const MYGroupViewController *page) {
  QStringList out;
  for (const ImGroup &g : page->groupData()) out << g.title;
  return out;
}
}  // namespace

// 群聊天室: 李娜 leaves a group while the groups' records asked by a refresh
// (with the group still hers) are on their way.
TEST_P(CrossedPagesTest, GroupsAGroupLeftStaysGone) {
  signedIn(imseed::kZhang);
  ImClient &li = signedIn(imseed::kLi);
  standin->hub().createGroup("100231", "先退的群", {"1002417"}, 500, false);
  standin->hub().createGroup("100231", "留下的群", {"1002417"}, 500, false);
  actAs(imseed::kLi, li, false);
  Preferences::standard().setObject(QStringLiteral("userInfo"), QVariantMap{{"cruID", "1002417"}, {"SUID", "5202417"}});
  const std::string none = R"({"Result":1,"Data":[]})";
  api.onSequence(kGroupRecordsPath, {{.body = none}, reloadReply(none), {.body = none}});
  auto *page = new MYGroupViewController;
  page->setChatService(&li.chatService());
  nav->pushViewController(page, false);
  ASSERT_TRUE(waitFor([&] {
    return crossedGroupNames(page).contains("先退的群") && crossedGroupNames(page).contains("留下的群") &&
           page->dataSource().size() == crossedGroupNames(page).size() + 1;
  }));
  const QStringList others = [&] {
    QStringList out = crossedGroupNames(page);
    out.removeAll("先退的群");
    return out;
  }();
  ASSERT_EQ(countOn(kGroupRecordsPath), 1);
  page->refresh();
  crossWith(
      [&] {
        const int row = int(crossedGroupNames(page).indexOf("先退的群")) + 1;
        ASSERT_GT(row, 0);
        page->commitEditingStyle(page->tableView(), ui::TableViewCell::EditingStyle::Delete,
                                 ui::IndexPath::indexPathForRow(row, 0));
        ASSERT_TRUE(alertWith("确定退出先退的群?"));
        alertWith("确定退出先退的群?")->tapButton(QStringLiteral("好的"));
      },
      [&] { return alertWith("退出成功") != nullptr && !crossedGroupNames(page).contains("先退的群"); });
  expectBroughtInLine(kGroupRecordsPath, 2, 1);
  EXPECT_EQ(crossedGroupNames(page), others);
  EXPECT_EQ(page->dataSource().size(), others.size() + 1);
}

// 群组成员: the owner adds 王芳 (the list is read again, held), then removes 李娜.
TEST_P(CrossedPagesTest, GroupMembersAMemberRemovedStaysRemoved) {
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kZhang, zhang, false);
  const ImHub::GroupOutcome made = standin->hub().createGroup("100231", "三人行", {"1002417"}, 500, false);
  ASSERT_TRUE(made.refused.isEmpty());
  ImGroup group;
  group.groupId = made.group.groupId;
  group.title = made.group.title;
  group.ownerAccount = made.group.owner;
  group.memberAccounts = made.group.members;
  auto record = [](const char *id, const char *name) {
    return std::string(R"({"cruID":")") + id + R"(","yl3":")" + name + R"(","isOver":1})";
  };
  const std::string zhangR = record("100231", "张伟"), liR = record("1002417", "李娜"), wangR = record("10025839", "王芳");
  api.onSequence(kRosterPath, {{.body = "[" + liR + "," + zhangR + "]"},
                               {.body = "[" + liR + "," + wangR + "]"},  // the chooser's friends
                               reloadReply("[" + liR + "," + wangR + "," + zhangR + "]"),
                               {.body = "[" + wangR + "," + zhangR + "]"}});
  auto *page = GroupItemsViewController::initWithGoup(group);
  page->setIsOwner(true);
  nav->pushViewController(page, false);
  auto names = [&] {
    QStringList out;
    for (const QVariant &v : page->dataSource()) out << Value::text(v.toMap().value("yl3"));
    return out;
  };
  ASSERT_TRUE(waitFor([&] { return names() == QStringList({"李娜", "张伟"}); }));
  page->addMembers();
  auto *chooser = qobject_cast<CreateGroupChooseFriendsViewController *>(nav->topViewController());
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(waitFor([&] { return chooser->offeredEntries().size() == 1; }));
  chooser->didSelectRowAtIndexPath(chooser->friendsTable(), ui::IndexPath::indexPathForRow(0, 0));
  chooser->leftBarButtonItemPressed();
  if (!reloadLast()) ASSERT_TRUE(waitFor([&] { return names() == QStringList({"李娜", "王芳", "张伟"}); }));
  crossWith(
      [&] {
        const int row = int(names().indexOf("李娜"));
        ASSERT_GE(row, 0);
        page->commitEditingStyle(page->tableVIew(), ui::TableViewCell::EditingStyle::Delete,
                                 ui::IndexPath::indexPathForRow(row, 0));
      },
      [&] { return hints().contains("删除成员成功...") && !names().contains("李娜"); });
  expectBroughtInLine(kRosterPath, 3, 1);
  EXPECT_EQ(names(), QStringList({"王芳", "张伟"}));
  EXPECT_EQ(standin->hub().hubStore().group(group.groupId)->members, QStringList({"100231", "10025839"}));
}

INSTANTIATE_TEST_SUITE_P(Orders, CrossedPagesTest,
                         ::testing::Values(CrossedOrder::ReloadAnsweredLast, CrossedOrder::ReloadAnsweredFirst),
                         [](const ::testing::TestParamInfo<CrossedOrder> &info) {
                           return std::string(info.param == CrossedOrder::ReloadAnsweredLast ? "ReloadAnsweredLast"
                                                                                           : "ReloadAnsweredFirst");
                         });
