// The pen-pal page against a scripted host: what starts a load and with
// which page, keyword, list kind and loading text, whether it appends, the
// shared page counter, the badge of "新的笔友", dropping a pen friend and the
// pages its rows and avatars open.
#include <QJsonArray>
#include <functional>

#include "EditLetterViewController.h"
#include "LeaveMessageTable.h"
#include "LeaveMessageViewController.h"
#include "PenPalFixture.h"
#include "PencilFriendCell.h"
#include "PersonShowDetailViewController.h"
#include "PublishMessageViewController.h"
#include "PullRefresh.h"
#include "TabStrip.h"
#include "TheNewPenPalTableViewCell.h"
#include "TheNewPenPalsViewController.h"

namespace {
using namespace penpaltest;

// Keeps order and duplicates, so comparing with range() also catches a swapped or repeated entry.
QStringList idsOf(const QVariantList &list) {
  QStringList out;
  for (const QVariant &v : list) out << Value::str(v.toMap().value(QStringLiteral("CRUID")));
  return out;
}
// range(500, 2) is "500", "501", the same ids that listReply(500, 2, ...) writes.
QStringList range(int first, int n) {
  QStringList out;
  for (int i = 0; i < n; ++i) out << QString::number(first + i);
  return out;
}

class PenPalPageTest : public PenPalFixture {
 protected:
  // Sends one load through `trigger` with the list reply held, so the
  // loading text can be read while the request runs.
  struct Seen {
    TestHost::Request request;
    // Empty when no status HUD was visible while the reply was held.
    QString loading;
  };
  // Runs `trigger`, waits for the list request to arrive, notes it and the loading text, then
  // releases the reply and waits until the network is idle. If nothing arrives within 10 s it
  // returns an empty Seen, so the caller's comparisons fail instead of first() being called on an
  // empty list.
  Seen load(const std::function<void()> &trigger, const std::string &reply) {
    host.on(kList, {.body = reply, .hold = true});
    host.clearRequests();
    trigger();
    Seen seen;
    const bool arrived = TestSupport::waitUntil([&] {
      pump();
      return !requestsTo(kList).isEmpty();
    }, 10000);
    EXPECT_TRUE(arrived);
    if (!arrived) return seen;
    seen.request = requestsTo(kList).first();
    // Must be read before the release, since the text belongs to the running request.
    seen.loading = statusShown();
    host.release();
    EXPECT_TRUE(TestSupport::waitUntil([] {
      pump();
      return networkIdle();
    }));
    pump();
    // Registers the same reply without the hold, so a later load is not left waiting for a
    // release.
    host.on(kList, {.body = reply});
    return seen;
  }

  // A real click in the middle of the segment, so the strip's own hit testing and change handling
  // take part.
  void clickSegment(int index) {
    TabStrip *strip = page->segmentControl();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->segmentRect(index).center().toPoint());
    pump();
  }
  // The text goes in before Return, because the request carries what the bar holds at that moment.
  void search(const QString &text) {
    ui::SearchBar *bar = page->leaveMessageTable()->headerSearchBar();
    bar->setText(text);
    bar->searchField()->setFocus();
    QTest::keyClick(bar->searchField(), Qt::Key_Return);
  }
};

