// The my-groups list: one lookup for all groups with the member's SUID,
// one record per id in the order asked, the marks and swipe titles, dissolve and
// leave on the messaging host (a refused leave stays a failure), a first load
// that tries again on the app clock, and the refresh on
// "deleteGroupOrExitGroup".
#include <QLabel>

#include "ContactsFixture.h"
#include "MYGroupViewController.h"
#include "MyGroupTableViewCell.h"
#include "NetworkIdle.h"
#include "NotificationCenter.h"
#include "PullRefresh.h"
#include "StatusHud.h"

// Opens the my-groups page as a chosen member and reads back its two lists. groupData() holds the
// groups the member is in, while dataSource() holds the create row followed by the rows built with
// the looked-up records, so the two can differ in length.
class MyGroupsTest : public ContactsSuite {
 protected:
  // The chat service is set before the push, so the page already has it when it comes up. With
  // null the page keeps its own default.
  MYGroupViewController *open(ImChatService *chat = nullptr) {
    auto *page = new MYGroupViewController;
    if (chat) page->setChatService(chat);
    nav->pushViewController(page, false);
    return page;
  }
  // Call this before open(): the SUID stored here is the one the lookup sends as "suid". Pass
  // false for standinApi when the test supplies its own replies through api.on().
  void asMember(const imseed::Member &m, ImClient &client, const char *suid, bool standinApi = true) {
    actAs(m, client, standinApi);
    Preferences::standard().setObject(QStringLiteral("userInfo"),
                                      QVariantMap{{"cruID", QString::fromLatin1(m.cruID)}, {"SUID", suid}});
  }
  static QStringList names(MYGroupViewController *page) {
    QStringList out;
    for (const ImGroup &g : page->groupData()) out << g.title;
    return out;
  }
  // Row 0 is the create row, so the group at index i is at row i + 1. The result is null when the
  // cell is of another class, hence the asserts at the callers.
  MyGroupTableViewCell *cellAt(MYGroupViewController *page, int row) {
    return qobject_cast<MyGroupTableViewCell *>(page->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0)));
  }
};

// The host answers one record per id asked, in the order asked, without
// naming the group in it: each group takes the record of its place.
TEST_F(MyGroupsTest, OneLookupForAllGroupsTakesOneRecordPerIdInOrderWithTheirMarks) {
  ImClient &zhang = signedIn(imseed::kZhang);
  asMember(imseed::kZhang, zhang, "520231", false);
  struct Case {
    const char *name;
    const char *body;
    bool secondHasRecord;
  };
  // The first body gives both groups a record: one with a null picture and an "ac", one with a
  // picture and a null "ac". The second body stops after one record, so the second group has none.
  const Case cases[] = {
      {"a record each", R"({"Result":1,"Data":[{"dc":{"Img":null},"ac":{"ID":301}},)"
                        R"({"dc":{"Img":"Upload/app_QTX/1445330000002.jpg"},"ac":null}]})", true},
      {"fewer records than ids", R"({"Result":1,"Data":[{"dc":{"Img":null},"ac":{"ID":301}}]})", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Preferences outlive a page, so without this the second case could pass on the cache entry
    // left by the first.
    Preferences::standard().removeObject("groupURLForCRUID");
    api.clearRequests();
    api.on("/API/GetQunListByIds", {.body = c.body});
    auto *page = open();
    // The create row plus two groups, even when only one record came back.
    ASSERT_TRUE(waitFor([&] { return page->dataSource().size() == 3; }));
    ASSERT_EQ(api.requestsTo("/API/GetQunListByIds").size(), 1);
    EXPECT_EQ(api.requestsTo("/API/GetQunListByIds")[0].form("qunIDs"), "1445330000001,1445330000002");
    EXPECT_EQ(api.requestsTo("/API/GetQunListByIds")[0].form("suid"), "520231");
    EXPECT_EQ(names(page), QStringList({"诚信商友会", "北京创业交流群"}));
    settle();
    MyGroupTableViewCell *first = cellAt(page, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->nameLabel()->text(), "诚信商友会");
    // isVisibleTo() asks whether the mark would show if the cell did, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(first->isQZQImg()->isVisibleTo(first));
    EXPECT_EQ(first->isJoinImg()->property("imageName").toString(), "chuangqun");
    // A null picture leaves an empty entry in the group picture cache.
    const QVariantMap cache = Preferences::standard().dictionaryForKey("groupURLForCRUID");
    // Both checks are needed, since value() also gives an empty string for a key that is absent.
    EXPECT_TRUE(cache.contains("1445330000001"));
    EXPECT_EQ(cache.value("1445330000001").toString(), "");
    MyGroupTableViewCell *second = cellAt(page, 2);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isQZQImg()->isVisibleTo(second));
    EXPECT_EQ(second->isJoinImg()->isVisibleTo(second), c.secondHasRecord) << "the owner's mark, from its record";
    // No entry in either case: the second group has a real picture path in the first and no record
    // at all in the second.
    EXPECT_FALSE(cache.contains("1445330000002"));
    // A circle's group offers no swipe; the owner's other group offers "解散群组".
    EXPECT_FALSE(page->canEditRowAtIndexPath(page->tableView(), ui::IndexPath::indexPathForRow(0, 0)));
    EXPECT_FALSE(page->canEditRowAtIndexPath(page->tableView(), ui::IndexPath::indexPathForRow(1, 0)));
    EXPECT_TRUE(page->canEditRowAtIndexPath(page->tableView(), ui::IndexPath::indexPathForRow(2, 0)));
    EXPECT_EQ(page->titleForDeleteConfirmationButtonForRowAtIndexPath(page->tableView(), ui::IndexPath::indexPathForRow(2, 0)),
              QStringLiteral("解散群组"));
    nav->popToRootViewController(false);
    settle();
  }
}

