// A circle's page against a scripted host: pinned posts before the first
// page, paging forward and back on failures, the pages its rows and buttons
// open, red points, and who may delete a post with which outcome.
#include <QLabel>

#include "AlertController.h"
#include "AttLabel.h"
#include "BarButtonItem.h"
#include "CircleIntoTableViewCell.h"
#include "CircleIntoUpTableViewCell.h"
#include "CircleIntoViewController.h"
#include "CircleShuoShuoDetailAndPLViewController.h"
#include "CirclesFixture.h"
#include "EditCircleViewController.h"
#include "IntoCircleHeaderCell.h"
#include "NavigationItem.h"
#include "NoticesViewController.h"
#include "PicturesViewController.h"
#include "PullRefresh.h"
#include "SeenPostCache.h"
#include "SendShuoShuoViewController.h"

namespace {

using circlestest::envelope;

const QString kPinnedPath = QStringLiteral("/API/GetMyCircleTopDataByID");
const QString kFeedPath = QStringLiteral("/API/GetMyCircleTitles");
const QString kDeletePath = QStringLiteral("/API/DeleteSincerityRing");
// The circle's tags travel as one comma-separated string. The first test reads it back in order:
// manager ids up to the hash, "#2" as the member count 2, then 24 posts, the icon's path relative
// to the host, and the chat group's id last. Changing a piece here means changing those
// expectations too.
const QString kTags = QStringLiteral("10025839,#2,24,Upload/Circle/301.jpg,1445330000003");

// The comment count 1 and the like count 2 differ on purpose of the row check: if the cell swapped
// its two number labels, the first test would notice.
QJsonObject feedPost(int id, const QString &author = QStringLiteral("10025839")) {
  return {{"ID", id},          {"Title", QStringLiteral("帖子%1").arg(id)}, {"Content", "内容"},
          {"fbz_ID", author},  {"fbz_Name", "王芳"},                        {"createTime", "2026-11-01 10:00:00"},
          {"pl", 1},           {"zan", 2}};
}

// The tags go in beside the posts, once for the page, so a page without posts still carries them.
// One author applies to all posts of the page, which is what the delete tests rely on when they
// make the signed-in member the author.
std::string feedPage(const QList<int> &ids, const QString &tags = kTags, const QString &author = "10025839") {
  QJsonArray data;
  for (int id : ids) data.append(feedPost(id, author));
  return envelope(1, data, {{"Tags", tags}});
}

// Pinned posts come without tags, so whatever the page knows about managers and counts has to come
// from the feed's reply.
std::string pinnedBody(const QList<int> &ids) {
  QJsonArray data;
  for (int id : ids) data.append(feedPost(id));
  return envelope(1, data);
}

// Keeps the order of the list, so comparisons check sorting as well as content. A post without an
// "ID" would read as 0 and still show up in the result.
QList<int> idsOf(const QVariantList &posts) {
  QList<int> out;
  for (const QVariant &v : posts) out << v.toMap().value("ID").toInt();
  return out;
}

// The connection closes once the headers are out, so no body arrives. The page treats this
// differently from a refusal: in the paging test it stays open and steps its page number back,
// while a refused page closes.
const TestHost::Reply kDropped{.fault = TestHost::Reply::Fault::CloseAfterHeaders};

class CircleIntoTest : public CirclesFixture {
 protected:
  // The id goes in as the number 301, and the requests and the opened pages are then expected to
  // carry it as the text "301". The "qName" becomes the page's title.
  CircleIntoViewController *openCircle() {
    return open(CircleIntoViewController::initWIthCircle({{"ID", 301}, {"qName", "诚信圈·北京"}}));
  }
  // Down starts over from the first page, up asks for the next one. The call only begins the pull,
  // so a test has to wait for the request count to grow before it looks at the page.
  void pull(CircleIntoViewController *page, bool down) {
    PullRefresh *p = PullRefresh::of(page->tableView());
    down ? p->beginPullDown() : p->beginPullUp();
  }
  // The page numbers as the host received them, in order of arrival. They can differ from
  // pageIndex(), which steps back after a failure: two requests for page 4 show here as "4", "4".
  QStringList feedPages() const {
    QStringList out;
    for (const TestHost::Request &r : requestsTo(kFeedPath)) out << r.form("pageIndex");
    return out;
  }
};

TEST_F(CircleIntoTest, FirstPageAsksForPinnedPostsThenThePostsAndShowsBoth) {
  // Holding the pinned reply freezes the load between its two requests, which is the one moment
  // when their order can be observed.
  host.on(kPinnedPath, {.body = pinnedBody({7}), .hold = true});
  host.on(kFeedPath, {.body = feedPage({3, 2, 1})});
  CircleIntoViewController *page = openCircle();
  EXPECT_EQ(page->title(), "诚信圈·北京");
  EXPECT_EQ(ui::StatusHud::statusText(), "加载中...");
  ui::BarButtonItem *add = page->navigationItem()->rightBarButtonItem();
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->systemItem(), ui::BarButtonItem::SystemItem::Add);
  ASSERT_TRUE(host.waitForHeld(1));
  // Gives a feed request sent too early the time to reach the host; without this the emptiness
  // check below could pass merely by being quick.
  settle();
  // The posts are asked for only once the pinned posts answered.
  EXPECT_TRUE(requestsTo(kFeedPath).isEmpty());
  const TestHost::Request pinned = requestsTo(kPinnedPath).first();
  EXPECT_EQ(pinned.form("cruid"), circlestest::kMe);
  EXPECT_EQ(pinned.form("mcid"), "301");
  host.release();
  ASSERT_TRUE(waitFor(kFeedPath, 1));
  EXPECT_EQ(requestsTo(kFeedPath).first().form("id"), "301");
  EXPECT_EQ(feedPages(), QStringList{"1"});
  EXPECT_FALSE(ui::StatusHud::isVisible());

