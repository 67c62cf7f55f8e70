/*
 * Shows a scrolling grid that has widgets only for the items and headers in view. prepareLayout()
 * passes the data source's counts and the delegate's sizes to layout_; layoutVisible() then
 * compares the band on screen with visible_, pools the widgets that left and fetches those that
 * came in. Scrolling, resizing and reloading all lead to layoutVisible(), where layoutValid_ and
 * laidOut_ tell whether the layout is stale and laying_ stops nested passes. Frames are in content
 * coordinates until the scroll offset is taken off. Mouse events go through drag_, and a release
 * on the pressed item can select it.
 */
#include "CollectionView.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "Dispatch.h"
#include "TabBar.h"

namespace ui {

namespace {
// Dynamic property that marks a cell or header already made a child of the viewport, so a reused
// one is not parented again.
const char *const kOwnedByCollection = "ui_collectionOwned";
}  // namespace

const QString CollectionView::kElementKindSectionHeader = QStringLiteral("UICollectionElementKindSectionHeader");

CollectionView::CollectionView(QWidget *parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setSingleStep(20);
  viewport()->setAutoFillBackground(true);
  setBackgroundColor(Qt::black);
}

CollectionView::CollectionView(const QRect &frame, QWidget *parent) : CollectionView(parent) { setGeometry(frame); }

CollectionView::~CollectionView() = default;

void CollectionView::setDataSource(CollectionViewDataSource *dataSource) {
  dataSource_ = dataSource;
  layoutValid_ = false;
  // Until this pass runs layoutValid_ stays false, so any earlier pass prepares the layout with
  // the new source first.
  Dispatch::mainAsync(this, [this] { layoutVisible(); });
}

void CollectionView::setDelegate(CollectionViewDelegate *delegate) {
  delegate_ = delegate;
  layoutValid_ = false;
  Dispatch::mainAsync(this, [this] { layoutVisible(); });
}

void CollectionView::invalidateLayout() {
  layoutValid_ = false;
  // Called from within a layout pass this returns at once; the cleared flag then makes the next
  // pass prepare again.
  layoutVisible();
}

void CollectionView::setBackgroundColor(const QColor &color) {
  background_ = color;
  QPalette p = viewport()->palette();
  p.setColor(QPalette::Window, color);
  viewport()->setPalette(p);
}

// ---- Reuse ----

void CollectionView::registerCellFactory(const QString &identifier, std::function<CollectionViewCell *()> factory) {
  cellPool_.registerFactory(identifier, std::move(factory));
}

CollectionViewCell *CollectionView::dequeueReusableCellWithReuseIdentifier(const QString &identifier,
                                                                          const IndexPath &) {
  return cellPool_.take(identifier);
}

void CollectionView::enqueue(CollectionViewCell *cell) {
  cell->hide();
  // A cell that leaves the screen while pressed must not come back highlighted for another item.
  cell->setHighlighted(false);
  cellPool_.put(cell);
}

void CollectionView::registerSupplementaryViewFactory(const QString &identifier,
                                                      std::function<CollectionReusableView *()> factory) {
  headerPool_.registerFactory(identifier, std::move(factory));
}

CollectionReusableView *CollectionView::dequeueReusableSupplementaryViewOfKind(const QString &kind,
                                                                             const QString &identifier,
                                                                             const IndexPath &) {
  if (kind != kElementKindSectionHeader) return nullptr;
  return headerPool_.take(identifier);
}

void CollectionView::enqueueHeader(CollectionReusableView *header) { headerPool_.put(header); }

// ---- Layout ----

void CollectionView::prepareLayout() {
  // Set before the callbacks below, so that one of them invalidating the layout leaves the flag
  // false for the next pass.
  layoutValid_ = true;
  laidOut_ = LaidOutSize::at(viewport()->width());
  std::vector<int> counts;
  if (dataSource_) {
    const int sections = std::max(0, dataSource_->numberOfSectionsInCollectionView(this));
    // One entry per section, empty ones included, since the position in counts is the section
    // number; negative answers count as 0.
    for (int s = 0; s < sections; ++s) counts.push_back(std::max(0, dataSource_->numberOfItemsInSection(this, s)));
  }
  layout_.prepare(
      laidOut_.width, counts,
      [this](const IndexPath &p) {
        const QSizeF size = delegate_ ? delegate_->sizeForItemAtIndexPath(this, p) : QSizeF(-1, -1);
        // One negative dimension discards the whole answer: (50, -1) gives the layout's item size,
        // not a width of 50.
        return size.width() < 0 || size.height() < 0 ? layout_.itemSize() : size;
      },
      [this](int s) {
        CollectionViewFlowLayout::SectionMetrics m{layout_.sectionInset(), layout_.minimumLineSpacing(),
                                                   layout_.minimumInteritemSpacing(),
                                                   std::max(0.0, layout_.headerReferenceSize().height())};
        if (!delegate_) return m;
        const QMarginsF inset = delegate_->insetForSectionAtIndex(this, s);
        // The margins are taken together or not at all, so a single negative one keeps the
        // layout's inset. The spacings and the header height below are replaced one by one, and 0
        // is a real answer for each.
        if (inset.left() >= 0 && inset.top() >= 0 && inset.right() >= 0 && inset.bottom() >= 0) m.inset = inset;
        const double line = delegate_->minimumLineSpacingForSectionAtIndex(this, s);
        if (line >= 0) m.lineSpacing = line;
        const double inter = delegate_->minimumInteritemSpacingForSectionAtIndex(this, s);
        if (inter >= 0) m.interitemSpacing = inter;
        const QSizeF header = delegate_->referenceSizeForHeaderInSection(this, s);
        if (header.height() >= 0) m.headerHeight = header.height();
        return m;
      });
  updateScrollRange();
}

void CollectionView::updateScrollRange() {
  const int h = viewport()->height();
  // Items end above a tab bar lying over the view.
  bottomInset_ = TabBar::heightCovering(this);
  verticalScrollBar()->setPageStep(std::max(1, h));
  // Rounding up keeps a fractional last row reachable: content 1000.2 high with an inset of 50 in
  // a 600-pixel viewport gives a range of 0 to 451. Content that fits gives 0 to 0. A smaller
  // range may move the current value and so cause a scroll.
  verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(layout_.contentHeight())) + bottomInset_ - h));
}

