// The virtualised table: cells only for what is on screen, reuse, geometry
// from the delegate, sections, data changes, scrolling and selection.
#include <QWheelEvent>
#include <set>

#include "NavigationController.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "TableFixture.h"

// Drives a table widget through its own calls and through simulated mouse and wheel events, then
// checks where rows lie, how many cells exist and what the source was told. A test usually scripts
// `source`, calls makeTable and reloadData, acts, and reads the result back through the table.
// Changes to `source` come before the call that tells the table about them, since the table is
// expected to agree with the new counts when that call returns. Expected positions are worked out
// from row heights, 44 where none is given. Layouts can also be built without a widget, and one
// rebuilt from scratch serves as the reference for row changes.
class TableViewTest : public TableFixture {};

// The bound on created cells is what shows reuse: five long jumps through 10000 rows share no rows
// with each other in most cases, so cells not handed on would be made anew at each stop.
TEST_F(TableViewTest, LongTableCreatesOnlyScreenfulOfCellsAndReusesThem) {
  source.rows = {10000};
  makeTable();
  table->reloadData();
  const int perScreen = kHeight / 44 + 2;  // a partly shown row at either edge
  EXPECT_LE(source.created, perScreen);
  EXPECT_EQ(textAt({0, 0}), QStringLiteral("0-0"));
  EXPECT_DOUBLE_EQ(table->contentHeight(), 10000 * 44.0);

  // The stops cover a row boundary, a top edge inside a row (22013 is 13 pixels into row 500),
  // places near the end, a return to the start, and an offset past the end that has to be clamped.
  const int offsets[] = {44 * 5, 44 * 500 + 13, 44 * 9990, 0, 44 * 10000};
  for (int offset : offsets) {
    table->setContentOffset(QPoint(0, offset));
    const int top = table->contentOffset().y();
    // The largest offset leaves the last row on the bottom edge: 440000 less the viewport's
    // height.
    EXPECT_EQ(top, std::min(offset, 44 * 10000 - kHeight)) << offset;
    const QList<ui::IndexPath> shown = table->indexPathsForVisibleRows();
    ASSERT_FALSE(shown.isEmpty()) << offset;
    EXPECT_EQ(shown.first().row, top / 44) << offset;
    // The last pixel in sight is top + kHeight - 1. Without the -1, a row that starts exactly at
    // the bottom edge, with no pixel showing, would be expected too.
    EXPECT_EQ(shown.last().row, std::min(9999, (top + kHeight - 1) / 44)) << offset;
    for (const ui::IndexPath &p : shown) {
      EXPECT_EQ(textAt(p), QStringLiteral("0-%1").arg(p.row));
      // A cell's geometry is in viewport coordinates, so its content position has the offset taken
      // off. A top row that is partly hidden has a negative y, -13 for row 500 at offset 22013.
      EXPECT_EQ(table->cellForRowAtIndexPath(p)->geometry().y(), p.row * 44 - top);
    }
    // This counts the cell widgets the table holds, spare ones included, so a pile of unused cells
    // would fail here even if the rows in sight looked right.
    EXPECT_LE(table->cellWidgetCount(), perScreen + 2) << offset;
  }
  EXPECT_LE(source.created, perScreen + 2) << "cells are made again instead of reused";
}

// Keeps a running sum of the heights as an independent model and compares each row's rectangle,
// the point lookup and the total height with it.
TEST_F(TableViewTest, RowsArePlacedByDelegateHeights) {
  struct Case {
    const char *name;
    // An empty function stands for a delegate that gives no height, so the table has to use its
    // own 44.
    std::function<double(const ui::IndexPath &)> height;
  };
  const Case cases[] = {
      {"uniform", [](const ui::IndexPath &) { return 60.0; }},
      {"varying", [](const ui::IndexPath &p) { return 30.0 + (p.row % 3) * 10; }},
      {"table default", {}},
      {"zero rows inside", [](const ui::IndexPath &p) { return p.row % 4 == 1 ? 0.0 : 50.0; }},
  };
  for (const Case &c : cases) {
    // Starts each case from a fresh script, so that nothing set for the case before carries over.
    // The table that used the old one was deleted at the end of the last pass.
    source = ScriptedTable{};
    source.rows = {500};
    source.height = c.height;
    makeTable();
    table->reloadData();
    auto h = [&](int row) { return c.height ? c.height({0, row}) : 44.0; };
    double y = 0;
    for (int row = 0; row < 500; ++row) {
      const QRect r = table->rectForRowAtIndexPath({0, row});
      ASSERT_EQ(r.y(), int(y)) << c.name << " row " << row;
      // The height is the distance between two truncated edges, not the truncated height, so
      // neighbouring rows meet without gaps or overlaps even when heights have fractions.
      ASSERT_EQ(r.height(), int(y + h(row)) - int(y)) << c.name << " row " << row;
      // A row of no height can't be hit. In the "zero rows inside" case rows 1 and 2 both start at
      // y 50, and the point there belongs to row 2.
      if (h(row) > 0) ASSERT_EQ(table->indexPathForRowAtPoint(QPoint(5, r.y())), (ui::IndexPath{0, row})) << c.name;
      y += h(row);
    }
    EXPECT_DOUBLE_EQ(table->contentHeight(), y) << c.name;
    // Half way down, rows above the viewport count towards the positions, so a cell placed by its
    // order on screen instead of its row's rectangle would be caught.
    table->setContentOffset(QPoint(0, int(y / 2)));
    for (ui::TableViewCell *cell : table->visibleCells()) {
      const ui::IndexPath p = table->indexPathForCell(cell);
      EXPECT_EQ(cell->geometry().y(), table->rectForRowAtIndexPath(p).y() - table->contentOffset().y()) << c.name;
    }
    delete table;
  }
}

