// "新的笔友": accepting sends "2", ignoring "-1"; a success calls the
// opener's callback, then removes the request it was sent for; a failure
// keeps the row; a row tap opens the publishing page.
#include <QJsonArray>
#include <QPushButton>

#include "PenPalFixture.h"
#include "PublishMessageViewController.h"
#include "TheNewPenPalTableViewCell.h"
#include "TheNewPenPalsViewController.h"

namespace {
using namespace penpaltest;

// Each name is "黄磊" followed by the id, so a label or a form field shows which request it came
// from.
std::string requestsReply(const QStringList &ids, int result = 1) {
  QJsonArray data;
  for (const QString &id : ids) data.append(QJsonObject{{"CRUID", id}, {"Name", "黄磊" + id}});
  return json(QJsonObject{{"Result", result}, {"Message", ""}, {"Data", data}});
}

// The `page` declared here hides the one of PenPalFixture, which has another type. These tests
// open the requests page directly and never call openPenPals().
class PenPalNewRequestsTest : public PenPalFixture {
 protected:
  // The reply is registered before the push, because loading the view sends the request. On return
  // one request has been answered, so the rows can be read at once.
  TheNewPenPalsViewController *open(const TestHost::Reply &reply) {
    host.on(kRequests, reply);
    page = new TheNewPenPalsViewController;
    page->setActionBlock([this](const QVariantMap &r) { told << Value::str(r.value("CRUID")); });
    nav->pushViewController(page, false);
    page->loadViewIfNeeded();
    EXPECT_TRUE(waitFor(kRequests, 1));
    return page;
  }
  QStringList shown() const {
    QStringList out;
    for (const QVariant &v : page->dataSource()) out << Value::str(v.toMap().value("CRUID"));
    return out;
  }
  // Builds a new cell for the row on each call, from the data as it is now, and keeps it in
  // `cells` so the returned pointer stays valid for the rest of the test. After a removal the same
  // row number yields the next request's cell.
  TheNewPenPalTableViewCell *cellAt(int row) {
    cells.emplace_back(page->cellForRowAtIndexPath(page->tableView(), {0, row}));
    return static_cast<TheNewPenPalTableViewCell *>(cells.back().get());
  }

  QPointer<TheNewPenPalsViewController> page;
  QStringList told;
  std::vector<std::unique_ptr<ui::TableViewCell>> cells;
};

// "Result" 2 fills this list, whereas the pen-pal page's own list takes 1 alone. A "Data" that is
// no list gives no rows and no hint; only a refusal or a server error shows one.
TEST_F(PenPalNewRequestsTest, LoadReplies) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
    int rows;
    QStringList hints;
  };
  for (const Case &c : {Case{"two", {.body = requestsReply({"200004", "200005"}, 2)}, 2, {}},
                        Case{"empty", {.body = requestsReply({})}, 0, {}},
                        Case{"Data no list", {.body = json(QJsonObject{{"Result", 1}, {"Data", "x"}})}, 0, {}},
                        Case{"refused", {.body = requestsReply({"200004"}, 0)}, 0, {"数据请求失败,请重试"}},
                        Case{"server error", {.status = 500, .body = ""}, 0, {"数据请求失败,请重试"}}}) {
    SCOPED_TRACE(c.name);
    host.clearRequests();
    open(c.reply);
    EXPECT_EQ(requestsTo(kRequests).first().form("cruid"), "100231");
    EXPECT_EQ(page->numberOfRowsInSection(page->tableView(), 0), c.rows);
    EXPECT_EQ(hints(), c.hints);
    EXPECT_EQ(page->title(), "新的笔友");
    // Closes the page and moves the clock on, so a hint from this case is not counted in the next
    // case's comparison.
    nav->popViewController(false);
    clock->advance(3);
    pump();
  }
}

