// A table at a new width: the rows in sight take their heights at once, the
// rest when idle; once idle every row lies where a table built at that width
// puts it, and the first row in sight stays where it was.
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>

#include "TableFixture.h"

namespace {

// Rows of wrapped text: the lines a row takes at a width, so heights do not
// scale with it (a scaled estimate is always wrong somewhere). Lines of a
// fractional height, as a font's are, so that rows lie between pixels.
double wrappedHeight(int row, int width) {
  const int chars = 10 + (row * 37) % 120;
  const int perLine = std::max(1, (width - 20) / 14);
  return 12.25 + 17.625 * ((chars + perLine - 1) / perLine);
}

class TableViewWidthTest : public TableFixture {
 protected:
  void makeWrappedTable(int rows) {
    source.rows = {rows};
    source.height = [this](const ui::IndexPath &p) {
      ++asked;
      return wrappedHeight(idOf(p.row), table->viewport()->width());
    };
    makeTable();
    // The phone's width to start from.
    table->setGeometry(0, 0, 375, kHeight);
    table->reloadData();
  }
  // The row's data: its position unless rows moved.
  int idOf(int row) const { return ids.empty() ? row : ids[size_t(row)]; }
  // Turns the event loop until no row is left at a scaled height.
  void waitForMeasured() {
    QElapsedTimer t;
    t.start();
    while (table->rowsToMeasure() > 0 && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(table->rowsToMeasure(), 0) << "rows still at scaled heights after 10 s of idle";
  }
  // Every row where a table built at `width` puts it.
  void expectRowsAsBuiltAt(int width, double (*heightAt)(int row, int width) = wrappedHeight) {
    const int rows = source.rows[0];
    double top = 0;
    int wrong = 0;
    for (int row = 0; row < rows; ++row) {
      const QRect r = table->rectForRowAtIndexPath({0, row});
      const double h = heightAt(idOf(row), width);
      if (r.top() != int(std::floor(top)) || r.height() != int(std::floor(top + h)) - int(std::floor(top))) ++wrong;
      top += h;
    }
    EXPECT_EQ(wrong, 0) << "rows not where a table built at " << width << " puts them";
    EXPECT_DOUBLE_EQ(table->contentHeight(), top);
  }
  // The row under a point of the viewport and how far into it the point lies.
  std::pair<ui::IndexPath, int> under(QPoint at) const {
    const int y = at.y() + table->contentOffset().y();
    const ui::IndexPath path = table->indexPathForRowAtPoint(QPoint(at.x(), y));
    return {path, y - table->rectForRowAtIndexPath(path).top()};
  }
  // How far the last row's end lies above the viewport's bottom (negative: cut).
  int lastRowGap() const {
    const QRect last = table->rectForRowAtIndexPath({0, source.rows[0] - 1});
    return table->viewport()->height() - (last.top() + last.height() - table->contentOffset().y());
  }
  int asked = 0;
  std::vector<int> ids;
};

struct WidthCase {
  const char *name;
  int rows;
  int firstRow;      // the row scrolled to the top (-1: the list at its top)
  int into;          // pixels of it above the top
  int width;         // the new width
  bool measuredAtOnce;
};

class TableViewWidthCases : public TableViewWidthTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(TableViewWidthCases, RowsInSightAtOnceTheRestWhenIdleAndTheTopRowStays) {
  const WidthCase c = GetParam();
  makeWrappedTable(c.rows);
  if (c.firstRow >= 0) {
    table->setContentOffset(QPoint(0, table->rectForRowAtIndexPath({0, c.firstRow}).top() + c.into));
    ASSERT_EQ(table->indexPathsForVisibleRows().value(0), (ui::IndexPath{0, c.firstRow}));
  }
  const ui::IndexPath top = table->indexPathsForVisibleRows().value(0);
  const double fraction = double(table->contentOffset().y() - table->rectForRowAtIndexPath(top).top()) /
                          table->rectForRowAtIndexPath(top).height();

