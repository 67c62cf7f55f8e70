// The favourites: the thirteen texts sent, the two segments with their
// caches, paging counted per segment, the hints of empty and refused pages,
// the HUD after every reply, and a row opening the detail.
#include "MyCollectViewController.h"
#include "SupplyDetailViewController.h"
#include "SupplyMemberListsFixture.h"
#include "SupplyOrDemandCell.h"
#include "TabStrip.h"

namespace {

using supplylists::idsOf;
using supplylists::postsBody;
using supplylists::range;

// Requests are counted by this path, since the rows fetch their posters' pictures from the same
// host.
const QString kFavPath = QStringLiteral("/api/ViewData/Get_SupplyDemand");

// The segment's index is not the kind sent: segment 0, the demands, asks with tType 2 and keeps
// its rows in needMeData; segment 1, the supplies, asks with tType 1 and keeps them in supplyData.
// dataSource is the list being shown.
class MyCollectTest : public SupplyMemberListsFixture {
 protected:
  MyCollectViewController *openFavourites() { return open(new MyCollectViewController); }
  // Clicks the middle of the segment as drawn, so the strip's own hit test picks the index.
  void tapSegment(MyCollectViewController *page, int index) {
    TabStrip *strip = page->segmentControl();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->segmentRect(index).center().toPoint());
    settle();
  }
  // One form field from every favourites request, in the order sent; comparing the whole list
  // therefore checks the number of requests too.
  QStringList asked(const char *key) const {
    QStringList out;
    for (const TestHost::Request &r : requestsTo(kFavPath)) out << r.form(QString::fromLatin1(key));
    return out;
  }
  static int rows(MyCollectViewController *page) { return page->tableView()->numberOfRowsInSection(0); }
};

TEST_F(MyCollectTest, OpensOnDemandsWithTheThirteenTextsAndTheHud) {
  // The held reply keeps the page loading, so the HUD can be checked before release() lets the
  // answer through.
  host.on(kFavPath, {.body = postsBody({2, 4}), .hold = true});
  MyCollectViewController *page = openFavourites();
  EXPECT_EQ(page->title(), "我的收藏");
  EXPECT_TRUE(ui::StatusHud::isVisible());
  EXPECT_EQ(ui::StatusHud::statusText(), "加载中...");
  ASSERT_TRUE(host.waitForHeld(1)) << "the favourites asked for";
  const TestHost::Request r = requestsTo(kFavPath).first();
  EXPECT_EQ(r.form("cruid"), "100231");
  EXPECT_EQ(r.form("tType"), "2");
  EXPECT_EQ(r.form("type"), "4");
  EXPECT_EQ(r.form("pageIndex"), "1");
  // These nine with the four above make the thirteen. Each must be present though empty, so
  // hasForm() is checked apart from the value.
  for (const char *key : {"cTime", "cTimeType", "distance", "fbType", "fw", "keyword", "platform", "po", "sdID"}) {
    EXPECT_TRUE(r.hasForm(key)) << key;
    EXPECT_EQ(r.form(key), "") << key;
  }
  host.release();
  ASSERT_TRUE(waitFor(kFavPath, 1));
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_EQ(idsOf(page->dataSource()), (QList<int>{2, 4}));
  // The first page fills the shown list and the cache of its own kind; the other kind's cache
  // stays empty until its segment is opened.
  EXPECT_EQ(idsOf(page->needMeData()), (QList<int>{2, 4}));
  EXPECT_TRUE(page->supplyData().isEmpty());

  TabStrip *strip = page->segmentControl();
  EXPECT_EQ(strip->sectionTitles(), (QStringList{"需求信息", "供应信息"}));
  EXPECT_EQ(strip->selectedSegmentIndex(), 0);
  EXPECT_EQ(strip->geometry(), QRect(0, 64, int(ui::Screen::width()), 44));
  EXPECT_EQ(strip->selectedTitleColor(), QColor(0, 93, 180, 204));
  EXPECT_EQ(strip->selectionIndicatorColor(), QColor(0, 93, 180, 204));
  EXPECT_EQ(strip->segmentInsetLeft(), 10);
  EXPECT_EQ(strip->segmentInsetRight(), 10);
  // Section 0, row 1: the second post of {2, 4}, so its ID is 4.
  auto *cell = qobject_cast<SupplyOrDemandCell *>(page->tableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->reuseIdentifier(), "MyCollectionViewCellIdentifier");
  EXPECT_EQ(cell->supplyOrDemandDic().value("ID"), 4);
}