QRect CollectionView::frameForItemAtIndexPath(const IndexPath &path) const {
  const QRectF f = layout_.frameForItem(path);
  if (f.isNull()) return {};
  // Both edges are rounded down, not the size, so neighbours sharing a fractional edge meet
  // without a gap or overlap: 33.3 to 66.6 becomes x 33, width 33, and 66.6 to 100 becomes x 66,
  // width 34.
  const int x = int(std::floor(f.x())), y = int(std::floor(f.y()));
  return QRect(x, y, int(std::floor(f.right())) - x, int(std::floor(f.bottom())) - y);
}

IndexPath CollectionView::indexPathForItemAtPoint(const QPoint &contentPoint) const {
  // Looks up the centre of the pixel: point (10, 20) is tested at (10.5, 20.5).
  return layout_.itemAt(QPointF(contentPoint) + QPointF(0.5, 0.5));
}

CollectionViewCell *CollectionView::makeCell(const IndexPath &path) {
  CollectionViewCell *cell = dataSource_ ? dataSource_->cellForItemAtIndexPath(this, path) : nullptr;
  // A data source that gives nothing gets an empty item rather than a crash.
  if (!cell) cell = new CollectionViewCell;
  if (!cell->property(kOwnedByCollection).toBool()) {
    cell->setProperty(kOwnedByCollection, true);
    cell->setParent(viewport());
  }
  // Selection belongs to the path, not the widget, so it is set either way here; a reused cell may
  // still carry the state of its former item.
  cell->setSelected(selected_.contains(path));
  return cell;
}

void CollectionView::layoutVisible() {
  // The data source and delegate are called during a pass and may scroll or invalidate; a nested
  // pass would change visible_ while it is being walked.
  if (laying_) return;
  laying_ = true;
  if (!layoutValid_ || laidOut_ != LaidOutSize::at(viewport()->width())) prepareLayout();
  // Read after prepareLayout(), whose new scroll range may have moved the value.
  const int offset = verticalScrollBar()->value();
  std::vector<IndexPath> needed;
  if (viewport()->height() > 0) needed = layout_.itemsInBand(offset, offset + viewport()->height());
  // Cells that left are pooled before new ones are asked for, so the same pass can reuse them. The
  // binary search needs the paths in ascending order.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (std::binary_search(needed.begin(), needed.end(), it->first)) {
      ++it;
    } else {
      enqueue(it->second);
      it = visible_.erase(it);
    }
  }
  for (const IndexPath &p : needed) {
    auto it = visible_.find(p);
    CollectionViewCell *cell = it != visible_.end() ? it->second : nullptr;
    const bool fresh = !cell;
    if (fresh) {
      cell = makeCell(p);
      visible_[p] = cell;
    }
    // Cells that stay are placed again too, as the offset may have changed: an item at content y
    // 500 with offset 480 sits at 20.
    cell->setGeometry(frameForItemAtIndexPath(p).translated(0, -offset));
    if (fresh) {
      // The delegate sees the cell with its final geometry but before it is shown.
      if (delegate_) delegate_->willDisplayCell(this, cell, p);
      cell->show();
    }
  }
  layoutVisibleHeaders(offset);
  laying_ = false;
}

