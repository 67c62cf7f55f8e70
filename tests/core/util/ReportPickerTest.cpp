// The report table as a page shows it over its dimming view, and the report
// request that every reporting page sends.
#include <QPushButton>
#include <memory>

#include "ApiRequestHandle.h"
#include "BackGroundView.h"
#include "HostConfig.h"
#include "Preferences.h"
#include "PopupFixture.h"
#include "ReportBodyCell.h"
#include "ReportFooterCell.h"
#include "ReportHeaderCell.h"
#include "ReportRequest.h"
#include "ReportTableView.h"
#include "StatusHud.h"
#include "TestHost.h"
#include "TestSupport.h"

// A namespace of its own: the test programs are built in unity batches.
namespace report_picker_test {

// The first half drives the report table with clicks in the phone window, and this recorder stands
// in for the page to note what the delegate hears. A tap marks one reason; OK then hands its row
// over once and clears it, or shows a hint if nothing valid is chosen. The second half passes rows
// straight to ReportRequest and follows each round at a local test host: the fields sent, the
// loading text, and the hint that only a success brings. Hints run on the test clock, while
// replies are waited for, so rounds must do both before the next begins.
struct ReportRecorder : ReportTableViewDelegate {
  QList<int> oks;
  int cancels = 0;
  void cancelBtnPressed() override { ++cancels; }
  void okButtonPressedWithSelectedRow(int row) override { oks << row; }
};

class ReportPickerTest : public PopupFixture {
 protected:
  void SetUp() override {
    PopupFixture::SetUp();
    build();
  }
  // As a reporting page builds it: hidden dimming view, then the table
  // with the title, the four reasons and the page as delegate, on screen.
  void build() {
    // Sizes are read from the current screen, so a test that changes the screen must call this
    // again to get a matching table.
    const double w = ui::Screen::width();
    dim = BackGroundView::initWithFrame(root->view()->rect(), root->view());
    dim->hide();
    table = ReportTableView::initWithFrame(QRect(), ui::TableView::Style::Plain, root->view());
    table->setTitleString(QStringLiteral("选择举报类型"));
    table->setBodyArray(ReportRequest::reasons());
    table->setReportDelegate(&page);
    // The 4 must match the number of reasons: the height is the sum of the header, four body rows
    // and the footer, so the rows fit without scrolling.
    const int h = qRound(ReportTableView::naturalHeight(4, ui::Screen::width()));
    table->setGeometry(10, qRound(ui::Screen::height()) - h - 64, qRound(w - 20), h);
    dim->show();
    // The table is raised after the dimming view; left beneath it, it would not get the taps,
    // because the dimming view takes them.
    dim->raise();
    table->raise();
    table->show();
    table->reloadData();
  }
  ui::TableView *asTable() const { return table; }
  // Section 0 holds the header, section 1 the reasons and section 2 the footer. The cast is not
  // checked, so the path must stay in section 1. Callers test for null where a row may have no
  // cell.
  ReportBodyCell *body(int row) const {
    return static_cast<ReportBodyCell *>(asTable()->cellForRowAtIndexPath({1, row}));
  }
  ReportFooterCell *footer() const {
    return static_cast<ReportFooterCell *>(asTable()->cellForRowAtIndexPath({2, 0}));
  }
  // Reads the marks from the cells and not from selectedRow(), so a choice that changed without
  // its mark following shows up as a difference.
  QList<int> marked() const {
    QList<int> rows;
    for (int r = 0; r < table->bodyArray().size(); ++r)
      if (body(r) && body(r)->isChosen()) rows << r;
    return rows;
  }
  // The click is aimed at a window point and not handed to the table, so a view lying over the row
  // would get it instead.
  void tapRow(int row) {
    const QRect r = asTable()->rectForRowAtIndexPath({1, row});
    clickWindowAt(asTable()->viewport()->mapTo(window.get(), r.center()));
  }