  asked = 0;
  table->setGeometry(0, 0, c.width, kHeight);
  if (c.measuredAtOnce) {
    EXPECT_EQ(table->rowsToMeasure(), 0);
  } else {
    EXPECT_LT(asked, c.rows / 4) << "a new width asked the heights of rows far from sight at once";
    EXPECT_GT(table->rowsToMeasure(), 0);
  }
  // What the member sees is right at once: the rows in sight at their heights, as wide as the list.
  for (const ui::IndexPath &p : table->indexPathsForVisibleRows()) {
    EXPECT_DOUBLE_EQ(table->geometry().rowHeight(p), wrappedHeight(p.row, c.width)) << p.row;
    EXPECT_EQ(table->cellForRowAtIndexPath(p)->width(), c.width) << p.row;
  }
  const auto expectTopRowKept = [&](const char *when) {
    ASSERT_FALSE(table->indexPathsForVisibleRows().isEmpty());
    EXPECT_EQ(table->indexPathsForVisibleRows().value(0), top) << when;
    // The same share of the row as drawn above the top, to the nearest pixel.
    const QRect r = table->rectForRowAtIndexPath(top);
    EXPECT_NEAR(table->contentOffset().y(), r.top() + fraction * r.height(), 0.5) << when;
  };
  expectTopRowKept("at once");