// A section of equal heights needs no stored offset per row, so a thousand times the rows must
// take the same memory, while mixed heights may cost more.
TEST_F(TableViewTest, GeometryOfUniformRowsDoesNotGrowWithRowCount) {
  ui::TableViewLayout small, large, varying;
  auto uniform = [](const ui::IndexPath &) { return 44.0; };
  auto zero = [](int) { return 0.0; };
  small.rebuild(0, 0, {100}, zero, zero, uniform);
  large.rebuild(0, 0, {100000}, zero, zero, uniform);
  // Even rows are 60 high and odd rows 40, so each pair takes 100 and row 2n starts at 100n.
  varying.rebuild(0, 0, {100000}, zero, zero, [](const ui::IndexPath &p) { return p.row % 2 ? 40.0 : 60.0; });
  EXPECT_EQ(small.geometryBytes(), large.geometryBytes());
  EXPECT_GT(varying.geometryBytes(), large.geometryBytes());
  EXPECT_EQ(large.indexPathAt(44.0 * 99999 + 1), (ui::IndexPath{0, 99999}));
  // Row 1000 starts at 50000 and is 60 high, so row 1001 starts at 50060 and 50061 lies one pixel
  // inside it.
  EXPECT_EQ(varying.indexPathAt(100.0 * 500 + 61), (ui::IndexPath{0, 1001}));
  // A row owns its top edge but not its bottom one, so the point exactly at the content's end
  // belongs to no row and gives an invalid path.
  EXPECT_FALSE(large.indexPathAt(44.0 * 100000).isValid());
}

TEST_F(TableViewTest, SectionsStackWithHeadersAndPlainHeaderStaysPinned) {
  // Section 1 is empty on purpose: its header still takes 30, which shifts everything after it.
  source.rows = {5, 0, 8, 3};
  source.headerHeight = [](int) { return 30.0; };
  makeTable();
  table->reloadData();
  struct Case {
    ui::IndexPath path;
    int y;
  };
  // Row {2, 0} lies under three headers and the five rows of section 0: 90 + 220 = 310. Row {3, 2}
  // has four headers and 15 rows above it: 120 + 660 = 780.
  const Case cases[] = {
      {{0, 0}, 30}, {{0, 4}, 30 + 4 * 44}, {{2, 0}, 30 + 5 * 44 + 30 + 30}, {{3, 2}, 30 * 4 + (5 + 8 + 2) * 44}};
  for (const Case &c : cases) EXPECT_EQ(table->rectForRowAtIndexPath(c.path).y(), c.y) << c.path.section;
  EXPECT_EQ(table->rectForHeaderInSection(2).y(), 30 + 5 * 44 + 30);
  EXPECT_EQ(table->numberOfRowsInSection(1), 0);
  ASSERT_NE(table->headerViewForSection(0), nullptr);
  EXPECT_EQ(table->headerViewForSection(0)->objectName(), QStringLiteral("header0"));

  // Scrolled into section 2, its header sits at the top edge over the rows.
  table->setContentOffset(QPoint(0, table->rectForRowAtIndexPath({2, 3}).y()));
  QWidget *header = table->headerViewForSection(2);
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->isVisible());
  EXPECT_EQ(header->geometry().y(), 0);
  // A header that is out of sight may be gone or merely hidden, and either is accepted.
  EXPECT_FALSE(table->headerViewForSection(0) && table->headerViewForSection(0)->isVisible());
  // Grouped tables let the header scroll away with its section.
  delete table;
  makeTable(ui::TableView::Style::Grouped);
  table->reloadData();
  // Section 2's header starts at 280, so at offset 290 a header that scrolls with its content
  // shows at -10, where a pinned one would stay at 0.
  const int offset = table->rectForHeaderInSection(2).y() + 10;
  table->setContentOffset(QPoint(0, offset));
  ASSERT_NE(table->headerViewForSection(2), nullptr);
  EXPECT_TRUE(table->headerViewForSection(2)->isVisible());
  EXPECT_EQ(table->headerViewForSection(2)->geometry().y(), table->rectForHeaderInSection(2).y() - offset);
}

