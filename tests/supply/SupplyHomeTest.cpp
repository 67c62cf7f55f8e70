// The supply and demand home against a scripted API host: the query it
// starts with and the first fix, location services off, the filters, paging
// and its failures, and the search.
#include <QLabel>
#include <algorithm>

#include "SupplyHomeFixture.h"

#include "CheckWayCell.h"
#include "GeoMapView.h"
#include "MYPointAnnotation.h"
#include "MapCalloutView.h"
#include <QGraphicsOpacityEffect>
#include "SearchView.h"
#include "SupplyAndDemandTable.h"

#include <QScrollBar>

namespace {
using supplytest::kListPath;
using supplytest::page;

// Location is allowed here but no position is available yet, which is a different state from
// services switched off.
TEST_F(SupplyHomeFixture, StartsWithThirteenKeysAndAsksOnlyAfterTheFirstFix) {
  host.on(kListPath, {.body = page(1, 3)});
  GeoLocator::simulateUnavailable();  // no fix yet
  openHome();
  const QVariantMap expected{{"tType", "3"},    {"type", "6"},         {"cTimeType", "5"}, {"fw", "5000000"},
                             {"po", "0.000000,0.000000"}, {"distance", "5000000"}, {"keyword", ""},
                             {"platform", "ios"}, {"cruid", "100231"},  {"pageIndex", "1"}, {"cTime", "5"},
                             {"fbType", ""},     {"sdID", ""}};
  EXPECT_EQ(home->para(), expected);
  // The chosen row of each filter, in button order; the titles below are the texts of those rows.
  // Row 4 of the five times is 不限时间, row 0 of the last filter is 地图.
  EXPECT_EQ(home->highLightArr(), (QList<int>{4, 2, 3, 0}));
  EXPECT_EQ(home->sectionTitleArr(), (QStringList{"不限时间", "查看全部", "不限距离", "地图"}));
  // 100 matches none of the filters 0 to 3, so no option list counts as open.
  EXPECT_EQ(home->selectedSection(), 100);
  EXPECT_EQ(home->showMapOrTable(), 0);
  EXPECT_FALSE(home->supplyAndDemandTable()->isVisible());
  ASSERT_NE(home->mapView(), nullptr);
  // The map starts below the filter bar: 30 * 375 / 320 is 35.15625, which toRect rounds to 35.
  EXPECT_EQ(home->mapView()->geometry(), QRectF(0, 30 * 375 / 320.0, 375, ui::Screen::height() - 64).toRect());
  EXPECT_FALSE(home->mapView()->tiltEnabled());
  EXPECT_FALSE(home->mapView()->rotationEnabled());
  // Counts requests to any path, not just the list's.
  EXPECT_EQ(host.requestCount(), 0);

  // The fix: one request, page 1 of the map, longitude first.
  GeoLocator::simulatePosition({supplytest::kLat, supplytest::kLng});
  // The page is already on screen, so its appearance is replayed by hand to make it look for the
  // position again.
  home->viewWillAppear(false);
  ASSERT_TRUE(waitForListReply(1));
  // value(0) gives a default request if the list is empty, where first() would assert.
  const TestHost::Request r = listRequests().value(0);
  EXPECT_EQ(r.form("pageIndex"), "1");
  EXPECT_EQ(r.form("type"), "6");
  EXPECT_EQ(r.form("po"), "116.397500,39.908700");
  // The same number of fields as the thirteen keys checked above: nothing is added or dropped on
  // the way to the host.
  EXPECT_EQ(r.formFields.size(), 13);
  EXPECT_FALSE(home->locationService()->isUpdating());
  EXPECT_TRUE(home->mapView()->showUserLocation());
  EXPECT_EQ(home->supplyOrDemandArr().size(), 3);
  EXPECT_EQ(home->mapAnnotations().size(), 3);
  // pageIndex holds the page to ask for next, so it moves from 1 to 2 once page 1 has arrived.
  EXPECT_EQ(home->para().value("pageIndex"), "2");
}

// Without location services neither the map nor the location service object is created, so code
// that uses them has to cope with null. The page still works through its filters.
TEST_F(SupplyHomeFixture, ServicesOffShowsTheAlertAndWaitsForAFilter) {
  servicesOn(false);
  host.on(kListPath, {.body = page(1, 2)});
  openHome();
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"定位服务未打开"});
  ShownAlerts::dismissAll();
  EXPECT_EQ(home->mapView(), nullptr);
  EXPECT_EQ(home->locationService(), nullptr);
  settle();
  // The extra settle gives a late request the chance to show up before the count is taken.
  EXPECT_EQ(host.requestCount(), 0);

  // Choosing a filter loads even without a fix, and po then goes out with its starting zeros.
  chooseOption(1, 0);
  ASSERT_TRUE(waitForListReply(1));
  EXPECT_EQ(listRequests().value(0).form("po"), "0.000000,0.000000");
  EXPECT_EQ(listRequests().value(0).form("tType"), "1");
  EXPECT_EQ(home->supplyOrDemandArr().size(), 2);
}

