// "我的圈子": the three requests of a load, the lists in their tables, the
// retry alerts (two failed loads in a row, then quiet; reset by a success),
// the menu button placed after the pending-requests reply whatever it was,
// the menu's pages, the tabs, and reloads on "YGSXXJL" even while covered.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "BarButtonItem.h"
#include "CircleIntoViewController.h"
#include "CirclesFixture.h"
#include "CreateCircleViewController.h"
#include "FindResultTableViewCell.h"
#include "FindResultViewController.h"
#include "JudgeMessage.h"
#include "ManageCircleViewController.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "RightNavWindow.h"
#include "TabBar.h"
#include "ViewAnimator.h"

namespace {

using circlestest::envelope;

const QString kCreatedPath = QStringLiteral("/API/GetMyCircle");
const QString kJoinedPath = QStringLiteral("/API/GetMyAddsCircle");
// Asks for the pending requests. It is easily confused with "/API/JoinMyCircle", which posts a
// decision and is scripted separately in the test that needs it.
const QString kJudgePath = QStringLiteral("/API/GetJoinMyCircle");

// The fixed counts 3 and 7 are what a row shows as "3人-7条". A test that needs other tags
// overwrites "bq" afterwards.
QJsonObject circleRecord(int id, const QString &name) {
  return {{"ID", id}, {"qName", name}, {"y", 3}, {"yl5", 7}, {"bq", "诚信"}, {"HeaderImg", QJsonValue::Null}};
}

std::string circlesBody(const QList<int> &ids) {
  QJsonArray data;
  for (int id : ids) data.append(circleRecord(id, QStringLiteral("圈子%1").arg(id)));
  return envelope(1, data);
}

// Result 0 is a failed load. kNoRequests has result 1 with an empty list, which is a success with
// nothing in it.
const TestHost::Reply kFailed{.body = R"({"Result":0,"Message":"失败","Data":null})"};
const std::string kNoRequests = R"({"Result":1,"Data":[]})";

// Opening the page starts a load of three independent requests. The tests script each path on its
// own, so one list can fail or be held back while the others go through.
class ManageCircleTest : public CirclesFixture {
 protected:
  // held: the replies go out only at host.release().
  void answerAll(const std::string &created, const std::string &joined, const std::string &judge = kNoRequests,
                 bool held = false) {
    host.on(kCreatedPath, {.body = created, .hold = held});
    host.on(kJoinedPath, {.body = joined, .hold = held});
    host.on(kJudgePath, {.body = judge, .hold = held});
  }
  ManageCircleViewController *openPage() { return open(new ManageCircleViewController); }
  // Waits for load n (counted from 1) to be answered and handled.
  [[nodiscard]] bool loaded(int n) { return waitFor(kCreatedPath, n) && waitFor(kJoinedPath, n) && waitFor(kJudgePath, n); }
  // Takes a QVariant because a list that has not been loaded is an invalid one. It gives no ids,
  // just as an empty list does, so tests that must tell the two apart check isValid().
  static QList<int> ids(const QVariant &list) {
    QList<int> out;
    for (const QVariant &v : list.toList()) out << v.toMap().value("ID").toInt();
    return out;
  }
};

TEST_F(ManageCircleTest, ALoadAsksForTheThreeListsAndFillsBothTables) {
  // Held until the loading sign has been seen: on a busy machine the replies
  // could otherwise be handled while the page opens.
  answerAll(circlesBody({1, 2}), circlesBody({5}),
            envelope(1, QJsonArray{QJsonObject{{"ID", 9}, {"QZ_Name", "圈子1"}, {"cruidName", "李娜"}}}), true);
  ManageCircleViewController *page = openPage();
  EXPECT_EQ(page->title(), "我的圈子");
  // With all three replies held, every request has been sent and none answered, which is the
  // moment the loading sign and the unset data can be checked for certain.
  ASSERT_TRUE(host.waitForHeld(3, kWaitMs));
  EXPECT_TRUE(ui::StatusHud::isVisible());
  EXPECT_EQ(ui::StatusHud::statusText(), "加载中...");
  // Invalid means not loaded yet, which is different from a loaded list with no circles.
  EXPECT_FALSE(page->createData().isValid());
  host.release();
  ASSERT_TRUE(loaded(1));
  for (const QString &path : {kCreatedPath, kJoinedPath, kJudgePath}) {
    const TestHost::Request r = requestsTo(path).first();
    EXPECT_EQ(r.method, "POST") << path.toStdString();
    EXPECT_EQ(r.form("cruid"), circlestest::kMe) << path.toStdString();
    // The member's id is the one field sent, the same for all three lists.
    EXPECT_EQ(r.formFields.size(), 1) << path.toStdString();
  }
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_EQ(ids(page->createData()), (QList<int>{1, 2}));
  EXPECT_EQ(ids(page->joinData()), (QList<int>{5}));
  EXPECT_EQ(page->judgeData().size(), 1);
  EXPECT_EQ(page->times(), 0);
  EXPECT_EQ(page->createTableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(page->joinTableView()->numberOfRowsInSection(0), 1);
  // Section 0, row 1 is the second circle created, so the name below is that of id 2.
  auto *cell = qobject_cast<FindResultTableViewCell *>(page->createTableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->reuseIdentifier(), "ManageCircleViewControllerCell2");
  EXPECT_EQ(cell->name()->text(), "圈子2");
  EXPECT_EQ(cell->number()->text(), "3人-7条");
  EXPECT_EQ(page->createTableView()->rowHeight(), 60);
  EXPECT_EQ(page->imgArr(), (QStringList{"chuangjian-1", "sousou", "xinfeng-1"}));
  EXPECT_EQ(page->titleArr(), (QStringList{"创建圈子", "搜索圈子", "系统消息"}));
  // The three menu lists run in parallel: entry i of the pictures, titles and page names belongs
  // to the same menu row. Changing the order of one means changing the others.
  EXPECT_EQ(page->navControllers(),
            (QStringList{"CreateCircleViewController", "FindResultViewController", "JudgeMessage"}));
  EXPECT_TRUE(tabs->tabBar()->isHidden());

  // A row opens its circle.
  ui::TableView *table = page->joinTableView();
  // The table passed in decides which list the row is taken from. Row 0 is circle 5 in the joined
  // table and would be circle 1 in the created one.
  page->didSelectRowAtIndexPath(table, {0, 0});
  auto *circle = qobject_cast<CircleIntoViewController *>(top());
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->circleID(), "5");
  EXPECT_EQ(circle->circle().value("qName").toString(), "圈子5");
}

// A circle made without tags comes back with "bq" empty: its row shows "无",
// as for none at all, never an empty chip.
TEST_F(ManageCircleTest, RowsShowTheirTagsAndNoEmptyChip) {
  // The name serves both as the circle's name and as the label of a failure, so a wrong row is
  // easy to find.
  struct Row {
    const char *name;
    QJsonValue bq;
    QStringList chips;
  };
  const Row rows[] = {
      {"tags", "诚信,北京", {"诚信", "北京"}},
      {"no tags", "", {"无"}},
      {"null", QJsonValue::Null, {"无"}},
      {"an empty tag between two", "诚信,,北京", {"诚信", "北京"}},
  };
  QJsonArray created;
  for (const Row &r : rows) {
    // Ids run from 1 to 4, taken from the size of the array before the record is added.
    QJsonObject circle = circleRecord(int(created.size()) + 1, QString::fromUtf8(r.name));
    // Replaces the "bq" that circleRecord put in.
    circle.insert("bq", r.bq);
    created.append(circle);
  }
  answerAll(envelope(1, created), circlesBody({}));
  ManageCircleViewController *page = openPage();
  ASSERT_TRUE(loaded(1));
  // Every record must have a row before the loop below asks for cells by index.
  ASSERT_EQ(page->createTableView()->numberOfRowsInSection(0), int(std::size(rows)));
  for (int i = 0; i < int(std::size(rows)); ++i) {
    auto *cell = qobject_cast<FindResultTableViewCell *>(page->createTableView()->cellForRowAtIndexPath({0, i}));
    ASSERT_NE(cell, nullptr) << rows[i].name;
    EXPECT_EQ(cell->name()->text(), QString::fromUtf8(rows[i].name));
    QStringList shown;
    for (QLabel *chip : cell->chips()) {
      // Asks whether the chip would show if the page's view did, so the answer does not depend on
      // the window itself being visible.
      EXPECT_TRUE(chip->isVisibleTo(page->view())) << rows[i].name;
      shown << chip->text();
    }
    // "诚信,,北京" splits into three parts with an empty one in the middle. That part is dropped,
    // leaving two chips.
    EXPECT_EQ(shown, rows[i].chips) << rows[i].name;
  }
}

TEST_F(ManageCircleTest, RetryAlertsComeTwiceInARowThenStayQuietUntilASuccess) {
  // One reply for each of the five loads: three failures, a success, then a failure. The joined
  // list follows the same pattern, but its second failure is an HTTP 500 with plain text, which
  // must count like a refused result.
  host.onSequence(kCreatedPath, {kFailed, kFailed, kFailed, {.body = circlesBody({1})}, kFailed});
  host.onSequence(kJoinedPath, {kFailed, {.status = 500, .body = "oops", .contentType = "text/plain"}, kFailed,
                                {.body = circlesBody({2})}, kFailed});
  host.on(kJudgePath, {.body = kNoRequests});
  const QString created = QStringLiteral("我的创建数据获取失败,点击确认刷新");
  const QString joined = QStringLiteral("我的加入数据获取失败,点击确认刷新");
  ManageCircleViewController *page = openPage();
  struct Step {
    const char *name;
    QStringList alerts;
  };
  const Step steps[] = {
      {"first failed load: both lists", {created, joined}},
      {"second failed load in a row", {created, joined}},
      {"third failed load: quiet", {}},
      {"a success", {}},
      {"a failure after the success", {created, joined}},
  };
  // Alerts stay (closing one reloads): each load's new ones are counted,
  // one on screen and the rest waiting their turn behind it.
  int load = 0;
  // Alerts add up over the steps, so this marks where the earlier ones end. After the first step
  // it is 2, after the second 4, and the quiet steps leave it there. The last failure then adds
  // entries 5 and 6.
  qsizetype seen = 0;
  for (const Step &s : steps) {
    // The first load comes from opening the page, each later one from the notice.
    if (load > 0) NotificationCenter::defaultCenter().postNotificationName("YGSXXJL");
    ++load;
    ASSERT_TRUE(loaded(load)) << s.name;
    // At most one alert is on screen at a time, with the others queued behind it.
    EXPECT_LE(ShownAlerts::messages().size(), 1) << s.name;
    // The shown alert comes before the waiting ones, so new alerts stand at the end and mid(seen)
    // cuts off exactly those of this step.
    const QStringList all = ShownAlerts::messages() + ShownAlerts::waiting();
    QStringList shown = all.mid(seen);
    seen = all.size();
    // The two replies may arrive in either order, so both sides are sorted before they are
    // compared.
    shown.sort();
    QStringList expected = s.alerts;
    expected.sort();
    EXPECT_EQ(shown, expected) << s.name;
    for (ui::AlertView *a : ui::AlertView::visibleAlerts() + ui::AlertView::waitingAlerts())
      EXPECT_EQ(a->title(), "温馨提示") << s.name;
  }
  // The lists that failed later keep what the success brought.
  EXPECT_EQ(ids(page->createData()), (QList<int>{1}));
  EXPECT_EQ(ids(page->joinData()), (QList<int>{2}));
}

// Only the created list fails, so there is one alert, yet its button asks for all three lists
// again. The second reply brings circle 4 and no further alert.
TEST_F(ManageCircleTest, TheAlertsButtonLoadsAllThreeListsAgain) {
  host.onSequence(kCreatedPath, {kFailed, {.body = circlesBody({4})}});
  host.on(kJoinedPath, {.body = circlesBody({})});
  host.on(kJudgePath, {.body = kNoRequests});
  ManageCircleViewController *page = openPage();
  ASSERT_TRUE(loaded(1));
  ASSERT_EQ(ShownAlerts::messages(), QStringList{"我的创建数据获取失败,点击确认刷新"});
  ShownAlerts::tapFirstButtons();
  ASSERT_TRUE(loaded(2));
  EXPECT_EQ(ids(page->createData()), (QList<int>{4}));
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
}

TEST_F(ManageCircleTest, TheMenuButtonComesWithThePendingRequestsReplyWhateverItSays) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
    int pending;
  };
  // The "refused" reply carries one request in its data but must still give 0 pending: the data
  // counts only when the result says success. The button has to appear in all four cases.
  const Case cases[] = {
      {"requests", {.body = envelope(1, QJsonArray{QJsonObject{{"ID", 1}}, QJsonObject{{"ID", 2}}}), .hold = true}, 2},
      {"refused", {.body = R"({"Result":-1,"Data":[{"ID":1}]})", .hold = true}, 0},
      {"not JSON", {.body = "<html>", .contentType = "text/html", .hold = true}, 0},
      {"not found", {.status = 404, .body = "", .hold = true}, 0},
  };
  for (const Case &c : cases) {
    // Each round opens a new page and waits for request 1, so the requests of the round before
    // have to go.
    host.clearRequests();
    answerAll(circlesBody({}), circlesBody({}));
    // Must come after answerAll, which sets an ordinary reply for the same path.
    host.on(kJudgePath, c.reply);
    ManageCircleViewController *page = openPage();
    // Once both circle lists are in, the held reply is the only thing still missing, so the absent
    // button below can be put down to it alone.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return page->createData().isValid() && page->joinData().isValid(); }))
        << c.name;
    ASSERT_TRUE(host.waitForHeld(1)) << c.name;
    settle();
    EXPECT_EQ(page->navigationItem()->rightBarButtonItem(), nullptr) << c.name;
    host.release();
    ASSERT_TRUE(waitFor(kJudgePath, 1)) << c.name;
    ui::BarButtonItem *item = page->navigationItem()->rightBarButtonItem();
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_FALSE(item->image().isNull()) << c.name;
    EXPECT_EQ(page->judgeData().size(), c.pending) << c.name;
    item->trigger();
    EXPECT_TRUE(page->rightNavWindow()->isShowing()) << c.name;
    // Closes the menu and removes the page so that the next round starts from the root.
    page->rightNavWindow()->closePopup();
    hubNav->popToRootViewController(false);
    settle();
  }
}