TEST_F(TableViewTest, InsertAndDeleteUpdateWhatIsShown) {
  source.rows = {20};
  makeTable();
  table->reloadData();
  // The selection is made before the changes so that it has to be renumbered by both the delete
  // and the insert below.
  table->selectRowAtIndexPath({0, 5}, false, ui::TableView::ScrollPosition::None);

  // Labels follow the data: the source names rows by their index, so after a
  // change every shown row must have been refilled or moved correctly.
  source.rows = {18};
  // Deleted paths are numbered as the rows stood before the call. Rows 1 and 3 both lay above the
  // selected row 5, so it becomes row 3.
  table->deleteRowsAtIndexPaths({{0, 1}, {0, 3}});
  EXPECT_EQ(table->numberOfRowsInSection(0), 18);
  EXPECT_EQ(table->indexPathForSelectedRow(), (ui::IndexPath{0, 3})) << "selection follows its row";
  EXPECT_EQ(textAt({0, 0}), QStringLiteral("0-0"));
  // The text is still the old one because a moved row keeps its filled cell and the source isn't
  // asked for it again.
  EXPECT_EQ(textAt({0, 1}), QStringLiteral("0-2")) << "row 2 moved up into place 1 with its cell";
  // The table is at offset 0, so a cell's y is simply its row times 44.
  for (ui::TableViewCell *cell : table->visibleCells())
    EXPECT_EQ(cell->geometry().y(), table->indexPathForCell(cell).row * 44);

  source.rows = {19};
  // An inserted path is the row's place after the change. The selected row 3 moves down to 4.
  table->insertRowsAtIndexPaths({{0, 0}});
  EXPECT_EQ(table->indexPathForSelectedRow(), (ui::IndexPath{0, 4}));
  EXPECT_EQ(textAt({0, 0}), QStringLiteral("0-0")) << "the new row got a cell from the source";
  // Rows 0 and 1 now read the same: the new cell was filled for index 0, and the moved one carries
  // the text it got when it was row 0.
  EXPECT_EQ(textAt({0, 1}), QStringLiteral("0-0")) << "old first row moved down with its cell";
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->geometry().y(), 44);

  source.rows = {0};
  // No row is named, yet the source now has none. The table has to follow the source's count here,
  // not the list of paths.
  table->deleteRowsAtIndexPaths({});
  EXPECT_TRUE(table->visibleCells().isEmpty());
  // Either outcome is allowed: no selection at all, or a path left over for which there is no
  // cell.
  EXPECT_FALSE(table->indexPathForSelectedRow().isValid() &&
               table->cellForRowAtIndexPath(table->indexPathForSelectedRow()));
}

TEST_F(TableViewTest, ReloadRowsAsksTheSourceAgain) {
  source.rows = {10};
  makeTable();
  table->reloadData();
  // The height changes after the first load, so only the reload of row 2 can bring it in. Row 3
  // then has to start at 88 + 100 = 188.
  source.height = [](const ui::IndexPath &p) { return p.row == 2 ? 100.0 : 44.0; };
  table->reloadRowsAtIndexPaths({{0, 2}});
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}).height(), 100);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 3})->geometry().y(), 2 * 44 + 100);
}

TEST_F(TableViewTest, ScrollToRowPlacesItWhereAsked) {
  source.rows = {100};
  makeTable();
  table->reloadData();
  using P = ui::TableView::ScrollPosition;
  struct Case {
    const char *name;
    int startOffset;
    int row;
    P position;
    int offset;
  };
  // The largest offset for 100 rows. It limits the case where row 99 is asked to the top, which
  // has too little content below it.
  const int max = 100 * 44 - kHeight;
  // Position None moves the list as little as it can: a row below ends on the bottom edge, one
  // above starts on the top edge, and one already in sight leaves the offset alone. At 2180, row
  // 50 spans 20 to 64 in the viewport, so nothing moves.
  const Case cases[] = {
      {"top", 0, 50, P::Top, 50 * 44},
      {"middle", 0, 50, P::Middle, 50 * 44 - (kHeight - 44) / 2},
      {"bottom", 0, 50, P::Bottom, 51 * 44 - kHeight},
      {"none, below", 0, 50, P::None, 51 * 44 - kHeight},
      {"none, above", 3000, 50, P::None, 50 * 44},
      {"none, visible", 2180, 50, P::None, 2180},
      {"top of last row is clamped", 0, 99, P::Top, max},
      {"missing row stays", 400, 500, P::Top, 400},
  };
  for (const Case &c : cases) {
    table->setContentOffset(QPoint(0, c.startOffset));
    table->scrollToRowAtIndexPath({0, c.row}, c.position, true);
    // The offset is read straight after the call, with no turn of the event loop between, so the
    // list must already be at its final place.
    EXPECT_EQ(table->contentOffset().y(), c.offset) << c.name;
    // The row scrolled to must have a cell at once. Row 500 doesn't exist, so it is left out.
    if (c.row < 100) EXPECT_NE(table->cellForRowAtIndexPath({0, c.row}), nullptr) << c.name;
  }
}