void CollectionView::layoutVisibleHeaders(int offset) {
  std::vector<int> needed;
  // The data source is tested here because the loop over needed below calls it without a check.
  if (viewport()->height() > 0 && dataSource_) needed = layout_.headersInBand(offset, offset + viewport()->height());
  for (auto it = visibleHeaders_.begin(); it != visibleHeaders_.end();) {
    if (std::binary_search(needed.begin(), needed.end(), it->first)) {
      ++it;
    } else {
      if (it->second) enqueueHeader(it->second);
      it = visibleHeaders_.erase(it);
    }
  }
  for (int section : needed) {
    auto it = visibleHeaders_.find(section);
    CollectionReusableView *header = nullptr;
    // Tests for the entry, not for a widget: a stored null means the source was already asked, and
    // it is not asked again until the section leaves the band or the data is reloaded.
    if (it == visibleHeaders_.end()) {
      header = dataSource_->viewForSupplementaryElementOfKind(this, kElementKindSectionHeader, IndexPath{section, 0});
      if (header && !header->property(kOwnedByCollection).toBool()) {
        header->setProperty(kOwnedByCollection, true);
        header->setParent(viewport());
      }
      visibleHeaders_[section] = header;  // null: the source shows none here
    } else {
      header = it->second;
    }
    if (!header) continue;
    header->setGeometry(frameForHeaderInSection(section).translated(0, -offset));
    header->show();
  }
}

CollectionReusableView *CollectionView::headerViewForSection(int section) const {
  auto it = visibleHeaders_.find(section);
  return it == visibleHeaders_.end() ? nullptr : it->second;
}

QRect CollectionView::frameForHeaderInSection(int section) const {
  const QRectF f = layout_.frameForHeader(section);
  if (f.isNull()) return {};
  const int x = int(std::floor(f.x())), y = int(std::floor(f.y()));
  return QRect(x, y, int(std::floor(f.right())) - x, int(std::floor(f.bottom())) - y);
}

int CollectionView::headerWidgetCount() const {
  int count = 0;
  for (const auto &[section, header] : visibleHeaders_)
    if (header) ++count;
  count += headerPool_.waitingCount();
  return count;
}

void CollectionView::reloadData() {
  // A running pass still walks the containers that a reload empties, so the reload is put off and
  // the layout marked stale meanwhile.
  if (laying_) {
    layoutValid_ = false;
    Dispatch::mainAsync(this, [this] { reloadData(); });
    return;
  }
  // Everything on screen goes back to the pools first, so the pass at the end can fill the grid
  // from them.
  for (auto &[path, cell] : visible_) enqueue(cell);
  visible_.clear();
  for (auto &[section, header] : visibleHeaders_)
    if (header) enqueueHeader(header);
  visibleHeaders_.clear();
  // Must come before layoutVisible(), because makeCell() reads the selection for each cell.
  selected_.clear();
  // Called directly because layoutValid_ may still be true, in which case layoutVisible() would
  // keep the old counts.
  prepareLayout();
  layoutVisible();
}

// ---- What is on screen ----

CollectionViewCell *CollectionView::cellForItemAtIndexPath(const IndexPath &path) const {
  return visibleCellAt(visible_, path);
}

IndexPath CollectionView::indexPathForCell(const CollectionViewCell *cell) const {
  return visiblePathOf(visible_, cell);
}

QList<CollectionViewCell *> CollectionView::visibleCells() const { return visibleCellList(visible_); }

QList<IndexPath> CollectionView::indexPathsForVisibleItems() const { return visiblePathList(visible_); }

int CollectionView::cellWidgetCount() const {
  int count = int(visible_.size());
  count += cellPool_.waitingCount();
  return count;
}

// ---- Scrolling and selection ----

QPoint CollectionView::contentOffset() const { return QPoint(0, verticalScrollBar()->value()); }