// Runs the three endings of a swipe in turn: a member leaves, a leave is refused because she is no
// longer in the group, and the owner dissolves. Each is checked both on the page and in the host's
// store.
TEST_F(MyGroupsTest, AMemberLeavesTheOwnerDissolvesAndARefusedLeaveStaysAFailure) {
  ImClient &zhang = signedIn(imseed::kZhang);
  ImClient &li = signedIn(imseed::kLi);
  const QString kept = standin->hub().createGroup("100231", "留下的群", {"1002417"}, 500, false).group.groupId;
  const QString left = standin->hub().createGroup("100231", "要退的群", {"1002417"}, 500, false).group.groupId;
  ASSERT_FALSE(kept.isEmpty());
  asMember(imseed::kLi, li, "5202417");
  auto *page = open();
  ASSERT_TRUE(waitFor([&] { return names(page).contains("要退的群") && names(page).contains("留下的群"); }));
  // Looks the row up afresh on each call, because a removed group shifts those below it. An absent
  // title gives indexOf() -1 and so row 0, the create row, which is why the title is checked
  // before the row is used.
  const auto rowOf = [&](const QString &title) { return ui::IndexPath::indexPathForRow(int(names(page).indexOf(title)) + 1, 0); };
  EXPECT_EQ(page->titleForDeleteConfirmationButtonForRowAtIndexPath(page->tableView(), rowOf("要退的群")),
            QStringLiteral("退出群组"));
  page->commitEditingStyle(page->tableView(), ui::TableViewCell::EditingStyle::Delete, rowOf("要退的群"));
  ASSERT_TRUE(alertWith("确定退出要退的群?"));
  alertWith("确定退出要退的群?")->tapButton(QStringLiteral("好的"));
  ASSERT_TRUE(waitFor([&] { return alertWith("退出成功") != nullptr; }));
  EXPECT_FALSE(names(page).contains("要退的群"));
  // Leaving takes out only the member: the group itself must still be in the store for this line
  // to read its members.
  EXPECT_FALSE(standin->hub().hubStore().group(left)->members.contains("1002417"));
  ASSERT_TRUE(alertWith("退出成功"));
  alertWith("退出成功")->tapButton(QStringLiteral("好的"));

  // The owner takes 李娜 out first: her leave is refused, and nothing is dissolved.
  ASSERT_TRUE(standin->hub().removeMembers("100231", kept, {"1002417"}).refused.isEmpty());
  // The page must still list the group after the removal on the host, otherwise there would be no
  // row left to swipe.
  ASSERT_TRUE(names(page).contains("留下的群")) << names(page).join(",").toStdString();
  page->commitEditingStyle(page->tableView(), ui::TableViewCell::EditingStyle::Delete, rowOf("留下的群"));
  ASSERT_TRUE(alertWith("确定退出留下的群?"));
  alertWith("确定退出留下的群?")->tapButton(QStringLiteral("好的"));
  ASSERT_TRUE(waitFor([&] { return alertWith("失败") != nullptr; }));
  EXPECT_TRUE(names(page).contains("留下的群"));
  ASSERT_TRUE(standin->hub().hubStore().group(kept)) << "a refused leave never dissolves";
  ASSERT_TRUE(alertWith("失败"));
  alertWith("失败")->tapButton(QStringLiteral("好的"));
  nav->popToRootViewController(false);
  settle();

  // The same group is now opened by its owner, so the swipe asks to dissolve (解散) where 李娜 was
  // asked to leave (退出).
  asMember(imseed::kZhang, zhang, "520231");
  auto *owner = open();
  ASSERT_TRUE(waitFor([&] { return names(owner).contains("留下的群"); }));
  const int row = int(names(owner).indexOf("留下的群")) + 1;
  owner->commitEditingStyle(owner->tableView(), ui::TableViewCell::EditingStyle::Delete, ui::IndexPath::indexPathForRow(row, 0));
  ASSERT_TRUE(alertWith("确定解散留下的群?"));
  alertWith("确定解散留下的群?")->tapButton(QStringLiteral("好的"));
  ASSERT_TRUE(waitFor([&] { return alertWith("解散成功") != nullptr; }));
  EXPECT_FALSE(standin->hub().hubStore().group(kept));
  EXPECT_FALSE(names(owner).contains("留下的群"));
}