  waitForMeasured();
  expectRowsAsBuiltAt(c.width);
  expectTopRowKept("once idle");
  for (const ui::IndexPath &p : table->indexPathsForVisibleRows())
    EXPECT_EQ(table->cellForRowAtIndexPath(p)->geometry().top(),
              table->rectForRowAtIndexPath(p).top() - table->contentOffset().y())
        << p.row;
}

INSTANTIATE_TEST_SUITE_P(
    Widths, TableViewWidthCases,
    ::testing::Values(WidthCase{"WiderInTheMiddle", 3000, 1500, 7, 690, false},
                      WidthCase{"NarrowerInTheMiddle", 3000, 1500, 7, 320, false},
                      WidthCase{"WiderAtTheTop", 3000, -1, 0, 690, false},
                      WidthCase{"NarrowerNearTheEnd", 3000, 2980, 3, 320, false},
                      // Dozens of idle turns above the top row before it is reached.
                      WidthCase{"WiderDeepInALongList", 40000, 30000, 11, 690, false},
                      WidthCase{"AShortListAtOnce", 40, 10, 5, 690, true}),
    [](const ::testing::TestParamInfo<WidthCase> &info) { return std::string(info.param.name); });

// Rows whose fonts and gaps grow with the page: taller lines and fewer
// characters a line as they grow. The growth is bounded by the window's
// height, so a window made shorter or taller alone changes it.
double grownHeight(int row, int width) {
  const double g = ui::Screen::pointsFor(width);
  const int chars = 10 + (row * 37) % 120;
  const int perLine = std::max(1, int((width - 20) / (14 * g)));
  // On the 1/64-pixel grid the geometry keeps heights on.
  return std::round(64 * (12.25 * g + 17.625 * g * ((chars + perLine - 1) / perLine))) / 64;
}

struct GrowthCase {
  const char *name;
  int rows;
  QSize from, to;  // the window's sizes, which the table fills
};

void PrintTo(const GrowthCase &c, std::ostream *os) { *os << c.name; }

class TableViewGrowthCases : public TableViewWidthTest, public ::testing::WithParamInterface<GrowthCase> {};

// A new growth is met as a new width is: the rows in sight at once, the rest
// when idle, the first row in sight kept; once idle every row lies where a
// table built at the new size puts it.
TEST_P(TableViewGrowthCases, RowsFollowTheGrowthAsTheyFollowTheWidth) {
  const GrowthCase c = GetParam();
  const auto fill = [&](QSize size) {
    window->resize(size);
    table->setGeometry(0, 0, size.width(), size.height());
  };
  source.rows = {c.rows};
  source.height = [this](const ui::IndexPath &p) { return grownHeight(p.row, table->viewport()->width()); };
  makeTable();
  fill(c.from);
  table->reloadData();
  ASSERT_EQ(ui::Screen::size(), QSizeF(c.from));
  table->setContentOffset(QPoint(0, table->rectForRowAtIndexPath({0, c.rows / 2}).top() + 7));
  const ui::IndexPath top = table->indexPathsForVisibleRows().value(0);
  ASSERT_EQ(top, (ui::IndexPath{0, c.rows / 2}));
  const double fraction = 7.0 / table->rectForRowAtIndexPath(top).height();
  const double growthBefore = ui::Screen::pointsFor(c.from.width());

  asked = 0;
  source.height = [this](const ui::IndexPath &p) {
    ++asked;
    return grownHeight(p.row, table->viewport()->width());
  };
  fill(c.to);
  ASSERT_EQ(ui::Screen::size(), QSizeF(c.to));
  ASSERT_NE(growthBefore, ui::Screen::pointsFor(c.to.width())) << "the case changes no growth";
  if (c.rows > ui::TableView::kRowsMeasuredAtOnce) {
    EXPECT_LT(asked, c.rows / 4) << "a new growth asked the heights of rows far from sight at once";
    EXPECT_GT(table->rowsToMeasure(), 0);
  }
  ASSERT_FALSE(table->indexPathsForVisibleRows().isEmpty());
  for (const ui::IndexPath &p : table->indexPathsForVisibleRows())
    EXPECT_DOUBLE_EQ(table->geometry().rowHeight(p), grownHeight(p.row, c.to.width())) << p.row;
  const auto expectTopRowKept = [&](const char *when) {
    EXPECT_EQ(table->indexPathsForVisibleRows().value(0), top) << when;
    const QRect r = table->rectForRowAtIndexPath(top);
    EXPECT_NEAR(table->contentOffset().y(), r.top() + fraction * r.height(), 1.0) << when;
  };
  expectTopRowKept("at once");
  waitForMeasured();
  expectRowsAsBuiltAt(c.to.width(), grownHeight);
  expectTopRowKept("once idle");
}

INSTANTIATE_TEST_SUITE_P(
    Growths, TableViewGrowthCases,
    ::testing::Values(GrowthCase{"ShorterWindow", 3000, {1200, 900}, {1200, 720}},
                      GrowthCase{"TallerWindow", 3000, {1200, 720}, {1200, 900}},
                      GrowthCase{"ShorterAndWider", 3000, {1200, 900}, {1280, 720}},
                      GrowthCase{"AShortListAtOnce", 40, {1200, 900}, {1200, 720}}),
    [](const ::testing::TestParamInfo<GrowthCase> &info) { return std::string(info.param.name); });

// Rows of one height (44 points, not grown) whose cells place their parts
// from the growth, as a chat list's row places its preview.
struct GrowthRow : ui::TableViewCell {
  GrowthRow() : ui::TableViewCell(CellStyle::Default, QStringLiteral("Grown")) {}
  void layoutSubviews() override {
    ui::TableViewCell::layoutSubviews();
    laidOutAt = ui::Screen::pointsFor(width());
  }
  double laidOutAt = 0;
};
struct GrowthRows : ScriptedTable {
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &) override {
    ui::TableViewCell *cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Grown"));
    return cell ? cell : new GrowthRow;
  }
};

// A row whose size stays is laid out again when the window made shorter or
// taller alone changes the growth, as it is at a new width.
TEST_F(TableViewWidthTest, ARowOfTheSameSizeIsLaidOutAgainAtANewGrowth) {
  GrowthRows rows;
  rows.rows = {5};
  // Gone before its rows' source.
  const std::unique_ptr<ui::TableView> owned(table = new ui::TableView(ui::TableView::Style::Plain, root->view()));
  table->setDataSource(&rows);
  table->setDelegate(&rows);
  table->show();
  for (const QSize size : {QSize(1200, 900), QSize(1200, 600), QSize(1200, 900)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    window->resize(size);
    table->setGeometry(QRect(QPoint(0, 0), size));
    if (table->visibleCells().isEmpty()) table->reloadData();
    ASSERT_EQ(table->visibleCells().size(), 5);
    for (ui::TableViewCell *cell : table->visibleCells()) {
      EXPECT_EQ(cell->height(), 44);
      EXPECT_DOUBLE_EQ(static_cast<GrowthRow *>(cell)->laidOutAt, ui::Screen::pointsFor(1200));
    }
  }
}

// Rows added and taken away while the rest still wait for their heights
// keep the right ones waiting.
TEST_F(TableViewWidthTest, RowChangesWhileRowsWaitKeepTheRightRowsWaiting) {
  for (int id = 0; id < 2000; ++id) ids.push_back(id);
  makeWrappedTable(2000);
  table->setContentOffset(QPoint(0, table->rectForRowAtIndexPath({0, 1000}).top()));
  table->setGeometry(0, 0, 690, kHeight);
  ASSERT_GT(table->rowsToMeasure(), 0);
  // A row in front of every other and one far below gone: heights at the new
  // width once idle, each row's its own.
  ids.insert(ids.begin(), 7001);
  source.rows = {2001};
  table->insertRowsAtIndexPaths({{0, 0}});
  ids.erase(ids.begin() + 1800);
  source.rows = {2000};
  table->deleteRowsAtIndexPaths({{0, 1800}});
  table->reloadRowsAtIndexPaths({{0, 1500}});
  waitForMeasured();
  expectRowsAsBuiltAt(690);
}

// A scroll to a row while the others wait puts it where asked, and it stays
// there while the rest are measured.
TEST_F(TableViewWidthTest, AScrollToARowWhileRowsWaitPutsItWhereAsked) {
  makeWrappedTable(3000);
  table->setGeometry(0, 0, 600, kHeight);
  ASSERT_GT(table->rowsToMeasure(), 0);
  const ui::IndexPath target{0, 2500};
  const auto offCentre = [&] {
    const QRect r = table->rectForRowAtIndexPath(target);
    return r.top() + r.height() / 2 - table->contentOffset().y() - table->viewport()->height() / 2;
  };
  table->scrollToRowAtIndexPath(target, ui::TableView::ScrollPosition::Middle);
  EXPECT_DOUBLE_EQ(table->geometry().rowHeight(target), wrappedHeight(2500, 600));
  EXPECT_NEAR(offCentre(), 0, 1) << "the row is not in the middle";
  waitForMeasured();
  expectRowsAsBuiltAt(600);
  EXPECT_NEAR(offCentre(), 0, 1) << "the row left the middle once the rows above it were measured";
}

// A drag that starts while rows wait moves the list by the finger's travel:
// the row under the finger stays under it while the rows above are measured
// and the list is moved to keep the top row in place, and after.
TEST_F(TableViewWidthTest, ADragWhileRowsWaitKeepsTheRowUnderTheFinger) {
  makeWrappedTable(3000);
  table->setContentOffset(QPoint(0, table->rectForRowAtIndexPath({0, 1500}).top()));
  table->setGeometry(0, 0, 690, kHeight);
  ASSERT_GT(table->rowsToMeasure(), 0);
  const QPoint press(100, 200);
  const auto held = under(press);
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, windowPoint(press));
  const auto expectHeld = [&](int travel, const char *when) {
    const auto now = under(press + QPoint(0, travel));
    EXPECT_EQ(now.first, held.first) << when;
    EXPECT_NEAR(now.second, held.second, 1) << when;
  };
  QTest::mouseMove(window->windowHandle(), windowPoint(press + QPoint(0, 20)));
  expectHeld(20, "at once");
  waitForMeasured();
  expectHeld(20, "once idle");
  QTest::mouseMove(window->windowHandle(), windowPoint(press + QPoint(0, 30)));
  expectHeld(30, "moved on once idle");
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, windowPoint(press + QPoint(0, 30)));
  expectHeld(30, "let go");
}