// The cases run on one page and build on each other, so each starts from the filters the earlier
// ones left behind. The map and list cases come last because they change which view is showing.
TEST_F(SupplyHomeFixture, EachOptionSetsItsKeysAndReloadsFromPageOne) {
  host.on(kListPath, {.body = page(1, 20)});
  openHome();
  ASSERT_TRUE(waitForListReply(1));
  struct Case {
    int section, row;
    QVariantMap keys;
    QString title;
  };
  // For the first two filters the value sent is the row plus one: row 3 of the times gives
  // cTimeType 4. The distance filter writes the same number of metres to both fw and distance. In
  // the last filter row 1 means type 5 and row 0 means type 6.
  const Case cases[] = {
      {0, 0, {{"cTimeType", "1"}}, "10分钟"},
      {0, 3, {{"cTimeType", "4"}}, "1天内"},
      {0, 4, {{"cTimeType", "5"}}, "不限时间"},
      {1, 0, {{"tType", "1"}}, "只看供应"},
      {1, 1, {{"tType", "2"}}, "只看需求"},
      {2, 0, {{"fw", "500"}, {"distance", "500"}}, "附近500m"},
      {2, 1, {{"fw", "1000"}, {"distance", "1000"}}, "附近1km"},
      {2, 3, {{"fw", "5000000"}, {"distance", "5000000"}}, "不限距离"},
      {3, 1, {{"type", "5"}}, "列表"},
      {3, 1, {{"type", "5"}}, "列表"},  // the chosen option again still reloads
      {3, 0, {{"type", "6"}}, "地图"},
  };
  // The load on opening was request 1, so the first case waits for request 2.
  int sent = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    chooseOption(c.section, c.row);
    ASSERT_TRUE(waitForListReply(++sent));
    const TestHost::Request r = listRequests().last();
    // Checked in two places: the parameters the page keeps, and the form the host received.
    for (auto it = c.keys.begin(); it != c.keys.end(); ++it) {
      EXPECT_EQ(home->para().value(it.key()), it.value()) << it.key().toStdString();
      EXPECT_EQ(r.form(it.key()), it.value().toString()) << it.key().toStdString();
    }
    // The load before left pageIndex past 1, so this holds only if choosing an option puts it back
    // before the request is sent.
    EXPECT_EQ(r.form("pageIndex"), "1");
    EXPECT_EQ(home->highLightArr().value(c.section), c.row);
    EXPECT_EQ(home->sectionView()->button(c.section)->text(), c.title);
    EXPECT_FALSE(home->checkWayTable()->isVisible());
    if (c.section == 3) {
      EXPECT_EQ(home->showMapOrTable(), c.row);
      EXPECT_EQ(home->supplyAndDemandTable()->isVisible(), c.row == 1);
    }
  }
}