  EXPECT_EQ(idsOf(page->upDataSource()), QList<int>{7});
  // The feed's order is kept as the host sent it, newest id first here, and is not sorted again.
  EXPECT_EQ(idsOf(page->dataSource()), (QList<int>{3, 2, 1}));
  EXPECT_EQ(page->pageIndex(), 1);
  EXPECT_EQ(page->intoCircleStr(), kTags);
  // The managers' list keeps the piece with the hash, so its size is one more than the number of
  // manager ids in these tags.
  EXPECT_EQ(page->managers(), (QStringList{"10025839", "#2"}));
  EXPECT_EQ(page->manageMsg().last(), "1445330000003");

  ui::TableView *table = page->tableView();
  // Section 0 is the circle's header, section 1 the pinned posts and section 2 the feed. The index
  // paths in the tests below are written as {section, row} on this layout.
  EXPECT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(table->numberOfRowsInSection(1), 1);
  EXPECT_EQ(table->numberOfRowsInSection(2), 3);
  EXPECT_EQ(page->heightForHeaderInSection(table, 0), 12);
  auto *header = qobject_cast<IntoCircleHeaderCell *>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->circleNameLabel()->text(), "诚信圈·北京");
  EXPECT_EQ(header->circleMemberLabel()->attString(), "成员 2");
  EXPECT_EQ(header->shuoshuoSumLabel()->attString(), "贴数 24");
  // The tags hold a relative path; the header is given the full address, built on the scripted
  // host.
  EXPECT_EQ(header->circleIconStr(), host.url("Upload/Circle/301.jpg"));
  auto *up = qobject_cast<CircleIntoUpTableViewCell *>(table->cellForRowAtIndexPath({1, 0}));
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->upLabel()->text(), "[置顶]");
  EXPECT_EQ(up->titleLabel()->text(), "帖子7");
  auto *post = qobject_cast<CircleIntoTableViewCell *>(table->cellForRowAtIndexPath({2, 0}));
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->title()->text(), "帖子3");
  EXPECT_EQ(post->PLNum()->text(), "1");
  EXPECT_EQ(post->DZNum()->text(), "2");
  // Nothing opened yet: every post has its red point.
  EXPECT_FALSE(post->redPoint()->isHidden());
}