// A reload while rows wait asks the rows in sight and keeps the first of them
// where it was; the rest wait on, and once idle every row lies where a table
// built at that width puts it.
TEST_F(TableViewWidthTest, AReloadWhileRowsWaitKeepsTheTopRowAndAsksOnlyWhatItShows) {
  makeWrappedTable(3000);
  table->setContentOffset(QPoint(0, table->rectForRowAtIndexPath({0, 1500}).top() + 9));
  table->setGeometry(0, 0, 690, kHeight);
  ASSERT_GT(table->rowsToMeasure(), 0);
  const ui::IndexPath top = table->indexPathsForVisibleRows().value(0);
  const int onScreen = table->rectForRowAtIndexPath(top).top() - table->contentOffset().y();
  const auto expectTopRowKept = [&](const char *when) {
    EXPECT_EQ(table->indexPathsForVisibleRows().value(0), top) << when;
    EXPECT_NEAR(table->rectForRowAtIndexPath(top).top() - table->contentOffset().y(), onScreen, 1) << when;
  };
  asked = 0;
  table->reloadData();
  EXPECT_LT(asked, 3000 / 4) << "a reload asked the heights of rows far from sight at once";
  EXPECT_GT(table->rowsToMeasure(), 0);
  expectTopRowKept("at once");
  for (const ui::IndexPath &p : table->indexPathsForVisibleRows())
    EXPECT_DOUBLE_EQ(table->geometry().rowHeight(p), wrappedHeight(p.row, 690)) << p.row;
  waitForMeasured();
  expectRowsAsBuiltAt(690);
  expectTopRowKept("once idle");
}

