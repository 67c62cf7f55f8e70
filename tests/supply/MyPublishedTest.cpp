// The member's own posts: the kind sent, paging with its hints, refused
// pages, the swipe delete (also after a reload in between, or before a reload
// that was asked earlier is answered), and the post
// window's actions on an own post.
#include <QPushButton>
#include <string_view>

#include "ChatViewController.h"
#include "MessageReadManager.h"
#include "MyPublishedViewController.h"
#include "ShowPushWindow.h"
#include "SupplyAndNeedPaoPaoView.h"
#include "SupplyPictureButton.h"
#include "SupplyDetailViewController.h"
#include "SupplyMemberListsFixture.h"
#include "SupplyOrDemandAddressViewController.h"
#include "SupplyOrDemandCell.h"

namespace {

using supplylists::idsOf;
using supplylists::postsBody;
using supplylists::range;

const QString kMinePath = QStringLiteral("/API/GetMyGongandXu");
const QString kMineDelete = QStringLiteral("/API/ActionGongXu");

class MyPublishedTest : public SupplyMemberListsFixture {
 protected:
  MyPublishedViewController *openMine(int type = 0) {
    auto *page = new MyPublishedViewController;
    page->setMyPublishType(type);
    return open(page);
  }
  // Opens the list with the posts ids on its first page.
  MyPublishedViewController *openWith(const QList<int> &ids) {
    host.on(kMinePath, {.body = postsBody(ids)});
    MyPublishedViewController *page = openMine();
    EXPECT_TRUE(waitFor(kMinePath, 1));
    return page;
  }
  // Swipes row and taps its delete button, as the member does.
  void swipeDelete(MyPublishedViewController *page, int row) {
    ui::TableView *table = page->supplyOrDemandTable();
    table->showDeleteConfirmationForRowAtIndexPath(ui::IndexPath{0, row});
    ui::TableViewCell *cell = table->cellForRowAtIndexPath(ui::IndexPath{0, row});
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->isShowingDeleteConfirmation());
    emit cell->deleteConfirmed();
  }
  static int rows(MyPublishedViewController *page) { return page->supplyOrDemandTable()->numberOfRowsInSection(0); }
};

TEST_F(MyPublishedTest, TheKindChosenIsTheKindAsked) {
  host.on(kMinePath, {.body = postsBody({})});
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    host.clearRequests();
    MyPublishedViewController *page = openMine(type);
    ASSERT_TRUE(waitFor(kMinePath, 1));
    const TestHost::Request r = requestsTo(kMinePath).first();
    EXPECT_EQ(r.form("cruid"), "100231");
    EXPECT_EQ(r.form("pageindex"), "1");
    EXPECT_EQ(r.form("type"), type == 0 ? "1" : "2");
    // The list fills the page under the navigation bar, its last row in reach.
    EXPECT_EQ(page->supplyOrDemandTable()->QWidget::geometry(), page->view()->rect());
    EXPECT_EQ(page->view()->height(), int(ui::Screen::height()) - 64);
    hubNav->popViewController(false);
    settle();
  }
}

