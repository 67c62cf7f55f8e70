/*
 * Loads a circle's album from the server page by page and shows it as a grid with one section per
 * post that has pictures. The first load, a pull or a tab change leads to
 * requestPicturesIsLoadMore, whose reply handlePage turns into picturesMutableArr_ before
 * reloading the grid. The data source methods read that list alone, so a section number is an
 * index into it. pageIndex_ names the page to ask for next, and whoever wants a fresh list sets it
 * to 1 before asking. A refusal from the server ends in leaveRefused, which empties the page and
 * closes it.
 */
#include "PicturesViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QtMath>
#include <algorithm>

#include "ApiRequestHandle.h"
#include "CircleCellKit.h"
#include "CircleShuoShuoDetailAndPLViewController.h"
#include "CollectionReusableHeaderView.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NavigationController.h"
#include "PullRefresh.h"
#include "RemoteImage.h"
#include "SessionStore.h"
#include "TabStrip.h"
#include "UIAlertControllerShow.h"
#include "Util.h"
#include "Value.h"

const QString PicturesViewController::kCellId = QStringLiteral("UICollectionViewCell");
const QString PicturesViewController::kHeaderId = QStringLiteral("header");

namespace {
const QString kAlbumPagePath = QStringLiteral("/API/GetMyCircleImages");
constexpr int kAlbumStripHeight = 44;
// Used for the section insets and for the gaps between squares. A line of four needs two insets
// and three gaps, 5 * 2.5 = 12.5, and albumItemSide takes off 15, so the fourth square still fits.
// A grid 375 wide gives squares of 90, and 4 * 90 + 12.5 = 372.5.
constexpr double kAlbumSpacing = 2.5;

// Four squares a line across the grid's own width.
double albumItemSide(const ui::CollectionView *grid) { return (grid->viewport()->width() - 15) / 4.0; }
}  // namespace

PicturesViewController::PicturesViewController(QObject *parent) : BaseRootViewController(parent) {
  // The content starts below the navigation bar.
  setEdgesForExtendedLayout(EdgeBottom);
  setHidesBottomBarWhenPushed(true);
}

// The circle id must be set before the view loads, because the last step here already sends a
// request with it.
void PicturesViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  pageIndex_ = 1;
  imageType_ = QStringLiteral("2");
  setTitle(QStringLiteral("圈子相册"));
  view()->setStyleSheet(QStringLiteral("background:white;"));

  picturesCollectionView_ = new ui::CollectionView(view());
  picturesCollectionView_->setBackgroundColor(Qt::white);
  picturesCollectionView_->registerCellFactory(kCellId, [] { return new ui::CollectionViewCell(kCellId); });
  // Pictures stand 2.5 apart in every row; a post's short last row is not
  // spread across the page.
  picturesCollectionView_->collectionViewLayout().setSpreadsRows(false);
  picturesCollectionView_->registerSupplementaryViewFactory(kHeaderId,
                                                            [] { return new CollectionReusableHeaderView(kHeaderId); });
  picturesCollectionView_->setDataSource(this);
  picturesCollectionView_->setDelegate(this);
  picturesCollectionView_->show();
  // Turns null when the controller is destroyed, so a pull or tab callback that comes later does
  // nothing.
  QPointer<PicturesViewController> self(this);
  PullRefresh::addPullDown(picturesCollectionView_, [self] {
    if (!self) return;
    // The request reads pageIndex_, so the reset has to come before it.
    self->pageIndex_ = 1;
    self->requestPicturesIsLoadMore(false);
  });
  PullRefresh::addPullUp(picturesCollectionView_, [self] {
    // pageIndex_ is left as it stands: handlePage moved it past the last page that brought posts.
    if (self) self->requestPicturesIsLoadMore(true);
  });

  segmentControl_ = new TabStrip({QStringLiteral("所有相册"), QStringLiteral("我上传的")}, view());
  segmentControl_->setSegmentEdgeInsets(10, 10);
  segmentControl_->setScrollEnabled(true);
  segmentControl_->setTitleColor(Qt::black);
  segmentControl_->setSelectedTitleColor(QColor(2, 85, 178));
  segmentControl_->setSelectionIndicatorColor(QColor(2, 85, 178));
  // Chosen before the change action is attached, so this selection cannot send a request of its
  // own. Index 0 matches the "2" put into imageType_ above.
  segmentControl_->setSelectedSegmentIndex(0);
  segmentControl_->setIndexChangeAction([self](TabStrip *strip) {
    if (self) self->segmentedControlChangedValue(strip);
  });
  segmentControl_->show();

  noDataLabel_ = new QLabel(view());
  noDataLabel_->setTextFormat(Qt::PlainText);
  noDataLabel_->setAlignment(Qt::AlignCenter);
  noDataLabel_->setFont(CircleCellKit::font(15));
  noDataLabel_->setText(QStringLiteral("还没有相片，赶紧去上传吧"));
  noDataLabel_->show();

  // Comes last because the reply is written into the grid and the label, which must exist by then.
  requestPicturesIsLoadMore(false);
}

