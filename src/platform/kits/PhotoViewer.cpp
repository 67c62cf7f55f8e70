/*
 * Lays photos out as a row of page-sized image views in a horizontal scroll area and moves a small
 * group of built pages along with the current index. reloadData() is where photos are asked from
 * the source, so it must run before any show; it may run before or after the view loads. The
 * arrows, setCurrentPhotoIndex() and swipes meet in updatePages(), which builds and loads near
 * pages, drops the others and refreshes the bars. scrolling_ marks offsets set by code, so that
 * scrolled() does not take them for swipes. Saving, copying and mailing share currentFullImage().
 */
#include "PhotoViewer.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "AlertController.h"
#include "ImageDiskCache.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "Screen.h"
#include "MailComposer.h"
#include "MultiImagePicker.h"
#include "PageScroll.h"
#include "PrivateFiles.h"
#include "RemoteImage.h"

namespace {
// A picture is zoomed to fill the page when that crops at most this share.
constexpr double kPhotoViewerFillCrop = 0.2;
// Set on a page once its downloaded picture (not the placeholder) shows.
constexpr char kPhotoViewerLoadedKey[] = "photoViewerLoaded";

QPushButton *photoViewerBarButton(const QString &title, QWidget *parent) {
  auto *b = new QPushButton(title, parent);
  b->setFlat(true);
  // Without a focus policy of none, a click would move the keyboard focus to the button.
  b->setFocusPolicy(Qt::NoFocus);
  b->setStyleSheet(QStringLiteral(
      "QPushButton{color:white;font-size:17px;border:none;background:transparent;}"
      "QPushButton:disabled{color:#777777;}"));
  return b;
}
}  // namespace

// url_ stays invalid here, and that is what hasImage() tests. A null image therefore still counts
// as having one and gives an empty page, not a download.
ViewerPhoto ViewerPhoto::photoWithImage(const QImage &image) {
  ViewerPhoto p;
  p.image_ = image;
  return p;
}

// An invalid url makes hasImage() true with a null image, so such a photo shows an empty page and
// is never requested.
ViewerPhoto ViewerPhoto::photoWithURL(const QUrl &url) {
  ViewerPhoto p;
  p.url_ = url;
  return p;
}

PhotoViewer::PhotoViewer(PhotoViewerSource *source, QObject *parent) : ui::ViewController(parent), source_(source) {}

// Downloads for the built pages are cancelled; a loader callback that still runs finds its
// QPointer to the viewer null and returns.
PhotoViewer::~PhotoViewer() {
  for (const auto &v : pages_)
    if (v) RemoteImage::cancel(v);
}

void PhotoViewer::loadView() {
  auto *root = new QWidget;
  // A plain widget paints its palette's window colour only with this set; the black would not show
  // otherwise.
  root->setAutoFillBackground(true);
  QPalette pal = root->palette();
  pal.setColor(QPalette::Window, Qt::black);
  root->setPalette(pal);
  // The phone's size until whatever shows the viewer gives it its own.
  root->resize(ui::Screen::size().toSize());
  setView(root);
}

// The pager is created before the bars, so the bars, being later siblings, lie above the pictures.
// It starts with an empty rectangle because placeBars() sizes it. Photos that reloadData() fetched
// before the view existed get their pages from layoutPages() at the end.
void PhotoViewer::viewDidLoad() {
  QWidget *root = view();
  content_ = new QWidget;
  scrollView_ = PageScroll::createPager(root, QRect(), content_);
  connect(scrollView_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });

  const QString barStyle = QStringLiteral("background:rgba(0,0,0,150);");
  topBar_ = new QWidget(root);
  topBar_->setStyleSheet(barStyle);
  titleLabel_ = new QLabel(topBar_);
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setStyleSheet(QStringLiteral("color:white;font-size:17px;font-weight:bold;background:transparent;"));
  doneButton_ = photoViewerBarButton(QStringLiteral("完成"), topBar_);
  connect(doneButton_, &QPushButton::clicked, this, &PhotoViewer::doneButtonPressed);

  bottomBar_ = new QWidget(root);
  bottomBar_->setStyleSheet(barStyle);
  previousButton_ = photoViewerBarButton(QStringLiteral("◀"), bottomBar_);
  connect(previousButton_, &QPushButton::clicked, this, &PhotoViewer::showPreviousPhoto);
  nextButton_ = photoViewerBarButton(QStringLiteral("▶"), bottomBar_);
  connect(nextButton_, &QPushButton::clicked, this, &PhotoViewer::showNextPhoto);
  actionButton_ = photoViewerBarButton(QStringLiteral("分享"), bottomBar_);
  connect(actionButton_, &QPushButton::clicked, this, &PhotoViewer::actionButtonPressed);
  placeBars();
  layoutPages();
}