TEST_F(TableViewTest, TapSelectsTheRowUnderTheFingerAndDragScrolls) {
  source.rows = {3, 40};
  makeTable();
  table->reloadData();
  // Starting away from the top means a tap that ignored the scroll offset would pick a different
  // row.
  table->setContentOffset(QPoint(0, 100));

  const ui::IndexPath target{1, 4};
  clickWindowAt(windowPoint(rowCenter(target)));
  ASSERT_EQ(source.selected.size(), 1u);
  EXPECT_EQ(source.selected[0], target);
  EXPECT_EQ(table->indexPathForSelectedRow(), target);
  EXPECT_TRUE(table->cellForRowAtIndexPath(target)->isSelected());

  const ui::IndexPath next{1, 5};
  // This click goes to the cell widget itself, while the first went through the window. Both
  // routes have to end in a selection by the table.
  QTest::mouseClick(table->cellForRowAtIndexPath(next), Qt::LeftButton, {}, QPoint(30, 10));
  ASSERT_EQ(source.selected.size(), 2u);
  EXPECT_EQ(source.selected[1], next);
  // Selecting another row first gives up the old one, and the source hears of it once, with the
  // old path.
  ASSERT_EQ(source.deselected.size(), 1u);
  EXPECT_EQ(source.deselected[0], target);
  EXPECT_FALSE(table->cellForRowAtIndexPath(target)->isSelected());

  // A drag scrolls by the finger's travel and selects nothing.
  const QPoint start = windowPoint(QPoint(100, 300));
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, start);
  // The first move is short and the second takes the finger to 120 above the press. The expected
  // 100 + 120 = 220 counts travel from the press point, so the pixels used to recognise the drag
  // are not lost.
  QTest::mouseMove(window->windowHandle(), start - QPoint(0, 20));
  QTest::mouseMove(window->windowHandle(), start - QPoint(0, 120));
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, start - QPoint(0, 120));
  EXPECT_EQ(table->contentOffset().y(), 220);
  EXPECT_EQ(source.selected.size(), 2u);

  // The wheel scrolls too.
  const QPoint inside = table->viewport()->rect().center();
  QWheelEvent wheel(inside, table->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(table->viewport(), &wheel);
  // How far one wheel step goes is left open, so only the direction is checked.
  EXPECT_GT(table->contentOffset().y(), 220);
}

// The wheel's arrival at the top is told once: not on the way up, not for
// more ticks at the top, again after the list left its top; a list that fits
// arrives with its first tick up.
TEST_F(TableViewTest, TheWheelTellsItsArrivalAtTheTopOnce) {
  // A positive dy turns the wheel up. 120 is one notch of a common mouse wheel, and the pixel
  // delta is left empty as such a wheel gives none.
  const auto wheel = [this](int dy) {
    const QPoint inside = table->viewport()->rect().center();
    QWheelEvent event(inside, table->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(table->viewport(), &event);
  };
  source.rows = {3};
  makeTable();
  table->reloadData();
  wheel(120);
  EXPECT_EQ(source.wheeledToTop, 1) << "a list that fits";
  wheel(120);
  wheel(-120);
  EXPECT_EQ(source.wheeledToTop, 1) << "more ticks on a list that never left its top";

  source.rows = {30};
  table->reloadData();
  // The list leaves its top by a set offset and not by the wheel, and that alone has to make the
  // next arrival count again.
  table->setContentOffset(QPoint(0, 200));
  // The limit of 50 ends the loop if a tick fails to move the list, and the check after it then
  // reports the failure instead of the test hanging.
  int ticks = 0;
  while (table->contentOffset().y() > 0 && ticks++ < 50) {
    // Checked before each tick, so the tick that reaches the top is judged only after the loop,
    // where the count must have gone up by one.
    EXPECT_EQ(source.wheeledToTop, 1) << "on the way up, at " << table->contentOffset().y();
    wheel(120);
  }
  ASSERT_EQ(table->contentOffset().y(), 0);
  EXPECT_EQ(source.wheeledToTop, 2) << "arrived at the top";
  wheel(120);
  wheel(120);
  EXPECT_EQ(source.wheeledToTop, 2) << "ticks at the top after the arrival";
  wheel(-120);
  ASSERT_GT(table->contentOffset().y(), 0);
  wheel(120);
  EXPECT_EQ(source.wheeledToTop, 3) << "back at the top after leaving it";
  wheel(-120);
  EXPECT_EQ(source.wheeledToTop, 3) << "a tick down says nothing";
}

TEST_F(TableViewTest, SwipeShowsDeleteAndItsButtonCommitsThatRow) {
  source.rows = {10};
  // Row 0 may not be edited, so the same swipe is tried on a row that refuses the button and on
  // one that offers it.
  source.editable = [](const ui::IndexPath &p) { return p.row != 0; };
  makeTable();
  table->reloadData();

  struct Case {
    int row;
    bool offered;
  };
  for (Case c : {Case{0, false}, Case{3, true}}) {
    const QPoint start = windowPoint(rowCenter({0, c.row}));
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, start);
    // The finger goes 60 to the left with no vertical travel, so this is a swipe and not a scroll.
    QTest::mouseMove(window->windowHandle(), start - QPoint(60, 0));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, start - QPoint(60, 0));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, c.row})->isShowingDeleteConfirmation(), c.offered) << c.row;
  }
  EXPECT_TRUE(source.selected.empty()) << "a swipe is not a tap";
  QWidget *button = table->cellForRowAtIndexPath({0, 3})->deleteConfirmationButton();
  ASSERT_NE(button, nullptr);
  clickWindowAt(button->mapTo(window.get(), button->rect().center()));
  ASSERT_EQ(source.committed.size(), 1u);
  EXPECT_EQ(source.committed[0], (ui::IndexPath{0, 3}));
  // One row fewer shows that the commit reached both the source and the table. Old row 4 moves
  // into place 3 with its cell, which is why the text below is "0-4".
  EXPECT_EQ(table->numberOfRowsInSection(0), 9);
  EXPECT_EQ(textAt({0, 3}), QStringLiteral("0-4"));
  // No cell in sight may still show the button, including one that served the deleted row and was
  // used again.
  for (ui::TableViewCell *cell : table->visibleCells()) EXPECT_FALSE(cell->isShowingDeleteConfirmation());

  // Editing mode shows the button on editable rows without a swipe, still leaves row 0 out, and
  // takes the buttons away again when it ends.
  table->setEditing(true);
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->isShowingDeleteConfirmation());
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isShowingDeleteConfirmation());
  table->setEditing(false);
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isShowingDeleteConfirmation());
}

