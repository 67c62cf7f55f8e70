#pragma once
// A virtualised grid in the phone's shape, on the conventions of
// ui::TableView: only the items on screen exist as cell widgets, cells leaving
// the screen wait under their reuse identifier, and a flow layout with
// section insets places the items (sizes and spacing from the delegate, or
// the layout's own values). Sections may open with a header view, reused
// the same way. It scrolls vertically, by drag or wheel; a tap selects an
// item.
#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <functional>
#include <map>

#include "CollectionReusableView.h"
#include "CollectionViewCell.h"
#include "CollectionViewFlowLayout.h"
#include "IndexPath.h"
#include "ReusePool.h"
#include "Screen.h"
#include "ScrollDrag.h"
#include "VisibleCells.h"

namespace ui {

class CollectionView;

// Items and cells. Not owned by the collection view.
class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSectionsInCollectionView(CollectionView *collectionView) { return 1; }
  virtual int numberOfItemsInSection(CollectionView *collectionView, int section) { return 0; }
  // A cell from dequeueReusableCellWithReuseIdentifier() or a new one; a new
  // cell without a parent is owned by the collection view from then on.
  virtual CollectionViewCell *cellForItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath) {
    return nullptr;
  }
  // The header of indexPath.section (kind kElementKindSectionHeader), from
  // dequeueReusableSupplementaryViewOfKind() or a new one; null shows none.
  virtual CollectionReusableView *viewForSupplementaryElementOfKind(CollectionView *collectionView,
                                                                    const QString &kind,
                                                                    const IndexPath &indexPath) {
    return nullptr;
  }
};

// Taps, scrolling and the flow layout's questions (a negative size or
// spacing, the default, means the layout's own value). Not owned.
class CollectionViewDelegate {
 public:
  virtual ~CollectionViewDelegate() = default;
  virtual QSizeF sizeForItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath) {
    return QSizeF(-1, -1);
  }
  // Margins of -1 (the default) mean the layout's section inset.
  virtual QMarginsF insetForSectionAtIndex(CollectionView *collectionView, int section) {
    return QMarginsF(-1, -1, -1, -1);
  }
  virtual double minimumLineSpacingForSectionAtIndex(CollectionView *collectionView, int section) { return -1; }
  virtual double minimumInteritemSpacingForSectionAtIndex(CollectionView *collectionView, int section) { return -1; }
  // Only the height counts (headers span the width); negative means the
  // layout's header reference size, a height of 0 no header.
  virtual QSizeF referenceSizeForHeaderInSection(CollectionView *collectionView, int section) {
    return QSizeF(-1, -1);
  }
  virtual void willDisplayCell(CollectionView *collectionView, CollectionViewCell *cell, const IndexPath &indexPath) {}
  virtual void didSelectItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath) {}
  virtual void scrollViewDidScroll(CollectionView *collectionView) {}
  virtual void scrollViewDidEndDragging(CollectionView *collectionView) {}
};

class CollectionView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static const QString kElementKindSectionHeader;  // "UICollectionElementKindSectionHeader"

  explicit CollectionView(const QRect &frame, QWidget *parent = nullptr);
  explicit CollectionView(QWidget *parent = nullptr);
  ~CollectionView() override;

  CollectionViewDataSource *dataSource() const { return dataSource_; }
  void setDataSource(CollectionViewDataSource *dataSource);
  CollectionViewDelegate *delegate() const { return delegate_; }
  void setDelegate(CollectionViewDelegate *delegate);
  // The layout's own values; the delegate's answers win over them.
  CollectionViewFlowLayout &collectionViewLayout() { return layout_; }
  const CollectionViewFlowLayout &collectionViewLayout() const { return layout_; }
  void invalidateLayout();

  QColor backgroundColor() const { return background_; }
  void setBackgroundColor(const QColor &color);

  // Reuse. A registered maker makes a cell when none waits.
  void registerCellFactory(const QString &identifier, std::function<CollectionViewCell *()> factory);
  CollectionViewCell *dequeueReusableCellWithReuseIdentifier(const QString &identifier, const IndexPath &indexPath);
  void registerSupplementaryViewFactory(const QString &identifier, std::function<CollectionReusableView *()> factory);
  CollectionReusableView *dequeueReusableSupplementaryViewOfKind(const QString &kind, const QString &identifier,
                                                                 const IndexPath &indexPath);

  void reloadData();

  int numberOfSections() const { return layout_.numberOfSections(); }
  int numberOfItemsInSection(int section) const { return layout_.numberOfItems(section); }
  // In content coordinates.
  QRect frameForItemAtIndexPath(const IndexPath &path) const;
  IndexPath indexPathForItemAtPoint(const QPoint &contentPoint) const;
  double contentHeight() const { return layout_.contentHeight(); }

  CollectionViewCell *cellForItemAtIndexPath(const IndexPath &path) const;
  IndexPath indexPathForCell(const CollectionViewCell *cell) const;
  QList<CollectionViewCell *> visibleCells() const;
  QList<IndexPath> indexPathsForVisibleItems() const;
  // Every cell widget held: on screen plus waiting for reuse.
  int cellWidgetCount() const;
  // The header of a section on screen; null when off screen or none.
  CollectionReusableView *headerViewForSection(int section) const;
  QRect frameForHeaderInSection(int section) const;
  // Every header widget held: on screen plus waiting for reuse.
  int headerWidgetCount() const;

  QPoint contentOffset() const;
  // The part of the view's bottom under a shown tab bar (items end above it).
  int adjustedBottomInset() const { return bottomInset_; }
  void setContentOffset(const QPoint &offset, bool animated = false);
  // How far a drag under way pulls the content down past its top.
  double pullDistance() const { return drag_.pull(); }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }

  QList<IndexPath> indexPathsForSelectedItems() const;
  void selectItemAtIndexPath(const IndexPath &path);
  void deselectItemAtIndexPath(const IndexPath &path);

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
  void prepareLayout();
  void updateScrollRange();
  int bottomInset_ = 0;
  void layoutVisible();
  CollectionViewCell *makeCell(const IndexPath &path);
  void enqueue(CollectionViewCell *cell);
  void enqueueHeader(CollectionReusableView *header);
  void layoutVisibleHeaders(int offset);

  CollectionViewDataSource *dataSource_ = nullptr;
  CollectionViewDelegate *delegate_ = nullptr;
  CollectionViewFlowLayout layout_;
  bool layoutValid_ = false;
  // The width and growth the items were sized at: a window made shorter or
  // taller alone sizes them again, as a new width does.
  LaidOutSize laidOut_;
  QColor background_;
  VisibleCells<CollectionViewCell> visible_;
  ReusePool<CollectionViewCell> cellPool_;
  std::map<int, CollectionReusableView *> visibleHeaders_;
  ReusePool<CollectionReusableView> headerPool_;
  QList<IndexPath> selected_;
  bool laying_ = false;
  bool scrollEnabled_ = true;

  ScrollDrag::Hooks dragHooks();
  ScrollDrag drag_{dragHooks()};
};

}  // namespace ui