// The view starts under the navigation bar: the strip at its top, the grid
// below (its squares follow its width).
void PicturesViewController::viewDidLayoutSubviews() {
  const int w = view()->width(), h = view()->height();
  segmentControl_->setGeometry(0, 0, w, kAlbumStripHeight);
  // A view shorter than the strip would give a negative height, such as 30 - 44 = -14; the grid
  // then gets 0.
  picturesCollectionView_->setGeometry(0, kAlbumStripHeight, w, std::max(0, h - kAlbumStripHeight));
  // The label is 20 high, so starting 10 above h / 2 centres it on the whole view, strip included.
  noDataLabel_->setGeometry(0, h / 2 - 10, w, 20);
}

// The first tab asks for type "2", the other for "1". Pictures of the former tab stay on screen
// until an accepted reply clears them.
void PicturesViewController::segmentedControlChangedValue(TabStrip *strip) {
  imageType_ = strip->selectedSegmentIndex() == 0 ? QStringLiteral("2") : QStringLiteral("1");
  pageIndex_ = 1;
  requestPicturesIsLoadMore(false);
}

// loadMore does not change what is sent; it travels with the reply and tells handlePage whether to
// append to the list or to replace it.
void PicturesViewController::requestPicturesIsLoadMore(bool loadMore) {
  QPointer<PicturesViewController> self(this);
  HTTPRequest()->requestWithURL(
      kAlbumPagePath,
      {{QStringLiteral("cruid"), Value::str(SessionStore::userInfoRecord().value(QStringLiteral("cruID")))},
       {QStringLiteral("type"), imageType_},
       {QStringLiteral("pageIndex"), QString::number(pageIndex_)},
       {QStringLiteral("qzid"), circleId_}},
      ApiRequestHandle::POST, QString(), QString(), QString(), [self, loadMore](const QVariant &reply, bool) {
        if (self) self->handlePage(loadMore, reply);
      });
}