// With "Result":0 the group is in groupData() but has no row in dataSource(). Its row number is at
// least 1 while dataSource() holds one entry, so the leave must not remove by that index unchecked
// or take the create row instead.
TEST_F(MyGroupsTest, LeavingAGroupWhoseRecordsNeverCameKeepsTheCreateRow) {
  signedIn(imseed::kZhang);
  ImClient &li = signedIn(imseed::kLi);
  const QString left = standin->hub().createGroup("100231", "没有资料的群", {"1002417"}, 500, false).group.groupId;
  asMember(imseed::kLi, li, "5202417", false);
  api.on("/API/GetQunListByIds", {.body = R"({"Result":0})"});  // no records: only the create row shows
  auto *page = open();
  ASSERT_TRUE(waitFor([&] { return names(page).contains("没有资料的群") && api.requestsTo("/API/GetQunListByIds").size() == 1; }));
  // dataSource() may hold just the create row before the reply as well, so the reply needs time to
  // be handled for the size check to mean anything.
  settle();
  ASSERT_EQ(page->dataSource().size(), 1);
  const int row = int(names(page).indexOf("没有资料的群")) + 1;
  page->commitEditingStyle(page->tableView(), ui::TableViewCell::EditingStyle::Delete, ui::IndexPath::indexPathForRow(row, 0));
  ASSERT_TRUE(alertWith("确定退出没有资料的群?"));
  alertWith("确定退出没有资料的群?")->tapButton(QStringLiteral("好的"));
  ASSERT_TRUE(waitFor([&] { return alertWith("退出成功") != nullptr; }));
  EXPECT_FALSE(names(page).contains("没有资料的群"));
  EXPECT_EQ(page->dataSource().size(), 1) << "the create row stays";
  EXPECT_FALSE(standin->hub().hubStore().group(left)->members.contains("1002417"));
}

