// The dating list: the list request's parameters per menu choice and count,
// appending and emptying, the cells (reused ones included), the filter panel
// in the grid's place, opening profiles and the bar theme on the way in and out.
#include <QLineEdit>
#include <algorithm>
#include <QPushButton>

#include "Application.h"
#include "BarButtonItem.h"
#include "Button.h"
#include "ImageView.h"
#include "DatingFixture.h"
#include "DatingShowDetailViewController.h"
#include "DatingZoneListCollectionViewCell.h"
#include "DatingZoneListViewController.h"
#include "NavigationBar.h"
#include "NavigationItem.h"
#include "PullRefresh.h"

namespace {

using datingtest::json;
using datingtest::kById;
using datingtest::kTop;
using datingtest::listBody;
using datingtest::profile;

// Keeps the order of the list, so comparisons also check where profiles were added. A profile
// without an id counts as 0.
QList<int> datingIdsOf(const QVariantList &profiles) {
  QList<int> out;
  for (const QVariant &v : profiles) out << v.toMap().value("Id").toInt();
  return out;
}

// The variable tops is the total of list requests a test expects so far. The helpers that cause
// one raise it before they wait for that total, so a test that causes one by other means must
// raise it too, or later waits are satisfied too early.
class DatingListTest : public DatingFixture {
 protected:
  DatingZoneListViewController *openList() {
    list = open(new DatingZoneListViewController);
    EXPECT_TRUE(waitFor(kTop, ++tops));
    return list;
  }
  void tapMenu(QPushButton *button) {
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(waitFor(kTop, ++tops));
  }
  void pullDown() {
    PullRefresh::of(list->collectionView())->beginPullDown();
    EXPECT_TRUE(waitFor(kTop, ++tops));
  }
  // Needs at least one list request already made, since last() must not be called on an empty
  // list.
  TestHost::Request lastTop() const { return requestsTo(kTop).last(); }
  // Null when the item has no cell at the moment or one of another class.
  DatingZoneListCollectionViewCell *cellAt(int item) const {
    return qobject_cast<DatingZoneListCollectionViewCell *>(list->collectionView()->cellForItemAtIndexPath({0, item}));
  }

  DatingZoneListViewController *list = nullptr;
  int tops = 0;
};

TEST_F(DatingListTest, OpensInThePinkThemeAndAsksForTheLatest) {
  // The reply is set up before the page opens, because opening already sends the first request.
  host.on(kTop, {.body = listBody(1, 4)});
  openList();
  EXPECT_EQ(list->title(), "婚恋专区");
  const TestHost::Request r = lastTop();
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(queryValue(r, "page"), "1");
  EXPECT_EQ(queryValue(r, "size"), "10");
  EXPECT_EQ(queryValue(r, "total"), "0");
  // The latest list is asked for by leaving this parameter out; the recommended one sends it as
  // "2".
  EXPECT_FALSE(queryHas(r, "is_command"));
  EXPECT_EQ(list->type(), "1");
  EXPECT_EQ(datingIdsOf(list->dataSource()), (QList<int>{1, 2, 3, 4}));
  EXPECT_EQ(list->collectionView()->numberOfItemsInSection(0), 4);

  ui::NavigationBar *bar = hubNav->navigationBar();
  EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::Application::StatusBarStyle::Default);
  EXPECT_EQ(bar->barStyle(), ui::NavigationBar::BarStyle::Black);
  EXPECT_EQ(bar->barTintColor(), QColor(248, 248, 248));
  EXPECT_EQ(bar->tintColor(), QColor(255, 64, 129));
  EXPECT_EQ(bar->titleTextColor(), QColor(Qt::black));
  EXPECT_TRUE(tabs->isTabBarHidden());

