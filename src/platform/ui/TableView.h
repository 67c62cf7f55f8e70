#pragma once
// A virtualised table in the phone's shape: only the rows on screen exist as
// cell widgets, cells leaving the screen wait under their reuse identifier
// for dequeueReusableCellWithIdentifier(), and row heights come from the
// delegate. A 100,000-row list opens and scrolls like a 100-row one.
#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <functional>
#include <utility>
#include <vector>

#include "IndexPath.h"
#include "ReusePool.h"
#include "ScrollDrag.h"
#include "VisibleCells.h"
#include "TableViewCell.h"
#include "TableViewLayout.h"

namespace ui {

class TableView;

// Rows and cells. Not owned by the table.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(TableView *tableView) { return 1; }
  virtual int numberOfRowsInSection(TableView *tableView, int section) { return 0; }
  // A cell from dequeueReusableCellWithIdentifier() or a new one; a new cell
  // without a parent is owned by the table from then on.
  virtual TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) { return nullptr; }
  virtual QString titleForHeaderInSection(TableView *tableView, int section) { return {}; }
  virtual bool canEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) { return false; }
  // The member confirmed the delete (or insert) of a row; the data source
  // removes it from its data and calls deleteRowsAtIndexPaths().
  virtual void commitEditingStyle(TableView *tableView, TableViewCell::EditingStyle style,
                                  const IndexPath &indexPath) {}
};

// Heights, headers and taps. Not owned by the table.
class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;
  // TableView::kAutomaticDimension (the default) means the table's rowHeight().
  virtual double heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath);
  virtual double heightForHeaderInSection(TableView *tableView, int section);
  virtual double heightForFooterInSection(TableView *tableView, int section);
  // A header or footer widget; a widget without a parent is owned by the
  // table. Asked when the section comes on screen.
  virtual QWidget *viewForHeaderInSection(TableView *tableView, int section) { return nullptr; }
  virtual QWidget *viewForFooterInSection(TableView *tableView, int section) { return nullptr; }
  virtual void willDisplayCell(TableView *tableView, TableViewCell *cell, const IndexPath &indexPath) {}
  virtual void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) {}
  virtual void didDeselectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) {}
  virtual TableViewCell::EditingStyle editingStyleForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) {
    return TableViewCell::EditingStyle::Delete;
  }
  // The title of the row's delete button ("删除" unless the delegate names another).
  virtual QString titleForDeleteConfirmationButtonForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) {
    return TableViewCell::kDefaultDeleteTitle;
  }
  virtual void scrollViewDidScroll(TableView *tableView) {}
  // The member let go of a drag (pullDistance() still tells how far past
  // the top it was pulled).
  virtual void scrollViewDidEndDragging(TableView *tableView) {}
  // The mouse wheel brought the list to its top, or turned up there: once
  // each time it arrives, ticks at the top after that say nothing until the
  // list has left its top (the desktop's way past the first row).
  virtual void scrollViewDidWheelToTop(TableView *tableView) {}
};

