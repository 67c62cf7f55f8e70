// The declaration page: no toolbar on the own declaration, the layout for a
// pen friend, asking to be pen pals, the report and the letter editor
// addressed to the owner.
#include <QTextEdit>

#include "ActionWindow.h"
#include "Button.h"
#include "EditLetterViewController.h"
#include "LeaveMessageViewController.h"
#include "PenPalFixture.h"
#include "ReportTableView.h"

namespace {
using namespace penpaltest;

// Each test builds a declaration object, shows it on a page pushed through open(), then presses
// the page's buttons and checks what the page displays, which form fields reached the test host
// and which hints are up. The host's reply is set before the action that needs it, and the clock
// is moved by hand between asks. The signed-in member is 100231, 张伟, so a declaration with that id
// is his own and 1002417 is another member's.
class PenPalDetailTest : public PenPalFixture {
 protected:
  // The data is set before the push and the view load, so a layout built at load can already
  // depend on the owner and on isFriend.
  LeaveMessageViewController *open(const QJsonObject &d) {
    auto *page = new LeaveMessageViewController;
    page->setData(d.toVariantMap());
    nav->pushViewController(page, false);
    page->loadViewIfNeeded();
    pump();
    return page;
  }
};

TEST_F(PenPalDetailTest, ToolbarByOwnerAndFriendship) {
  LeaveMessageViewController *own = open(declaration("100231", "张伟"));
  EXPECT_EQ(own->toolbar(), nullptr);
  EXPECT_EQ(own->title(), "交友宣言");
  nav->popViewController(false);

  QJsonObject stranger = declaration("1002417", "李娜");
  LeaveMessageViewController *page = open(stranger);
  ASSERT_NE(page->toolbar(), nullptr);
  EXPECT_FALSE(page->addPenPalButton()->isHidden());
  // With the ask button shown, the write button starts at x = 130; for a pen friend, below, the
  // same 100 by 30 button starts at x = 20.
  EXPECT_EQ(page->writeLetterButton()->geometry(), QRect(130, 0, 100, 30));
  EXPECT_EQ(page->nameLabel()->text(), "李娜");
  EXPECT_EQ(page->titleLabel()->text(), "以笔会友");
  EXPECT_EQ(page->detailLabel()->toPlainText(), "喜欢写信");
  // Pairs with the last check of this test: a null LastAddress leaves the picture with an empty
  // geometry.
  EXPECT_FALSE(page->localImg()->geometry().isEmpty());
  nav->popViewController(false);

  QJsonObject pal = stranger;
  pal["isFriend"] = 1;
  // A JSON null has to come out as empty text in the labels.
  pal["Title"] = QJsonValue::Null;
  pal["LastAddress"] = QJsonValue::Null;
  page = open(pal);
  ASSERT_NE(page->toolbar(), nullptr);
  EXPECT_TRUE(page->addPenPalButton()->isHidden());
  EXPECT_EQ(page->writeLetterButton()->geometry(), QRect(20, 0, 100, 30));
  EXPECT_EQ(page->titleLabel()->text(), "");
  EXPECT_EQ(page->addressLabel()->text(), "");
  EXPECT_TRUE(page->localImg()->geometry().isEmpty());
}

TEST_F(PenPalDetailTest, AskHintsAndParameters) {
  QJsonObject d = declaration("1002417", "李娜");
  // Lives outside the loop, so it collects the codes of all four cases for the check at the end.
  QList<int> told;
  struct Case {
    const char *name;
    TestHost::Reply reply;
    const char *hint;
  };
  // Result 1 and Result 2 both count as sent; Result 0 and an HTTP 502 with an empty body share
  // one failure hint.
  for (const Case &c : {Case{"sent", {.body = result(1)}, "发送请求成功"},
                        Case{"Result 2", {.body = result(2)}, "发送请求成功"},
                        Case{"refused", {.body = result(0)}, "请求失败，请重试"},
                        Case{"server error", {.status = 502, .body = ""}, "请求失败，请重试"}}) {
    SCOPED_TRACE(c.name);
    // Each on the page opened afresh: an ask the host took is not sent again from that page.
    LeaveMessageViewController *page = open(d);
    page->setActionBlock([&](int what) { told << what; });
    host.on(kAction, c.reply);
    // Without this, an earlier case's request would satisfy the wait and be the one first()
    // returns.
    host.clearRequests();
    page->addPenPalButton()->click();
    ASSERT_TRUE(waitFor(kAction, 1));
    EXPECT_EQ(hints(), QStringList{c.hint});
    const TestHost::Request r = requestsTo(kAction).first();
    // The add_ fields carry the declaration's owner, the plain CRUID and Name the member who asks.
    EXPECT_EQ(r.form("add_CRUID"), "1002417");
    EXPECT_EQ(r.form("actionType"), "1");
    EXPECT_EQ(r.form("CRUID"), "100231");
    EXPECT_EQ(r.form("Name"), "张伟");
    EXPECT_EQ(r.form("add_Name"), "李娜");
    // Lets this hint run out; the next case compares the whole hint list, so a leftover caption
    // would fail it.
    clock->advance(3);
    pump();
  }
  // The block hears 1 for each ask, the refused and the failed one included.
  EXPECT_EQ(told, (QList<int>{1, 1, 1, 1}));
}

// One request a tap: a double click on 加为笔友 asks once; a refusal opens it
// again, and an ask the host took is not sent again from the page.
TEST_F(PenPalDetailTest, ADoubleClickAsksOnce) {
  LeaveMessageViewController *page = open(declaration("1002417", "李娜"));
  // The held answer keeps the first ask in flight while the second click lands.
  host.on(kAction, {.body = result(0), .hold = true});
  QTest::mouseClick(page->addPenPalButton(), Qt::LeftButton);
  QTest::mouseClick(page->addPenPalButton(), Qt::LeftButton);
  ASSERT_TRUE(host.waitForHeld(1));
  // Gives a second request time to arrive, so the count of 1 is not merely taken too early.
  settle();
  EXPECT_EQ(requestsTo(kAction).size(), 1);
  host.release();
  ASSERT_TRUE(waitFor(kAction, 1));
  EXPECT_EQ(hints(), QStringList{"请求失败，请重试"});
  clock->advance(3);
  pump();
  host.on(kAction, {.body = result(1)});
  QTest::mouseClick(page->addPenPalButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor(kAction, 2));
  EXPECT_EQ(hints(), QStringList{"发送请求成功"});
  // The total must stay at 2: the refused ask and the accepted one.
  QTest::mouseClick(page->addPenPalButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(waitFor(kAction, 2));
  EXPECT_EQ(requestsTo(kAction).size(), 2);
}

TEST_F(PenPalDetailTest, ReportNamesTheOwner) {
  LeaveMessageViewController *page = open(declaration("1002417", "李娜"));
  page->diandianButton()->click();
  ASSERT_NE(page->reportWindow(), nullptr);
  EXPECT_EQ(page->reportWindow()->titleString(), "请选择举报类型");
  EXPECT_EQ(page->reportWindow()->selectedRow(), 100);
  host.on("/API/ReportInfo", {.body = result(1)});
  // The chosen reason closes the picker and reaches the page.
  page->reportWindow()->closePopup();
  // The test calls the page's callback itself; row 2 goes out as type "2".
  page->selectedRow(2);
  ASSERT_TRUE(waitFor("/API/ReportInfo", 1));
  const TestHost::Request r = requestsTo("/API/ReportInfo").first();
  EXPECT_EQ(r.form("type"), "2");
  EXPECT_EQ(r.form("content"), "");
  // cruid is the member who reports, ztID the owner of the reported declaration.
  EXPECT_EQ(r.form("cruid"), "100231");
  EXPECT_EQ(r.form("ztType"), "2");
  EXPECT_EQ(r.form("ztID"), "1002417");
  EXPECT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return hints().contains("举报成功，等待审核");
  }));
}

TEST_F(PenPalDetailTest, WriteOpensTheEditorAddressedToTheOwner) {
  QJsonObject d = declaration("1002417", "李娜");
  d["phone"] = "13912345672";
  LeaveMessageViewController *page = open(d);
  QList<int> told;
  page->setActionBlock([&](int what) { told << what; });
  page->writeLetterButton()->click();
  // The cast gives null for any other page on top, so the assert checks both that a page opened
  // and that it is the editor.
  auto *editor = qobject_cast<EditLetterViewController *>(nav->topViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->type(), 1);
  EXPECT_EQ(editor->receverName(), "李娜");
  EXPECT_EQ(editor->receverTel(), "13912345672");
  EXPECT_EQ(editor->Cruid(), "1002417");
  // Writing is told as 2, where asking is told as 1.
  EXPECT_EQ(told, QList<int>{2});
}
}  // namespace