TEST_F(ManageCircleTest, MenuRowsOpenTheirPages) {
  // The pending requests are refused here, which leaves that list empty. The menu and its three
  // rows must work all the same.
  answerAll(circlesBody({}), circlesBody({}), R"({"Result":0})");
  ManageCircleViewController *page = openPage();
  ASSERT_TRUE(loaded(1));
  EXPECT_EQ(page->rightNavWindow()->rightNavArr(), page->titleArr());

  // "系统消息" with nothing pending still opens the review, with an empty list.
  page->rightNavWindow()->show();
  // This first choice goes through the menu window, to show that it closes itself and passes the
  // row on to the page. The later ones call the page directly.
  page->rightNavWindow()->rightNavigationTableSelectedRow(2);
  EXPECT_FALSE(page->rightNavWindow()->isShowing());
  auto *judge = qobject_cast<JudgeMessage *>(top());
  ASSERT_NE(judge, nullptr);
  EXPECT_TRUE(judge->data().isEmpty());
  EXPECT_EQ(judge->delegate(), page);
  judge->loadViewIfNeeded();
  EXPECT_EQ(judge->title(), "审核信息");
  // Plays the review page reporting what is left. The list replaces the page's own, which
  // therefore goes from 0 entries to 1.
  judge->delegate()->didJudgeMessageWithInfos({QVariantMap{{"ID", 3}}});
  EXPECT_EQ(page->judgeData().size(), 1);
  hubNav->popViewController(false);
  settle();

  page->rightNavigationTableSelectedRow(0);
  auto *create = qobject_cast<CreateCircleViewController *>(top());
  ASSERT_NE(create, nullptr);
  EXPECT_FALSE(create->isChangeOrCreate());
  EXPECT_EQ(create->delegate(), page);
  create->loadViewIfNeeded();
  EXPECT_EQ(create->title(), "创建圈子");
  // A created circle reloads the lists.
  create->delegate()->didFinish();
  ASSERT_TRUE(loaded(2));
  hubNav->popViewController(false);
  settle();

  page->rightNavigationTableSelectedRow(1);
  EXPECT_NE(qobject_cast<FindResultViewController *>(top()), nullptr);
  hubNav->popViewController(false);
  settle();
  // The menu has rows 0 to 2, so row 3 lies just past the end and must open nothing.
  page->rightNavigationTableSelectedRow(3);
  EXPECT_EQ(top(), page);
}