TEST_F(MyPublishedTest, PagesUntilAnEmptyPageAndHintsByDirection) {
  host.onSequence(kMinePath, {{.body = postsBody(range(1, 20))},
                          {.body = postsBody(range(21, 5))},
                          {.body = postsBody({})},
                          {.body = postsBody({})},
                          {.body = postsBody({})}});
  MyPublishedViewController *page = openMine();
  ASSERT_TRUE(waitFor(kMinePath, 1));
  EXPECT_EQ(rows(page), 20);
  EXPECT_EQ(page->pageIndex(), 2);
  auto *cell = qobject_cast<SupplyOrDemandCell *>(page->supplyOrDemandTable()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->reuseIdentifier(), "SupplyOrDemandCell");
  EXPECT_EQ(cell->supplyOrDemandDic().value("ID"), 1);
  EXPECT_NEAR(page->supplyOrDemandTable()->rectForRowAtIndexPath({0, 3}).height(),
              30 + 36 * ui::Screen::width() / 320, 1);

  ui::TableView *table = page->supplyOrDemandTable();
  PullRefresh::of(table)->beginPullUp();
  ASSERT_TRUE(waitFor(kMinePath, 2));
  EXPECT_EQ(requestsTo(kMinePath).at(1).form("pageindex"), "2");
  EXPECT_EQ(idsOf(page->supplyOrDemandArr()), range(1, 25));
  EXPECT_EQ(page->pageIndex(), 3);
  EXPECT_FALSE(PullRefresh::isPullingUp(table));

  // The end: the list stays, "到底了", and the same page is asked again.
  PullRefresh::of(table)->beginPullUp();
  ASSERT_TRUE(waitFor(kMinePath, 3));
  EXPECT_EQ(rows(page), 25);
  EXPECT_TRUE(hints().contains("到底了"));
  EXPECT_FALSE(PullRefresh::isPullingUp(table));
  PullRefresh::of(table)->beginPullUp();
  ASSERT_TRUE(waitFor(kMinePath, 4));
  EXPECT_EQ(requestsTo(kMinePath).at(3).form("pageindex"), "3");

  // A pull-down starts over: an empty first page empties the list.
  PullRefresh::of(table)->beginPullDown();
  ASSERT_TRUE(waitFor(kMinePath, 5));
  EXPECT_EQ(requestsTo(kMinePath).at(4).form("pageindex"), "1");
  EXPECT_EQ(rows(page), 0);
  EXPECT_TRUE(hints().contains("暂无数据"));
  EXPECT_FALSE(PullRefresh::isPullingDown(table));
}

TEST_F(MyPublishedTest, ARefusedOrFailedPageKeepsTheListAndStopsTheSpinners) {
  host.onSequence(kMinePath, {{.body = postsBody(range(1, 3))},
                          {.body = R"({"Result":0,"Message":"系统繁忙"})"},
                          {.status = 500, .body = "oops"},
                          {.body = R"({"Message":"no result"})"},
                          {.body = postsBody(range(4, 2))}});
  MyPublishedViewController *page = openMine();
  ASSERT_TRUE(waitFor(kMinePath, 1));
  ui::TableView *table = page->supplyOrDemandTable();
  for (int n = 2; n <= 4; ++n) {
    SCOPED_TRACE(n);
    if (n % 2) PullRefresh::of(table)->beginPullDown();
    else PullRefresh::of(table)->beginPullUp();
    ASSERT_TRUE(waitFor(kMinePath, n));
    EXPECT_EQ(idsOf(page->supplyOrDemandArr()), range(1, 3));
    EXPECT_EQ(rows(page), 3);
    EXPECT_FALSE(PullRefresh::isPullingDown(table));
    EXPECT_FALSE(PullRefresh::isPullingUp(table));
  }
  EXPECT_TRUE(hints().isEmpty()) << hints().join("|").toStdString();
  // A failed pull-down left the paging where it was: the next page follows
  // the posts shown.
  EXPECT_EQ(page->pageIndex(), 2);
  PullRefresh::of(table)->beginPullUp();
  ASSERT_TRUE(waitFor(kMinePath, 5));
  EXPECT_EQ(requestsTo(kMinePath).at(4).form("pageindex"), "2");
  EXPECT_EQ(idsOf(page->supplyOrDemandArr()), range(1, 5));
}

TEST_F(MyPublishedTest, ASwipeDeletesExactlyThatPost) {
  host.on(kMineDelete, {.body = R"({"Result":1,"Message":""})"});
  MyPublishedViewController *page = openWith({11, 12, 13, 14});
  swipeDelete(page, 1);
  ASSERT_TRUE(waitFor(kMineDelete, 1));
  const TestHost::Request r = requestsTo(kMineDelete).first();
  EXPECT_EQ(r.form("cruid"), "100231");
  EXPECT_EQ(r.form("gxid"), "12");
  EXPECT_EQ(r.form("action"), "1");
  EXPECT_EQ(idsOf(page->supplyOrDemandArr()), (QList<int>{11, 13, 14}));
  EXPECT_EQ(rows(page), 3);
  EXPECT_TRUE(hints().contains("删除成功"));
  // No reload: only the one delete and the first page went out.
  EXPECT_EQ(requestsTo(kMinePath).size(), 1);
}

