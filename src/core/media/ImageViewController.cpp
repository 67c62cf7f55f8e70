/*
 * Opens the camera or the album picker for a page and turns both outcomes into two overridable
 * hooks. A list as result means the album and replaces selectedImages_; anything else is taken as
 * the camera's single dictionary and leaves that list alone. The hooks run from the dismissal's
 * completion, not straight from the picker's report. Opening the album hides the status bar and
 * blocks the forced log-off, and the base hooks undo both, so an override must call the base or do
 * the same itself.
 */
#include "ImageViewController.h"

#include "AlertController.h"
#include "Application.h"
#include "AssetCollectionViewController.h"
#include "BarButtonItem.h"
#include "CameraOpener.h"
#include "LoginManager.h"
#include "MediaInfo.h"
#include "MultiImagePicker.h"
#include "NavigationController.h"
#include "NavigationItem.h"

const QString ImageViewController::kUnreadablePicture = QStringLiteral("图片无法读取,已略过");

ImageViewController::ImageViewController(QObject *parent) : BaseRootViewController(parent) {}

ImageViewController::~ImageViewController() = default;

void ImageViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  // Pictures handed to setSelectedImages before the view loads are dropped here.
  selectedImages_ = QVariantList();
}

void ImageViewController::pickImageFromCamera() {
  CameraOpener::Options options;
  options.device = CameraPicker::CameraDevice::Front;
  // The page keeps its last camera picker until the next camera use.
  options.keeper = this;
  // The old picker is remembered but not touched yet: if opening fails, the early return leaves
  // imagePicker() as it was.
  QPointer<CameraPicker> previous = imagePicker_;
  CameraPicker *picker = CameraOpener::open(this, this, options);
  if (!picker) return;
  // A picker still on show is left alone. deleteLater waits for the event loop, so a picker whose
  // own call is still running is not destroyed under it.
  if (previous && !previous->presentingViewController()) previous->deleteLater();
  imagePicker_ = picker;
}

void ImageViewController::showImageControlWith(long maximum) {
  // Taken before the picker is built; from here on each way out has to pass through one of the two
  // hooks, or the block stays.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
  maxNumber_ = maximum;
  ui::Application::shared().setStatusBarHidden(true);
  imageControl();
}

void ImageViewController::imageControl() {
  auto *picker = new MultiImagePicker;
  picker->setListener(this);
  picker->setAllowsMultipleSelection(true);
  // A negative maximum from a caller's arithmetic refuses every pick.
  picker->setMaximumNumberOfSelection(static_cast<unsigned long>(qMax(0L, maxNumber_)));
  picker->setLimitsMaximumNumberOfSelection(true);
  picker->setGridFactory(&AssetCollectionViewController::gridForPicker);
  // A QPointer, so multiImagePicker() turns null by itself once the picker is deleted.
  multiPicker_ = picker;

  auto *nav = new ui::NavigationController(picker);
  ui::NavigationBar *bar = nav->navigationBar();
  bar->setBarTintColor(QColor(12, 176, 50));
  bar->setTitleTextColor(Qt::white);
  bar->setBarStyle(ui::NavigationBar::BarStyle::Default);
  bar->setTintColor(Qt::white);
  navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString("")));
  presentViewController(nav, true);
  // Compared with nav rather than with null, because a page that was already on show would also
  // give a non-null answer.
  if (presentedViewController() != nav) {
    // Something else is on show: nothing opened, so the page must not stay
    // with a hidden status bar and a blocked forced log-off.
    delete nav;
    // The page sees a refused opening as a cancel, so overrides of this hook can run without the
    // member having seen a picker.
    didCancelSelect();
  }
}

void ImageViewController::imagePickerController(QObject *picker, const QVariant &info) {
  // The completion may run after the page is gone; the guarded pointer makes it do nothing then.
  QPointer<ImageViewController> self(this);
  if (info.typeId() == QMetaType::QVariantList) {
    selectedImages_ = info.toList();
    // The hook gets its own copy: pages empty selectedImages_ first thing,
    // and a reference to it would hand them an empty list.
    dismissViewController(true, [self] {
      if (!self) return;
      const QVariantList picked = self->selectedImages_;
      self->didFinishSelectedImages(picked);
    });
    return;
  }
  // The camera: one dictionary; the album result stays as it was.
  const QVariantList one{info.toMap()};
  // The camera's result is wrapped so that the hook gets a list in both cases. It has one entry
  // even when info is no dictionary, since toMap() then gives an empty map.
  dismissViewController(true, [self, one] {
    if (self) self->didFinishSelectedImages(one);
  });
}

void ImageViewController::imagePickerControllerDidCancel(QObject *) {
  QPointer<ImageViewController> self(this);
  dismissViewController(true, [self] {
    if (self) self->didCancelSelect();
  });
}

QString ImageViewController::imagePickerControllerDescriptionForNumberOfPhotos(MultiImagePicker *,
                                                                               unsigned long photos) {
  return QStringLiteral("%1张照片").arg(photos);
}

QString ImageViewController::imagePickerControllerDescriptionForNumberOfVideos(MultiImagePicker *,
                                                                               unsigned long videos) {
  return QStringLiteral("%1个视频").arg(videos);
}

QString ImageViewController::imagePickerControllerDescriptionForNumberOfPhotosNumberOfVideos(MultiImagePicker *,
                                                                                            unsigned long photos,
                                                                                            unsigned long videos) {
  // Each arg() fills the lowest placeholder left, so photos must come before videos: 2 and 1 give
  // "照片2张，视频1个".
  return QStringLiteral("照片%1张，视频%2个").arg(photos).arg(videos);
}

QVariantList ImageViewController::picturesOf(const QVariantList &images) {
  QVariantList pictures;
  for (const QVariant &item : images) {
    const QImage picture = MediaInfo::originalImage(item.toMap());
    if (!picture.isNull()) pictures << QVariant::fromValue(picture);
  }
  // One hint covers the whole list: of three entries with two unreadable, one picture is returned
  // and the hint shows once. Positions in the result therefore need not match positions in images.
  if (pictures.size() < images.size()) showHint(kUnreadablePicture);
  return pictures;
}

void ImageViewController::didFinishSelectedImages(const QVariantList &) {
  ui::Application::shared().setStatusBarHidden(false);
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
}

void ImageViewController::didCancelSelect() {
  ui::Application::shared().setStatusBarHidden(false);
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
}

void ImageViewController::presentPictureSourceSheet(const QString &albumTitle, const QString &cancelTitle,
                                                    std::function<void()> album) {
  auto *sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
  QPointer<ImageViewController> self(this);
  sheet->addAction(ui::AlertAction(QStringLiteral("照相"), ui::AlertAction::Style::Default, [self] {
    if (self) self->pickImageFromCamera();
  }));
  // album runs only while the page still exists, and an empty function makes the choice do
  // nothing.
  sheet->addAction(ui::AlertAction(albumTitle, ui::AlertAction::Style::Default, [self, album = std::move(album)] {
    if (self && album) album();
  }));
  sheet->addAction(ui::AlertAction(cancelTitle, ui::AlertAction::Style::Cancel));
  presentViewController(sheet, true);
}