TEST_F(CircleIntoTest, EmptyFeedsAndRefusedPinnedPostsStillShowTheHeader) {
  // The refused reply deliberately carries a post in "Data". The result code decides, so post 7
  // must not be shown, and the refusal must not stop the feed from being asked for.
  host.on(kPinnedPath, {.body = R"({"Result":0,"Data":[{"ID":7}]})"});
  host.on(kFeedPath, {.body = feedPage({})});
  CircleIntoViewController *page = openCircle();
  ASSERT_TRUE(waitFor(kFeedPath, 1));
  EXPECT_TRUE(page->upDataSource().isEmpty());
  EXPECT_TRUE(page->dataSource().isEmpty());
  EXPECT_TRUE(hints().contains("没有数据"));
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(page->heightForHeaderInSection(page->tableView(), 2), 6);
  // The hint goes; the empty feed keeps saying so under the header, until posts come.
  clock->advance(5);
  settle();
  EXPECT_FALSE(hints().contains("没有数据"));
  // Two separate things say that there are no posts: a passing hint, gone after five seconds of
  // test time, and this label, which stays as long as the feed is empty.
  ASSERT_NE(page->emptyFeedLabel(), nullptr);
  EXPECT_TRUE(page->emptyFeedLabel()->isVisible());
  EXPECT_EQ(page->emptyFeedLabel()->text(), "没有数据");
  EXPECT_GE(page->emptyFeedLabel()->y(), page->tableView()->rectForRowAtIndexPath({0, 0}).bottom());
  host.on(kFeedPath, {.body = feedPage({2, 1})});
  pull(page, true);
  ASSERT_TRUE(waitFor(kFeedPath, 2));
  settle();
  EXPECT_EQ(page->dataSource().size(), 2);
  // The label is expected to be dropped altogether once posts arrive, so its accessor gives null
  // and not a hidden widget.
  EXPECT_EQ(page->emptyFeedLabel(), nullptr);
}

TEST_F(CircleIntoTest, NextPagesMoveOnAndFailuresTakeThePageBack) {
  host.on(kPinnedPath, {.body = pinnedBody({})});
  // Replies are handed out by order of request, not by page number. The fourth and fifth both
  // answer a request for page 4, because the fourth fails and the page number goes back.
  host.onSequence(kFeedPath, {{.body = feedPage({10, 9})},  // 1
                              {.body = feedPage({8, 7})},   // 2
                              {.body = feedPage({})},       // 3: the end
                              kDropped,                     // 4: no reply
                              {.body = feedPage({6})}});    // 4 again
  CircleIntoViewController *page = openCircle();
  ASSERT_TRUE(waitFor(kFeedPath, 1));
  pull(page, false);
  ASSERT_TRUE(waitFor(kFeedPath, 2));
  EXPECT_EQ(idsOf(page->dataSource()), (QList<int>{10, 9, 8, 7}));
  EXPECT_EQ(page->pageIndex(), 2);
  EXPECT_FALSE(PullRefresh::isPullingUp(page->tableView()));

  pull(page, false);
  ASSERT_TRUE(waitFor(kFeedPath, 3));
  EXPECT_TRUE(hints().contains("没有更多数据了"));
  // An empty page is still a successful answer, so the number stays at 3 and the next pull asks
  // for 4. Only a failure takes the number back.
  EXPECT_EQ(page->pageIndex(), 3);

  pull(page, false);
  ASSERT_TRUE(waitFor(kFeedPath, 4));
  EXPECT_TRUE(hints().contains("网络异常"));
  // The pull raised the number to 4 for the request and the lost reply put it back to 3. Without
  // that step the next pull would ask for page 5 and the posts of page 4 would be skipped.
  EXPECT_EQ(page->pageIndex(), 3);
  EXPECT_FALSE(PullRefresh::isPullingUp(page->tableView()));

  pull(page, false);
  ASSERT_TRUE(waitFor(kFeedPath, 5));
  EXPECT_EQ(feedPages(), (QStringList{"1", "2", "3", "4", "4"}));
  EXPECT_EQ(idsOf(page->dataSource()), (QList<int>{10, 9, 8, 7, 6}));
  // Each feed request so far was preceded by one for the pinned posts, next pages included: five
  // of one, five of the other.
  EXPECT_EQ(requestsTo(kPinnedPath).size(), 5);

  // A pull-down starts over from the first page.
  pull(page, true);
  ASSERT_TRUE(waitFor(kFeedPath, 6));
  EXPECT_EQ(feedPages().last(), "1");
  EXPECT_EQ(page->pageIndex(), 1);
  // The sixth request gets post 6 again. The list holds that post alone, which shows that a first
  // page replaces the earlier posts where a next page is appended to them.
  EXPECT_EQ(idsOf(page->dataSource()), QList<int>{6});
}