// The pending requests asked again (a circle made) while the member decides
// one on "审核信息", and answered after the decision: the decided request
// does not come back, and the lists are asked again.
TEST_F(ManageCircleTest, RequestsAskedBeforeADecisionNeverBringItBack) {
  // The stale and the fresh answer: the first still lists the decided request, the second has
  // request 2 alone.
  const std::string both = envelope(1, QJsonArray{QJsonObject{{"ID", 1}, {"cruidName", "李娜"}, {"QZ_Name", "圈"}},
                                                  QJsonObject{{"ID", 2}, {"cruidName", "王芳"}, {"QZ_Name", "圈"}}});
  const std::string second = envelope(1, QJsonArray{QJsonObject{{"ID", 2}, {"cruidName", "王芳"}, {"QZ_Name", "圈"}}});
  answerAll(circlesBody({}), circlesBody({}), both);
  ManageCircleViewController *page = openPage();
  ASSERT_TRUE(loaded(1));
  ASSERT_EQ(ids(page->judgeData()), (QList<int>{1, 2}));
  // The first load has used up its own reply, so this sequence starts with the second request.
  // That one is held and will answer with both entries; the third gets the up-to-date list.
  host.onSequence(kJudgePath, {{.body = both, .hold = true}, {.body = second}});
  // Another member answered request 1 first: the host says it is done with.
  host.on(QStringLiteral("/API/JoinMyCircle"), {.body = R"({"Result":-21,"Message":"","Data":null})"});
  page->rightNavigationTableSelectedRow(2);
  auto *judge = qobject_cast<JudgeMessage *>(top());
  ASSERT_NE(judge, nullptr);
  judge->loadViewIfNeeded();
  // The lists behind the open review are asked again meanwhile.
  page->didFinish();
  ASSERT_TRUE(host.waitForHeld(1));
  judge->didSelectRowAtIndexPath(judge->tableView(), {0, 0});
  ASSERT_FALSE(ui::AlertController::visibleAlertControllers().isEmpty());
  // The decision's reply is -21, which removes the row just as a success would.
  ui::AlertController::visibleAlertControllers().last()->tapButton("允许");
  // The delegate has taken request 1 out of the page's list while the older question is still
  // open.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return ids(page->judgeData()) == QList<int>{2}; })) << "the decision";
  hubNav->popViewController(false);
  // Now the outdated reply arrives with both requests. It must not overwrite the list; instead the
  // page has to ask once more.
  host.release();
  // Request 1 was the first load, 2 the held one and 3 the one made because the held answer was
  // out of date.
  ASSERT_TRUE(waitFor(kJudgePath, 3)) << "the requests asked again";
  EXPECT_EQ(ids(page->judgeData()), QList<int>{2});
}