// The end of the list while rows wait is the end of its last row as
// measured: rows narrowed grow (wrapped text), more than their scaled
// estimates say.
struct EndCase {
  const char *name;
  std::function<void(ui::TableView *)> toEnd;
};

void PrintTo(const EndCase &c, std::ostream *os) { *os << c.name; }

class TableViewEndCases : public TableViewWidthTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TableViewEndCases, TheEndIsTheEndOfTheLastRowAsMeasured) {
  makeWrappedTable(3000);
  table->setContentOffset(QPoint(0, table->rectForRowAtIndexPath({0, 1500}).top()));
  table->setGeometry(0, 0, 320, kHeight);
  ASSERT_GT(table->rowsToMeasure(), 0);
  GetParam().toEnd(table);
  EXPECT_NEAR(lastRowGap(), 0, 1) << "at once";
  waitForMeasured();
  EXPECT_NEAR(lastRowGap(), 0, 1) << "once idle";
  expectRowsAsBuiltAt(320);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TableViewEndCases,
    ::testing::Values(
        EndCase{"OffsetAtTheEnd",
                [](ui::TableView *t) {
                  t->setContentOffset(QPoint(0, int(std::ceil(t->contentHeight())) - t->viewport()->height()));
                }},
        EndCase{"OffsetPastTheEnd", [](ui::TableView *t) { t->setContentOffset(QPoint(0, 10000000)); }},
        EndCase{"BarAtItsEnd", [](ui::TableView *t) { t->verticalScrollBar()->setValue(t->verticalScrollBar()->maximum()); }}),
    [](const ::testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

// The top row's share of it as drawn is held through the idle turns, not
// taken again from the rounded offset at each: rows measured above it move
// its top between pixels, so that its drawn height flips between 86 and 87
// pixels, and a share taken again at 86 (43 of 86, a half) comes back at 87
// as 44 pixels where 43 were.
TEST_F(TableViewWidthTest, TheTopRowsShareIsHeldThroughTheIdleTurns) {
  constexpr int kTop = 1500;
  source.rows = {3000};
  // A fraction of a pixel above every row.
  source.headerHeight = [](int) { return 0.75; };
  source.height = [this](const ui::IndexPath &p) {
    if (p.row == kTop) return 86.5;
    if (table->viewport()->width() == 375) return 75.0;
    // 138 is 75 scaled to 690: every row a pixel more, the first half a
    // pixel more again and row 1300 half a pixel less, so that the rows above
    // the top move it by whole pixels once all are measured and by a half
    // while the first slice (at most 512 rows) has passed row 0 but not 1300.
    return 139.0 + (p.row == 0 ? 0.5 : p.row == 1300 ? -0.5 : 0.0);
  };
  makeTable();
  table->setGeometry(0, 0, 375, kHeight);
  table->reloadData();
  const auto share = [&] {
    const QRect r = table->rectForRowAtIndexPath({0, kTop});
    return std::pair<int, int>(table->contentOffset().y() - r.top(), r.height());
  };
  table->setContentOffset(QPoint(0, table->rectForRowAtIndexPath({0, kTop}).top() + 43));
  ASSERT_EQ(share(), (std::pair<int, int>(43, 87)));
  table->setGeometry(0, 0, 690, kHeight);
  ASSERT_GT(table->rowsToMeasure(), 0);
  EXPECT_EQ(share(), (std::pair<int, int>(43, 87))) << "at once";
  waitForMeasured();
  EXPECT_EQ(share(), (std::pair<int, int>(43, 87))) << "once idle";
}

}  // namespace