void PicturesViewController::handlePage(bool loadMore, const QVariant &reply) {
  if (!Value::isMap(reply)) return;
  const qint64 result = Value::longLongValue(reply.toMap().value(QStringLiteral("Result")));
  const QString refusal = Value::text(reply.toMap().value(QStringLiteral("Message"))).trimmed();
  // A "Result" of 0 with a message closes the page, while 0 with a blank message falls through to
  // the next check and is ignored.
  if (result < 1 && !refusal.isEmpty()) return leaveRefused(refusal);
  // Anything else but a "Result" of 1 changes nothing, the pull indicator included.
  if (result != 1) return;
  const QVariant data = reply.toMap().value(QStringLiteral("Data"));
  // Holds this page alone, as the server sent it. "Data" that is not a list counts as an empty
  // page.
  picturesArray_ = Value::isList(data) ? data.toList() : QVariantList();
  if (loadMore) {
    PullRefresh::endPullUp(picturesCollectionView_);
  } else {
    PullRefresh::endPullDown(picturesCollectionView_);
    // The old list goes only for a first page: an empty first page therefore empties the grid,
    // while an empty next page keeps what was loaded.
    picturesMutableArr_.clear();
  }
  if (!picturesArray_.isEmpty()) {
    // Moves on for a page with posts, even if none of them has pictures. If page 3 comes back
    // empty the index stays 3, and the next pull up asks for page 3 again.
    ++pageIndex_;
    for (const QVariant &v : picturesArray_) {
      if (!Value::isMap(v)) continue;
      const QVariantMap post = v.toMap();
      const QList<QUrl> urls = Util::getImageUrl(post.value(QStringLiteral("Imgs")));
      // A post without pictures gets no section, so sections do not line up with the entries of
      // picturesArray_.
      if (urls.isEmpty()) continue;
      QVariantList images;
      for (const QUrl &u : urls) images.append(u);
      picturesMutableArr_.append(QVariantMap{{QStringLiteral("Imgs"), images},
                                             {QStringLiteral("ID"), post.value(QStringLiteral("ID"))},
                                             {QStringLiteral("createTime"), post.value(QStringLiteral("createTime"))}});
    }
  }
  noDataLabel_->setVisible(picturesMutableArr_.isEmpty());
  picturesCollectionView_->reloadData();
}

// The host refuses the circle (dissolved: "该圈子不存在或已解散"): its words, no
// pictures it no longer stands for, and back on 好的.
void PicturesViewController::leaveRefused(const QString &refusal) {
  // This method is not told which pull started the request, so both indicators are ended.
  PullRefresh::endPullDown(picturesCollectionView_);
  PullRefresh::endPullUp(picturesCollectionView_);
  picturesArray_.clear();
  picturesMutableArr_.clear();
  noDataLabel_->hide();
  picturesCollectionView_->reloadData();
  // The flag is not reset, so one controller shows the alert once; a later refusal still clears
  // the grid.
  if (refusalShown_) return;
  refusalShown_ = true;
  QPointer<PicturesViewController> self(this);
  UIAlertControllerShow::showWithMessage(refusal, this, [self] {
    ui::NavigationController *nav = self ? self->navigationController() : nullptr;
    // The member may have moved on while the alert stood; popping then would close some other
    // page.
    if (nav && nav->topViewController() == self) nav->popViewController(true);
  });
}

int PicturesViewController::numberOfSectionsInCollectionView(ui::CollectionView *) {
  return int(picturesMutableArr_.size());
}

int PicturesViewController::numberOfItemsInSection(ui::CollectionView *, int section) {
  // value() gives an empty QVariant for a section out of range, which ends here as 0 items, not a
  // failed assertion.
  return int(picturesMutableArr_.value(section).toMap().value(QStringLiteral("Imgs")).toList().size());
}

ui::CollectionViewCell *PicturesViewController::cellForItemAtIndexPath(ui::CollectionView *collectionView,
                                                                      const ui::IndexPath &indexPath) {
  ui::CollectionViewCell *cell = collectionView->dequeueReusableCellWithReuseIdentifier(kCellId, indexPath);
  // The cell's content is made anew each time it is handed out.
  for (QWidget *old : cell->contentView()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
    // Cancelled first, so that a load still running for the reused cell has no claim on a view
    // about to be deleted.
    RemoteImage::cancel(old);
    // deleteLater keeps the old view until control returns to the event loop. Hiding it takes it
    // off the screen at once, and a Qt layout gives hidden widgets no room beside the new picture.
    old->deleteLater();
    old->hide();
  }
  const double side = albumItemSide(collectionView);
  // The picture fills its square, also when a new width of the grid resizes it.
  QWidget *content = cell->contentView();
  // The layout survives reuse, as the loop above removes widgets only, and a QWidget refuses a
  // second layout.
  if (!content->layout()) {
    auto *fill = new QHBoxLayout(content);
    fill->setContentsMargins(0, 0, 0, 0);
  }
  auto *picture = new ui::ImageView(content);
  picture->setGeometry(QRectF(0, 0, side, side).toRect());
  content->layout()->addWidget(picture);
  picture->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  const QUrl url = picturesMutableArr_.value(indexPath.section)
                       .toMap()
                       .value(QStringLiteral("Imgs"))
                       .toList()
                       .value(indexPath.row)
                       .toUrl();
  // Decoded only as large as the square it fills: the memory cache then
  // holds many screens of an album, not a few full-size photos.
  const int pixels = qCeil(side * picture->devicePixelRatioF());
  RemoteImage::setImage(picture, url, ui::Image::named(QStringLiteral("xiangce")), QSize(pixels, pixels));
  picture->show();
  return cell;
}

