// The pushed posts: one request on opening, the empty page when nothing
// comes, and with posts the rows, the post view over the dimmed page, the
// chat (never with oneself), the call and the report.
#include "BackGroundView.h"
#include "ChatViewController.h"
#include "PushToMeViewController.h"
#include "SupplyAndNeedPaoPaoView.h"
#include "SupplyMemberListsFixture.h"
#include "SupplyPictureButton.h"

namespace {

using supplylists::idsOf;
using supplylists::postsBody;
using supplylists::range;

// Scripted replies and request counts both hang on this path, so if the page asks elsewhere, the
// wait in openPushed runs out.
const QString kPushPath = QStringLiteral("/API/GetDataByTUIJian");

class PushToMeTest : public SupplyMemberListsFixture {
 protected:
  // The reply has to be scripted before the call, since opening the page sends the request. The
  // wait is an EXPECT because gtest's ASSERT can't be used in a function that returns a value, so
  // after a timeout the page is still handed back.
  PushToMeViewController *openPushed() {
    PushToMeViewController *page = open(new PushToMeViewController);
    EXPECT_TRUE(waitFor(kPushPath, 1));
    return page;
  }
};

TEST_F(PushToMeTest, WithoutPostsThePageStaysEmpty) {
  // Five bodies without a usable post: an empty list, a refusal, Data of the wrong type, Data left
  // out, and text that is not JSON.
  const std::string replies[] = {postsBody({}), R"({"Result":0,"Message":"无"})", R"({"Result":1,"Data":"x"})",
                                 R"({"Result":1})", "not json"};
  for (const std::string &body : replies) {
    SCOPED_TRACE(body);
    // Dropping the former round's requests makes the count of 1 below speak of this round's page
    // alone.
    host.clearRequests();
    host.on(kPushPath, {.body = body});
    PushToMeViewController *page = openPushed();
    ASSERT_EQ(requestsTo(kPushPath).size(), 1);
    EXPECT_EQ(requestsTo(kPushPath).first().form("PageIndex"), "1");
    EXPECT_EQ(requestsTo(kPushPath).first().form("cruid"), "100231");
    EXPECT_EQ(page->title(), "系统推送");
    EXPECT_FALSE(page->supplyAndDemandTable()->isVisible());
    EXPECT_TRUE(page->supplyOrDemandArr().isEmpty());
    hubNav->popViewController(false);
    settle();
  }
}

TEST_F(PushToMeTest, PostsShowAndPageLikeTheOtherLists) {
  // The replies are used up in order: ids 1 to 20, then 21 to 23, then an empty page, then 50 and
  // 51 for the pull-down.
  host.onSequence(kPushPath, {{.body = postsBody(range(1, 20), "1002417")},
                          {.body = postsBody(range(21, 3), "1002417")},
                          {.body = postsBody({})},
                          {.body = postsBody(range(50, 2), "1002417")}});
  PushToMeViewController *page = openPushed();
  SupplyAndDemandTable *table = page->supplyAndDemandTable();
  EXPECT_TRUE(table->isVisible());
  EXPECT_EQ(table->numberOfRowsInSection(0), 20);
  // The table starts at the page's origin and is 49 + 44 + 20 = 113 shorter than the screen.
  EXPECT_EQ(table->QWidget::geometry(),
            QRectF(0, 0, ui::Screen::width(), ui::Screen::height() - 49 - 44 - 20).toRect());
  PullRefresh::of(table)->beginPullUp();
  ASSERT_TRUE(waitFor(kPushPath, 2));
  // The second page is appended to the first, 20 + 3 = 23 posts in order.
  EXPECT_EQ(idsOf(page->supplyOrDemandArr()), range(1, 23));
  PullRefresh::of(table)->beginPullUp();
  ASSERT_TRUE(waitFor(kPushPath, 3));
  EXPECT_EQ(table->numberOfRowsInSection(0), 23);
  EXPECT_TRUE(hints().contains("到底了"));
  PullRefresh::of(table)->beginPullDown();
  ASSERT_TRUE(waitFor(kPushPath, 4));
  QStringList pages;
  for (const TestHost::Request &r : requestsTo(kPushPath)) pages << r.form("PageIndex");
  // Each pull-up asks for the next page, while the pull-down starts again at 1 and its two posts
  // replace the 23 instead of joining them.
  EXPECT_EQ(pages, (QStringList{"1", "2", "3", "1"}));
  EXPECT_EQ(idsOf(page->supplyOrDemandArr()), (QList<int>{50, 51}));
  EXPECT_FALSE(PullRefresh::isPullingDown(table));
  EXPECT_FALSE(PullRefresh::isPullingUp(table));
}

TEST_F(PushToMeTest, ARowShowsThePostOverTheDimmedPage) {
  // Row and id differ on purpose: row 1 is post 8 and row 0 is post 7, so showing the wrong row is
  // noticed.
  host.on(kPushPath, {.body = postsBody({7, 8}, "1002417")});
  PushToMeViewController *page = openPushed();
  EXPECT_FALSE(page->bgView()->isVisible());
  page->supplyOrDemandCellPressedWithRow(1);
  settle();
  SupplyAndNeedPaoPaoView *view = page->popView1();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(page->bgView()->isVisible());
  EXPECT_EQ(view->data().value("ID"), 8);
  EXPECT_EQ(view->delegate(), page);
  const QRect pageRect = page->view()->rect();
  EXPECT_NEAR(view->geometry().center().x(), pageRect.center().x(), 1);
  // The view stands 114 above the middle of the page. The tolerance of 1 absorbs the integer
  // rounding of QRect::center.
  EXPECT_NEAR(view->geometry().center().y(), pageRect.center().y() - 114, 1);
  // A tap on the dimmed page closes it; a pan does too.
  QTest::mouseClick(page->bgView(), Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  EXPECT_EQ(page->popView1(), nullptr);
  EXPECT_FALSE(page->bgView()->isVisible());
  page->supplyOrDemandCellPressedWithRow(0);
  // Press and move come without a release, so the pan itself has to close the view.
  QTest::mousePress(page->bgView(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseMove(page->bgView(), QPoint(40, 60));
  settle();
  EXPECT_EQ(page->popView1(), nullptr);
  EXPECT_FALSE(page->bgView()->isVisible());
}

TEST_F(PushToMeTest, ChatCallAndReportFromAPushedPost) {
  host.on(kPushPath, {.body = postsBody({7}, "1002417")});
  host.on("/API/ReportInfo", {.body = R"({"Result":1,"Message":""})"});
  PushToMeViewController *page = openPushed();
  // Taken from the page's own list, so the call below gets the map just as the page read it.
  const QVariantMap theirs = page->supplyOrDemandArr().first().toMap();

  // Avatars chat with the poster, never with oneself.
  page->iconButtonPressedWithRow(0);
  settle();
  auto *chat = qobject_cast<ChatViewController *>(top());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->chatter(), "1002417");
  EXPECT_EQ(chat->title(), "李娜");
  EXPECT_EQ(chat->info().value("ID"), 7);
  hubNav->popViewController(false);
  settle();
  // This post's CRUID is 100231, the member the requests are sent for, so no chat may be pushed
  // and the page stays on top.
  page->imgButtonPressedWithData(supplytest::post(9, "100231").toVariantMap());
  settle();
  EXPECT_EQ(top(), page);

  // The call asks first.
  page->didClickCallButtonWithData(theirs);
  settle();
  ASSERT_EQ(sheetButtons(), QStringList{"温馨提示"});
  EXPECT_EQ(page->selectedSupplyOrDemandDic().value("ID"), 7);
  // The button is found by its whole text, so the tap fails if the alert names another phone
  // number.
  ASSERT_TRUE(ui::AlertController::visibleAlertControllers().first()->tapButton("拨打电话:13912345672?"));
  settle();
  ASSERT_EQ(AddressOpener::requested().size(), 1);
  EXPECT_EQ(AddressOpener::requested().first(), QUrl("tel:13912345672"));

  // The report: the picker rises over the dimming, the second reason is "2".
  page->supplyOrDemandCellPressedWithRow(0);
  settle();
  page->popView1()->JBButtonPressed();
  // The picker slides on the test clock. Without this step its frame could not be compared with
  // the shown frame.
  clock->advance(1);
  settle();
  EXPECT_TRUE(page->backgroundView()->isVisible());
  EXPECT_EQ(page->reportTable()->QWidget::geometry(), page->reportTableShownFrame());
  EXPECT_EQ(page->reportTable()->bodyArray(), (QStringList{"欺诈骗钱", "色情暴力", "广告骚扰", "其他"}));
  // This page counts the reasons from 1, so row 1 goes out as type "2". The post page in
  // SupplyDetailActionsTest.cpp sends the same row as "1".
  page->okButtonPressedWithSelectedRow(1);
  ASSERT_TRUE(waitFor("/API/ReportInfo", 1));
  const TestHost::Request r = requestsTo("/API/ReportInfo").first();
  EXPECT_EQ(r.form("type"), "2");
  EXPECT_EQ(r.form("ztType"), "2");
  EXPECT_EQ(r.form("ztID"), "7");
  EXPECT_EQ(r.form("cruid"), "100231");
  EXPECT_EQ(r.form("content"), "");
  EXPECT_TRUE(hints().contains("举报成功，等待审核"));
  EXPECT_FALSE(page->backgroundView()->isVisible());
  // The dimming is already gone with the answer. The table slides back on the clock, so its hidden
  // frame is checked after the clock has moved.
  clock->advance(1);
  settle();
  EXPECT_EQ(page->reportTable()->QWidget::geometry(), page->reportTableHiddenFrame());
}

}  // namespace