TEST_F(PenPalNewRequestsTest, AcceptAndIgnoreSendTheirAnswer) {
  open({.body = requestsReply({"200004", "200005", "200006"})});
  TheNewPenPalTableViewCell *first = cellAt(0);
  EXPECT_EQ(first->nameLabel()->text(), "黄磊200004");
  EXPECT_EQ(first->allowButton()->text(), "同意");
  EXPECT_EQ(first->refuseButton()->text(), "忽略");

  // A failure keeps the row and calls nobody.
  host.on(kAction, {.body = result(0)});
  host.clearRequests();
  // Row 1 is 200005. The request below must carry that id, not the first row's.
  cellAt(1)->refuseButton()->click();
  ASSERT_TRUE(waitFor(kAction, 1));
  EXPECT_EQ(hints(), QStringList{"请求失败,请重试"});
  EXPECT_EQ(shown(), (QStringList{"200004", "200005", "200006"}));
  EXPECT_TRUE(told.isEmpty());
  TestHost::Request r = requestsTo(kAction).first();
  EXPECT_EQ(r.form("dealResult"), "-1");
  EXPECT_EQ(r.form("actionType"), "2");
  // CRUID and Name are those of the signed-in user; the fields starting with add_ describe the
  // person who asked.
  EXPECT_EQ(r.form("CRUID"), "100231");
  EXPECT_EQ(r.form("Name"), "张伟");
  EXPECT_EQ(r.form("add_CRUID"), "200005");
  EXPECT_EQ(r.form("add_Name"), "黄磊200005");
  clock->advance(3);
  pump();

  // Any "Result" from 1 up is a success for an action, so 2 must remove the row just as 1 does.
  host.on(kAction, {.body = result(2)});
  host.clearRequests();
  cellAt(1)->allowButton()->click();
  ASSERT_TRUE(waitFor(kAction, 1));
  EXPECT_EQ(requestsTo(kAction).first().form("dealResult"), "2");
  EXPECT_EQ(told, QStringList{"200005"});
  EXPECT_EQ(shown(), (QStringList{"200004", "200006"}));
  EXPECT_TRUE(hints().isEmpty());
}

// Removal has to go by request, not by row number. With rows 0 and 1 both out, removing row 0
// moves 200006 to row 1; a second removal by the old number would then take 200006 and leave
// 200005.
TEST_F(PenPalNewRequestsTest, OverlappingAnswersRemoveTheirOwnRequests) {
  open({.body = requestsReply({"200004", "200005", "200006"})});
  host.on(kAction, {.body = result(1), .hold = true});
  TheNewPenPalTableViewCell *a = cellAt(0);
  TheNewPenPalTableViewCell *b = cellAt(1);
  a->allowButtonPressed();
  b->refuseButtonPressed();
  // Both requests must be out before the release, or the first could be answered before the second
  // overlaps it.
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return requestsTo(kAction).size() == 2;
  }));
  host.release();
  ASSERT_TRUE(waitFor(kAction, 2));
  EXPECT_EQ(shown(), QStringList{"200006"});
  // The order in which the two answers are handled is not part of the check.
  told.sort();
  EXPECT_EQ(told, (QStringList{"200004", "200005"}));
}

TEST_F(PenPalNewRequestsTest, RowTapOpensPublishing) {
  open({.body = requestsReply({"200004"})});
  settle();
  // Asks the table for the row it really shows, which needs the layout done by settle(); cellAt()
  // would build a detached one.
  auto *shownRow = static_cast<TheNewPenPalTableViewCell *>(page->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(shownRow, nullptr);
  EXPECT_TRUE(shownRow->isVisibleTo(page->view()));
  EXPECT_EQ(shownRow->nameLabel()->text(), "黄磊200004");
  EXPECT_EQ(static_cast<QWidget *>(page->tableView())->geometry(), page->view()->rect());
  page->didSelectRowAtIndexPath(page->tableView(), {0, 0});
  EXPECT_NE(qobject_cast<PublishMessageViewController *>(nav->topViewController()), nullptr);
}
}  // namespace
