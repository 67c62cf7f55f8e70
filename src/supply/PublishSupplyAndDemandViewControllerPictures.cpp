// The publish page pictures: the thumbnail strip, choosing from the album or camera, and the preview.
#include "PublishSupplyAndDemandViewController.h"
#include "PublishSupplyAndDemandViewControllerKit.h"

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "AlertController.h"
#include "Application.h"
#include "HostConfig.h"
#include "MediaInfo.h"
#include "NavigationController.h"
#include "RuleViewController.h"
#include "UIImageImageScaleSize.h"
#include "Value.h"

namespace PublishSupplyForm {
// Keeps the chosen pictures on the thumbnail buttons themselves: each button in imgButtons_
// carries its scaled picture as a property, and both the preview and the upload read them through
// thumbnailImages. Album and camera results are appended by addThumbnail, which also starts the
// encoding, while a confirmed preview rebuilds the strip through setImages. When the number of
// pictures changes, the stored upload paths are cleared, because uploadMessages compares the two
// counts to decide whether to upload or publish straight away.
const QString kUnreadablePicture = QString::fromUtf8("图片无法读取,已略过");
}  // namespace PublishSupplyForm

QList<QPushButton *> PublishSupplyAndDemandViewController::imgButtons() const {
  QList<QPushButton *> out;
  for (const QPointer<QPushButton> &b : imgButtons_)
    if (b) out << b.data();
  return out;
}

QList<QLabel *> PublishSupplyAndDemandViewController::itemLabels() const {
  QList<QLabel *> out;
  for (const QPointer<QLabel> &l : itemLabels_)
    if (l) out << l.data();
  return out;
}

// The images returned share their data with the stored ones and so keep their cacheKey, by which
// uploadImgsWithArray recognises a thumbnail's own picture and reuses its text.
QList<QImage> PublishSupplyAndDemandViewController::thumbnailImages() const {
  QList<QImage> out;
  for (const QPointer<QPushButton> &b : imgButtons_)
    if (b) out << PublishSupplyForm::storedPicture(b);
  return out;
}

int PublishSupplyAndDemandViewController::stripContentWidth() const { return stripContent_ ? stripContent_->width() : 0; }

long PublishSupplyAndDemandViewController::albumLimit() const {
  // With seven thumbnails the album may give two more; from nine on the answer is 0, never
  // negative.
  return std::max<long>(0, kMaxPictures - long(imgButtons_.size()));
}

void PublishSupplyAndDemandViewController::supplyOrNeedButtonPressed(QPushButton *sender) {
  // QPushButton toggled itself already when clicked; only the other one changes here.
  QPushButton *other = sender == supplyButton_ ? needButton_.data() : supplyButton_.data();
  // Unchecking the sender leaves the other as it is, so both can be off; firstRefusal turns that
  // state away.
  if (sender->isChecked()) other->setChecked(false);
}

void PublishSupplyAndDemandViewController::ruleButtonPressed() {}

void PublishSupplyAndDemandViewController::showrule() {
  auto *rules = RuleViewController::initWithURLStr(HostConfig::apiHost() + QStringLiteral("helper/index?t=ReleaseRules"));
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(rules, true);
}

void PublishSupplyAndDemandViewController::showActionSheet() {
  hideKeyBoard();
  auto *sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
  QPointer<PublishSupplyAndDemandViewController> self(this);
  sheet->addAction(ui::AlertAction(QString::fromUtf8("照相"), ui::AlertAction::Style::Default, [self] {
    if (self) self->pickImageFromCamera();
  }));
  sheet->addAction(ui::AlertAction(QString::fromUtf8("相册"), ui::AlertAction::Style::Default, [self] {
    // The limit is read when the album is chosen, not when the sheet is built.
    if (self) self->showImageControlWith(self->albumLimit());
  }));
  sheet->addAction(ui::AlertAction(QString::fromUtf8("取消"), ui::AlertAction::Style::Cancel));
  presentViewController(sheet, true);
}