// The steps form one chain: each starts from the lists, the search text and the counter left by
// the one before, so they can't be reordered or run alone. Both lists share one counter, and a
// first page replaces its list while a second page is appended to it.
TEST_F(PenPalPageTest, EveryTriggerLoadsItsPageKindTextAndMode) {
  openPenPals(listReply(500, 2, false));
  EXPECT_EQ(idsOf(page->leaveMessagesArr()), range(500, 2));
  // The counter holds the page to ask for next: page 1 has been loaded, so it stands at 2.
  EXPECT_EQ(page->pageIndex(), 2);
  EXPECT_TRUE(page->myPencilFriendsTable()->isHidden());

  struct Step {
    const char *name;
    // Runs inside load(), after the list reply has been registered and the earlier requests
    // cleared.
    std::function<void()> trigger;
    std::string reply;
    // The first three are form fields of the list request, compared as text; `loading` is the HUD
    // text while the reply is held.
    const char *pageIndex, *search, *actionType, *loading;
    QStringList board, friends;  // the page's lists after the reply
  };
  // Declared outside the vector because the lambdas capture by reference and run only later, in
  // the loop.
  PublishMessageViewController *publishPage = nullptr;
  const std::vector<Step> steps = {
      {"segment 我的笔友", [&] { clickSegment(1); }, listReply(700, 2, true, 3), "1", "", "1", "加载中",
       range(500, 2), range(700, 2)},
      {"friends pulled up", [&] { PullRefresh::of(page->myPencilFriendsTable())->beginPullUp(); },
       listReply(702, 2, true, 3), "2", "", "1", "加载中", range(500, 2), range(700, 4)},
      {"friends pulled down", [&] { PullRefresh::of(page->myPencilFriendsTable())->beginPullDown(); },
       listReply(710, 2, true, 3), "1", "", "1", "加载中", {}, range(710, 2)},
      {"segment 交友宣言", [&] {
         // The word is set without pressing Return. The switch still sends it but shows "加载中"; the
         // pull-up after it sends the same word and shows "搜索中".
         page->leaveMessageTable()->headerSearchBar()->setText(QStringLiteral("书"));
         clickSegment(0);
       },
       listReply(520, 2, false), "1", "书", "2", "加载中", range(520, 2), {}},
      {"board pulled up while searching", [&] { PullRefresh::of(page->leaveMessageTable())->beginPullUp(); },
       listReply(530, 2, false), "2", "书", "2", "搜索中", range(520, 2) + range(530, 2), {}},
      {"search button", [&] { search(QStringLiteral("信")); }, listReply(540, 2, false), "1", "信", "2", "搜索中",
       range(540, 2), {}},
      {"board pulled down after clearing", [&] {
         // Emptied before the pull, so the request has no keyword and the text is "加载中" again.
         page->leaveMessageTable()->headerSearchBar()->setText(QString());
         PullRefresh::of(page->leaveMessageTable())->beginPullDown();
       },
       listReply(550, 2, false), "1", "", "2", "加载中", range(550, 2), {}},
      {"board pulled up", [&] { PullRefresh::of(page->leaveMessageTable())->beginPullUp(); },
       listReply(560, 1, false), "2", "", "2", "加载中", range(550, 2) + range(560, 1), {}},
      {"declaration published", [&] {
         page->rightItemPressed();
         publishPage = qobject_cast<PublishMessageViewController *>(nav->topViewController());
         // ASSERT here leaves only the lambda, not the test. load() then goes on and reports that
         // no list request arrived.
         ASSERT_NE(publishPage, nullptr);
         publishPage->loadViewIfNeeded();
         // Title and text are both needed: the publishing page checks them first and sends nothing
         // if either is empty.
         publishPage->titleView()->setText(QStringLiteral("以笔会友"));
         publishPage->detailView()->setPlainText(QStringLiteral("想认识写信的朋友"));
         // Only the list reply is held. The publish is answered at once, and its success makes the
         // opener load page 1 of the board again, which is the request load() records.
         host.on(kPublish, {.body = result(1)});
         publishPage->publish();
       },
       // The publishing page closes right after: going, it takes the status HUD down.
       listReply(570, 2, false), "1", "", "2", "", range(570, 2), {}},
      {"request answered", [&] {
         host.on(kRequests, {.body = json(QJsonObject{{"Result", 1}, {"Data", QJsonArray{QJsonObject{{"CRUID", "200004"}, {"Name", "黄磊"}}}}})});
         host.on(kAction, {.body = result(1)});
         // Section 0 of the friends' table is the "新的笔友" row; tapping it pushes the page with the
         // waiting requests.
         page->didSelectRowAtIndexPath(page->myPencilFriendsTable(), {0, 0});
         auto *requests = qobject_cast<TheNewPenPalsViewController *>(nav->topViewController());
         ASSERT_NE(requests, nullptr);
         requests->loadViewIfNeeded();
         // The cell below is built from the data source, so the request must have arrived first.
         ASSERT_TRUE(TestSupport::waitUntil([&] {
           pump();
           return requests->dataSource().size() == 1;
         }));
         std::unique_ptr<ui::TableViewCell> cell(requests->cellForRowAtIndexPath(requests->tableView(), {0, 0}));
         // Accepting succeeds, calls the opener's callback and so reloads the friends from page 1.
         // That list request, not the action, is what load() captures.
         static_cast<TheNewPenPalTableViewCell *>(cell.get())->allowButtonPressed();
       },
       listReply(720, 1, true, 0), "1", "", "1", "加载中", {}, range(720, 1)},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    const Seen seen = load(s.trigger, s.reply);
    EXPECT_EQ(seen.request.form("PageIndex"), s.pageIndex);
    EXPECT_EQ(seen.request.form("search"), s.search);
    EXPECT_EQ(seen.request.form("actionType"), s.actionType);
    EXPECT_EQ(seen.request.form("CRUID"), "100231");
    EXPECT_EQ(seen.loading, s.loading);
    EXPECT_EQ(idsOf(page->leaveMessagesArr()), s.board);
    EXPECT_EQ(idsOf(page->myPencilFriendsArr()), s.friends);
    // Every table shows exactly its list: no row stands for an entry that is gone.
    EXPECT_EQ(page->leaveMessageTable()->dataSources(), page->leaveMessagesArr());
    // Friends are in section 1, below the section of the "新的笔友" row.
    EXPECT_EQ(page->numberOfRowsInSection(page->myPencilFriendsTable(), 1), page->myPencilFriendsArr().size());
    // Every reply with "Result" 1 moved the shared counter on from the page asked.
    EXPECT_EQ(page->pageIndex(), QString::fromLatin1(s.pageIndex).toLongLong() + 1);
  }
}