TEST_F(ManageCircleTest, TabsMoveThePagerAndItsColours) {
  answerAll(circlesBody({1}), circlesBody({2}));
  // The geometry below follows from this size: the pager starts at 130 and takes the remaining 568
  // - 130 = 438, and its content is two pages of 320, so 640 wide.
  window->resize(QSizeF(320, 568).toSize());
  ManageCircleViewController *page = openPage();
  ASSERT_TRUE(loaded(1));
  QScrollArea *pager = page->scrollView();
  EXPECT_EQ(pager->geometry(), QRect(0, 130, 320, 568 - 130));
  EXPECT_EQ(pager->widget()->width(), 640);
  const QColor blue(1, 96, 200);
  EXPECT_EQ(page->createButton()->palette().color(QPalette::ButtonText), blue);
  QTest::mouseClick(page->joinButton(), Qt::LeftButton);
  // Half a second on the clock lets the slide finish before positions are read.
  clock->advance(0.5);
  settle();
  EXPECT_EQ(pager->horizontalScrollBar()->value(), 320);
  // The right half of the 320 runs from 160 and has its middle at 240. QRect counts its right edge
  // as left + width - 1 and rounds down: a line at 160 that is 160 wide ends at 319, and (160 +
  // 319) / 2 gives 239.
  EXPECT_EQ(page->line()->geometry().center().x(), 240 - 1);
  EXPECT_EQ(page->joinButton()->palette().color(QPalette::ButtonText), blue);
  EXPECT_NE(page->createButton()->palette().color(QPalette::ButtonText), blue);
  QTest::mouseClick(page->createButton(), Qt::LeftButton);
  clock->advance(0.5);
  settle();
  EXPECT_EQ(pager->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(page->createButton()->palette().color(QPalette::ButtonText), blue);
}

// The notice must work while another page is on top, so listening cannot be tied to the page being
// visible.
TEST_F(ManageCircleTest, AReloadNoticeReachesThePageWhileItIsCovered) {
  answerAll(circlesBody({1}), circlesBody({}));
  ManageCircleViewController *page = openPage();
  ASSERT_TRUE(loaded(1));
  hubNav->pushViewController(new FindResultViewController, false);
  settle();
  // The changed reply makes the second load recognisable: circle 6 can only have come from it.
  host.on(kCreatedPath, {.body = circlesBody({1, 6})});
  NotificationCenter::defaultCenter().postNotificationName("YGSXXJL");
  ASSERT_TRUE(loaded(2));
  EXPECT_EQ(ids(page->createData()), (QList<int>{1, 6}));
  // Coming back does not load again.
  hubNav->popViewController(false);
  settle();
  // Two requests in total, one from opening the page and one from the notice, so returning to it
  // added none.
  EXPECT_EQ(requestsTo(kCreatedPath).size(), 2);
}

}  // namespace