TEST_F(MyCollectTest, SegmentsAskOnceThenShowTheirCache) {
  host.onSequence(kFavPath,
                  {{.body = postsBody({2, 4})}, {.body = postsBody({1, 3, 5}), .hold = true}, {.body = postsBody({6})}});
  MyCollectViewController *page = openFavourites();
  ASSERT_TRUE(waitFor(kFavPath, 1));
  tapSegment(page, 1);
  EXPECT_TRUE(ui::StatusHud::isVisible());
  // The demands' rows go at once when an unloaded segment is chosen, not when its reply comes.
  EXPECT_TRUE(page->dataSource().isEmpty());
  // The rows ask the same host for their posters: count the held reply, not requests.
  ASSERT_TRUE(host.waitForHeld(1));
  host.release();
  ASSERT_TRUE(waitFor(kFavPath, 2));
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_EQ(asked("tType"), (QStringList{"2", "1"}));
  EXPECT_EQ(asked("pageIndex"), (QStringList{"1", "1"}));
  EXPECT_EQ(page->type(), 1);
  EXPECT_EQ(idsOf(page->dataSource()), (QList<int>{1, 3, 5}));
  EXPECT_EQ(rows(page), 3);

  // Back to the demands: the cache, no request.
  tapSegment(page, 0);
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_EQ(idsOf(page->dataSource()), (QList<int>{2, 4}));
  EXPECT_EQ(rows(page), 2);
  EXPECT_EQ(requestsTo(kFavPath).size(), 2);

  // A pull-down asks the kind shown.
  PullRefresh::of(page->tableView())->beginPullDown();
  ASSERT_TRUE(waitFor(kFavPath, 3));
  EXPECT_EQ(asked("tType").last(), "2");
  EXPECT_EQ(asked("pageIndex").last(), "1");
  // A pull-down replaces the list and its cache, {2, 4} becoming {6}, and leaves the other
  // segment's cache alone.
  EXPECT_EQ(idsOf(page->dataSource()), (QList<int>{6}));
  EXPECT_EQ(idsOf(page->needMeData()), (QList<int>{6}));
  EXPECT_EQ(idsOf(page->supplyData()), (QList<int>{1, 3, 5}));
}

TEST_F(MyCollectTest, EachSegmentCountsItsOwnPages) {
  // range takes a first ID and a count, so range(21, 20) is 21 to 40. The replies are used up in
  // order, which ties this list to the order of the pulls and taps below.
  host.onSequence(kFavPath, {{.body = postsBody(range(1, 20))},    // demands 1
                          {.body = postsBody(range(21, 20))},   // demands 2
                          {.body = postsBody(range(101, 20))},  // supplies 1
                          {.body = postsBody({})},              // supplies 2: empty
                          {.body = postsBody(range(121, 2))},   // supplies 2 again
                          {.body = postsBody(range(41, 1))}});  // demands 3
  MyCollectViewController *page = openFavourites();
  ASSERT_TRUE(waitFor(kFavPath, 1));
  ui::TableView *table = page->tableView();
  PullRefresh::of(table)->beginPullUp();
  ASSERT_TRUE(waitFor(kFavPath, 2));
  tapSegment(page, 1);
  ASSERT_TRUE(waitFor(kFavPath, 3));
  PullRefresh::of(table)->beginPullUp();
  ASSERT_TRUE(waitFor(kFavPath, 4));
  // An empty next page keeps the 20 rows and doesn't advance the page number, so the next pull-up
  // asks for page 2 again.
  EXPECT_EQ(idsOf(page->dataSource()), range(101, 20));
  EXPECT_TRUE(hints().contains("没有数据"));
  EXPECT_FALSE(PullRefresh::isPullingUp(table));
  PullRefresh::of(table)->beginPullUp();
  ASSERT_TRUE(waitFor(kFavPath, 5));
  // 20 from the first page and 2 from the repeated second one.
  EXPECT_EQ(page->dataSource().size(), 22);
  tapSegment(page, 0);
  // Both demand pages, 20 + 20, come back from the cache without a request.
  EXPECT_EQ(page->dataSource().size(), 40);
  PullRefresh::of(table)->beginPullUp();
  ASSERT_TRUE(waitFor(kFavPath, 6));
  EXPECT_EQ(asked("tType"), (QStringList{"2", "2", "1", "1", "1", "2"}));
  // Read together with the kinds above: the demands asked for 1, 2, 3 and the supplies for 1, 2,
  // 2. A shared counter would have sent the last request with another number.
  EXPECT_EQ(asked("pageIndex"), (QStringList{"1", "2", "1", "2", "2", "3"}));
  EXPECT_EQ(page->dataSource().size(), 41);
  EXPECT_EQ(page->needMeData().size(), 41);
  EXPECT_EQ(page->supplyData().size(), 22);
}