// The loop goes from one button to the next without closing the list in between, so it also covers
// one list replacing another.
TEST_F(SupplyHomeFixture, TheOptionListSitsUnderItsButtonWithTheChosenRowRed) {
  openHome();
  const double W = ui::Screen::width();
  // Row counts of the four lists in button order; the height of each list follows from them.
  const int rows[] = {5, 3, 4, 2};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    QTest::mouseClick(home->sectionView()->button(s), Qt::LeftButton);
    EXPECT_EQ(home->selectedSection(), s);
    ui::TableView *options = home->checkWayTable();
    ASSERT_TRUE(options->isVisible());
    // At the width of 375 a row is 14 * 375 / 320 + 20 = 36.40625 high, so the five times take
    // about 182 and each list is 93.75 wide. QRect::bottom is the last row of pixels inside, hence
    // the + 1.
    EXPECT_EQ(options->QWidget::geometry(), QRectF(s * W / 4, home->sectionView()->geometry().bottom() + 1, W / 4,
                                          rows[s] * (14 * W / 320 + 20))
                                       .toRect());
    ASSERT_EQ(options->numberOfRowsInSection(0), rows[s]);
    for (int r = 0; r < rows[s]; ++r) {
      auto *cell = qobject_cast<CheckWayCell *>(options->cellForRowAtIndexPath(ui::IndexPath{0, r}));
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->textLabel1()->text(), home->sectionArray()[s][r]);
      // A whole line of its font, inside its row.
      const QLabel *label = cell->textLabel1();
      EXPECT_GE(label->height(), ui::Screen::lineHeight(label->font())) << label->text().toStdString();
      EXPECT_GE(label->y(), 0);
      EXPECT_LE(label->geometry().bottom() + 1, cell->height());
      // At the start the chosen rows are 4, 2, 3 and 0, so red falls on the last row of the first
      // three lists and on the first row of the fourth.
      const bool chosen = home->highLightArr()[s] == r;
      EXPECT_EQ(cell->textLabel1()->palette().color(QPalette::WindowText), chosen ? QColor(Qt::red) : QColor(Qt::black));
    }
    // Its own button went grey, the others stay blue.
    for (int b = 0; b < 4; ++b)
      EXPECT_EQ(home->sectionView()->button(b)->property("titleColor").value<QColor>(),
                b == s ? SectionView::pressedTitleColor() : SectionView::normalTitleColor());
  }
  // A touch on the page closes the list and resets the colours.
  QTest::mouseClick(home->view(), Qt::LeftButton, {}, QPoint(5, int(ui::Screen::height()) - 120));
  // The list left open by the loop is the fourth, which begins at x 281.25, so the touch at x 5
  // lands beside it.
  EXPECT_FALSE(home->checkWayTable()->isVisible());
  EXPECT_EQ(home->sectionView()->button(3)->property("titleColor").value<QColor>(), SectionView::normalTitleColor());
}

// List mode after the first fix: request 2 is page 1 of the list.
class SupplyPagingTest : public SupplyHomeFixture {
 protected:
  // Both loads get the same first page, and the second replaces the first: with page(1, 20) the
  // list has 20 posts afterwards, not 40, and pageIndex is 2. A failed ASSERT leaves only this
  // helper, and table then stays null.
  void openList(const std::string &firstPage) {
    host.on(kListPath, {.body = firstPage});
    openHome();
    ASSERT_TRUE(waitForListReply(1));
    chooseOption(3, 1);
    ASSERT_TRUE(waitForListReply(2));
    table = home->supplyAndDemandTable();
  }
  // expectedRequests is the running total since the test began. After openList the first pull is
  // therefore 3. The spinner is checked before the wait, since handling the reply ends it.
  void pullUp(int expectedRequests) {
    PullRefresh::of(table)->beginPullUp();
    EXPECT_TRUE(PullRefresh::isPullingUp(table));
    ASSERT_TRUE(waitForListReply(expectedRequests));
  }
  SupplyAndDemandTable *table = nullptr;
};