  DatingMenuView *menu = list->menuView();
  EXPECT_EQ(menu->geometry(), QRect(0, 0, 320, 40));
  struct Item {
    QPushButton *button;
    const char *title;
    int centre;
  };
  // The buttons sit in the middles of three equal columns: a third of 320 is 106.7, which gives
  // centres at 53.3, 160 and 266.7, rounded here to whole pixels.
  for (const Item &i : {Item{menu->mostNewButton(), "最新", 53}, Item{menu->recommendedButton(), "推荐", 160},
                        Item{menu->screeningButton(), "筛选", 267}}) {
    EXPECT_EQ(i.button->text(), QString::fromUtf8(i.title));
    EXPECT_EQ(i.button->size(), QSize(60, 20));
    // QRect::center() rounds down, so half a pixel is added: a button at 23 and 60 wide covers 23
    // to 82, and its middle, 52.5, comes back as 52.
    EXPECT_NEAR(i.button->geometry().center().x() + 0.5, i.centre, 1) << i.title;
  }
  EXPECT_EQ(DatingMenuView::titleColour(menu->mostNewButton()), QColor(255, 64, 129));
  EXPECT_EQ(DatingMenuView::titleColour(menu->recommendedButton()), DatingMenuView::kOtherColour);
  ui::CollectionView *grid = list->collectionView();
  // The grid starts where the 40 high menu ends and reaches the foot of the page.
  EXPECT_EQ(grid->QWidget::geometry().topLeft(), QPoint(0, 40));
  EXPECT_EQ(grid->QWidget::geometry().bottom(), list->view()->rect().bottom());
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 0}), QRect(15, 10, 140, 210));
  // Two columns fill the width: 15 + 140 + 10 + 140 + 15 = 320, so the second cell starts at 165.
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 1}), QRect(165, 10, 140, 210));
  EXPECT_FALSE(list->screeningView()->isVisible());
  // The hidden panel already has the grid's rectangle, so showing it is a matter of swapping the
  // two.
  EXPECT_EQ(list->screeningView()->geometry(), grid->QWidget::geometry());
}

TEST_F(DatingListTest, MenuChoicesSetTheListAndStartEmpty) {
  // One reply for each request in turn: the opening, 推荐 and 最新. Their ids do not overlap, so the
  // ids in the list tell which replies fill it.
  host.onSequence(kTop, {{.body = listBody(1, 3)}, {.body = listBody(20, 2)}, {.body = listBody(40, 1)}});
  openList();
  DatingMenuView *menu = list->menuView();
  tapMenu(menu->recommendedButton());
  EXPECT_EQ(queryValue(lastTop(), "is_command"), "2");
  // Three profiles were loaded when 推荐 was chosen, yet the total sent is 0: a menu choice starts
  // counting afresh.
  EXPECT_EQ(queryValue(lastTop(), "total"), "0");
  EXPECT_EQ(queryValue(lastTop(), "page"), "1");
  EXPECT_EQ(datingIdsOf(list->dataSource()), (QList<int>{20, 21}));
  EXPECT_EQ(DatingMenuView::titleColour(menu->recommendedButton()), QColor(255, 64, 129));
  EXPECT_EQ(DatingMenuView::titleColour(menu->mostNewButton()), DatingMenuView::kOtherColour);
  tapMenu(menu->mostNewButton());
  EXPECT_FALSE(queryHas(lastTop(), "is_command"));
  EXPECT_EQ(queryValue(lastTop(), "total"), "0");
  EXPECT_EQ(datingIdsOf(list->dataSource()), (QList<int>{40}));
  EXPECT_FALSE(PullRefresh::isPullingDown(list->collectionView()));
}