TEST_F(MyCollectTest, EmptyAndRefusedPagesHintAndLeaveThePullsFree) {
  host.onSequence(kFavPath, {{.body = postsBody({2, 4})},
                          {.body = postsBody({})},
                          {.body = R"({"Result":0,"Message":"查询条件无效"})"},
                          {.status = 500, .body = ""},
                          {.body = postsBody({})}});
  MyCollectViewController *page = openFavourites();
  ASSERT_TRUE(waitFor(kFavPath, 1));
  ui::TableView *table = page->tableView();
  // One pull and what it must leave: up picks the direction, shown is the list afterwards, and a
  // null hint means that hints aren't checked.
  struct Step {
    const char *name;
    bool up;
    QList<int> shown;
    const char *hint;
  };
  const Step steps[] = {
      {"an empty next page keeps the list", true, {2, 4}, "没有数据"},
      {"a refusal shows its message", false, {2, 4}, "查询条件无效"},
      {"a failure keeps the list", false, {2, 4}, nullptr},
      {"an empty first page empties the list", false, {}, "没有数据"},
  };
  // The number of favourites requests so far. Each pull waits for the next one, so the four steps
  // end at 5.
  int n = 1;
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    // The first and last steps expect the same hint, so old alerts and overlays are removed before
    // each pull.
    ShownAlerts::dismissAll();
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) h->hide();
    // Shown by hand so that the check below proves the reply took it down, whatever the pull
    // itself shows.
    ui::StatusHud::showBusyText("加载中...");
    if (s.up) PullRefresh::of(table)->beginPullUp();
    else PullRefresh::of(table)->beginPullDown();
    ASSERT_TRUE(waitFor(kFavPath, ++n));
    EXPECT_EQ(idsOf(page->dataSource()), s.shown);
    EXPECT_EQ(rows(page), s.shown.size());
    if (s.hint) EXPECT_TRUE(hints().contains(QString::fromUtf8(s.hint))) << hints().join("|").toStdString();
    EXPECT_FALSE(ui::StatusHud::isVisible());
    EXPECT_FALSE(PullRefresh::isPullingDown(table));
    EXPECT_FALSE(PullRefresh::isPullingUp(table));
  }
  // The empty first page emptied the cache too: going to the supplies and
  // back asks again.
  EXPECT_TRUE(page->needMeData().isEmpty());
  // Replaces the sequence, whose five replies are used up by now.
  host.on(kFavPath, {.body = postsBody({})});
  tapSegment(page, 1);
  // The supplies were never loaded, so this tap asks as request 6; the return to the emptied
  // demands asks as request 7.
  ASSERT_TRUE(waitFor(kFavPath, ++n));
  tapSegment(page, 0);
  ASSERT_TRUE(waitFor(kFavPath, ++n));
  EXPECT_EQ(asked("tType").last(), "2");
}

TEST_F(MyCollectTest, ARowOpensTheDetailOfItsPost) {
  host.on(kFavPath, {.body = postsBody({2, 4})});
  MyCollectViewController *page = openFavourites();
  ASSERT_TRUE(waitFor(kFavPath, 1));
  ui::TableView *table = page->tableView();
  // The row's rectangle is in content coordinates; taking off the scroll offset gives the point in
  // the viewport, where the click is sent.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                    table->rectForRowAtIndexPath({0, 1}).center() - table->contentOffset());
  settle();
  auto *detail = qobject_cast<SupplyDetailViewController *>(top());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->supplyDic().value("ID"), 4);
  // The row doesn't stay selected once its detail has opened.
  EXPECT_FALSE(table->indexPathForSelectedRow().isValid());
}

}  // namespace