// Request numbers run one ahead of page numbers, because requests 1 and 2 both asked for page 1:
// request 3 asks for page 2 and request 4 for page 3.
TEST_F(SupplyPagingTest, ThreePagesAskForPageFourAndAnEmptyPageAsksAgain) {
  openList(page(1, 20));
  host.on(kListPath, {.body = page(21, 20)});
  pullUp(3);
  host.on(kListPath, {.body = page(41, 20)});
  pullUp(4);
  EXPECT_EQ(home->para().value("pageIndex"), "4");
  EXPECT_EQ(home->supplyOrDemandArr().size(), 60);
  // The page's own array and the copy the table reads from must agree after an append.
  EXPECT_EQ(table->sourcesArray().size(), 60);
  EXPECT_FALSE(table->isEmptyTextShown());
  EXPECT_EQ(listRequests().last().form("pageIndex"), "3");
  EXPECT_FALSE(PullRefresh::isPullingUp(table));

  host.on(kListPath, {.body = page(0, 0)});
  pullUp(5);
  // An empty page does not move pageIndex on, so the next pull, request 6, asks for page 4 again
  // and would find posts added meanwhile.
  EXPECT_EQ(listRequests().last().form("pageIndex"), "4");
  EXPECT_TRUE(hints().contains("到底了"));
  EXPECT_EQ(home->supplyOrDemandArr().size(), 60);
  pullUp(6);
  EXPECT_EQ(listRequests().last().form("pageIndex"), "4");

  // An empty reload: "暂无数据", and the list and pins empty.
  PullRefresh::of(table)->beginPullDown();
  // The host still answers with the empty page. On a reload that empties the list, whereas the
  // same reply to a pull up left the 60 posts alone.
  ASSERT_TRUE(waitForListReply(7));
  EXPECT_EQ(listRequests().last().form("pageIndex"), "1");
  EXPECT_TRUE(hints().contains("暂无数据"));
  EXPECT_TRUE(home->supplyOrDemandArr().isEmpty());
  EXPECT_EQ(table->numberOfRowsInSection(0), 0);
  EXPECT_TRUE(home->mapAnnotations().isEmpty());
  EXPECT_FALSE(PullRefresh::isPullingDown(table));
  // The list itself says so, after the hint has gone too.
  clock->advance(5);
  settle();
  EXPECT_TRUE(table->isEmptyTextShown());
  // Looks for a visible label inside the table itself, so a hint shown elsewhere in the window
  // cannot satisfy the check.
  const QList<QLabel *> labels = table->findChildren<QLabel *>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                          [](QLabel *l) { return l->isVisible() && l->text() == QStringLiteral("暂无数据"); }));
  // Posts again: the text goes.
  host.on(kListPath, {.body = page(1, 20)});
  PullRefresh::of(table)->beginPullDown();
  ASSERT_TRUE(waitForListReply(8));
  EXPECT_FALSE(table->isEmptyTextShown());
}

// Each case fails one append and one reload. Neither may touch the 20 posts: a failed reload must
// keep the old list rather than clear it first.
TEST_F(SupplyPagingTest, FailedRepliesChangeNothingAndEndTheSpinners) {
  openList(page(1, 20));
  struct Case {
    const char *name;
    TestHost::Reply reply;
  };
  // Two of the replies carry posts that must not get through: Result 0 comes with a post of ID 99,
  // and the last case has a full page as its body but the connection closes after the headers.
  const Case cases[] = {
      {"Result 0", {.body = R"({"Result":0,"Message":"系统繁忙","Data":[{"ID":99}]})"}},
      {"Result -44", {.body = R"({"Result":-44,"Message":"登录已失效"})"}},
      {"not JSON", {.body = "<html>502 Bad Gateway</html>", .contentType = "text/html"}},
      {"a bare list", {.body = R"([{"ID":1}])"}},
      {"no reply", {.status = 200, .body = page(100, 20), .fault = TestHost::Reply::Fault::CloseAfterHeaders}},
  };
  // openList used two requests and each case adds two, so the first case waits for 3 and 4 and the
  // fifth for 11 and 12.
  int sent = 2;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host.on(kListPath, c.reply);
    const QVariant pageBefore = home->para().value("pageIndex");
    pullUp(++sent);
    EXPECT_FALSE(PullRefresh::isPullingUp(table));
    EXPECT_EQ(home->supplyOrDemandArr().size(), 20);
    // The page that failed has to be asked for again; moving on here would skip its posts.
    EXPECT_EQ(home->para().value("pageIndex"), pageBefore);
    PullRefresh::of(table)->beginPullDown();
    ASSERT_TRUE(waitForListReply(++sent));
    EXPECT_FALSE(PullRefresh::isPullingDown(table));
    EXPECT_EQ(home->supplyOrDemandArr().size(), 20);
    EXPECT_EQ(table->numberOfRowsInSection(0), 20);
  }
}