  ReportRecorder page;
  BackGroundView *dim = nullptr;
  ReportTableView *table = nullptr;
};

TEST_F(ReportPickerTest, RowsAndCellsFollowTheScreenWidth) {
  struct Case {
    double width;
    int header, body, footer, natural4;
  };
  // 320: 14 + 40, 13 + 20, 40; at 375 every designed value is scaled by 375 / 320
  // and the sum is rounded once (56.4 + 4 × 35.2 + 46.9).
  const Case cases[] = {{320, 54, 33, 40, 54 + 4 * 33 + 40}, {375, 56, 35, 47, 244}};
  for (const Case &c : cases) {
    // The screen must change first, because the new window and table take their sizes from it; the
    // table built in SetUp still has the old width.
    ui::Screen::setSize({c.width, 667});
    makeWindow();
    build();
    SCOPED_TRACE(c.width);
    EXPECT_EQ(qRound(ReportTableView::headerRowHeight(c.width)), c.header);
    EXPECT_EQ(qRound(ReportTableView::bodyRowHeight(c.width)), c.body);
    EXPECT_EQ(qRound(ReportTableView::footerRowHeight(c.width)), c.footer);
    // Rounding each row before adding would give 56 + 4 × 35 + 47 = 243 at 375 points, one less
    // than the expected 244. Only text and button heights scale; the 40 and 20 points of padding
    // in the header and body rows do not.
    EXPECT_EQ(qRound(ReportTableView::naturalHeight(4, ui::Screen::width())), c.natural4);
    EXPECT_EQ(asTable()->numberOfSections(), 3);
    EXPECT_EQ(asTable()->numberOfRowsInSection(1), 4);
    EXPECT_EQ(qRound(asTable()->contentHeight()), c.natural4);
    const double s = c.width / 320;
    auto *header = static_cast<ReportHeaderCell *>(asTable()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->reuseIdentifier(), QStringLiteral("HEADERCELL"));
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("选择举报类型"));
    EXPECT_EQ(header->titleLabel()->geometry(), QRect(0, 20, qRound(c.width - 20), qRound(14 * s)));
    ReportBodyCell *b = body(3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->reuseIdentifier(), QStringLiteral("BODYCELL"));
    EXPECT_EQ(b->bodyLabel()->text(), QStringLiteral("其他"));
    EXPECT_EQ(b->bodyLabel()->geometry(), QRect(10, 10, qRound(c.width - 40), qRound(13 * s)));
    // The mark scales but its extra 10 points do not: 22 at 320, and 14.06 + 10, rounded to 24, at
    // 375. Its left edge is at 268 or 321, so at both widths it ends 10 points short of the row's
    // edge (290 of 300, 345 of 355).
    const int side = qRound(12 * s + 10);
    EXPECT_EQ(b->selectedImg()->geometry(), QRect(qRound(c.width - 40 - 12 * s), 5, side, side));
    ReportFooterCell *f = footer();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->reuseIdentifier(), QStringLiteral("FOOTERCELL"));
    EXPECT_EQ(f->cancelBtn()->text(), QStringLiteral("取消"));
    EXPECT_EQ(f->okButton()->text(), QStringLiteral("确定"));
    EXPECT_EQ(f->cancelBtn()->geometry(), QRect(0, 0, qRound(c.width / 2 - 10), qRound(40 * s)));
    // Half the page less 10 points each; the second ends at the row's edge
    // (the row is the page less 20 points wide), inside it.
    EXPECT_EQ(f->okButton()->geometry(),
              QRect(qRound(c.width - 20) - qRound(c.width / 2 - 10), 0, qRound(c.width / 2 - 10), qRound(40 * s)));
    // Rounding is the risk here. At 375 the button width is 177.5, rounded to 178, so the second
    // button starts at 355 - 178 = 177. Started at 178 it would stick out of the row by one point.
    EXPECT_TRUE(f->rect().contains(f->okButton()->geometry()));
  }
}

TEST_F(ReportPickerTest, ReasonsShowInOrderWithTheirMarks) {
  EXPECT_EQ(ReportRequest::reasons(), (QStringList{QStringLiteral("欺诈骗钱"), QStringLiteral("色情暴力"),
                                                  QStringLiteral("广告骚扰"), QStringLiteral("其他")}));
  for (int r = 0; r < 4; ++r) EXPECT_EQ(body(r)->bodyLabel()->text(), ReportRequest::reasons()[r]);
  // The two marks are different pictures.
  EXPECT_FALSE(body(0)->selectedImg()->image().isNull());
  const QImage unmarked = body(0)->selectedImg()->image();
  tapRow(0);
  // The cell is asked for again after the tap and not kept from before, so the check sees whatever
  // cell the row shows now.
  EXPECT_NE(body(0)->selectedImg()->image(), unmarked);
}

