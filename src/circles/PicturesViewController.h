/*
 * Declares the album page, which is both data source and delegate of its own grid. Its state is
 * the tab's type, the next page number and two lists: the last page as received, and the sections
 * collected so far. Requests read the first two, replies update the lists, and the grid is then
 * reloaded from the collected sections.
 */
#pragma once
// A circle's album ("圈子相册"): the pictures of the circle's posts as a
// grid, one section per post under its time, on two tabs (all posts, the
// member's own), paged by the server. A picture opens its post.
#include <QPointer>
#include <QString>
#include <QVariant>

#include "BaseRootViewController.h"
#include "CollectionView.h"

class QLabel;
class TabStrip;

class PicturesViewController : public BaseRootViewController,
                               public ui::CollectionViewDataSource,
                               public ui::CollectionViewDelegate {
  Q_OBJECT
 public:
  static const QString kCellId;    // "UICollectionViewCell"
  static const QString kHeaderId;  // "header"

  explicit PicturesViewController(QObject *parent = nullptr);
  QString circleId() const { return circleId_; }
  // Call before the view loads, as viewDidLoad sends the first request with this id. A later
  // change shows up only with the next request.
  void setCircleId(const QString &circleId) { circleId_ = circleId; }
  QString imageType() const { return imageType_; }
  qint64 pageIndex() const { return pageIndex_; }
  QVariantList picturesArray() const { return picturesArray_; }
  QVariantList picturesMutableArr() const { return picturesMutableArr_; }
  TabStrip *segmentControl() const { return segmentControl_; }
  QLabel *noDataLabel() const { return noDataLabel_; }
  ui::CollectionView *picturesCollectionView() const { return picturesCollectionView_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  // With true the reply is appended, with false it replaces the list; the caller sets pageIndex_
  // to 1 for the latter.
  void requestPicturesIsLoadMore(bool loadMore);
  void segmentedControlChangedValue(TabStrip *strip);

  int numberOfSectionsInCollectionView(ui::CollectionView *collectionView) override;
  int numberOfItemsInSection(ui::CollectionView *collectionView, int section) override;
  ui::CollectionViewCell *cellForItemAtIndexPath(ui::CollectionView *collectionView,
                                                 const ui::IndexPath &indexPath) override;
  ui::CollectionReusableView *viewForSupplementaryElementOfKind(ui::CollectionView *collectionView,
                                                                const QString &kind,
                                                                const ui::IndexPath &indexPath) override;
  QSizeF sizeForItemAtIndexPath(ui::CollectionView *collectionView, const ui::IndexPath &indexPath) override;
  QMarginsF insetForSectionAtIndex(ui::CollectionView *collectionView, int section) override;
  double minimumLineSpacingForSectionAtIndex(ui::CollectionView *collectionView, int section) override;
  double minimumInteritemSpacingForSectionAtIndex(ui::CollectionView *collectionView, int section) override;
  QSizeF referenceSizeForHeaderInSection(ui::CollectionView *collectionView, int section) override;
  void didSelectItemAtIndexPath(ui::CollectionView *collectionView, const ui::IndexPath &indexPath) override;

 private:
  void handlePage(bool loadMore, const QVariant &reply);
  void leaveRefused(const QString &refusal);

  QString circleId_;
  // "2" on the first tab, "1" on the second; sent as "type".
  QString imageType_ = QStringLiteral("2");
  // The page to ask for next, not the last one shown.
  qint64 pageIndex_ = 1;
  QVariantList picturesArray_;
  // One map per section with "Imgs" (a list of QUrl), "ID" and "createTime".
  QVariantList picturesMutableArr_;
  // The three views are null until viewDidLoad creates them as children of the page's view.
  TabStrip *segmentControl_ = nullptr;
  QLabel *noDataLabel_ = nullptr;
  ui::CollectionView *picturesCollectionView_ = nullptr;
  // Set with the first refusal alert and kept, so a second one is not stacked on it.
  bool refusalShown_ = false;
};