TEST_F(SupplyPagingTest, ADragPastEitherEdgeRunsTheRefresh) {
  openList(page(1, 20));
  host.on(kListPath, {.body = page(21, 20)});
  // Scrolled to the bottom, a drag upwards past the edge loads more.
  table->setContentOffset(QPoint(0, table->verticalScrollBar()->maximum()));
  // Mouse events go to the viewport, the widget inside the scroll area that receives them.
  QWidget *vp = table->viewport();
  const QPoint start(vp->width() / 2, vp->height() - 10);
  QTest::mousePress(vp, Qt::LeftButton, {}, start);
  // Ten moves of 10 pixels, so the table sees a drag in progress and not just a press and a
  // release far apart.
  for (int dy = 10; dy <= 100; dy += 10) QTest::mouseMove(vp, start - QPoint(0, dy));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, start - QPoint(0, 100));
  ASSERT_TRUE(waitForListReply(3));
  EXPECT_EQ(listRequests().last().form("pageIndex"), "2");
  EXPECT_EQ(home->supplyOrDemandArr().size(), 40);

  // At the top, a drag downwards reloads page 1.
  host.on(kListPath, {.body = page(1, 5)});
  // Back to the top first, because a downward drag from further down would merely scroll.
  table->setContentOffset(QPoint(0, 0));
  const QPoint top(vp->width() / 2, 10);
  QTest::mousePress(vp, Qt::LeftButton, {}, top);
  for (int dy = 10; dy <= 100; dy += 10) QTest::mouseMove(vp, top + QPoint(0, dy));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, top + QPoint(0, 100));
  ASSERT_TRUE(waitForListReply(4));
  EXPECT_EQ(listRequests().last().form("pageIndex"), "1");
  EXPECT_EQ(home->supplyOrDemandArr().size(), 5);

  // A short drag does nothing.
  QTest::mousePress(vp, Qt::LeftButton, {}, top);
  // 20 pixels, against the 100 of the drags above that did load.
  QTest::mouseRelease(vp, Qt::LeftButton, {}, top + QPoint(0, 20));
  settle();
  // No reply can be awaited when no request is expected, so the count is read after settle and
  // must still be 4.
  EXPECT_EQ(listRequests().size(), 4);
}

// Counts the hide events of the widgets it watches.
class SupplyHomeHideCounter : public QObject {
 public:
  int hides = 0;
  // Returning false lets the event go on to the widget, so watching does not change what the cells
  // do.
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Hide) ++hides;
    return false;
  }
};

// A page appended adds its rows below the others: the rows on screen stay as
// they are (none is taken down and made again), whether the list shows its
// top or its end, and the new rows show their own posts.
TEST_F(SupplyPagingTest, APageAppendedLeavesTheRowsOnScreenAsTheyAre) {
  openList(page(1, 20));
  struct Case {
    const char *name;
    bool atEnd;
    int first, rowsAfter;
  };
  // The second case builds on the first: 20 rows grow to 40, then to 60, and first is the id that
  // follows the last one loaded.
  const Case cases[] = {{"at the top", false, 21, 40}, {"at the end", true, 41, 60}};
  int sent = 2;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    table->setContentOffset(QPoint(0, c.atEnd ? table->verticalScrollBar()->maximum() : 0));
    settle();
    const QList<ui::IndexPath> shown = table->indexPathsForVisibleRows();
    ASSERT_FALSE(shown.isEmpty());
    // The cells on screen are remembered by address, to be compared after the append.
    QList<ui::TableViewCell *> cells;
    SupplyHomeHideCounter counter;
    for (const ui::IndexPath &p : shown) {
      cells << table->cellForRowAtIndexPath(p);
      cells.last()->installEventFilter(&counter);
    }
    host.on(kListPath, {.body = page(c.first, 20)});
    pullUp(++sent);
    EXPECT_EQ(table->numberOfRowsInSection(0), c.rowsAfter);
    // Both checks are needed. A cell hidden and then used again for the same row would keep its
    // address, and only the hide count would tell; a cell replaced by another is caught by the
    // comparison of addresses.
    EXPECT_EQ(counter.hides, 0);
    for (int i = 0; i < shown.size(); ++i) EXPECT_EQ(table->cellForRowAtIndexPath(shown[i]), cells[i]) << "row " << shown[i].row;
    // The watch ends before the scroll below, which may itself take these cells off the screen.
    for (ui::TableViewCell *cell : cells) cell->removeEventFilter(&counter);

    table->setContentOffset(QPoint(0, table->verticalScrollBar()->maximum()));
    settle();
    // Ids start at 1 and rows at 0, so row 39 shows post 40 and the title ends in the number of
    // rows.
    auto *last = qobject_cast<AllSupplyOrDemandCell *>(table->cellForRowAtIndexPath(ui::IndexPath{0, c.rowsAfter - 1}));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->titleLabel()->text(), QStringLiteral("供应茶叶%1").arg(c.rowsAfter));
  }
}