// The bars on the top and bottom edges of the page, at its size now.
void PhotoViewer::placeBars() {
  // With W = 375 the title runs from 80 to 295, leaving equal margins so that it stays centred
  // beside the done button at 305. The arrows start at 117 and 207, each 50 wide, which leaves 20
  // on either side of the middle, 187. The title row starts 20 below the top edge and fills the
  // rest of the 64 high bar.
  const int W = view()->width(), H = view()->height();
  scrollView_->setGeometry(0, 0, W, H);
  topBar_->setGeometry(0, 0, W, 64);
  titleLabel_->setGeometry(80, 20, W - 160, 44);
  doneButton_->setGeometry(W - 70, 20, 60, 44);
  bottomBar_->setGeometry(0, H - 44, W, 44);
  previousButton_->setGeometry(W / 2 - 70, 0, 50, 44);
  nextButton_->setGeometry(W / 2 + 20, 0, 50, 44);
  actionButton_->setGeometry(W - 60, 0, 50, 44);
}

// One page per photo as large as the page: the photo shown stays shown.
void PhotoViewer::viewDidLayoutSubviews() {
  // A layout pass can come before viewDidLoad() has finished. The action button is the last widget
  // made there, so once it exists all the others do too.
  if (!actionButton_) return;
  placeBars();
  const int W = view()->width(), H = view()->height();
  // The offset the old width leaves says nothing about the photo shown.
  scrolling_ = true;
  // Example: photo 2 at width 375 sits at offset 750. After the width becomes 750, that same
  // offset would mean photo 1, so the offset is set again from currentIndex_, giving 1500.
  // Content, snap positions and range must have the new width first, or the bar would clamp the
  // new offset to the old range.
  content_->resize(qMax(1, count_) * W, H);
  PageScroll::setUp(scrollView_, count_, W);
  scrollView_->horizontalScrollBar()->setRange(0, qMax(0, count_ - 1) * W);
  for (int i = 0; i < pages_.size(); ++i)
    if (pages_[i]) pages_[i]->setGeometry(i * W, 0, W, H);
  PageScroll::scrollToPage(scrollView_, qBound(0, currentIndex_, qMax(0, count_ - 1)), W);
  scrolling_ = false;
}

// Can be called at any time. With no source, or a negative count from it, the viewer ends up with
// no photos. currentIndex_ is left alone, so the same position is shown again if it still exists.
void PhotoViewer::reloadData() {
  for (const auto &v : pages_)
    if (v) {
      RemoteImage::cancel(v);
      // deleteLater() acts only when control returns to the event loop; hiding keeps the old page
      // from covering the new ones until then.
      v->hide();
      v->deleteLater();
    }
  pages_.clear();
  photos_.clear();
  count_ = source_ ? qMax(0, source_->numberOfPhotosInPhotoBrowser(this)) : 0;
  for (int i = 0; i < count_; ++i) photos_ << source_->photoBrowserPhotoAtIndex(this, i);
  if (isViewLoaded()) layoutPages();
}

// Starts from an empty page list, so earlier pages must already have been disposed of, as
// reloadData() does. With no photos the content is still one page wide and the offset 0. With 3
// photos at width 375 the range is 0 to 750 and the swipes snap to 0, 375 and 750.
void PhotoViewer::layoutPages() {
  const int W = view()->width();
  const int H = view()->height();
  content_->resize(qMax(1, count_) * W, H);
  // Pages are built only near the shown one: a chat may hand hundreds.
  pages_ = QList<QPointer<ui::ImageView>>(count_);
  PageScroll::setUp(scrollView_, count_, W);
  // A hidden area updates its range only when shown; paging must work before.
  scrollView_->horizontalScrollBar()->setRange(0, qMax(0, count_ - 1) * W);
  // Without the flag, the offset change would reach scrolled(), which would overwrite an index
  // kept beyond the last photo with the clamped one.
  scrolling_ = true;
  PageScroll::scrollToPage(scrollView_, qBound(0, currentIndex_, qMax(0, count_ - 1)), W);
  scrolling_ = false;
  updatePages();
}

// Returns the page already there if it was built before, so updatePages() can call this on every
// pass. The geometry is set here, before loadPage(), because the decoding size is taken from the
// page's size.
ui::ImageView *PhotoViewer::buildPage(int index) {
  if (index < 0 || index >= pages_.size()) return nullptr;
  if (ui::ImageView *page = pages_[index]) return page;
  const int W = view()->width();
  auto *page = new ui::ImageView(content_);
  page->setGeometry(index * W, 0, W, view()->height());
  page->setAlignment(Qt::AlignCenter);
  // The viewer watches the page for releases, which show or hide the bars in eventFilter().
  page->installEventFilter(this);
  page->show();
  pages_[index] = page;
  return page;
}