// The host's own words when it gives them (a dissolved circle), the failure's
// otherwise; no post of the circle stays under the alert.
TEST_F(CircleIntoTest, ARefusedPageClosesThePageAfterItsAlert) {
  const QString failed = QStringLiteral("数据获取失败，返回重试");
  const QString gone = QStringLiteral("该圈子不存在或已解散");
  struct Case {
    const char *name;
    bool nextPage;
    TestHost::Reply reply;
    QString said;
  };
  // A refusal closes the page whether it hits the first page or a later one. Words in "Message"
  // are shown as they are; an empty or absent "Message", or a body that is not JSON, falls back to
  // the standard text.
  const Case cases[] = {
      {"first page refused without words", false, {.body = R"({"Result":0,"Message":""})"}, failed},
      {"first page of a dissolved circle", false, {.body = R"({"Result":0,"Message":"该圈子不存在或已解散"})"}, gone},
      {"first page not JSON", false, {.body = "<html>", .contentType = "text/html"}, failed},
      {"next page refused", true, {.body = R"({"Result":-3})"}, failed},
      {"next page of a dissolved circle", true, {.body = R"({"Result":0,"Message":"该圈子不存在或已解散"})"}, gone},
  };
  for (const Case &c : cases) {
    // The waits below count requests from 1, so the ones left by the previous case have to go
    // first.
    host.clearRequests();
    // The next-page cases start with a pinned post and two feed posts on screen. That makes the
    // zero row counts under the alert meaningful, since there was something to remove.
    host.on(kPinnedPath, {.body = pinnedBody(c.nextPage ? QList<int>{7} : QList<int>{})});
    if (c.nextPage)
      host.onSequence(kFeedPath, {{.body = feedPage({2, 1})}, c.reply});
    else
      host.on(kFeedPath, c.reply);
    CircleIntoViewController *page = openCircle();
    ASSERT_TRUE(waitFor(kFeedPath, 1)) << c.name;
    if (c.nextPage) {
      ASSERT_EQ(page->tableView()->numberOfRowsInSection(2), 2) << c.name;
      pull(page, false);
      ASSERT_TRUE(waitFor(kFeedPath, 2)) << c.name;
      // The refused second page takes the number back from 2 to 1, just as a lost reply does.
      EXPECT_EQ(page->pageIndex(), 1) << c.name;
    }
    EXPECT_EQ(ShownAlerts::messages(), QStringList{c.said}) << c.name;
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(1), 0) << c.name << ": pinned posts under the alert";
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(2), 0) << c.name << ": posts under the alert";
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 1) << c.name << ": the header stays";
    EXPECT_EQ(top(), page) << c.name;
    // The alert holds the page open: it is still on top until the button is tapped, and leaves
    // after that.
    ShownAlerts::tapFirstButtons();
    settle();
    EXPECT_NE(top(), page) << c.name;
    hubNav->popToRootViewController(false);
    settle();
  }
}