TEST_F(DatingListTest, AReplyOfAnEarlierChoiceIsDroppedAfterAMenuChange) {
  struct Case {
    const char *name;
    TestHost::Reply late;  // the latest list's reply, held until 推荐's has come
  };
  const Case cases[] = {
      {"its profiles are not added", {.body = listBody(1, 3), .hold = true}},
      {"its refusal does not empty the new list", {.body = R"({"success":0,"message":"暂无资料"})", .hold = true}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The requests are cleared for each case, so the counts below restart at one. That is also why
    // this test passes plain numbers to its waits and leaves tops alone.
    host.clearRequests();
    // The first reply is held while the second goes out at once, so they arrive in the opposite
    // order to their requests.
    host.onSequence(kTop, {c.late, {.body = listBody(20, 2)}});
    list = open(new DatingZoneListViewController);
    ASSERT_TRUE(host.waitForHeld(1, kWaitMs));
    QTest::mouseClick(list->menuView()->recommendedButton(), Qt::LeftButton);
    // Waits on the contents of the list, which show that the second reply has been handled while
    // the first is still held.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return datingIdsOf(list->dataSource()) == QList<int>{20, 21}; }, kWaitMs));
    // Now the overtaken reply comes in. The checks after it must find the list exactly as 推荐
    // filled it.
    host.release();
    ASSERT_TRUE(waitFor(kTop, 2));
    EXPECT_EQ(queryValue(lastTop(), "is_command"), "2");
    EXPECT_EQ(datingIdsOf(list->dataSource()), (QList<int>{20, 21}));
    EXPECT_EQ(list->collectionView()->numberOfItemsInSection(0), 2);
    // The late refusal's message must not show either, as it belongs to a list no longer on the
    // screen.
    EXPECT_TRUE(hints().isEmpty()) << hints().join('|').toStdString();
    EXPECT_FALSE(PullRefresh::isPullingDown(list->collectionView()));
    // Leaves the page, so that the next case opens its own from the hub.
    list->back_();
    settle();
  }
}

TEST_F(DatingListTest, APullDownAsksAfterTheLoadedProfilesAndAppends) {
  host.onSequence(kTop, {{.body = listBody(1, 10)}, {.body = listBody(11, 10)}});
  openList();
  pullDown();
  // How far the list has got travels in the total, while the page number stays at 1 and the size
  // at 10.
  EXPECT_EQ(queryValue(lastTop(), "total"), "10");
  EXPECT_EQ(queryValue(lastTop(), "page"), "1");
  EXPECT_EQ(queryValue(lastTop(), "size"), "10");
  EXPECT_EQ(list->dataSource().size(), 20);
  // These four span the join: 9 and 10 from the first load, 11 and 12 from the second, so the new
  // ones come after the old, in order.
  EXPECT_EQ(datingIdsOf(list->dataSource()).mid(8, 4), (QList<int>{9, 10, 11, 12}));
  // Still "10" with 20 profiles loaded: the parameters keep the total that was sent, and the reply
  // does not raise it.
  EXPECT_EQ(list->para().value("total"), "10");
}

TEST_F(DatingListTest, FailuresKeepOrEmptyTheGridWithTheirHints) {
  struct Step {
    const char *name;
    bool recommended;
    TestHost::Reply reply;
    int shown;
    // Null means no hint at all may show, while "" means a hint with an empty text must.
    const char *hint;
  };
  // Every step starts with three profiles and answers a pull down with its reply. A failed
  // transport and a success without usable items keep the three; any other value of success
  // empties the list, and that includes 2.
  const Step steps[] = {
      {"transport failure keeps the grid", false, {.status = 500, .body = ""}, 3, "数据请求失败"},
      {"refusal empties with its message", false, {.body = R"({"success":0,"message":"暂无更多资料"})"}, 0, "暂无更多资料"},
      {"success 2 is no success here", true, {.body = listBody(1, 2, 2)}, 0, ""},
      {"refusal without a message empties the recommended grid", true, {.body = R"({"success":false})"}, 0, ""},
      {"null items append nothing", false, {.body = R"({"success":1,"data":{"items":null}})"}, 3, nullptr},
      {"data of the wrong type appends nothing", false, {.body = R"({"success":1,"data":[1,2]})"}, 3, nullptr},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    // Puts the good reply back, since the step before left its own in place.
    host.on(kTop, {.body = listBody(1, 3)});
    // The requests are not cleared between steps, so tops runs on through the whole loop.
    openList();
    if (s.recommended) tapMenu(list->menuView()->recommendedButton());
    ASSERT_EQ(list->dataSource().size(), 3);
    // Removes hints from the loading so far, so that those found below come from this step's
    // reply.
    clearHints();
    host.on(kTop, s.reply);
    pullDown();
    EXPECT_EQ(list->dataSource().size(), s.shown);
    EXPECT_EQ(list->collectionView()->numberOfItemsInSection(0), s.shown);
    // The data, the grid's count and the cells on screen are checked separately, because emptying
    // the data without reloading the grid would leave old cells standing.
    EXPECT_EQ(list->collectionView()->visibleCells().size(), s.shown);
    // The list of hints is searched for a whole entry, so "" matches only a hint that is really
    // empty and not just any text.
    if (s.hint) EXPECT_TRUE(hints().contains(QString::fromUtf8(s.hint))) << hints().join('|').toStdString();
    else EXPECT_TRUE(hints().isEmpty());
    EXPECT_FALSE(PullRefresh::isPullingDown(list->collectionView()));
    list->back_();
    settle();
  }
}

TEST_F(DatingListTest, CellsShowHobbiesAgeAndPlaceAlsoWhenReused) {
  const QJsonArray items{
      profile(1, {{"Savour", "旅行,读书,摄影"}, {"Age", 26}, {"Province", "北京市 朝阳区"}}),
      profile(2, {{"Savour", "跑步,音乐"}, {"Age", "31"}, {"Province", "广东省"}}),
      [] {
        // The awkward profile: no hobbies at all, a null age and a number for the place.
        QJsonObject p = profile(3);
        p.remove("Savour");
        p.insert("Age", QJsonValue::Null);
        p.insert("Province", 7);
        return p;
      }(),
  };
  host.on(kTop, {.body = json(QJsonObject{{"success", 1}, {"data", QJsonObject{{"items", items}}}})});
  openList();
  struct Expected {
    const char *l1, *l2, *l3, *age, *place;
  };
  // Hobbies are split at the commas into three labels, the age gets 岁 whether it came as a number
  // or a text, and the place is cut at the space, so "北京市 朝阳区" shows as "北京市". What is missing
  // shows as an empty text, without a lone 岁, and the number 7 as "7".
  const Expected expected[] = {{"旅行", "读书", "摄影", "26岁", "北京市"},
                               {"跑步", "音乐", "", "31岁", "广东省"},
                               {"", "", "", "", "7"}};
  // Each profile in turn through the same cell.
  DatingZoneListCollectionViewCell *cell = cellAt(0);
  ASSERT_NE(cell, nullptr);
  // The order matters: three hobbies, then two, then none, so a label that is not cleared would
  // still show the profile before.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    cell->setData(list->dataSource()[i].toMap());
    const Expected &e = expected[i];
    EXPECT_EQ(cell->label1()->text(), QString::fromUtf8(e.l1));
    EXPECT_EQ(cell->label2()->text(), QString::fromUtf8(e.l2));
    EXPECT_EQ(cell->label3()->text(), QString::fromUtf8(e.l3));
    EXPECT_EQ(cell->ageLabel()->text(), QString::fromUtf8(e.age));
    EXPECT_EQ(cell->addressLabel()->text(), QString::fromUtf8(e.place));
  }
  EXPECT_EQ(cell->img()->geometry(), QRect(0, 0, 140, 168));
  EXPECT_EQ(cell->DZButton()->geometry(), QRect(120, 0, 20, 20));
  // The captions' designed frames, each grown about its centre to a line of
  // its font, so that no stroke is cut at the top or foot.
  const auto caption = [](const QLabel *l, const QRectF &design) {
    // For a design at y 173 and 10 high the centre is 178, so a font line of 14 gives a top of 171
    // and a height of 14. A font line lower than the design leaves the frame as it is.
    const double h = std::max(design.height(), double(l->fontMetrics().height()));
    return QRectF(design.x(), design.center().y() - h / 2, design.width(), h).toRect();
  };
  EXPECT_EQ(cell->label2()->geometry(), caption(cell->label2(), QRectF(50, 173, 30, 10)));
  EXPECT_EQ(cell->ageLabel()->geometry(), caption(cell->ageLabel(), QRectF(10, 193, 30, 10)));
  EXPECT_EQ(cell->addressLabel()->geometry(), caption(cell->addressLabel(), QRectF(45, 193, 40, 10)));
  EXPECT_EQ(cell->chatButton()->geometry(), QRect(90, 187, 45, 20));
  EXPECT_EQ(cell->chatButton()->text(), "打招呼");
  // The greet and like buttons open nothing.
  QTest::mouseClick(cell->chatButton(), Qt::LeftButton);
  QTest::mouseClick(cell->DZButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(hubNav->topViewController(), list);
}

TEST_F(DatingListTest, FilterPanelTakesTheGridsPlaceAndItsOkAppendsAPage) {
  // The replies are for the opening, 推荐 and the panel's button, in that order.
  host.onSequence(kTop, {{.body = listBody(1, 2)}, {.body = listBody(30, 1)}, {.body = listBody(50, 2)}});
  openList();
  tapMenu(list->menuView()->recommendedButton());
  QTest::mouseClick(list->menuView()->screeningButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(list->screeningView()->isVisible());
  EXPECT_FALSE(list->collectionView()->isVisible());
  EXPECT_EQ(requestsTo(kTop).size(), tops) << "筛选 sends nothing";
  // The type stays at the list chosen before: the panel filters no list of its own.
  EXPECT_EQ(list->type(), "2");
  QTest::keyClicks(list->screeningView()->age1(), "20");
  QTest::mouseClick(list->screeningView()->submitButton(), Qt::LeftButton);
  // The panel's button sends a list request outside the helpers, so the count is raised here.
  ASSERT_TRUE(waitFor(kTop, ++tops));
  EXPECT_FALSE(list->screeningView()->isVisible());
  EXPECT_TRUE(list->collectionView()->isVisible());
  const TestHost::Request r = lastTop();
  // The one recommended profile is kept and counted, so this request goes on from it as a pull
  // down would.
  EXPECT_EQ(queryValue(r, "total"), "1");
  EXPECT_EQ(queryValue(r, "is_command"), "2");
  EXPECT_FALSE(queryHas(r, "age1"));
  // The four are page, size, total and is_command, so a value sent under any other name would be
  // noticed too.
  EXPECT_EQ(QUrlQuery(r.query).queryItems().size(), 4) << "none of the panel's values travel";
  EXPECT_EQ(datingIdsOf(list->dataSource()), (QList<int>{30, 50, 51}));
  QTest::mouseClick(list->menuView()->screeningButton(), Qt::LeftButton);
  // The typed age is still there when the panel comes back, so hiding it does not clear it.
  EXPECT_EQ(list->screeningView()->age1()->text(), "20");
}

TEST_F(DatingListTest, ProfilesOpenTheirDetailAndTheBarItemTheOwnOne) {
  host.on(kTop, {.body = listBody(7, 2)});
  // The same profile answers every detail request, so for the own page the test checks the id that
  // was asked for and not what came back.
  host.on(kById, {.body = datingtest::detailBody(profile(8))});
  openList();
  ui::CollectionView *grid = list->collectionView();
  // The list holds the ids 7 and 8, so item 1 must open 8; opening 7 would mean the index was
  // ignored.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->frameForItemAtIndexPath({0, 1}).center());
  settle();
  auto *detail = qobject_cast<DatingShowDetailViewController *>(hubNav->topViewController());
  ASSERT_NE(detail, nullptr);
  // Type 1 is a profile opened from the list, type 0 the member's own.
  EXPECT_EQ(detail->type(), 1);
  EXPECT_EQ(detail->cruid(), "8");
  ASSERT_TRUE(waitFor(kById, 1));
  hubNav->popViewController(false);
  settle();
  list->navigationItem()->rightBarButtonItem()->trigger();
  settle();
  detail = qobject_cast<DatingShowDetailViewController *>(hubNav->topViewController());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->type(), 0);
  ASSERT_TRUE(waitFor(kById, 2));
  // The signed-in member's id, as set up by the fixture, and not the 8 of the profile seen just
  // before.
  EXPECT_EQ(queryValue(requestsTo(kById).last(), "id"), "100231");
}

TEST_F(DatingListTest, BackRestoresTheGreenThemeAndLeaves) {
  host.on(kTop, {.body = listBody(1, 1)});
  openList();
  ASSERT_NE(list->navigationItem()->leftBarButtonItem(), nullptr);
  list->navigationItem()->leftBarButtonItem()->trigger();
  settle();
  // The bar belongs to the stack and outlives the page, so colours the list did not put back would
  // stay on the hub.
  ui::NavigationBar *bar = hubNav->navigationBar();
  EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::Application::StatusBarStyle::LightContent);
  EXPECT_EQ(bar->barTintColor(), QColor(12, 176, 50));
  EXPECT_EQ(bar->titleTextColor(), QColor(Qt::white));
  EXPECT_EQ(bar->tintColor(), QColor(Qt::white));
  EXPECT_EQ(hubNav->topViewController(), hub);
}

}  // namespace