// The index is stored unclamped even before there are photos or a view; layoutPages() then applies
// it. Only the offset is clamped: index 9 with 3 photos shows photo 2 while currentIndex_ stays 9.
void PhotoViewer::setCurrentPhotoIndex(int index) {
  currentIndex_ = index;
  if (!isViewLoaded() || count_ == 0) return;
  scrolling_ = true;
  PageScroll::scrollToPage(scrollView_, qBound(0, index, count_ - 1), view()->width());
  scrolling_ = false;
  updatePages();
}

void PhotoViewer::showNextPhoto() {
  // Steps count from the photo on screen, not from the raw index. With index 9 and 3 photos, shown
  // is 2: next does nothing and previous goes to 1.
  const int shown = qBound(0, currentIndex_, qMax(0, count_ - 1));
  if (shown + 1 < count_) setCurrentPhotoIndex(shown + 1);
}

void PhotoViewer::showPreviousPhoto() {
  const int shown = qBound(0, currentIndex_, qMax(0, count_ - 1));
  if (shown > 0) setCurrentPhotoIndex(shown - 1);
}

void PhotoViewer::scrolled() {
  if (scrolling_ || count_ == 0) return;
  // The division cuts toward zero, so at width 375 offset 374 is still page 0 and 375 is page 1.
  // Going back, page 1 becomes page 0 as soon as the offset drops below 375.
  const int page = qBound(0, PageScroll::currentPage(scrollView_, view()->width()), count_ - 1);
  if (page == currentIndex_) return;
  currentIndex_ = page;
  updatePages();
}

// Walks over all photos, so pages left behind by a long jump are dropped as well. With
// kKeptNeighbours at 1 and photo 5 shown, pages 4, 5 and 6 are kept. pageChanged() carries the
// clamped index and is also emitted after a reload, when the index may be the same as before.
void PhotoViewer::updatePages() {
  const int shown = qBound(0, currentIndex_, qMax(0, count_ - 1));
  for (int i = 0; i < count_; ++i) {
    if (qAbs(i - shown) <= kKeptNeighbours) {
      buildPage(i);
      loadPage(i);
    } else {
      unloadPage(i);
    }
  }
  updateControls();
  emit pageChanged(shown);
}

// Safe to repeat for a page that is already filled: each kind of photo has its own check that
// skips finished work. A photo the source did not supply leaves the page empty.
void PhotoViewer::loadPage(int index) {
  ui::ImageView *page = pages_.value(index);
  if (!page || !photos_[index]) return;
  const ViewerPhoto &photo = *photos_[index];
  if (photo.hasImage()) {
    if (page->image().isNull()) fitPage(page, photo.image());
    return;
  }
  if (photo.url().isLocalFile()) {
    // A file on this device is decoded when its page comes near, not when
    // the list is handed over: a chat may hand hundreds.
    if (page->image().isNull() || !page->property(kPhotoViewerLoadedKey).toBool()) {
      QFile file(photo.url().toLocalFile());
      const QImage image =
          file.open(QIODevice::ReadOnly) ? ImageDiskCache::decodeToCover(file.readAll(), pagePixels(page)) : QImage();
      // A file that cannot be read or decoded shows the placeholder with the mark left false, so
      // the next updatePages() near this page tries it again.
      page->setProperty(kPhotoViewerLoadedKey, !image.isNull());
      fitPage(page, image.isNull() ? ui::Image::named(QStringLiteral("moren")) : image);
    }
    return;
  }
  const QString url = photo.url().toString();
  // This page was already given this address; asking again on each page change would restart the
  // request.
  if (RemoteImage::currentURL(page) == url) return;
  QPointer<PhotoViewer> self(this);
  QPointer<ui::ImageView> guard(page);
  page->setProperty(kPhotoViewerLoadedKey, false);
  RemoteImage::setImage(page, photo.url(), ui::Image::named(QStringLiteral("moren")), pagePixels(page),
                        [self, guard, url](const QImage &image, bool ok) {
                          // The answer may come after the viewer or the page is gone, or after the
                          // page was given another address. Such a late picture is dropped, and a
                          // failed download leaves the placeholder unmarked.
                          if (!self || !guard || !ok || RemoteImage::currentURL(guard) != url) return;
                          guard->setProperty(kPhotoViewerLoadedKey, true);
                          self->fitPage(guard, image);
                          // The action button was disabled while the shown picture was missing and
                          // can be enabled now.
                          self->updateControls();
                        });
  // The placeholder also needs its content mode chosen. If the callback has already delivered the
  // picture during setImage(), the mark is true and this is skipped.
  if (!page->property(kPhotoViewerLoadedKey).toBool()) fitPage(page, page->image());
}