TEST_F(CircleIntoTest, RowsAndButtonsOpenTheirPages) {
  host.on(kPinnedPath, {.body = pinnedBody({7})});
  // These tags name 100231 as manager in place of the default id. That is what makes the pinned
  // post open with manager rights and the notices page open in state 2 further down.
  host.on(kFeedPath, {.body = feedPage({3, 2}, "100231,#2,24,Upload/Circle/301.jpg,1445330000003")});
  CircleIntoViewController *page = openCircle();
  ASSERT_TRUE(waitFor(kFeedPath, 1));
  ui::TableView *table = page->tableView();

  page->didSelectRowAtIndexPath(table, {0, 0});
  auto *edit = qobject_cast<EditCircleViewController *>(top());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->circleID(), "301");
  EXPECT_EQ(edit->groupId(), "1445330000003");
  hubNav->popViewController(false);
  ASSERT_TRUE(waitFor(kFeedPath, 2));  // back on the page: it reloads

  page->didSelectRowAtIndexPath(table, {1, 0});
  auto *pinned = qobject_cast<CircleShuoShuoDetailAndPLViewController *>(top());
  ASSERT_NE(pinned, nullptr);
  EXPECT_EQ(pinned->shuoShuoId(), "7");
  EXPECT_EQ(pinned->circleId(), "301");
  EXPECT_TRUE(pinned->isManager());
  // Opening a pinned post leaves no entry in the cache of seen posts; the feed row opened next
  // does.
  EXPECT_TRUE(SeenPostCache::entries().isEmpty());
  hubNav->popViewController(false);
  ASSERT_TRUE(waitFor(kFeedPath, 3));

  auto *cell = qobject_cast<CircleIntoTableViewCell *>(table->cellForRowAtIndexPath({2, 1}));
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->redPoint()->isHidden());
  page->didSelectRowAtIndexPath(table, {2, 1});
  // The same cell pointer is checked before and after the tap, so the red point has to go at once
  // and not through the reload that follows on coming back.
  EXPECT_TRUE(cell->redPoint()->isHidden());
  ASSERT_EQ(SeenPostCache::entries().size(), 1);
  EXPECT_EQ(SeenPostCache::entries().first().toMap().value("ID").toInt(), 2);
  auto *detail = qobject_cast<CircleShuoShuoDetailAndPLViewController *>(top());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->shuoShuoId(), "2");
  hubNav->popViewController(false);
  ASSERT_TRUE(waitFor(kFeedPath, 4));

  page->navigationItem()->rightBarButtonItem()->trigger();
  auto *send = qobject_cast<SendShuoShuoViewController *>(top());
  ASSERT_NE(send, nullptr);
  // The add button opens the form with type 0 and hands over both the chat group's id, taken from
  // the tags, and the circle's own record.
  EXPECT_EQ(send->type(), 0);
  EXPECT_EQ(send->groupId(), "1445330000003");
  EXPECT_EQ(send->circle().value("ID").toInt(), 301);
  hubNav->popViewController(false);
  ASSERT_TRUE(waitFor(kFeedPath, 5));

  auto *header = qobject_cast<IntoCircleHeaderCell *>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(header, nullptr);
  QTest::mouseClick(header->noticeButton(), Qt::LeftButton);
  auto *notices = qobject_cast<NoticesViewController *>(top());
  ASSERT_NE(notices, nullptr);
  EXPECT_EQ(notices->circleId(), "301");
  EXPECT_EQ(notices->state(), 2);
  hubNav->popViewController(false);
  ASSERT_TRUE(waitFor(kFeedPath, 6));
  QTest::mouseClick(header->picturesButton(), Qt::LeftButton);
  auto *pictures = qobject_cast<PicturesViewController *>(top());
  ASSERT_NE(pictures, nullptr);
  EXPECT_EQ(pictures->circleId(), "301");
}