TEST_F(MyPublishedTest, ADeleteAnsweredAfterAReloadRemovesThePostWhereverItIsNow) {
  struct Case {
    const char *name;
    QList<int> reloaded;
    QList<int> after;
  };
  const Case cases[] = {
      {"moved down", {20, 21, 11, 12, 13}, {20, 21, 11, 13}},
      {"gone already", {13}, {13}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host.clearRequests();
    host.on(kMineDelete, {.body = R"({"Result":1,"Message":""})", .hold = true});
    MyPublishedViewController *page = openWith({11, 12, 13});
    host.on(kMinePath, {.body = postsBody(c.reloaded)});
    swipeDelete(page, 1);
    ASSERT_TRUE(host.waitForHeld(1));
    PullRefresh::of(page->supplyOrDemandTable())->beginPullDown();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return idsOf(page->supplyOrDemandArr()) == c.reloaded; }));
    host.release();
    ASSERT_TRUE(waitFor(kMineDelete, 1));
    EXPECT_EQ(idsOf(page->supplyOrDemandArr()), c.after);
    EXPECT_EQ(rows(page), c.after.size());
    hubNav->popViewController(false);
    settle();
  }
}

// A page asked before a delete and answered after it. A first page (a
// pull-down) is asked again, so the post stays gone and the list ends as the
// host has it. A next page (a pull-up) is taken as it came, without the
// deleted post: asked again by its number, it would skip the post that moved
// up into the page already shown.
TEST_F(MyPublishedTest, APageAnsweredAfterADeleteNeverBringsThePostBack) {
  struct Case {
    const char *name;
    bool loadMore;
    QList<int> held, again, after;
    int asked;
  };
  const Case cases[] = {
      {"first page", false, {11, 12, 13}, {11, 13}, {11, 13}, 3},
      {"next page", true, {12, 14, 15}, {}, {11, 13, 14, 15}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host.clearRequests();
    host.on(kMineDelete, {.body = R"({"Result":1,"Message":""})"});
    MyPublishedViewController *page = openWith({11, 12, 13});
    host.onSequence(kMinePath, {{.body = postsBody(c.held), .hold = true}, {.body = postsBody(c.again)}});
    if (c.loadMore) PullRefresh::of(page->supplyOrDemandTable())->beginPullUp();
    else PullRefresh::of(page->supplyOrDemandTable())->beginPullDown();
    ASSERT_TRUE(host.waitForHeld(1));
    swipeDelete(page, 1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return idsOf(page->supplyOrDemandArr()) == QList<int>({11, 13}); }));
    host.release();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return idsOf(page->supplyOrDemandArr()) == c.after; }))
        << "the page taken";
    ASSERT_TRUE(waitFor(kMinePath, c.asked));
    EXPECT_EQ(requestsTo(kMinePath).size(), c.asked);
    EXPECT_EQ(idsOf(page->supplyOrDemandArr()), c.after);
    EXPECT_EQ(rows(page), c.after.size());
    hubNav->popViewController(false);
    settle();
  }
}

TEST_F(MyPublishedTest, ARefusedDeleteKeepsTheRow) {
  host.onSequence(kMineDelete, {{.body = R"({"Result":0,"Message":"无权删除"})"}, {.status = 500, .body = ""}});
  MyPublishedViewController *page = openWith({11, 12});
  for (int n = 1; n <= 2; ++n) {
    swipeDelete(page, 0);
    ASSERT_TRUE(waitFor(kMineDelete, n));
    EXPECT_EQ(idsOf(page->supplyOrDemandArr()), (QList<int>{11, 12}));
    EXPECT_EQ(rows(page), 2);
  }
  EXPECT_FALSE(hints().contains("删除成功"));
}