TEST_F(ReportPickerTest, ANewTableHasNothingChosenAndOkOnlyAsksForAChoice) {
  // 100 is the value for no choice; it lies outside any row of this list.
  EXPECT_EQ(table->selectedRow(), 100);
  EXPECT_TRUE(marked().isEmpty());
  clickOn(footer()->okButton());
  EXPECT_TRUE(page.oks.isEmpty());
  EXPECT_EQ(hintsOn(window.get()), QStringList{QStringLiteral("请选择举报类型")});
  EXPECT_TRUE(table->isVisible());
  // The two steps place the end of the hint between 0.4 and 0.6 seconds on the test clock, without
  // real waiting.
  clock->advance(0.4);
  EXPECT_EQ(hintsOn(window.get()).size(), 1);
  clock->advance(0.2);
  EXPECT_TRUE(hintsOn(window.get()).isEmpty());
}

// The tap lists cover a change of mind, where {1, 2} reports 2, and a second tap on the same row,
// where {2, 2} keeps the mark instead of removing it. No round resets the table, because OK itself
// must have cleared the choice.
TEST_F(ReportPickerTest, TappingAReasonMarksOnlyThatRowAndOkReportsItOnce) {
  const struct {
    QList<int> taps;
    int reported;
  } cases[] = {{{0}, 0}, {{3}, 3}, {{1, 2}, 2}, {{2, 2}, 2}};
  for (const auto &c : cases) {
    page.oks.clear();
    for (int r : c.taps) tapRow(r);
    EXPECT_EQ(marked(), QList<int>{c.reported});
    EXPECT_EQ(table->selectedRow(), c.reported);
    clickOn(footer()->okButton());
    // The whole list is compared, so a second report of the same tap would fail as well.
    EXPECT_EQ(page.oks, QList<int>{c.reported});
    // Used once: the next display shows no mark.
    EXPECT_EQ(table->selectedRow(), 100);
    EXPECT_TRUE(marked().isEmpty());
    EXPECT_TRUE(hintsOn(window.get()).isEmpty());
  }
}

TEST_F(ReportPickerTest, CancelClearsTheChoiceAndTellsThePage) {
  tapRow(1);
  clickOn(footer()->cancelBtn());
  EXPECT_EQ(page.cancels, 1);
  EXPECT_TRUE(page.oks.isEmpty());
  EXPECT_EQ(table->selectedRow(), 100);
  EXPECT_TRUE(marked().isEmpty());
  // Pressing OK after the cancel shows that the old choice is really gone: it asks for a choice
  // instead of reporting row 1.
  clickOn(footer()->okButton());
  EXPECT_TRUE(page.oks.isEmpty());
  EXPECT_EQ(hintsOn(window.get()), QStringList{QStringLiteral("请选择举报类型")});
}

// Paths {0, 0} and {2, 0} have the same row number as the first reason, so a table that looked at
// the row but not at the section would choose reason 0 here.
TEST_F(ReportPickerTest, HeaderAndFooterRowsAreNotChoices) {
  const QRect header = asTable()->rectForRowAtIndexPath({0, 0});
  clickWindowAt(asTable()->viewport()->mapTo(window.get(), header.center()));
  // Between the two footer buttons.
  const QRect foot = asTable()->rectForRowAtIndexPath({2, 0});
  clickWindowAt(asTable()->viewport()->mapTo(window.get(), QPoint(qRound(ui::Screen::width() / 2) - 5, foot.center().y())));
  EXPECT_EQ(table->selectedRow(), 100);
  EXPECT_TRUE(marked().isEmpty());
}

TEST_F(ReportPickerTest, APresetOutsideTheListCountsAsNoChoice) {
  // With four reasons the valid rows are 0 to 3, so 4 and -1 are the nearest values outside on
  // either side.
  for (int preset : {4, 7, -1, 100}) {
    SCOPED_TRACE(preset);
    table->setSelectedRow(preset);
    table->reloadData();
    EXPECT_TRUE(marked().isEmpty());
    table->okButtonPressed();
    EXPECT_TRUE(page.oks.isEmpty());
    EXPECT_EQ(hintsOn(window.get()).value(0), QStringLiteral("请选择举报类型"));
    // Lets this round's hint end, so that the first hint found in the next round is its own.
    clock->advance(1);
  }
  table->setBodyArray({});
  // Row 0 is valid in the full list but not in an empty one, so the range must follow the current
  // list.
  table->setSelectedRow(0);
  table->reloadData();
  table->okButtonPressed();
  EXPECT_TRUE(page.oks.isEmpty());
}

// OK clears the choice only when it hands it to a delegate. Without one it neither reports nor
// clears nor hints, while Cancel clears the choice in either case.
TEST_F(ReportPickerTest, WithoutADelegateOkKeepsTheChoice) {
  table->setReportDelegate(nullptr);
  tapRow(2);
  clickOn(footer()->okButton());
  EXPECT_EQ(table->selectedRow(), 2);
  EXPECT_TRUE(hintsOn(window.get()).isEmpty());
  clickOn(footer()->cancelBtn());
  EXPECT_EQ(table->selectedRow(), 100);
}