void CollectionView::setContentOffset(const QPoint &offset, bool) {
  // A stale layout is prepared first, or the offset would be clamped to the range of the old
  // content.
  if (!layoutValid_) layoutVisible();
  verticalScrollBar()->setValue(offset.y());  // clamped to the content
  // Setting an unchanged value causes no scroll, so the pass is also run here.
  layoutVisible();
}

QList<IndexPath> CollectionView::indexPathsForSelectedItems() const { return selected_; }

void CollectionView::selectItemAtIndexPath(const IndexPath &path) {
  if (!layout_.contains(path)) return;
  // At most one item is selected. Only cells on screen are updated here; the others get their
  // state from makeCell() when they appear.
  for (const IndexPath &old : selected_)
    if (CollectionViewCell *cell = cellForItemAtIndexPath(old)) cell->setSelected(false);
  selected_ = {path};
  if (CollectionViewCell *cell = cellForItemAtIndexPath(path)) cell->setSelected(true);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath &path) {
  if (!selected_.removeOne(path)) return;
  if (CollectionViewCell *cell = cellForItemAtIndexPath(path)) cell->setSelected(false);
}

// ---- Events ----

void CollectionView::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  // The range depends on the height, so it is updated even if the width, and with it the layout,
  // stays the same.
  updateScrollRange();
  layoutVisible();
}

void CollectionView::showEvent(QShowEvent *event) {
  QAbstractScrollArea::showEvent(event);
  // How much a tab bar covers can depend on the view being shown and on its place, so the range is
  // worked out again here and after a move.
  updateScrollRange();
}

void CollectionView::moveEvent(QMoveEvent *event) {
  QAbstractScrollArea::moveEvent(event);
  updateScrollRange();
}

void CollectionView::scrollContentsBy(int, int) {
  // Cells are placed before the delegate is told, so it finds the visible items matching the new
  // offset.
  layoutVisible();
  if (delegate_) delegate_->scrollViewDidScroll(this);
}

bool CollectionView::viewportEvent(QEvent *event) {
  // Returning true ends the wheel event here, so the scroll bar does not get it.
  if (event->type() == QEvent::Wheel && !scrollEnabled_) return true;
  // The tab bar may have come or gone since the last layout.
  if ((event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress) &&
      TabBar::heightCovering(this) != bottomInset_)
    updateScrollRange();
  return QAbstractScrollArea::viewportEvent(event);
}

ScrollDrag::Hooks CollectionView::dragHooks() {
  return {[this](const IndexPath &path, bool on) {
            // The cell is looked up by path at each call, since the item may have scrolled off and
            // its widget been reused.
            if (CollectionViewCell *cell = cellForItemAtIndexPath(path)) cell->setHighlighted(on);
          },
          [this](int y) { setContentOffset(QPoint(0, y)); },
          [this] { return contentOffset().y(); },
          [this] {
            if (delegate_) delegate_->scrollViewDidScroll(this);
          },
          [this] {
            if (delegate_) delegate_->scrollViewDidEndDragging(this);
          }};
}

void CollectionView::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  event->accept();
  const QPoint pos = event->position().toPoint();
  // Adding the offset turns a viewport position into a content one: a press at y 30 with offset
  // 400 looks for the item at 430.
  drag_.press(pos, indexPathForItemAtPoint(pos + contentOffset()), true);
}

void CollectionView::mouseMoveEvent(QMouseEvent *event) {
  if (!drag_.pressing()) return event->accept();
  const QPoint delta = drag_.travel(event->position().toPoint());
  // Any direction: a grid has no sideways swipe of its own.
  if (!drag_.dragging() && std::max(std::abs(delta.x()), std::abs(delta.y())) > ScrollDrag::kThreshold)
    drag_.beginDrag();
  drag_.follow(event->position().toPoint(), scrollEnabled_);
}

void CollectionView::mouseReleaseEvent(QMouseEvent *event) {
  event->accept();
  if (!drag_.pressing() || event->button() != Qt::LeftButton) return;
  const IndexPath path = drag_.release();
  if (!path.isValid()) return;
  // The release must be over the item that was pressed, looked up with the current offset; sliding
  // onto a neighbour selects nothing.
  if (indexPathForItemAtPoint(event->position().toPoint() + contentOffset()) != path) return;
  // Selected before the delegate is called, so it already finds the new path in
  // indexPathsForSelectedItems().
  selectItemAtIndexPath(path);
  if (delegate_) delegate_->didSelectItemAtIndexPath(this, path);
}

}  // namespace ui