// The cases run on from each other. The empty page is asked as page 2 and moves the counter to 3;
// the four failures leave it there; "Data no list" has "Result" 1 and moves it to 4 without adding
// rows; the last page adds one row and makes it 5.
TEST_F(PenPalPageTest, CounterMovesOnEveryResultOneAndStaysOnFailure) {
  openPenPals(listReply(500, 2, false));
  ASSERT_EQ(page->pageIndex(), 2);
  struct Case {
    const char *name;
    TestHost::Reply reply;
    // Counter and board rows after the case, totals rather than changes.
    qint64 counter;
    int rows;
  };
  const std::vector<Case> cases = {
      {"empty page", {.body = listReply(0, 0, false)}, 3, 2},
      {"Result 2", {.body = listReply(600, 2, false, QJsonValue::Undefined, 2)}, 3, 2},
      {"Result 0", {.body = result(0)}, 3, 2},
      {"not JSON", {.body = "<html>busy</html>", .contentType = "text/html"}, 3, 2},
      {"server error", {.status = 500, .body = ""}, 3, 2},
      {"Data no list", {.body = json(QJsonObject{{"Result", 1}, {"Data", "x"}})}, 4, 2},
      {"next page", {.body = listReply(610, 1, false)}, 5, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host.on(kList, c.reply);
    host.clearRequests();
    PullRefresh::of(page->leaveMessageTable())->beginPullUp();
    ASSERT_TRUE(waitFor(kList, 1));
    EXPECT_EQ(page->pageIndex(), c.counter);
    EXPECT_EQ(page->leaveMessagesArr().size(), c.rows);
    // Ends the pull by hand, so the next case begins with the control at rest.
    PullRefresh::endPullUp(page->leaveMessageTable());
  }
}

// The count comes from "Tag" in the friends' reply. A missing tag or 0 hides the badge, 99 is the
// largest number shown as it is, 100 becomes "99+", and a count sent as text works like a number.
TEST_F(PenPalPageTest, BadgeShowsTheWaitingCount) {
  struct Case {
    const char *name;
    QJsonValue tag;
    bool shown;
    const char *text;
  };
  openPenPals();
  for (const Case &c : {Case{"none", QJsonValue::Undefined, false, ""}, Case{"0", 0, false, ""},
                        Case{"7", 7, true, "7"}, Case{"99", 99, true, "99"}, Case{"100", 100, true, "99+"},
                        Case{"text 12", "12", true, "12"}}) {
    SCOPED_TRACE(c.name);
    host.on(kList, {.body = listReply(700, 1, true, c.tag)});
    host.clearRequests();
    page->friendsPulledDown();
    ASSERT_TRUE(waitFor(kList, 1));
    // Built after the reply, so the row is filled with the count that has just arrived.
    std::unique_ptr<ui::TableViewCell> cell(page->cellForRowAtIndexPath(page->myPencilFriendsTable(), {0, 0}));
    auto *row = static_cast<NewPencilFriendsCell *>(cell.get());
    EXPECT_EQ(!row->badgeLabel()->isHidden(), c.shown);
    if (c.shown) {
      EXPECT_EQ(row->badgeLabel()->text(), c.text);
      // Its centre on the title's right edge, its top 5·s above the title.
      const QRect badge = row->badgeLabel()->geometry(), title = row->titleLabel()->geometry();
      // The margins allow for positions rounded to whole pixels.
      EXPECT_NEAR(badge.center().x(), title.x() + title.width(), 2);
      EXPECT_NEAR(badge.y(), title.y() - 5, 1);
    }
  }
}

TEST_F(PenPalPageTest, SwitchingToFriendsLoadsTheirFirstPageOnce) {
  openPenPals();
  host.on(kList, {.body = listReply(700, 3, true, 1)});
  clickSegment(1);
  ASSERT_TRUE(waitFor(kList, 1));
  // waitFor() shows that a request came; this shows that the switch did not send a second one.
  EXPECT_EQ(requestsTo(kList).size(), 1);
  EXPECT_EQ(idsOf(page->myPencilFriendsArr()), range(700, 3));
  EXPECT_FALSE(page->myPencilFriendsTable()->isHidden());
  EXPECT_TRUE(page->leaveMessageTable()->isHidden());
  // A tap on the segment already shown loads nothing.
  host.clearRequests();
  clickSegment(1);
  // Gives an unwanted request time to reach the host; without it the check for none could pass too
  // early.
  settle();
  EXPECT_TRUE(requestsTo(kList).isEmpty());
}

// An empty place and a null one both leave the label blank, but only null takes the pin away. Code
// that turns null into an empty string before the cell sees it would break this.
TEST_F(PenPalPageTest, AFriendsPinHidesForANullPlaceOnly) {
  openPenPals();
  QJsonObject empty = friendEntry("700"), null = friendEntry("701"), placed = friendEntry("702");
  empty["LastAddress"] = "";
  null["LastAddress"] = QJsonValue::Null;
  host.on(kList, {.body = lettertest::json({{"Result", 1}, {"Message", ""}, {"Data", QJsonArray{empty, null, placed}}})});
  page->friendsPulledDown();
  ASSERT_TRUE(waitFor(kList, 1));
  const struct {
    int row;
    const char *place;
    bool pin;
  } cases[] = {{0, "", true}, {1, "", false}, {2, "北京市北京市", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.row);
    // Built the way the page builds its rows (the table keeps reused ones).
    auto *cell = dynamic_cast<PencilFriendCell *>(page->cellForRowAtIndexPath(page->myPencilFriendsTable(), {1, c.row}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->addressLabel()->text(), c.place);
    // The pin counts as shown when its view holds an image; the view's visibility is not looked
    // at.
    EXPECT_EQ(!cell->localImg()->image().isNull(), c.pin);
  }
}

TEST_F(PenPalPageTest, DropRemovesTheFriendItWasSentFor) {
  openPenPals();
  host.on(kList, {.body = listReply(700, 3, true, 0)});
  page->friendsPulledDown();
  ASSERT_TRUE(waitFor(kList, 1));
  ui::TableView *table = page->myPencilFriendsTable();
  // The "新的笔友" row can't be dropped. Of three friends, row 2 is the last; row 3 is past the end
  // and must be refused as well.
  EXPECT_FALSE(page->canEditRowAtIndexPath(table, {0, 0}));
  EXPECT_TRUE(page->canEditRowAtIndexPath(table, {1, 2}));
  EXPECT_FALSE(page->canEditRowAtIndexPath(table, {1, 3}));

  // A refused drop changes nothing and shows nothing.
  host.on(kAction, {.body = result(0)});
  host.clearRequests();
  page->commitEditingStyle(table, ui::TableViewCell::EditingStyle::Delete, {1, 1});
  ASSERT_TRUE(waitFor(kAction, 1));
  EXPECT_EQ(idsOf(page->myPencilFriendsArr()), range(700, 3));
  EXPECT_TRUE(hints().isEmpty());
  const TestHost::Request drop = requestsTo(kAction).first();
  EXPECT_EQ(drop.form("actionType"), "3");
  EXPECT_EQ(drop.form("CRUID"), "100231");
  EXPECT_EQ(drop.form("add_CRUID"), "701");

  // The list changes while the drop of 701 is on its way: 701 goes, not the row's new occupant.
  host.on(kAction, {.body = result(2), .hold = true});
  host.clearRequests();
  // 701 is in row 1 when this drop is sent, and the held reply keeps it unanswered while the list
  // is replaced.
  page->commitEditingStyle(table, ui::TableViewCell::EditingStyle::Delete, {1, 1});
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return !requestsTo(kAction).isEmpty();
  }));
  EXPECT_EQ(statusShown(), "删除中");
  // The new list is 699, 700, 701, so row 1 now holds 700 and 701 has moved to row 2. Removing by
  // the old row would leave 699 and 701.
  host.on(kList, {.body = listReply(699, 3, true, 0)});
  page->friendsPulledDown();
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    // The old list also had three entries, so the size alone would not show that the new one is
    // in.
    return page->myPencilFriendsArr().size() == 3 && idsOf(page->myPencilFriendsArr()).first() == "699";
  }));
  host.release();
  ASSERT_TRUE(waitFor(kAction, 1));
  EXPECT_EQ(idsOf(page->myPencilFriendsArr()), (QStringList{"699", "700"}));
  EXPECT_EQ(page->numberOfRowsInSection(table, 1), 2);
}