ui::CollectionReusableView *PicturesViewController::viewForSupplementaryElementOfKind(ui::CollectionView *collectionView,
                                                                                      const QString &kind,
                                                                                      const ui::IndexPath &indexPath) {
  ui::CollectionReusableView *header = collectionView->dequeueReusableSupplementaryViewOfKind(kind, kHeaderId, indexPath);
  if (!header) return nullptr;
  for (QWidget *old : header->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
  }
  header->setAttribute(Qt::WA_StyledBackground);
  header->setStyleSheet(QStringLiteral("background:rgb(235,235,235);"));
  // The time runs across the header, also when a new width of the grid resizes it.
  if (!header->layout()) {
    auto *line = new QHBoxLayout(header);
    // With the header 45 high, 15 above and 10 below leave 20 for the label, the same height as
    // its starting geometry.
    line->setContentsMargins(15, 15, 0, 10);
  }
  auto *label = new QLabel(header);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QStringLiteral("createTime"));
  label->setGeometry(15, 15, collectionView->viewport()->width() - 15, 20);
  header->layout()->addWidget(label);
  label->setText(Value::text(picturesMutableArr_.value(indexPath.section).toMap().value(QStringLiteral("createTime"))));
  label->show();
  return header;
}

QSizeF PicturesViewController::sizeForItemAtIndexPath(ui::CollectionView *collectionView, const ui::IndexPath &) {
  const double side = albumItemSide(collectionView);
  return QSizeF(side, side);
}

QMarginsF PicturesViewController::insetForSectionAtIndex(ui::CollectionView *, int) {
  return QMarginsF(kAlbumSpacing, kAlbumSpacing, kAlbumSpacing, kAlbumSpacing);
}

double PicturesViewController::minimumLineSpacingForSectionAtIndex(ui::CollectionView *, int) { return kAlbumSpacing; }
double PicturesViewController::minimumInteritemSpacingForSectionAtIndex(ui::CollectionView *, int) {
  return kAlbumSpacing;
}
// The height must stay in step with the margins and the 20 high label set in
// viewForSupplementaryElementOfKind.
QSizeF PicturesViewController::referenceSizeForHeaderInSection(ui::CollectionView *, int) { return QSizeF(320, 45); }

// The row is not looked at: whichever picture of a section is tapped, the same post opens. The
// range check comes first because at(), unlike value(), does not tolerate a bad index.
void PicturesViewController::didSelectItemAtIndexPath(ui::CollectionView *, const ui::IndexPath &indexPath) {
  ui::NavigationController *nav = navigationController();
  if (!nav || indexPath.section < 0 || indexPath.section >= picturesMutableArr_.size()) return;
  auto *post = new CircleShuoShuoDetailAndPLViewController;
  // Set before the push, so the page has its post when it comes up.
  post->setShuoShuoId(Value::str(picturesMutableArr_.at(indexPath.section).toMap().value(QStringLiteral("ID"))));
  nav->pushViewController(post, true);
}