// A real click on the head's avatar, name or counts opens the circle's page,
// as a tap on the rest of the row does.
TEST_F(CircleIntoTest, ClickingTheHeadsAvatarOrCountsOpensTheCirclesPage) {
  host.on(kPinnedPath, {.body = pinnedBody({})});
  host.on(kFeedPath, {.body = feedPage({3})});
  CircleIntoViewController *page = openCircle();
  ASSERT_TRUE(waitFor(kFeedPath, 1));
  settle();
  const char *names[] = {"the avatar", "the name", "the member count", "the post count"};
  // The opening counts as the first load, and each return from the edit page causes another. The
  // counter is raised before the wait, so the first return waits for request 2.
  int loads = 1;
  for (int i = 0; i < 4; ++i) {
    const char *name = names[i];
    // The header cell is fetched again in each round because the return has reloaded the table in
    // between.
    auto *header = qobject_cast<IntoCircleHeaderCell *>(page->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(header, nullptr);
    QWidget *parts[] = {header->circleIconBtn(), header->circleNameLabel(), header->circleMemberLabel(),
                        header->shuoshuoSumLabel()};
    QWidget *part = parts[i];
    ASSERT_EQ(top(), page) << name;
    // The click is sent to the native window at window coordinates, so Qt finds the receiving
    // widget by position. Clicking the label directly would skip that search and would not show
    // whether the tap reaches the row.
    const QPoint at = part->mapTo(window.get(), part->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    settle();
    auto *edit = qobject_cast<EditCircleViewController *>(top());
    ASSERT_NE(edit, nullptr) << name;
    EXPECT_EQ(edit->circleID(), "301") << name;
    hubNav->popViewController(false);
    ASSERT_TRUE(waitFor(kFeedPath, ++loads)) << name;
    settle();
  }
}

TEST_F(CircleIntoTest, ManagersAndAuthorsMayDeleteOthersMayNot) {
  struct Case {
    const char *name;
    QString tags;
    QString author;
    bool canDelete;
    int noticeState;
  };
  // Manager ids are the pieces before the hash. In "7,100231#2" the id counts although no comma
  // parts it from the hash, while the same digits in the post count or the group id do not, and
  // without a hash nobody is a manager. Authors are compared as text, so "0100231" is not
  // "100231". The notices state follows the manager role alone: an author gets 0.
  const Case cases[] = {
      {"a manager", "100231,#2,24,p.jpg,144", "10025839", true, 2},
      {"a manager read before the hash", "7,100231#2,24,p.jpg,144", "10025839", true, 2},
      {"the author", "7,#2,24,p.jpg,144", "100231", true, 0},
      {"an author id with a leading zero", "7,#2,24,p.jpg,144", "0100231", false, 0},
      {"someone else", "7,#2,24,p.jpg,144", "10025839", false, 0},
      {"an id equal to the post count", "7,#2,100231,p.jpg,144", "10025839", false, 0},
      {"an id equal to the group id", "7,#2,24,p.jpg,100231", "10025839", false, 0},
      {"tags without a hash", "100231,24,p.jpg,144", "10025839", false, 0},
  };
  host.on(kPinnedPath, {.body = pinnedBody({5})});
  for (const Case &c : cases) {
    host.on(kFeedPath, {.body = feedPage({2, 1}, c.tags, c.author)});
    // Requests are not cleared between these cases, so the wait is for one more than were already
    // there.
    const int before = int(requestsTo(kFeedPath).size());
    CircleIntoViewController *page = openCircle();
    ASSERT_TRUE(waitFor(kFeedPath, before + 1)) << c.name;
    ui::TableView *table = page->tableView();
    for (int row : {0, 1}) EXPECT_EQ(page->canEditRowAtIndexPath(table, {2, row}), c.canDelete) << c.name << row;
    // The header and the pinned post can't be deleted from this page, not even by a manager who
    // may delete all the feed rows.
    EXPECT_FALSE(page->canEditRowAtIndexPath(table, {0, 0})) << c.name;
    EXPECT_FALSE(page->canEditRowAtIndexPath(table, {1, 0})) << c.name;
    page->noticeButtonPressedWithCircleId("301");
    auto *notices = qobject_cast<NoticesViewController *>(top());
    ASSERT_NE(notices, nullptr) << c.name;
    EXPECT_EQ(notices->state(), c.noticeState) << c.name;
    hubNav->popToRootViewController(false);
    settle();
  }
}

TEST_F(CircleIntoTest, OnlyASuccessRemovesTheRow) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
    bool removed;
  };
  // Any result above 0 counts as accepted, as 1 and 2 show. Zero, a negative code, an unreadable
  // body and a lost reply all leave the row in place and say that the delete failed.
  const Case cases[] = {
      {"accepted", {.body = R"({"Result":1})"}, true},
      {"accepted with a higher code", {.body = R"({"Result":2})"}, true},
      {"refused", {.body = R"({"Result":0,"Message":"无权删除该帖子"})"}, false},
      {"a negative code", {.body = R"({"Result":-44})"}, false},
      {"not JSON", {.body = "<html>", .contentType = "text/html"}, false},
      {"no reply", kDropped, false},
  };
  host.on(kPinnedPath, {.body = pinnedBody({})});
  // The signed-in member is the author of all three posts while the tags name another manager, so
  // the right to delete comes from authorship here.
  host.on(kFeedPath, {.body = feedPage({3, 2, 1}, kTags, circlestest::kMe)});
  for (const Case &c : cases) {
    host.clearRequests();
    host.on(kDeletePath, c.reply);
    CircleIntoViewController *page = openCircle();
    ASSERT_TRUE(waitFor(kFeedPath, 1)) << c.name;
    // Row 1 of the feed is the post with id 2. Committing the edit merely asks for confirmation;
    // the request goes out after the button is tapped.
    page->commitEditingStyle(page->tableView(), ui::TableViewCell::EditingStyle::Delete, {2, 1});
    const QList<ui::AlertController *> alerts = ui::AlertController::visibleAlertControllers();
    ASSERT_EQ(alerts.size(), 1) << c.name;
    EXPECT_EQ(alerts.first()->message(), "确定删除本条帖子？") << c.name;
    alerts.first()->tapButton("好的");
    ASSERT_TRUE(waitFor(kDeletePath, 1)) << c.name;
    EXPECT_EQ(requestsTo(kDeletePath).first().form("ID"), "2") << c.name;
    EXPECT_EQ(idsOf(page->dataSource()), (c.removed ? QList<int>{3, 1} : QList<int>{3, 2, 1})) << c.name;
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(2), c.removed ? 2 : 3) << c.name;
    EXPECT_EQ(hints().contains("删除失败"), !c.removed) << c.name;
    hubNav->popToRootViewController(false);
    settle();
    // The overlays belong to the window, which all cases share, so popping the page does not
    // remove them. A failure hint left over from one case could otherwise be read as the next
    // one's.
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get())) hud->hideOverlay(false);
    settle();
  }
}