TEST_F(ReportPickerTest, DimmingViewTakesTheTapsMeantForThePage) {
  table->hide();
  auto *beneath = new QPushButton(QStringLiteral("页面按钮"), root->view());
  beneath->setGeometry(20, 100, 120, 40);
  beneath->show();
  // The button was added after the dimming view and so lies above it; this puts the dimming view
  // on top again. The click at (80, 120) is the button's centre: 20 + 120 / 2 and 100 + 40 / 2.
  dim->raise();
  int clicked = 0;
  QObject::connect(beneath, &QPushButton::clicked, [&] { ++clicked; });
  clickWindowAt(QPoint(80, 120));
  EXPECT_EQ(clicked, 0);
  dim->hide();
  clickWindowAt(QPoint(80, 120));
  EXPECT_EQ(clicked, 1);
  // Grey 100 at 70 % over the white page: 0.7 × 100 + 0.3 × 255.
  dim->show();
  const QImage img = window->grab().toImage();
  const QColor c = img.pixelColor(300, 500);
  // The blend comes to 146.5, so the tolerance of 2 covers rounding of the colour and of the
  // opacity. Equal red and blue show that the dimming adds no tint.
  EXPECT_NEAR(c.red(), 147, 2);
  EXPECT_EQ(c.red(), c.blue());
}

// ---- the report request ----

class ReportRequestTest : public PopupFixture {
 protected:
  void SetUp() override {
    PopupFixture::SetUp();
    HostConfig::setApiHost(host.baseUrl());
    // The request takes its "cruid" field from this record; the number 10086 arrives at the host
    // as text.
    Preferences::standard().setObject(QStringLiteral("userInfo"), QVariantMap{{"cruID", 10086}});
    handle = std::make_unique<ApiRequestHandle>();
  }
  void TearDown() override {
    // The handle is destroyed first, while the host and the window still exist. The status display
    // is reached through static calls, so it is hidden here or it could stay up for the next test.
    handle.reset();
    Preferences::standard().removeObject(QStringLiteral("userInfo"));
    HostConfig::reset();
    ui::StatusHud::hideStatus();
    PopupFixture::TearDown();
  }
  // The path as the host sees it.
  static QString wirePath() { return QStringLiteral("/API/ReportInfo"); }

  TestHost host;
  std::unique_ptr<ApiRequestHandle> handle;
};

// The two senders number the same reason differently: the report table sends row + 1, "1" to "4",
// and the action window sends the row itself, "0" to "3". The fourth reason is thus "4" from a
// circle page but "3" from the member detail.
TEST_F(ReportRequestTest, EachCallerKindSendsItsCodeAndItem) {
  host.on(wirePath(), {.body = R"({"Result":1})"});
  struct Case {
    const char *caller;
    bool fromTable;
    int row;
    QString ztType, ztID, type;
  };
  const Case cases[] = {
      {"supply list", true, 0, "2", "501", "1"},
      {"pushed posts", true, 1, "2", "502", "2"},
      {"circle post detail", true, 2, "2", "C-9", "3"},
      {"circle page", true, 3, "3", "88", "4"},
      {"status post detail", true, 3, "3", "s1", "4"},
      {"group settings", true, 0, "2", "123", "1"},
      {"supply detail", false, 0, "2", "501", "0"},
      {"member detail", false, 3, "2", "20001", "3"},
      {"pen-pal page", false, 2, "2", "30003", "2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caller);
    host.clearRequests();
    const bool sent = c.fromTable ? ReportRequest::sendFromReportTable(handle.get(), c.row, c.ztType, c.ztID)
                                  : ReportRequest::sendFromActionWindow(handle.get(), root, c.row, c.ztType, c.ztID);
    ASSERT_TRUE(sent);
    // This must hold before the first request is read, since first() needs a list that is not
    // empty.
    ASSERT_TRUE(host.waitForRequests(1));
    const TestHost::Request r = host.requests().first();
    EXPECT_EQ(r.method, QStringLiteral("POST"));
    EXPECT_EQ(r.path, wirePath());
    QStringList keys;
    for (const auto &f : r.formFields) keys << f.first;
    // Sorting makes the check independent of the order of the fields, while comparing the full
    // list still catches an extra or missing one.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"content", "cruid", "type", "ztID", "ztType"}));
    EXPECT_EQ(r.form("type"), c.type);
    EXPECT_EQ(r.form("content"), QString(""));
    EXPECT_FALSE(r.form("content").isNull());
    EXPECT_EQ(r.form("cruid"), QStringLiteral("10086"));
    EXPECT_EQ(r.form("ztType"), c.ztType);
    EXPECT_EQ(r.form("ztID"), c.ztID);
    // The loading display ends when the reply has been handled, so the next round starts with
    // nothing from this one under way.
    ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }));
    clock->advance(3);  // the hint of this round goes
  }
}