TEST_F(TableViewTest, FaultySourcesGiveEmptyRowsNotCrashes) {
  // A negative count is read as no rows, and section 1 has to work normally after it.
  source.rows = {-5, 4};
  source.giveNoCell = true;
  makeTable();
  table->reloadData();
  EXPECT_EQ(table->numberOfRowsInSection(0), 0);
  // Section 1's four rows are kept although the source hands out no cells: the table fills their
  // places with cells whose labels are empty.
  EXPECT_EQ(table->visibleCells().size(), 4);
  for (ui::TableViewCell *cell : table->visibleCells()) EXPECT_TRUE(cell->textLabel()->text().isEmpty());
  table->setDataSource(nullptr);
  table->reloadData();
  EXPECT_EQ(table->numberOfSections(), 0);
  EXPECT_TRUE(table->visibleCells().isEmpty());
}

TEST_F(TableViewTest, TableHeaderAndFooterFrameTheRows) {
  source.rows = {3};
  makeTable();
  auto *header = new QWidget;
  // Only the height of 80 is used. The table stretches the view to its own width, as the geometry
  // check below shows.
  header->resize(10, 80);
  auto *footer = new QWidget;
  footer->resize(10, 50);
  table->setTableHeaderView(header);
  table->setTableFooterView(footer);
  table->reloadData();
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).y(), 80);
  EXPECT_EQ(header->geometry(), QRect(0, 0, kWidth, 80));
  // The footer follows the last row: 80 + 132 = 212, and the content ends 50 below that at 262.
  EXPECT_EQ(footer->geometry(), QRect(0, 80 + 3 * 44, kWidth, 50));
  EXPECT_DOUBLE_EQ(table->contentHeight(), 80 + 3 * 44 + 50);

  // An empty view given no size (the usual way to end a list without empty
  // rows) takes no room: the list ends on its last row.
  table->setTableHeaderView(new QWidget);
  table->setTableFooterView(new QWidget);
  table->reloadData();
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).y(), 0);
  EXPECT_DOUBLE_EQ(table->contentHeight(), 3 * 44);
  EXPECT_EQ(table->tableFooterView()->height(), 0);
}