class TableView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  enum class Style { Plain, Grouped };
  enum class ScrollPosition { None, Top, Middle, Bottom };
  enum class RowAnimation { None, Fade, Right, Left, Top, Bottom, Automatic };
  enum class SeparatorStyle { None, SingleLine };
  static constexpr double kAutomaticDimension = -1;

  explicit TableView(Style style = Style::Plain, QWidget *parent = nullptr);
  explicit TableView(QWidget *parent) : TableView(Style::Plain, parent) {}
  ~TableView() override;

  Style style() const { return style_; }
  TableViewDataSource *dataSource() const { return dataSource_; }
  void setDataSource(TableViewDataSource *dataSource);
  TableViewDelegate *delegate() const { return delegate_; }
  void setDelegate(TableViewDelegate *delegate);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height);
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height);

  // Shown above the first section / below the last; the table takes
  // ownership, keeps their height and stretches them to its width.
  QWidget *tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(QWidget *view);
  QWidget *tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(QWidget *view);

  SeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(SeparatorStyle style);
  QColor separatorColor() const { return separatorColor_; }
  void setSeparatorColor(const QColor &color);
  int separatorInset() const { return separatorInset_; }
  void setSeparatorInset(int left);
  QColor backgroundColor() const { return background_; }
  void setBackgroundColor(const QColor &color);

  // Reuse.
  TableViewCell *dequeueReusableCellWithIdentifier(const QString &identifier);
  // With a registered maker the call always yields a cell.
  void registerCellFactory(const QString &identifier, std::function<TableViewCell *()> factory);
  TableViewCell *dequeueReusableCellWithIdentifier(const QString &identifier, const IndexPath &indexPath);
  // Makes cells of the identifier's maker, one a turn of the event loop,
  // until the table holds count cell widgets: rows that come later find
  // their cells made and styled instead of making them all in one turn.
  void prepareCellsAhead(const QString &identifier, int count);

  // Data changes. Animations complete at once.
  void reloadData();
  void reloadRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation = RowAnimation::None);
  void reloadSections(const QList<int> &sections, RowAnimation animation = RowAnimation::None);
  void insertRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation = RowAnimation::None);
  void deleteRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation animation = RowAnimation::None);
  void beginUpdates() {}
  void endUpdates() {}

  // Geometry, in content coordinates.
  int numberOfSections() const { return layout_.numberOfSections(); }
  int numberOfRowsInSection(int section) const { return layout_.numberOfRows(section); }
  QRect rectForRowAtIndexPath(const IndexPath &path) const;
  QRect rectForHeaderInSection(int section) const;
  IndexPath indexPathForRowAtPoint(const QPoint &contentPoint) const;
  double contentHeight() const { return layout_.contentHeight(); }
  const TableViewLayout &geometry() const { return layout_; }

  // At a new width, or a new growth at the same width (a window made shorter
  // or taller: Screen::growth), every row's height is asked again. A table
  // of more rows than this asks at once the rows in sight and a screen around
  // them, and the rest a slice at a time when idle, their heights meanwhile
  // the old ones scaled by the widths (by the growths at the same width); the
  // first row in sight stays where it was. A reload while rows wait goes on
  // the same way.
  static constexpr int kRowsMeasuredAtOnce = 64;
  // Rows whose heights are still scaled from another width or growth.
  qsizetype rowsToMeasure() const { return pendingCount_; }

  // What is on screen.
  TableViewCell *cellForRowAtIndexPath(const IndexPath &path) const;
  IndexPath indexPathForCell(const TableViewCell *cell) const;
  QList<TableViewCell *> visibleCells() const;
  QList<IndexPath> indexPathsForVisibleRows() const;
  QWidget *headerViewForSection(int section) const;
  // Every cell widget the table holds: on screen plus waiting for reuse.
  int cellWidgetCount() const;

  // Scrolling.
  QPoint contentOffset() const;
  void setContentOffset(const QPoint &offset, bool animated = false);
  void scrollToRowAtIndexPath(const IndexPath &path, ScrollPosition position, bool animated = false);
  // The part of the table's bottom under a shown tab bar: the content ends
  // that much higher (as the phone adjusts a list's inset for its bars).
  int adjustedBottomInset() const { return bottomInset_; }
  // How far a drag under way pulls the content down past its top (0 when
  // none); pull-to-refresh views read it.
  double pullDistance() const { return drag_.pull(); }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }

  // Selection.
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows);
  IndexPath indexPathForSelectedRow() const { return selected_; }
  void selectRowAtIndexPath(const IndexPath &path, bool animated, ScrollPosition position);
  void deselectRowAtIndexPath(const IndexPath &path, bool animated);

  // Editing: in editing mode every editable row shows its delete button.
  bool isEditing() const { return editing_; }
  void setEditing(bool editing, bool animated = false);
  // Swipe-to-delete of one row, as a leftward drag shows it.
  void showDeleteConfirmationForRowAtIndexPath(const IndexPath &path);

  // A gesture inside a cell took the touch under way (a long press): the
  // table neither selects nor scrolls with it.
  void cancelTouch();

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  bool viewportEvent(QEvent *event) override;

 private:
  double heightOfRow(const IndexPath &path);
  double heightOfHeader(int section);
  double heightOfFooter(int section);
  std::vector<int> askRowCounts();
  void rebuildGeometry();
  // The rows were asked their heights at another width or growth.
  bool laidOutForAnotherSize() const;
  // Every row's height asked again, the first row in sight kept where it
  // was: at once for a short list, else the rows in sight and around them
  // now and the rest when idle, their old heights (scaled to a new width)
  // standing in meanwhile (TableViewWidth.cpp).
  void remeasureRows();
  // The geometry asked again of the source: while rows wait for their
  // heights or the width changed, as remeasureRows(); otherwise every row now.
  void rebuildInPlace();
  // The last row and a screen of rows above it measured: the end of the
  // list is where its last row ends, not where the estimates put it.
  void measureEnd();
  // Where the first row in sight is: the row and how far into it the top lies.
  struct Anchor {
    IndexPath path;
    double fraction = 0;
  };
  Anchor topAnchor() const;
  // Scrolls the anchor's row back to where it was; held while rows wait.
  void keepAnchor(const Anchor &anchor);
  void releaseAnchor();
  bool isPending(const IndexPath &path) const;
  using AskedHeights = std::vector<std::pair<IndexPath, double>>;
  // The row's height: asked (and noted in `asked`) while it is a scaled one.
  double askIfPending(const IndexPath &path, AskedHeights &asked);
  // Puts the heights asked into the geometry.
  void applyAsked(AskedHeights &asked);
  // Asks the heights of the rows named that are still scaled ones.
  void measureRows(const std::vector<IndexPath> &paths);
  // The rows from `above` pixels over the top of `path` to `below` pixels
  // under it, measured.
  void measureAround(const IndexPath &path, double above, double below);
  void queueMeasureSlice();
  void measureSlice();
  void dropPending();
  enum class RowChange { Insert, Delete, Reload };
  // Brings the geometry up to a row change, asking only the rows it names;
  // a full rebuild when the source's counts say more changed than that.
  void applyRowChange(const QList<IndexPath> &paths, RowChange change);
  bool changeRowsOnly(const QList<IndexPath> &paths, RowChange change);
  void shiftPending(int section, const std::vector<int> &rows, RowChange change);
  void updateScrollRange();
  void layoutVisible();
  // Puts view in slot (header or footer); false when it is already there.
  bool replaceEdgeView(QPointer<QWidget> &slot, QWidget *view);
  void layoutSupplementary(double top, double bottom);
  void layoutTableHeaderFooter();
  TableViewCell *makeCell(const IndexPath &path);
  void adopt(TableViewCell *cell);
  void prepareNextCell();
  void place(TableViewCell *cell, const IndexPath &path);
  void enqueue(TableViewCell *cell);
  void recycleAllVisible();
  void dropSupplementary();
  bool offersDelete(const IndexPath &path);
  void applyDeleteState(TableViewCell *cell, const IndexPath &path);
  void commitDelete(TableViewCell *cell);
  IndexPath shifted(const IndexPath &path, const QList<IndexPath> &changes, int direction) const;
  int viewportHeight() const;

  Style style_;
  TableViewDataSource *dataSource_ = nullptr;
  TableViewDelegate *delegate_ = nullptr;
  double rowHeight_ = 44;
  double sectionHeaderHeight_ = 0;
  double sectionFooterHeight_ = 0;
  QPointer<QWidget> tableHeaderView_;
  QPointer<QWidget> tableFooterView_;
  SeparatorStyle separatorStyle_ = SeparatorStyle::SingleLine;
  QColor separatorColor_ = QColor(200, 199, 204);
  int separatorInset_ = 15;
  QColor background_;

  TableViewLayout layout_;
  bool geometryValid_ = false;
  // The viewport width the row heights were asked at: heights that scale
  // with the width are asked again when it changes.
  int laidOutWidth_ = -1;
  // The growth at that width when they were asked: a window made shorter or
  // taller alone changes it.
  double laidOutGrowth_ = 0;
  // Per section, 1 for a row whose height is a scaled one.
  std::vector<std::vector<char>> pending_;
  qsizetype pendingCount_ = 0;
  IndexPath measureCursor_;
  bool sliceQueued_ = false;
  // The top row's anchor while rows wait, and the offset it was kept at.
  Anchor heldAnchor_;
  int heldAt_ = -1;
  VisibleCells<TableViewCell> visible_;
  ReusePool<TableViewCell> cellPool_;
  QString aheadIdentifier_;
  int aheadCount_ = 0;
  bool aheadPending_ = false;
  struct Supplementary {
    QPointer<QWidget> view;
    bool owned = false;
  };
  QMap<int, Supplementary> headers_, footers_;
  bool laying_ = false;
  int bottomInset_ = 0;

  bool scrollEnabled_ = true;
  // The wheel's arrival at the top was told; until the list leaves it.
  bool wheeledToTop_ = false;
  bool allowsSelection_ = true;
  IndexPath selected_;
  bool editing_ = false;
  IndexPath swipeDelete_;

  // Touch tracking; a sideways swipe is the table's own.
  ScrollDrag::Hooks dragHooks();
  ScrollDrag drag_{dragHooks()};
  bool swiping_ = false;
  bool moved_ = false;
};

}  // namespace ui