// Rows -1 and 4 lie just outside the four reasons and 100 is the table's value for no choice. Both
// senders report the refusal by returning false, and a null handle is refused the same way.
TEST_F(ReportRequestTest, RowsThatAreNotReasonsSendNothing) {
  for (int row : {-1, 4, 100}) {
    EXPECT_FALSE(ReportRequest::sendFromReportTable(handle.get(), row, "2", "1"));
    EXPECT_FALSE(ReportRequest::sendFromActionWindow(handle.get(), root, row, "2", "1"));
  }
  EXPECT_FALSE(ReportRequest::sendFromReportTable(nullptr, 0, "2", "1"));
  // Gives a request started by mistake a turn of the event loop before the count is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(host.requestCount(), 0);
}

// The id is sent as text as it stands, so "0123" keeps its zero. A record without an id, or no
// record at all, still sends the report, with the literal text "(null)" in the field.
TEST_F(ReportRequestTest, MemberIdIsFormattedAsText) {
  host.on(wirePath(), {.body = R"({"Result":0})"});
  const struct {
    QVariant record;
    QString cruid;
  } cases[] = {{QVariantMap{{"cruID", "0123"}}, "0123"}, {QVariantMap{{"sName", "x"}}, "(null)"}, {QVariant(), "(null)"}};
  for (const auto &c : cases) {
    host.clearRequests();
    Preferences::standard().setObject(QStringLiteral("userInfo"), c.record);
    ReportRequest::sendFromReportTable(handle.get(), 0, "2", "1");
    ASSERT_TRUE(host.waitForRequests(1));
    EXPECT_EQ(host.requests().first().form("cruid"), c.cruid);
    ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }));
  }
}

TEST_F(ReportRequestTest, LoadingTextShowsWhileTheReportIsUnderWay) {
  // With hold set, the host keeps its reply back until release(), so the loading text can be
  // checked while the request is certainly unanswered.
  host.on(wirePath(), {.body = R"({"Result":1})", .hold = true});
  ReportRequest::sendFromReportTable(handle.get(), 1, "2", "7");
  ASSERT_TRUE(host.waitForRequests(1));
  EXPECT_TRUE(ui::StatusHud::isVisible());
  EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("请稍后..."));
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }));
}

// Result counts as 1 both as a number and as text. The status matters too: the last reply says 1
// but comes with 500, so no hint may show. Each reply is tried through both senders, which must
// agree.
TEST_F(ReportRequestTest, SuccessHintOnlyOnResultOneOnEitherKindOfPage) {
  const struct {
    const char *name;
    std::string body;
    int status;
    bool hint;
  } replies[] = {{"result 1", R"({"Result":1})", 200, true},
                 {"result 1 as text", R"({"Result":"1"})", 200, true},
                 {"result 0", R"({"Result":0,"Message":"x"})", 200, false},
                 {"not json", "<html>", 200, false},
                 {"server error", R"({"Result":1})", 500, false}};
  for (const auto &reply : replies) {
    for (bool fromTable : {true, false}) {
      SCOPED_TRACE(std::string(reply.name) + (fromTable ? " / table" : " / window"));
      host.on(wirePath(), {.status = reply.status, .body = reply.body});
      host.clearRequests();
      if (fromTable) ReportRequest::sendFromReportTable(handle.get(), 0, "2", "1");
      else ReportRequest::sendFromActionWindow(handle.get(), root, 0, "2", "1");
      ASSERT_TRUE(host.waitForRequests(1));
      ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }));
      // Runs what is still queued after the loading display has gone, so that a hint put up late
      // is counted too.
      QCoreApplication::processEvents();
      const QStringList hints = hintsOn(window.get());
      EXPECT_EQ(hints, reply.hint ? QStringList{QStringLiteral("举报成功，等待审核")} : QStringList{});
      // The hint must be gone before the next round, or a reply that expects no hint would find
      // this one.
      clock->advance(3);
    }
  }
}

}  // namespace report_picker_test