TEST_F(PenPalPageTest, RowsAndAvatarsOpenTheirPages) {
  openPenPals(listReply(500, 2, false));
  host.on(kList, {.body = listReply(700, 2, true, 0)});
  page->friendsPulledDown();
  ASSERT_TRUE(waitFor(kList, 1));

  // Row 1 of the friends is 701. The editor must take name, phone and id from that record.
  page->didSelectRowAtIndexPath(page->myPencilFriendsTable(), {1, 1});
  auto *editor = qobject_cast<EditLetterViewController *>(nav->topViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->type(), 1);
  EXPECT_EQ(editor->receverName(), "王芳");
  EXPECT_EQ(editor->receverTel(), "15012345673");
  EXPECT_EQ(editor->Cruid(), "701");
  nav->popViewController(false);

  page->iconButtonPressedWithPersonDic(page->myPencilFriendsArr().at(0).toMap());
  auto *detail = qobject_cast<PersonShowDetailViewController *>(nav->topViewController());
  ASSERT_NE(detail, nullptr);
  // The avatar's page is told that this person can't be added, as the record comes from the
  // friends' list.
  EXPECT_TRUE(detail->canNotAddFriend());
  nav->popViewController(false);
  pump();

  // The board's rows were emptied by the friends' first page: a tap past the end opens nothing.
  page->tableViewDidSelectedRowAtIndexPath({0, 0});
  EXPECT_EQ(nav->topViewController(), page.data());
  host.on(kList, {.body = listReply(500, 2, false)});
  page->boardPulledDown();
  // Two, because the friends' load above is still counted: the requests were not cleared in
  // between.
  ASSERT_TRUE(waitFor(kList, 2));
  // Row 1 of the reloaded board is 501, whose whole record is handed to the page that opens.
  page->tableViewDidSelectedRowAtIndexPath({0, 1});
  auto *declaration = qobject_cast<LeaveMessageViewController *>(nav->topViewController());
  ASSERT_NE(declaration, nullptr);
  EXPECT_EQ(Value::str(declaration->data().value("CRUID")), "501");
}
}  // namespace