TEST_F(SupplyHomeFixture, SearchFieldShowsTheKeywordTheListKeepsOnReturn) {
  host.on(kListPath, {.body = page(1, 4)});
  openHome();
  ASSERT_TRUE(waitForListReply(1));
  // A selected pin's callout fades while the member types, and comes back.
  ASSERT_FALSE(home->mapAnnotations().isEmpty());
  home->mapView()->selectMarker(home->mapAnnotations().first());
  settle();
  // Gives -1 when there is no callout, so a missing one is not mistaken for a faded one. A callout
  // without an opacity effect counts as fully opaque, 1.
  auto calloutOpacity = [&] {
    const auto callouts = home->mapView()->findChildren<MapCalloutView *>();
    if (callouts.isEmpty()) return -1.0;
    auto *e = qobject_cast<QGraphicsOpacityEffect *>(callouts.first()->graphicsEffect());
    return e ? e->opacity() : 1.0;
  };
  EXPECT_EQ(calloutOpacity(), 1.0);
  QLineEdit *field = home->searchView()->searchValue();
  // Called directly, so the fade does not depend on the offscreen window handing out keyboard
  // focus.
  home->textFieldBeginEdit();
  EXPECT_EQ(calloutOpacity(), 0.0);
  field->setFocus();
  // Typed through the input method: keys cannot carry Chinese text.
  field->insert(QStringLiteral("茶叶"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(calloutOpacity(), 1.0);
  ASSERT_TRUE(waitForListReply(2));
  EXPECT_EQ(listRequests().last().form("keyword"), "茶叶");
  EXPECT_EQ(listRequests().last().form("pageIndex"), "1");

  // A page pushed over the home and popped: the field shows the keyword the
  // list is still filtered by, and the next fix reloads page 1 with it.
  field->setText(QStringLiteral("typed, not searched"));
  // The field now holds text that was never submitted. Coming back must drop it in favour of the
  // keyword in para, or the field would claim a filter the list does not have.
  hubNav->pushViewController(new ui::ViewController, false);
  settle();
  hubNav->popViewController(false);
  settle();
  EXPECT_EQ(field->text(), QStringLiteral("茶叶"));
  EXPECT_EQ(home->para().value("keyword").toString(), field->text());
  // The pop alone causes this request; nothing in the test asks for it.
  ASSERT_TRUE(waitForListReply(3));
  EXPECT_EQ(listRequests().last().form("keyword"), "茶叶");
  EXPECT_EQ(listRequests().last().form("pageIndex"), "1");

  // An empty search clears the keyword.
  field->setFocus();
  field->clear();
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(waitForListReply(4));
  EXPECT_EQ(listRequests().last().form("keyword"), "");
}

}  // namespace

namespace {

// The third argument of page is the Tag of the reply, the number from which the zoom is worked
// out.
TEST_F(SupplyHomeFixture, TheReloadsTagPicksTheMapZoom) {
  host.on(supplytest::kListPath, {.body = supplytest::page(1, 2, 0)});
  openHome();
  ASSERT_TRUE(waitForListReply(1));
  GeoMapView *map = home->mapView();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->zoom(), 12);  // the map's own level: "Tag" 0 leaves it
  EXPECT_EQ(home->tagLavel(), 0);
  struct Case {
    qint64 tag;
    int tagLavel;
    double zoom;
  };
  // tagLavel is the tag divided by 4 with the remainder dropped, and the pairs sit on either side
  // of a step: 803 gives 200 and zoom 17, 804 gives 201 and zoom 16. Likewise 3500 gives 12.75 and
  // 3501 gives 12.5.
  const Case cases[] = {
      {4, 1, 17},        {803, 200, 17},      {804, 201, 16},     {2400, 600, 15},
      {4004, 1001, 14},  {14000, 3500, 12.75}, {14004, 3501, 12.5}, {20004, 5001, 12},
      {4000000, 1000000, 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tag);
    // Zoom 5 and the centre 0, 0 are results no case expects, so a call that left the map alone
    // would fail. This matters most for the cases that end at 12, the level the map starts with.
    map->setZoom(5);
    map->centerOn({0, 0});
    home->setMapZomeLevel(c.tag);
    EXPECT_EQ(home->tagLavel(), c.tagLavel);
    EXPECT_DOUBLE_EQ(map->zoom(), c.zoom);
    EXPECT_NEAR(map->center().latitude, supplytest::kLat, 1e-9);
    EXPECT_NEAR(map->center().longitude, supplytest::kLng, 1e-9);
  }
  // Only a map-mode reload with a "Tag" of 1 or more zooms.
  map->setZoom(5);
  host.on(supplytest::kListPath, {.body = supplytest::page(1, 2, 2400)});
  // Tag 2400 gives tagLavel 600 and so zoom 15.
  home->refreshData();
  ASSERT_TRUE(waitForListReply(2));
  EXPECT_DOUBLE_EQ(map->zoom(), 15);
  map->setZoom(5);
  // The reply still carries Tag 2400, yet loading a further page must leave the zoom the member
  // has set.
  home->loadMoreData();
  ASSERT_TRUE(waitForListReply(3));
  EXPECT_DOUBLE_EQ(map->zoom(), 5);
}


// A page appended keeps the pins of the pages before it and adds one per new
// post with a position; a reload from page 1 replaces them all.
TEST_F(SupplyHomeFixture, AppendedPagesAddPinsOnlyForTheirOwnPosts) {
  host.on(kListPath, {.body = page(1, 3)});
  openHome();
  GeoLocator::simulatePosition({supplytest::kLat, supplytest::kLng});
  home->viewWillAppear(false);
  ASSERT_TRUE(waitForListReply(1));
  // This copy shares ownership of the first pins and keeps them alive to the end of the test. The
  // later comparisons by address rely on it: a new pin cannot be given the address of an old one.
  const QList<std::shared_ptr<MYPointAnnotation>> first = home->mapAnnotations();
  ASSERT_EQ(first.size(), 3);

  // Page 2: one post without a position.
  QJsonArray data;
  for (int id = 4; id <= 6; ++id) {
    QJsonObject p = supplytest::post(id);
    // Post 5 loses its latitude but keeps its longitude; half a position is not enough for a pin.
    if (id == 5) p.insert("lat", QJsonValue::Null);
    data.append(p);
  }
  host.on(kListPath, {.body = QJsonDocument(QJsonObject{{"Result", 1}, {"Data", data}}).toJson().toStdString()});
  home->loadMoreData();
  ASSERT_TRUE(waitForListReply(2));
  const QList<std::shared_ptr<MYPointAnnotation>> pins = home->mapAnnotations();
  // Three pins from page 1 plus those of posts 4 and 6.
  ASSERT_EQ(pins.size(), 5);
  // Compares pointers, not contents: pins rebuilt with the same data would fail.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pins[i], first[i]) << "kept: " << i;
  QList<int> ids;
  for (const auto &pin : pins) ids << Value::intValue(pin->info().value("ID"));
  EXPECT_EQ(ids, (QList<int>{1, 2, 3, 4, 6}));
  int onMap = 0;
  // The map's markers may be of other kinds too, so the cast counts only the pins of posts. A true
  // result adds 1.
  for (const auto &m : home->mapView()->markers()) onMap += std::dynamic_pointer_cast<MYPointAnnotation>(m) != nullptr;
  EXPECT_EQ(onMap, 5);

  host.on(kListPath, {.body = page(10, 2)});
  home->refreshData();
  ASSERT_TRUE(waitForListReply(3));
  ASSERT_EQ(home->mapAnnotations().size(), 2);
  // With two new posts in place of the old ones, the first pin must be a new object and carry ID
  // 10.
  EXPECT_NE(home->mapAnnotations()[0], first[0]);
  EXPECT_EQ(Value::intValue(home->mapAnnotations()[0]->info().value("ID")), 10);
}

}  // namespace
