// The single-choice pop-up: preset row, sliding table, the chosen row to
// the page, and the delayed hides on the clock.
#include <QPushButton>

#include <QPointer>

#include "ActionWindow.h"
#include "PopupFixture.h"
#include "ReportBodyCell.h"
#include "ReportFooterCell.h"
#include "ReportHeaderCell.h"
#include "ReportRequest.h"

// A namespace of its own: the test programs are built in unity batches.
namespace action_window_test {
// Drives the pop-up with clicks and a hand-moved clock, and checks which row is marked, what the
// delegate hears and where the table rests. Page plays the delegate and notes whether the window
// was still visible when it was told. The helpers reach cells by index path: section 0 holds the
// title, section 1 the choices, section 2 the buttons. A test shows the rows, lets the slide
// finish, clicks, and then moves the clock to either side of a hide.
struct Page : ActionWindowDelegate {
  QList<int> rows;
  bool windowShownWhenTold = false;
  ActionWindow *w = nullptr;
  void selectedRow(int row) override {
    rows << row;
    windowShownWhenTold = w && w->isVisible();
  }
};

class ActionWindowTest : public PopupFixture {
 protected:
  void SetUp() override {
    PopupFixture::SetUp();
    make();
  }
  void TearDown() override {
    // The pop-up goes before the base fixture tears down its host window. aw is a QPointer, so if
    // a parent had already destroyed the pop-up this would delete null.
    delete aw;
    PopupFixture::TearDown();
  }
  // Takes the frame from the current screen bounds, so a new screen size must be set first. The
  // old window is not deleted here; tests that rebuild delete it themselves.
  void make() {
    aw = ActionWindow::initWithFrame(ui::Screen::bounds().toRect());
    aw->setDelegate(&page);
    page.w = aw;
  }
  ui::TableView *table() const { return aw->table(); }
  // Reads the table without going through the window's getter.
  ReportTableView *peek() const { return aw->findChild<ReportTableView *>(); }
  ReportBodyCell *body(int row) const {
    return static_cast<ReportBodyCell *>(static_cast<ui::TableView *>(peek())->cellForRowAtIndexPath({1, row}));
  }
  QPushButton *ok() const {
    return static_cast<ReportFooterCell *>(static_cast<ui::TableView *>(peek())->cellForRowAtIndexPath({2, 0}))->okButton();
  }
  QPushButton *cancel() const {
    return static_cast<ReportFooterCell *>(static_cast<ui::TableView *>(peek())->cellForRowAtIndexPath({2, 0}))->cancelBtn();
  }
  // Collects marks in ascending row order, so a second mark would show up as a longer list. A row
  // without a cell is skipped.
  QList<int> marked() const {
    QList<int> out;
    for (int r = 0; r < peek()->bodyArray().size(); ++r)
      if (body(r) && body(r)->isChosen()) out << r;
    return out;
  }
  // Clicks by position, not on the cell object, so the table has to be slid into view before this
  // is called.
  void tapRow(int row) {
    auto *t = static_cast<ui::TableView *>(peek());
    clickWindowAt(t->viewport()->mapTo(window.get(), t->rectForRowAtIndexPath({1, row}).center()));
  }
  // Runs the clock through the whole slide, so later advances count from a table at rest.
  void open(const QStringList &rows) {
    aw->showWithData(rows);
    clock->advance(ActionWindow::kSlideSeconds);
  }