// The page's size in device pixels: photos are decoded to cover it, not at
// their camera's size (a 12-megapixel photo is 48 MB decoded).
QSize PhotoViewer::pagePixels(const ui::ImageView *page) {
  // A 375 x 667 page at ratio 2 asks for 750 x 1334. Each side is at least 1, so a page without a
  // size yet never passes an empty size to the decoder.
  const qreal ratio = page->devicePixelRatioF();
  return (QSizeF(page->size()) * ratio).toSize().expandedTo(QSize(1, 1));
}

// The shown photo at its full size, read again for saving and copying.
QImage PhotoViewer::currentFullImage() const {
  // A null currentImage() covers a missing photo, a download still running and a placeholder, so
  // the optional below surely holds a value.
  if (count_ == 0 || currentImage().isNull()) return {};
  const ViewerPhoto &photo = *photos_[qBound(0, currentIndex_, count_ - 1)];
  if (photo.hasImage()) return photo.image();
  QFile file(photo.url().isLocalFile() ? photo.url().toLocalFile()
                                       : ImageDiskCache::shared().cachePathForKey(photo.url().toString(QUrl::FullyEncoded)));
  const QImage full = file.open(QIODevice::ReadOnly) ? ImageDiskCache::decodeToCover(file.readAll(), QSize()) : QImage();
  // If the file is gone or cannot be decoded, the smaller picture on the page is used instead of
  // failing.
  return full.isNull() ? currentImage() : full;
}

// A page far from the shown one goes, and its picture with it.
void PhotoViewer::unloadPage(int index) {
  ui::ImageView *page = pages_.value(index);
  if (!page) return;
  // Clearing the entry by hand matters: the QPointer becomes null only once the page is really
  // deleted, and until then buildPage() would hand out the dying page.
  RemoteImage::release(page);
  page->hide();
  page->deleteLater();
  pages_[index] = nullptr;
}

// The crop is the share of the picture lost when it fills the page, from the two width to height
// ratios. On a 375 x 667 page (0.562) a 2:3 photo (0.667) would lose about 16 % and fills it; a
// 3:4 photo (0.75) would lose about 25 % and is shown whole.
void PhotoViewer::fitPage(ui::ImageView *view, const QImage &image) {
  using Mode = ui::ImageView::ContentMode;
  Mode mode = Mode::ScaleAspectFit;
  if (zoomPhotosToFill && !image.isNull() && image.height() > 0 && view->height() > 0) {
    const double pic = double(image.width()) / image.height();
    const double page = double(view->width()) / view->height();
    const double crop = 1.0 - qMin(pic, page) / qMax(pic, page);
    if (crop <= kPhotoViewerFillCrop) mode = Mode::ScaleAspectFill;
  }
  view->setContentMode(mode);
  view->setImage(image);
}

void PhotoViewer::updateControls() {
  // The bars do not exist before viewDidLoad().
  if (!titleLabel_) return;
  const int shown = qBound(0, currentIndex_, qMax(0, count_ - 1));
  // The title counts from 1, so index 0 of 3 reads "1 / 3"; for one photo or none it is empty.
  titleLabel_->setText(count_ > 1 ? QStringLiteral("%1 / %2").arg(shown + 1).arg(count_) : QString());
  previousButton_->setVisible(displayNavArrows);
  nextButton_->setVisible(displayNavArrows);
  previousButton_->setEnabled(shown > 0);
  nextButton_->setEnabled(shown + 1 < count_);
  actionButton_->setVisible(displayActionButton);
  actionButton_->setEnabled(!currentImage().isNull());
}

// Unlike currentFullImage(), this gives a file's or download's picture at the size decoded for the
// page, without touching the disk.
QImage PhotoViewer::currentImage() const {
  if (count_ == 0) return {};
  const int shown = qBound(0, currentIndex_, count_ - 1);
  const std::optional<ViewerPhoto> &photo = photos_[shown];
  if (!photo) return {};
  if (photo->hasImage()) return photo->image();
  ui::ImageView *page = pages_.value(shown);
  // The placeholder is no picture to save.
  return page && page->property(kPhotoViewerLoadedKey).toBool() ? page->image() : QImage();
}