TEST_F(TableViewTest, TheDeleteButtonCarriesTheRowsOwnTitleAndFitsIt) {
  source.rows = {6};
  source.editable = [](const ui::IndexPath &) { return true; };
  makeTable();
  table->reloadData();
  struct Case {
    int row;
    QString title;
  };
  // Row 1 comes twice, with the longer title of row 2 between, so a text or width kept from the
  // button shown before would be noticed.
  const Case cases[] = {{1, "删除"}, {2, "删除好友"}, {1, "删除"}};
  for (const Case &c : cases) {
    source.deleteTitle = [](const ui::IndexPath &p) { return p.row == 2 ? QStringLiteral("删除好友") : QStringLiteral("删除"); };
    table->showDeleteConfirmationForRowAtIndexPath({0, c.row});
    auto *button = qobject_cast<QPushButton *>(table->cellForRowAtIndexPath({0, c.row})->deleteConfirmationButton());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), c.title);
    // The button needs the width of its text in its own font plus 20, so a fixed width fails for
    // the longer title.
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(c.title) + 20) << c.title.toStdString();
    // QRect::right() is the last pixel inside, left + width - 1, so this says the button ends
    // flush with the cell's edge.
    EXPECT_EQ(button->geometry().right(), table->cellForRowAtIndexPath({0, c.row})->width() - 1);
  }
  // Without a delegate's word the title is the table's own.
  source.deleteTitle = nullptr;
  // Row 2 had the longer title a moment ago, so this also shows that the old title is dropped when
  // the button is shown again.
  table->showDeleteConfirmationForRowAtIndexPath({0, 2});
  EXPECT_EQ(qobject_cast<QPushButton *>(table->cellForRowAtIndexPath({0, 2})->deleteConfirmationButton())->text(), "删除");
}