TEST_F(MyPublishedTest, ThePostWindowOnAnOwnPost) {
  MyPublishedViewController *page = openWith({1, 2});
  ShowPushWindow *w = page->showPushWindow();
  // An own post shows neither the contact nor the report button.
  const QVariantMap own = page->supplyOrDemandArr().first().toMap();
  SupplyAndNeedPaoPaoView view(own);
  EXPECT_TRUE(view.isOwnPost());
  EXPECT_EQ(view.connectButton(), nullptr);
  EXPECT_EQ(view.reportButton(), nullptr);
  struct Forward {
    const char *button;  // a caption, or "avatar" for the poster's picture
    std::function<bool(ui::ViewController *)> opened;
  };
  const Forward forwards[] = {
      // The avatar of one's own post closes the window and opens nothing.
      {"avatar", [&](ui::ViewController *vc) { return vc == page; }},
      {"更多>>",
       [](ui::ViewController *vc) {
         auto *d = qobject_cast<SupplyDetailViewController *>(vc);
         return d && d->supplyDic().value("ID") == 1;
       }},
      {"位置",
       [](ui::ViewController *vc) {
         auto *a = qobject_cast<SupplyOrDemandAddressViewController *>(vc);
         return a && a->dataSource().value("ID") == 1;
       }},
  };
  auto tapRow0 = [&] {
    QTest::mouseClick(page->supplyOrDemandTable()->viewport(), Qt::LeftButton, {},
                      page->supplyOrDemandTable()->rectForRowAtIndexPath({0, 0}).center());
    settle();
  };
  for (const Forward &f : forwards) {
    SCOPED_TRACE(f.button);
    tapRow0();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->data().value("ID"), 1);
    QPushButton *b = std::string_view(f.button) == "avatar" ? w->popView1()->avatarButton()
                                                            : w->buttonTitled(QString::fromUtf8(f.button));
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    settle();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(f.opened(top()));
    EXPECT_EQ(qobject_cast<ChatViewController *>(top()), nullptr);
    if (top() != page) hubNav->popViewController(false);
    settle();
  }

  // A picture opens the browser with its large version.
  tapRow0();
  ASSERT_FALSE(w->popView1()->pictureButtons().isEmpty());
  QTest::mouseClick(w->popView1()->pictureButtons().first(), Qt::LeftButton);
  settle();
  MessageReadManager &m = MessageReadManager::defaultManager();
  ASSERT_EQ(m.numberOfPhotosInPhotoBrowser(m.photoBrowser()), 1);
  EXPECT_EQ(m.photoBrowserPhotoAtIndex(m.photoBrowser(), 0)->url(),
            QUrl(host.url("img/uploads/0123456789abcdef0123456789abcdef_da.jpg")));

  // The call sheet opens over the window, which stays; both call messages
  // do the same.
  for (bool fromWindow : {true, false}) {
    SCOPED_TRACE(fromWindow);
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    tapRow0();
    AddressOpener::clearRequested();
    if (fromWindow) page->didClickCallButtonWithData1(own);
    else page->didClickCallButtonWithData(own);
    settle();
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(sheetButtons(), QStringList{"温馨提示"});
    // The sheet lies over the window, where the member can tap it.
    QWidget *sheetView = ui::AlertController::visibleAlertControllers().first()->view();
    ASSERT_EQ(sheetView->parentWidget(), w->parentWidget());
    const QObjectList stack = w->parentWidget()->children();
    EXPECT_GT(stack.indexOf(sheetView), stack.indexOf(w));
    EXPECT_EQ(page->tempData().value("ID"), 1);
    ASSERT_TRUE(ui::AlertController::visibleAlertControllers().first()->tapButton("拨打电话:13912345672?"));
    settle();
    ASSERT_EQ(AddressOpener::requested().size(), 1);
    EXPECT_EQ(AddressOpener::requested().first(), QUrl("tel:13912345672"));
  }
  // The report is not offered here.
  page->JBButtonPressed1(own);
  settle();
  EXPECT_TRUE(requestsTo("/API/ReportInfo").isEmpty());
}

}  // namespace