// The order matters: the lookup goes out, the leave completes, and only then does the held reply
// arrive. A reply handled with the group list from before the leave would bring the group back.
TEST_F(MyGroupsTest, AGroupLeftWhileItsRecordsAreAskedForDoesNotComeBackWithThem) {
  signedIn(imseed::kZhang);
  ImClient &li = signedIn(imseed::kLi);
  standin->hub().createGroup("100231", "先退的群", {"1002417"}, 500, false);
  asMember(imseed::kLi, li, "5202417", false);
  // hold keeps the reply back until api.release().
  api.on("/API/GetQunListByIds", {.body = R"({"Result":1,"Data":[]})", .hold = true});
  auto *page = open();
  ASSERT_TRUE(waitFor([&] { return names(page).contains("先退的群") && api.requestsTo("/API/GetQunListByIds").size() == 1; }));
  const int row = int(names(page).indexOf("先退的群")) + 1;
  page->commitEditingStyle(page->tableView(), ui::TableViewCell::EditingStyle::Delete, ui::IndexPath::indexPathForRow(row, 0));
  ASSERT_TRUE(alertWith("确定退出先退的群?"));
  alertWith("确定退出先退的群?")->tapButton(QStringLiteral("好的"));
  ASSERT_TRUE(waitFor([&] { return alertWith("退出成功") != nullptr; }));
  api.release();  // the records asked for before the leave arrive now
  // Without this wait the checks below could pass simply because the late reply had not been
  // handled yet.
  ASSERT_TRUE(waitFor([] { return TestSupport::networkIdle(); }))
      << "the records' reply was not handled; waiting: " << TestSupport::requestsInFlight();
  settle();
  EXPECT_FALSE(names(page).contains("先退的群"));
  // The rows are checked as well as groupData(), since the reply could restore the group in either
  // list.
  for (const QVariant &row : page->dataSource()) EXPECT_NE(row.toMap().value("qName").toString(), "先退的群");
}

// The first failure is silent, and so are the tries after 1 and 2 seconds. Only when the try after
// 4 more seconds fails does 刷新失败 appear.
TEST_F(MyGroupsTest, TheFirstLoadTriesAgainWithGrowingPausesThenSaysSo) {
  // A client nobody signed in: every group fetch fails.
  ImClient idle(QStringLiteral("idleGroups"));
  asMember(imseed::kZhang, idle, "520231");
  auto *page = open(&idle.chatService());
  settle();
  EXPECT_FALSE(hints().contains(QStringLiteral("刷新失败")));
  for (double pause : {1.0, 2.0, 4.0}) {
    // Stops half a second short of the pause, where nothing may be said yet. The 0.6 below then
    // carries the clock 0.1 past it, and settle() lets that try fail before the next pause is
    // measured.
    clock->advance(pause - 0.5);
    settle();
    EXPECT_FALSE(hints().contains(QStringLiteral("刷新失败"))) << pause;
    clock->advance(0.6);
    settle();
  }
  EXPECT_TRUE(hints().contains(QStringLiteral("刷新失败")));
  EXPECT_EQ(page->dataSource().size(), 1) << "the create row stays";
  // The progress display must be gone once the page has given up.
  EXPECT_FALSE(ui::StatusHud::isVisible());
}

// The group is dissolved straight on the host, not by a swipe on this page, so the page has to
// drop it by loading its list again.
TEST_F(MyGroupsTest, AGroupEndedElsewhereLeavesTheListOnTheNotification) {
  ImClient &liu = signedIn(imseed::kLiu);
  asMember(imseed::kLiu, liu, "520264");
  const QString id = standin->hub().createGroup("100264", "刘洋的群", {"10025839"}, 500, false).group.groupId;
  auto *page = open();
  ASSERT_TRUE(waitFor([&] { return names(page).contains("刘洋的群"); }));
  ASSERT_TRUE(standin->hub().dissolveGroupBy("100264", id).refused.isEmpty());
  // Posted by hand to stand for the event that tells an open list to refresh.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("deleteGroupOrExitGroup"));
  ASSERT_TRUE(waitFor([&] { return !names(page).contains("刘洋的群"); }));
  // The refresh set off by the notification must also end, leaving no pull-down header showing.
  EXPECT_FALSE(PullRefresh::isPullingDown(page->tableView()));
}