// A list on a tab page whose view lies under the tab bar (the default extended
// layout) ends above the bar: its last row can be scrolled fully into sight.
// Where the page stops above the bar, or the bar is hidden, nothing is added.
TEST_F(TableViewTest, AListUnderTheTabBarEndsAboveIt) {
  struct Case {
    const char *name;
    int edges;
    int inset;
  };
  const Case cases[] = {
      {"under the bar", ui::ViewController::EdgeAll, ui::TabBar::kHeight},
      {"above the bar", ui::ViewController::EdgeNone, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto *page = new ui::ViewController;
    page->setEdgesForExtendedLayout(c.edges);
    auto *nav = new ui::NavigationController(page);
    auto *tab = new ui::TabBarController;
    tab->setViewControllers({nav});
    window->setRootViewController(tab);
    // The list belongs to the page's view and outlives this local source, which is why both
    // pointers are cleared at the end of the pass.
    ScriptedTable rows;
    rows.rows = {30};
    auto *list = new ui::TableView(ui::TableView::Style::Plain, page->view());
    list->setGeometry(page->view()->rect());
    list->setDataSource(&rows);
    list->setDelegate(&rows);
    list->show();
    list->reloadData();
    EXPECT_EQ(list->adjustedBottomInset(), c.inset);
    // The part of the viewport above the bar. The list reaches its end when the last row's bottom,
    // 1320, meets this part's lower edge.
    const int visible = list->viewport()->height() - list->adjustedBottomInset();
    list->scrollToRowAtIndexPath({0, 29}, ui::TableView::ScrollPosition::None);
    EXPECT_EQ(list->contentOffset().y(), 30 * 44 - visible);
    // Nor can a drag or the wheel take it further than the bar's edge.
    list->setContentOffset(QPoint(0, 100000));
    EXPECT_EQ(list->contentOffset().y(), 30 * 44 - visible);
    // The viewport's rectangle in content coordinates, so its top is the offset. QRect::bottom()
    // is the last pixel inside, which gives the -1 in the comparison below.
    const QRect last = list->viewport()->rect().translated(0, list->contentOffset().y());
    EXPECT_EQ(list->rectForRowAtIndexPath({0, 29}).bottom(), last.top() + visible - 1);

    // A page pushed over the tab with the bar hidden, then popped: as before.
    auto *detail = new ui::ViewController;
    detail->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(detail, false);
    nav->popViewController(false);
    // Back to the top first, so that the scroll has to work out the end again with the inset in
    // force after the pop.
    list->setContentOffset(QPoint(0, 0));
    list->scrollToRowAtIndexPath({0, 29}, ui::TableView::ScrollPosition::None);
    EXPECT_EQ(list->adjustedBottomInset(), c.inset);
    EXPECT_EQ(list->contentOffset().y(), 30 * 44 - visible);
    list->setDataSource(nullptr);
    list->setDelegate(nullptr);
  }
}

namespace {

// Compares the stored numbers exactly, without a tolerance, so a running total that was adjusted
// instead of summed as a rebuild does would fail in the last bits.
void expectSameGeometry(const ui::TableViewLayout &got, const ui::TableViewLayout &want, const char *name) {
  // Ends the helper when the section counts differ, because the loop would otherwise ask for
  // sections one side doesn't have.
  ASSERT_EQ(got.numberOfSections(), want.numberOfSections()) << name;
  for (int i = 0; i < want.numberOfSections(); ++i) {
    const auto &g = got.section(i);
    const auto &w = want.section(i);
    EXPECT_EQ(g.rows, w.rows) << name << " section " << i;
    EXPECT_EQ(g.top, w.top) << name << " section " << i;
    EXPECT_EQ(g.header, w.header) << name << " section " << i;
    EXPECT_EQ(g.footer, w.footer) << name << " section " << i;
    EXPECT_EQ(g.uniform, w.uniform) << name << " section " << i;
    // Equal rows store no offsets, so this also checks that a section turns compact again once its
    // heights become equal, and stops being so when one differs.
    EXPECT_EQ(g.offsets, w.offsets) << name << " section " << i << (w.offsets.empty() ? " should be uniform" : "");
  }
  EXPECT_EQ(got.contentHeight(), want.contentHeight()) << name;
  EXPECT_EQ(got.geometryBytes(), want.geometryBytes()) << name;
}

}  // namespace

// A row change lays out only the rows it names, and the result is what a
// rebuild from the source gives. A caller whose counts say it changed more
// than it named gets the rebuild itself.
TEST_F(TableViewTest, RowChangesGiveTheGeometryOfARebuild) {
  using Heights = std::vector<std::vector<double>>;
  enum Kind { Insert, Delete, Reload };
  struct Case {
    const char *name;
    Heights before;
    Kind kind;
    // Insert paths are places after the change, delete paths places before it, and they may come
    // unsorted. In "several at once" the new heights 70, 20 and 90 stand at 0, 2 and 5 of the
    // result.
    QList<ui::IndexPath> paths;
    Heights after;
  };
  const std::vector<double> five(5, 44.0);
  // The last two cases name a single row while the counts change by more: two rows in one, a whole
  // new section in the other. Handling only the named path would leave the wrong geometry.
  const Case cases[] = {
      {"insert at the top", {five}, Insert, {{0, 0}}, {std::vector<double>(6, 44.0)}},
      {"insert in the middle", {{30, 40, 50, 60}}, Insert, {{0, 2}}, {{30, 40, 35, 50, 60}}},
      {"insert at the end", {{44, 44, 44}}, Insert, {{0, 3}}, {{44, 44, 44, 44}}},
      {"several at once", {{44, 44, 60, 44}}, Insert, {{0, 5}, {0, 0}, {0, 2}}, {{70, 44, 20, 44, 60, 90, 44}}},
      {"into an empty section", {{}}, Insert, {{0, 0}, {0, 1}}, {{50, 50}}},
      {"uniform becomes varying", {{44, 44, 44, 44}}, Insert, {{0, 1}}, {{44, 80, 44, 44, 44}}},
      {"varying in the first row", {{44, 44}}, Insert, {{0, 0}}, {{10, 44, 44}}},
      {"varying becomes uniform", {{44, 80, 44}}, Delete, {{0, 1}}, {{44, 44}}},
      {"delete to empty", {{44, 44}}, Delete, {{0, 1}, {0, 0}}, {{}}},
      {"delete to empty varying", {{44, 60}}, Delete, {{0, 0}, {0, 1}}, {{}}},
      {"delete several", {{10, 20, 30, 40, 50, 60}}, Delete, {{0, 4}, {0, 0}, {0, 2}}, {{20, 40, 60}}},
      {"delete from uniform", {five}, Delete, {{0, 3}}, {std::vector<double>(4, 44.0)}},
      {"reload a row that grew", {five}, Reload, {{0, 2}}, {{44, 44, 100, 44, 44}}},
      {"reload back to uniform", {{44, 100, 44}}, Reload, {{0, 1}}, {{44, 44, 44}}},
      {"reload of the only row", {{44}}, Reload, {{0, 0}}, {{60}}},
      {"reload with no change", {{30, 40}}, Reload, {{0, 0}}, {{30, 40}}},
      {"sections", {{44, 44, 44}, {30, 40}, {}, {50}}, Insert, {{1, 1}, {2, 0}, {3, 1}},
       {{44, 44, 44}, {30, 45, 40}, {25}, {50, 50}}},
      {"sections delete", {{44, 44, 44}, {30, 40}, {50}}, Delete, {{0, 0}, {1, 1}}, {{44, 44}, {30}, {50}}},
      // Heights between pixels, as a font's lines give: each row's top is
      // the one a rebuild gives, to the last bit, whatever came first.
      {"fractional, one reloaded", {{33.3, 47.7, 21.1, 19.9, 55.55, 0.1, 7.3}}, Reload, {{0, 1}},
       {{33.3, 48.1, 21.1, 19.9, 55.55, 0.1, 7.3}}},
      {"fractional, one taken away", {{33.3, 47.7, 21.1, 19.9, 55.55, 0.1, 7.3}}, Delete, {{0, 0}},
       {{47.7, 21.1, 19.9, 55.55, 0.1, 7.3}}},
      {"fractional, one added", {{33.3, 47.7, 21.1, 19.9, 55.55, 0.1, 7.3}}, Insert, {{0, 0}},
       {{12.7, 33.3, 47.7, 21.1, 19.9, 55.55, 0.1, 7.3}}},
      {"caller changed more than it named", {{44, 44}}, Insert, {{0, 0}}, {{60, 44, 44, 70}}},
      {"caller added a section", {{44, 44}}, Insert, {{0, 2}}, {{44, 44, 44}, {30}}},
  };
  for (const Case &c : cases) {
    // The height function below reads this by reference, so replacing it with c.after changes the
    // heights at once, while source.rows is a copy and has to be set again.
    Heights model = c.before;
    auto counts = [&] {
      std::vector<int> n;
      for (const auto &s : model) n.push_back(int(s.size()));
      return n;
    };
    source = ScriptedTable{};
    source.rows = counts();
    source.height = [&](const ui::IndexPath &p) { return model[size_t(p.section)][size_t(p.row)]; };
    // Headers of 20, 21, 22 and so on make a section whose header was mixed up with another's show
    // in the tops.
    source.headerHeight = [](int s) { return 20.0 + s; };
    makeTable();
    table->reloadData();
    model = c.after;
    source.rows = counts();
    if (c.kind == Insert) table->insertRowsAtIndexPaths(c.paths);
    else if (c.kind == Delete) table->deleteRowsAtIndexPaths(c.paths);
    else table->reloadRowsAtIndexPaths(c.paths);

    ui::TableViewLayout rebuilt;
    rebuilt.rebuild(
        0, 0, counts(), [](int s) { return 20.0 + s; }, [](int) { return 0.0; },
        [&](const ui::IndexPath &p) { return model[size_t(p.section)][size_t(p.row)]; });
    expectSameGeometry(table->geometry(), rebuilt, c.name);
    for (ui::TableViewCell *cell : table->visibleCells()) {
      const ui::IndexPath p = table->indexPathForCell(cell);
      // The table was not scrolled, so viewport and content coordinates agree and the two
      // rectangles can be compared directly.
      EXPECT_EQ(cell->geometry(), table->rectForRowAtIndexPath(p)) << c.name;
    }
    // The table goes while `model` still exists, since the source's height function refers to it.
    delete table;
  }
}

TEST_F(TableViewTest, ARowChangeAsksOnlyTheHeightsOfItsRows) {
  int asked = 0;
  source.rows = {10000};
  source.height = [&](const ui::IndexPath &p) {
    ++asked;
    return p.row % 2 ? 40.0 : 60.0;
  };
  makeTable();
  table->reloadData();
  // The first load asks each height exactly once, which gives the counts below a firm starting
  // point.
  ASSERT_EQ(asked, 10000);
  const double height = table->contentHeight();

  asked = 0;
  source.rows = {10001};
  table->insertRowsAtIndexPaths({{0, 10000}});
  EXPECT_EQ(asked, 1) << "an insert into a 10,000-row table asks the heights of every row";
  // Row 10000 is even, so its height is 60 and the total goes from 500000 to 500060.
  EXPECT_EQ(table->contentHeight(), height + 60);

  asked = 0;
  source.rows = {10000};
  table->deleteRowsAtIndexPaths({{0, 10000}});
  // A deleted row's height is already known to the table, so taking it away needs no question to
  // the source.
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(table->contentHeight(), height);

  asked = 0;
  table->reloadRowsAtIndexPaths({{0, 5000}});
  EXPECT_EQ(asked, 1);
  delete table;
  // The function counts into the local `asked`, so it is dropped before that goes, after the table
  // that could still call it.
  source.height = {};
}

// Cells made ahead wait, styled and hidden, up to the count asked and no
// further, and the first rows to come take them instead of new ones.
TEST_F(TableViewTest, CellsMadeAheadServeTheFirstRows) {
  makeTable();
  // Counts cells from the registered factory, apart from source.created, which counts those the
  // source makes itself. The two together tell where a row's cell came from.
  int made = 0;
  table->registerCellFactory(QStringLiteral("Row"), [&made] {
    ++made;
    return new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("Row"));
  });
  table->prepareCellsAhead(QStringLiteral("Row"), 4);
  EXPECT_EQ(made, 0);  // not in the caller's turn
  ASSERT_TRUE(QTest::qWaitFor([&] { return made == 4; }, 2000));
  // Ten more turns of the event loop give the table the chance to make too many cells, which the
  // count of 4 would then show.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(made, 4);
  EXPECT_EQ(table->cellWidgetCount(), 4);
  EXPECT_TRUE(table->visibleCells().isEmpty());

  source.rows = {3};
  table->reloadData();
  // Three rows take three of the four waiting cells, so neither the source nor the factory makes
  // another and one stays spare.
  EXPECT_EQ(source.created, 0);
  EXPECT_EQ(made, 4);
  EXPECT_EQ(textAt({0, 2}), QStringLiteral("0-2"));
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->geometry(), table->rectForRowAtIndexPath({0, 1}));
  EXPECT_EQ(table->cellWidgetCount(), 4);
}