void PublishSupplyAndDemandViewController::addThumbnail(const QImage &picture) {
  // A picture that could not be decoded has nothing to show or upload.
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return;
  auto *button = new QPushButton(stripContent_);
  imgButtons_ << button;
  const int n = int(imgButtons_.size());
  // The button is already in the list, so n starts at 1 and the first thumbnail sits at x 55,
  // leaving the slot at 0 free.
  button->setGeometry(kStripStep * n, 0, kThumbSide, kThumbSide);
  // The target height follows the picture's proportions: 1200 by 900 becomes 600 by 450. The size
  // check above keeps the division from meeting a zero width.
  QImage stored = UIImageImageScaleSize::imageCompressForSizeImage(
      picture, QSizeF(600, 600.0 * picture.height() / picture.width()));
  // A photo stays opaque: its PNG then carries no alpha channel to encode.
  if (!picture.hasAlphaChannel()) stored = std::move(stored).convertToFormat(QImage::Format_RGB32);
  button->setProperty(PublishSupplyForm::kPictureKey, QVariant::fromValue(stored));
  // The button draws a small copy; only the 600-wide picture is kept whole.
  const qreal dpr = button->devicePixelRatioF();
  QPixmap icon = QPixmap::fromImage(
      stored.scaled(QSize(kThumbSide, kThumbSide) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  icon.setDevicePixelRatio(dpr);
  button->setIcon(QIcon(icon));
  button->setIconSize(QSize(kThumbSide, kThumbSide));
  connect(button, &QPushButton::clicked, this, [this] { showShowShowShow(); });
  // A child added to a parent that is already visible stays hidden until it is shown.
  button->show();
  // Its upload text is made now, so that a submit finds it ready.
  encodeThumbnail(button);
}

// Every thumbnail is made anew, even for unchanged pictures, so each is encoded again. The list
// must be emptied first, since addThumbnail takes the slot from its size. A text still being made
// for a deleted button is discarded by the guard in encodeThumbnail.
void PublishSupplyAndDemandViewController::setImages(const QList<QImage> &images) {
  for (const QPointer<QPushButton> &b : imgButtons_) delete b.data();
  imgButtons_.clear();
  for (const QImage &img : images) addThumbnail(img);
  // One step more than the pictures, for the free first slot: three thumbnails start at 55, 110
  // and 165, the last ends at 215, and the content is 220 wide.
  stripContent_->resize(kStripStep * int(imgButtons_.size() + 1), kThumbSide);
}

// With three thumbnails and no paths left, uploadMessages takes the upload branch; with no
// thumbnails the counts still match at 0 and the post goes out directly.
void PublishSupplyAndDemandViewController::dropStoredPaths() {
  // Paths belong to the pictures they came from; new pictures upload anew.
  imgPaths_.clear();
}

void PublishSupplyAndDemandViewController::didFinishSelectedImages(const QVariantList &images) {
  const qsizetype before = imgButtons_.size();
  for (const QVariant &item : images) addThumbnail(MediaInfo::originalImage(item.toMap()));
  stripContent_->resize(kStripStep * int(imgButtons_.size() + 1), kThumbSide);
  // Counts what addThumbnail accepted, not what was picked: four items with one undecodable give
  // 3, so the paths are dropped and the hint is shown as well.
  const qsizetype added = imgButtons_.size() - before;
  if (added > 0) dropStoredPaths();
  if (added < images.size()) showHint(PublishSupplyForm::kUnreadablePicture);
  ImageViewController::didFinishSelectedImages(images);
  // The picker's full-size pictures are kept by the base page; nine photos
  // would hold hundreds of megabytes the form no longer needs.
  setSelectedImages(QVariantList());
}

void PublishSupplyAndDemandViewController::didCancelSelect() { ImageViewController::didCancelSelect(); }

void PublishSupplyAndDemandViewController::showShowShowShow() {
  // Both bars stay hidden while the viewer is up; each of its two callbacks below has to bring
  // them back.
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(true);
  ui::Application::shared().setStatusBarHidden(true);
  QVariantList pictures;
  for (const QImage &img : thumbnailImages()) pictures << QVariant::fromValue(img);
  ShowShowShow::initWithImages(pictures)->showOver(view(), this, true);
}

void PublishSupplyAndDemandViewController::yesButtonPressedWithImages(const QVariantList &images) {
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
  ui::Application::shared().setStatusBarHidden(false);
  QList<QImage> left;
  for (const QVariant &v : images) left << v.value<QImage>();
  // Read before setImages, which deletes the buttons that hold these pictures.
  const QList<QImage> before = thumbnailImages();
  setImages(left);
  // An equal count is taken to mean that nothing was removed, and paths already stored are kept
  // for the next submit.
  if (left.size() != before.size()) dropStoredPaths();
}

// Leaves the strip untouched, so the thumbnails keep their encoded texts and stored paths.
void PublishSupplyAndDemandViewController::noButtonPressed() {
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
  ui::Application::shared().setStatusBarHidden(false);
}
