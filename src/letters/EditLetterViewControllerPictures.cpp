/*
 * Gathers the pictures of a letter, lets the member look them over in a viewer, and keeps the
 * form's picture lists in step. Picked pictures go from didFinishSelectedImages to the viewer and
 * enter the form only through yesButtonPressedWithImages, which starts preparing each one for
 * upload. shouldAddToImgsArr_ tells that pass from a look at pictures already in the form. Stored
 * and added pictures share one limit and one numbering, stored ones first.
 */
#include "EditLetterViewController.h"

#include "Application.h"
#include "LoginManager.h"
#include "NavigationController.h"
#include "Preferences.h"
#include "Util.h"

// ---- pictures ----

void EditLetterViewController::addImgButtonPressed() {
  endEditing();
  if (storedPictureCount() + imagesArr_.size() >= kMaxPictures) return showHint(QStringLiteral("最多只能选9张"));
  presentPictureSourceSheet(QStringLiteral("图片"), QStringLiteral("返回"), [this] { pickImageFromAlbum(); });
}

void EditLetterViewController::pickImageFromCamera() {
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
  ImageViewController::pickImageFromCamera();
}

void EditLetterViewController::pickImageFromAlbum() {
  // The picker is offered only the places left: 2 stored and 3 added pictures leave 9 − 2 − 3 = 4.
  showImageControlWith(kMaxPictures - storedPictureCount() - imagesArr_.size());
}

void EditLetterViewController::didFinishSelectedImages(const QVariantList &images) {
  ImageViewController::didFinishSelectedImages(images);
  setSelectedImages(QVariantList());
  Preferences::standard().setBool(QStringLiteral("isShowPicker"), false);
  QVariantList pictures = picturesOf(images);
  if (pictures.isEmpty()) return;
  // Never more than the places left, whatever the picker handed back.
  while (storedPictureCount() + imagesArr_.size() + pictures.size() > kMaxPictures) pictures.removeLast();
  ui::Application::shared().setStatusBarHidden(true);
  shouldAddToImgsArr_ = true;
  openPictureViewer(pictures, true, false);
}

void EditLetterViewController::didCancelSelect() {
  ImageViewController::didCancelSelect();
  ui::Application::shared().setStatusBarStyle(ui::Application::StatusBarStyle::LightContent);
  restoreBars();
}

void EditLetterViewController::imgButtonPressedWithTag(long index) {
  Q_UNUSED(index);
  endEditing();
  QVariantList pictures;
  for (const QUrl &url : Util::getSupplyImageUrl(urlImagesArr_.join(QLatin1Char(',')))) pictures << url;
  for (const QImage &image : imagesArr_) pictures << QVariant::fromValue(image);
  if (pictures.isEmpty()) return;
  // A yes in this viewer must add nothing: these pictures are in the form already and would come
  // in twice.
  shouldAddToImgsArr_ = false;
  openPictureViewer(pictures, false, true);
}

void EditLetterViewController::openPictureViewer(const QVariantList &pictures, bool onWindow, bool deletable) {
  Q_UNUSED(onWindow);
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(true);
  viewer_ = ShowShowShow::initWithImages(pictures)->showOver(view(), this, deletable);
}

void EditLetterViewController::restoreBars() {
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
  ui::Application::shared().setStatusBarHidden(false);
}

void EditLetterViewController::yesButtonPressedWithImages(const QVariantList &images) {
  if (shouldAddToImgsArr_) {
    for (const QVariant &v : images) {
      const QImage picture = v.value<QImage>();
      if (picture.isNull() || storedPictureCount() + imagesArr_.size() >= kMaxPictures) continue;
      imagesArr_ << picture;
      imageTexts_ << QString();
      // Keys count up and are not reused, so a text that is ready late finds its picture wherever
      // it stands by then, or nowhere once deleted. prepareUpload reads the picture and key at
      // this index, so it comes after the appends.
      imageKeys_ << ++nextImageKey_;
      prepareUpload(int(imagesArr_.size()) - 1);
    }
    shouldAddToImgsArr_ = false;
  }
  restoreBars();
}

void EditLetterViewController::noButtonPressed() {
  shouldAddToImgsArr_ = false;
  restoreBars();
}

void EditLetterViewController::deleteImgWithIndex(long index) {
  const int stored = storedPictureCount();
  if (index < 0) return;
  if (index < stored) urlImagesArr_.removeAt(index);
  else if (index - stored < imagesArr_.size()) {
    // With 2 stored pictures, index 3 is added picture 1. Image, text and key go together, or the
    // pictures behind it would be paired with a neighbour's text.
    imagesArr_.removeAt(index - stored);
    imageTexts_.removeAt(index - stored);
    imageKeys_.removeAt(index - stored);
  }
  if (tableView_) tableView_->reloadData();
}