// Unbuilt pages stay in the list as null, so a position here is always the photo's index.
QList<ui::ImageView *> PhotoViewer::pageViews() const {
  QList<ui::ImageView *> out;
  out.reserve(pages_.size());
  for (const auto &v : pages_) out << v.data();
  return out;
}

// value() gives null for an index outside the list, so callers need no range check.
ui::ImageView *PhotoViewer::pageView(int index) const { return pages_.value(index).data(); }

// A release on a page toggles both bars and is consumed. isHidden() reads the bar's own state, so
// the answer is right even when a parent is not visible; the bottom bar follows the top one and
// they cannot drift apart.
bool PhotoViewer::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonRelease && !alwaysShowControls && topBar_) {
    for (const auto &v : pages_)
      if (v == watched) {
        const bool show = topBar_->isHidden();
        topBar_->setVisible(show);
        bottomBar_->setVisible(show);
        return true;
      }
  }
  return ui::ViewController::eventFilter(watched, event);
}

void PhotoViewer::doneButtonPressed() {
  QPointer<PhotoViewer> self(this);
  // The viewer may be deleted before the dismissal ends, hence the guarded pointer.
  dismissViewController(true, [self] {
    if (self) emit self->closed();
  });
}

void PhotoViewer::actionButtonPressed() {
  // Without its button the pictures are not to be kept.
  if (!displayActionButton || currentImage().isNull()) return;
  auto *sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
  QPointer<PhotoViewer> self(this);
  // Each action reads the picture when it is chosen, not when the sheet opens, and does nothing if
  // the viewer has gone by then.
  sheet->addAction(ui::AlertAction(QStringLiteral("保存图片"), ui::AlertAction::Style::Default, [self] {
    if (self) self->showHint(self->savePhotoToAlbum() ? QStringLiteral("已保存") : QStringLiteral("保存失败"));
  }));
  sheet->addAction(ui::AlertAction(QStringLiteral("复制"), ui::AlertAction::Style::Default, [self] {
    if (self && self->copyPhotoToClipboard()) self->showHint(QStringLiteral("已复制"));
  }));
  sheet->addAction(ui::AlertAction(QStringLiteral("邮件"), ui::AlertAction::Style::Default, [self] {
    if (self) self->emailPhoto();
  }));
  sheet->addAction(ui::AlertAction(QStringLiteral("取消"), ui::AlertAction::Style::Cancel));
  presentViewController(sheet, true);
}

bool PhotoViewer::savePhotoToAlbum() {
  const QImage image = currentFullImage();
  const QString folder = MultiImagePicker::defaultAlbumFolder();
  if (image.isNull() || folder.isEmpty() || !QDir().mkpath(folder)) return false;
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
  QString path = QDir(folder).filePath(QStringLiteral("IMG_%1.jpg").arg(stamp));
  // Two saves within the same millisecond share a stamp; the second gets _1 added, the third _2,
  // so no earlier picture is overwritten.
  for (int n = 1; QFileInfo::exists(path); ++n)
    path = QDir(folder).filePath(QStringLiteral("IMG_%1_%2.jpg").arg(stamp).arg(n));
  return image.save(path, "JPG", 95);
}

bool PhotoViewer::copyPhotoToClipboard() {
  const QImage image = currentFullImage();
  // With no picture the clipboard keeps what it had.
  if (image.isNull()) return false;
  QApplication::clipboard()->setImage(image);
  return true;
}

void PhotoViewer::emailPhoto() {
  QPointer<PhotoViewer> self(this);
  // The lambda is copied into the composer's callback, which may run after this method returns.
  // Failing to write the attachment and failing to open a composer both end in this hint.
  auto cannot = [self] {
    // No composer set up: say so, as a phone without a mail account does.
    if (self) self->showHint(QStringLiteral("设备不支持邮件功能"));
  };
  const QString path = writeMailAttachment();
  if (path.isEmpty()) return cannot();
  MailComposer::composeWithAttachment(path, this, [cannot](bool opened) {
    if (!opened) cannot();
  });
}

QString PhotoViewer::writeMailAttachment() const {
  const QImage image = currentFullImage();
  const QString folder = MailComposer::attachmentFolder();
  if (image.isNull() || folder.isEmpty()) return QString();
  // The JPEG is encoded in memory first, so a failed encoding leaves no file behind.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPG", 95)) return QString();
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
  QString path = QDir(folder).filePath(QStringLiteral("IMG_%1.jpg").arg(stamp));
  for (int n = 1; QFileInfo::exists(path); ++n)
    path = QDir(folder).filePath(QStringLiteral("IMG_%1_%2.jpg").arg(stamp).arg(n));
  return PrivateFiles::writeAtomically(path, bytes) ? path : QString();
}