  Page page;
  QPointer<ActionWindow> aw;
};

// Preset 100 matches no row and, like the untouched default, leaves nothing marked; presets 0 and
// 1 mark their own row.
TEST_F(ActionWindowTest, PresetDecidesTheMarkAndWhatOkDoesAtOnce) {
  const struct {
    const char *page;
    bool setPreset;
    int preset;
    QString title;
    QList<int> mark;
  } cases[] = {
      {"report window", true, 100, "请选择举报类型", {}},
      {"default preset", false, 0, "请选择举报类型", {}},
      {"letter type", true, 0, "请选择书信类型", {0}},
      {"search setting", true, 1, "请选择被搜索权限", {1}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.page);
    delete aw;
    make();
    page.rows.clear();
    aw->setTitleString(c.title);
    // Skipped for the default case, which must see the window's own initial preset.
    if (c.setPreset) aw->setSelectedRow(c.preset);
    open(ReportRequest::reasons());
    EXPECT_TRUE(aw->isVisible());
    EXPECT_TRUE(aw->isKeyWindow());
    auto *header = static_cast<ReportHeaderCell *>(static_cast<ui::TableView *>(peek())->cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(header->titleLabel()->text(), c.title);
    EXPECT_EQ(marked(), c.mark);
    clickOn(ok());
    if (c.mark.isEmpty()) {
      // The same hint on every page, whatever the title; the window stays.
      EXPECT_TRUE(page.rows.isEmpty());
      EXPECT_EQ(hintsOn(aw), QStringList{QStringLiteral("请选择举报类型")});
      clock->advance(1);
      EXPECT_TRUE(aw->isVisible());
    } else {
      // A preset row counts as chosen without a tap, and the delegate hears of it while the window
      // is still up.
      EXPECT_EQ(page.rows, c.mark);
      EXPECT_TRUE(page.windowShownWhenTold);
    }
  }
}

// On a screen 320 wide the height is 54 + 33 per row + 40: five rows give 259, four give 226, none
// gives 94. Five rows at 375 wide give 279, so the parts are not the same on each screen.
TEST_F(ActionWindowTest, TableRestsAtTheBottomWithItsNaturalHeight) {
  const struct {
    double width, height;
    int rows, h;
  } cases[] = {{320, 568, 5, 54 + 5 * 33 + 40}, {320, 480, 4, 226}, {375, 667, 5, 279}, {320, 568, 0, 94}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.width * 100 + c.rows);
    delete aw;
    // The size comes first because both the host window and the pop-up are rebuilt for it.
    ui::Screen::setSize({c.width, c.height});
    makeWindow();
    make();
    // Before it is shown the table is a strip of zero height on the bottom edge, inset by 10 on
    // each side.
    EXPECT_EQ(frameOf(peek()), QRect(10, int(c.height), int(c.width - 20), 0));
    QStringList rows;
    for (int i = 0; i < c.rows; ++i) rows << QStringLiteral("第%1项").arg(i);
    aw->showWithData(rows);
    clock->advance(0.25);
    const QRect half = frameOf(peek());
    EXPECT_LT(half.y(), int(c.height));
    const int h = c.h;
    EXPECT_GT(half.y(), int(c.height) - h);
    clock->advance(0.25);
    // With five rows on 320 x 568 the top rests at 568 - 259 = 309.
    EXPECT_EQ(frameOf(peek()), QRect(10, int(c.height) - h, int(c.width - 20), h));
  }
}

// The steps bracket the delay: still up at 0.20 s, gone at 0.26 s.
TEST_F(ActionWindowTest, ChoiceIsReportedAtOnceAndTheWindowHidesAQuarterSecondLater) {
  open(ReportRequest::reasons());
  tapRow(2);
  EXPECT_EQ(marked(), QList<int>{2});
  clickOn(ok());
  EXPECT_EQ(page.rows, QList<int>{2});
  EXPECT_TRUE(aw->isVisible());
  clock->advance(0.2);
  EXPECT_TRUE(aw->isVisible());
  clock->advance(0.06);
  EXPECT_FALSE(aw->isVisible());
  EXPECT_FALSE(aw->isKeyWindow());
  EXPECT_TRUE(window->isKeyWindow());
  // The table is back at its starting strip by now, ready for the next slide.
  clock->advance(0.3);
  EXPECT_EQ(frameOf(peek()), QRect(10, 568, 300, 0));
  EXPECT_EQ(page.rows.size(), 1);
}

// Cancel is bracketed at 0.45 s and 0.55 s. The tap on row 2 is dropped, so the next showing marks
// preset 0 again.
TEST_F(ActionWindowTest, CancelHidesHalfASecondLaterWithoutTellingThePageAndThePresetReturns) {
  aw->setSelectedRow(0);
  open(ReportRequest::reasons());
  tapRow(2);
  clickOn(cancel());
  EXPECT_TRUE(page.rows.isEmpty());
  clock->advance(0.45);
  EXPECT_TRUE(aw->isVisible());
  clock->advance(0.1);
  EXPECT_FALSE(aw->isVisible());
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(frameOf(peek()), QRect(10, 568, 300, 0));
  open(ReportRequest::reasons());
  EXPECT_EQ(marked(), QList<int>{0});
  EXPECT_TRUE(page.rows.isEmpty());
}

TEST_F(ActionWindowTest, WithoutADelegateOkDoesNothingAndTheWindowStays) {
  aw->setDelegate(nullptr);
  open(ReportRequest::reasons());
  tapRow(1);
  clickOn(ok());
  // One second is longer than either hide delay, so a hide started by OK would have shown by now.
  clock->advance(1);
  EXPECT_TRUE(aw->isVisible());
  EXPECT_TRUE(page.rows.isEmpty());
  // The table handed its row on (to the window), so its choice is used up.
  EXPECT_TRUE(marked().isEmpty());
}

// The second show comes before the clock moves, while the first hide is still due. That hide must
// not close the window now showing.
TEST_F(ActionWindowTest, ShowingAgainRightAfterAChoiceIsNotClosedByTheOldHide) {
  aw->setSelectedRow(0);
  open(ReportRequest::reasons());
  clickOn(ok());
  aw->showWithData(ReportRequest::reasons());
  clock->advance(1);
  EXPECT_TRUE(aw->isVisible());
  EXPECT_TRUE(aw->isKeyWindow());
}

TEST_F(ActionWindowTest, BackgroundCoversThePageAndSwallowsItsTaps) {
  auto *beneath = new QPushButton(QStringLiteral("页面按钮"), root->view());
  beneath->setGeometry(20, 100, 120, 40);
  beneath->show();
  int clicked = 0;
  QObject::connect(beneath, &QPushButton::clicked, [&] { ++clicked; });
  open(ReportRequest::reasons());
  EXPECT_EQ(aw->parentWidget(), window.get());
  EXPECT_EQ(frameOf(aw), window->rect());
  EXPECT_FALSE(aw->backgroundPattern().isNull());
  // This is the centre of the button beneath: 20 + 60 across, 100 + 20 down.
  clickWindowAt(QPoint(80, 120));
  EXPECT_EQ(clicked, 0);
  EXPECT_TRUE(aw->isVisible());
}

}  // namespace action_window_test