// A page asked before a post was deleted and answered after the delete: the
// post does not come back. A first page (a pull-down) is asked again; a next
// page (a pull-up) is taken without the deleted post (asked again by its
// number, it would skip the post that moved up into the page already shown).
TEST_F(CircleIntoTest, APageAskedBeforeADeleteNeverBringsThePostBack) {
  // "held" is the reply kept back across the delete, "again" the one for a repeated request,
  // "after" the final list and "asked" the total of feed requests, the opening one included.
  struct Case {
    const char *name;
    bool down;
    QList<int> held, again, after;
    int asked;
  };
  // First page: opening, held pull and repeat make 3 requests, and the repeat gives 3, 1. Next
  // page: opening and held pull make 2; the held 2, 9 loses the deleted 2, and 9 is appended to 3,
  // 1.
  const Case cases[] = {
      {"first page", true, {3, 2, 1}, {3, 1}, {3, 1}, 3},
      {"next page", false, {2, 9}, {}, {3, 1, 9}, 2},
  };
  host.on(kPinnedPath, {.body = pinnedBody({})});
  host.on(kDeletePath, {.body = R"({"Result":1})"});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host.clearRequests();
    host.on(kFeedPath, {.body = feedPage({3, 2, 1}, kTags, circlestest::kMe)});
    CircleIntoViewController *page = openCircle();
    ASSERT_TRUE(waitFor(kFeedPath, 1));
    // Scripted only after the opening load has finished; set up earlier, that load would take the
    // held reply and the pull would get the wrong one.
    host.onSequence(kFeedPath, {{.body = feedPage(c.held, kTags, circlestest::kMe), .hold = true},
                                {.body = feedPage(c.again, kTags, circlestest::kMe)}});
    pull(page, c.down);
    ASSERT_TRUE(host.waitForHeld(1));
    page->commitEditingStyle(page->tableView(), ui::TableViewCell::EditingStyle::Delete, {2, 1});
    ASSERT_FALSE(ui::AlertController::visibleAlertControllers().isEmpty());
    ui::AlertController::visibleAlertControllers().first()->tapButton("好的");
    // The delete must be complete before the held page is released. The other way round, the page
    // would be answered before the delete and the case would test nothing.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return idsOf(page->dataSource()) == QList<int>({3, 1}); }));
    host.release();
    // In the first-page case the list already reads 3, 1 at this point, so this wait ends at once,
    // and it is the request count below that shows the page was asked for again.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return idsOf(page->dataSource()) == c.after; })) << "the page taken";
    ASSERT_TRUE(waitFor(kFeedPath, c.asked));
    // The exact count catches a surplus request, such as a next page being asked for a second
    // time.
    EXPECT_EQ(requestsTo(kFeedPath).size(), c.asked);
    EXPECT_EQ(idsOf(page->dataSource()), c.after);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(2), c.after.size());
    hubNav->popToRootViewController(false);
    settle();
  }
}

TEST_F(CircleIntoTest, CancellingTheDeleteSendsNothing) {
  host.on(kPinnedPath, {.body = pinnedBody({})});
  host.on(kFeedPath, {.body = feedPage({3}, kTags, circlestest::kMe)});
  CircleIntoViewController *page = openCircle();
  ASSERT_TRUE(waitFor(kFeedPath, 1));
  page->commitEditingStyle(page->tableView(), ui::TableViewCell::EditingStyle::Delete, {2, 0});
  ASSERT_EQ(ui::AlertController::visibleAlertControllers().size(), 1);
  ui::AlertController::visibleAlertControllers().first()->tapButton("不");
  // Leaves room for a delete request sent in spite of the cancel, so that the empty list below
  // means something.
  settle();
  EXPECT_TRUE(requestsTo(kDeletePath).isEmpty());
  EXPECT_EQ(page->dataSource().size(), 1);
}

}  // namespace
