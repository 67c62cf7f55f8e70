/*
 * Shows pictures in one full-screen browser that is built on first use and then reused. A show
 * replaces photos_, may set the page, and presents the browser from the topmost page; the viewer
 * reads the pictures back through the two source methods at the end. The order matters, because
 * fetching the navigation controller reloads the viewer from photos_. The login flag is both gate
 * and hold: a show needs it true, sets it false, and the viewer's closed signal sets it true
 * again.
 */
#include "MessageReadManager.h"

#include <QImage>
#include <QUrl>
#include <mutex>

#include "LoginManager.h"
#include "NavigationController.h"
#include "Window.h"

MessageReadManager &MessageReadManager::defaultManager() {
  static std::once_flag once;
  static MessageReadManager *manager = nullptr;
  // Callers racing on the first use still get one object. It is never deleted, so references to it
  // stay valid until the process ends.
  std::call_once(once, [] { manager = new MessageReadManager; });
  return *manager;
}

void MessageReadManager::replacePhotos(const QVariantList &imageArray, bool keepable) {
  // Leaves before the action button is set, so pictures shown again keep the rule they were last
  // shown with: one that must not be kept does not gain a save button.
  if (imageArray.isEmpty()) return;
  // The browser is shared: every show says again whether its pictures may be kept.
  photoBrowser()->displayActionButton = keepable;
  // Skipped entries close the gap: an image, a number and a URL give two photos, and the URL at
  // list position 2 becomes page 1. A list without one usable entry leaves photos_ empty.
  QList<ViewerPhoto> next;
  for (const QVariant &item : imageArray) {
    switch (item.typeId()) {
      case QMetaType::QImage:
        next << ViewerPhoto::photoWithImage(item.value<QImage>());
        break;
      case QMetaType::QUrl:
        next << ViewerPhoto::photoWithURL(item.toUrl());
        break;
      case QMetaType::QString:
        next << ViewerPhoto::photoWithURL(QUrl(item.toString()));
        break;
      default:
        break;
    }
  }
  photos_ = next;
}

ui::Window *MessageReadManager::keyWindow() {
  // The first key window found is kept and later changes are not followed. While there is none,
  // each call tries again.
  if (!keyWindowTaken_ && ui::Window::keyWindow()) {
    keyWindow_ = ui::Window::keyWindow();
    keyWindowTaken_ = true;
  }
  return keyWindow_;
}

PhotoViewer *MessageReadManager::photoBrowser() {
  if (!photoBrowser_) {
    auto *browser = new PhotoViewer(this);
    browser->displayActionButton = true;
    browser->displayNavArrows = true;
    browser->displaySelectionButtons = false;
    browser->alwaysShowControls = false;
    browser->wantsFullScreenLayout = true;
    browser->zoomPhotosToFill = true;
    browser->enableGrid = false;
    browser->startOnGrid = false;
    browser->setCurrentPhotoIndex(0);
    // The viewer closes itself; a log-off held back meanwhile may go on.
    QObject::connect(browser, &PhotoViewer::closed, browser,
                     [] { LoginManager::sharedManager()->setCanShowLoginViewControllerView(true); });
    photoBrowser_ = browser;
  }
  return photoBrowser_;
}

ui::NavigationController *MessageReadManager::photoNavigationController() {
  PhotoViewer *browser = photoBrowser();
  if (!photoNavigationController_) {
    // Parented to a holder that lives as long as the process, so dismissing
    // does not delete it and every show reuses it.
    static auto *holder = new QObject;
    photoNavigationController_ = new ui::NavigationController(browser, holder);
    photoNavigationController_->setNavigationBarHidden(true);
    photoNavigationController_->setModalPresentationStyle(ui::ViewController::PresentationStyle::OverFullScreen);
  }
  // The viewer outlives a single show, so without this it could still hold the previous pictures.
  browser->reloadData();
  return photoNavigationController_;
}

void MessageReadManager::presentBrowserFrom(ui::ViewController *presenter) {
  LoginManager *login = LoginManager::sharedManager();
  // A second tap while the browser is open stops here, because the first show has set the flag to
  // false.
  if (!login->canShowLoginViewControllerView()) return;
  // Nothing to present from: the flag stays as it was.
  if (!presenter) return;
  // A page presented on top would refuse a second one and leave the flag NO.
  while (ui::ViewController *top = presenter->presentedViewController()) presenter = top;
  // The walk upwards can end at the browser itself, which cannot be presented on top of itself.
  if (presenter == photoNavigationController_) return;
  login->setCanShowLoginViewControllerView(false);
  presenter->presentViewController(photoNavigationController(), true);
}

void MessageReadManager::showBrowserWithImages(const QVariantList &imageArray, int index, bool keepable) {
  replacePhotos(imageArray, keepable);
  // Set before the navigation controller is fetched, so the index is in place when the viewer
  // reloads.
  photoBrowser()->setCurrentPhotoIndex(index);
  ui::Window *window = keyWindow();
  presentBrowserFrom(window ? window->rootViewController() : nullptr);
}

void MessageReadManager::showBrowserWithImagesOnTarget(const QVariantList &imageArray, ui::ViewController *target) {
  replacePhotos(imageArray);
  presentBrowserFrom(target);
}

void MessageReadManager::showBrowserWithImages(const QVariantList &imageArray) {
  replacePhotos(imageArray);
  ui::Window *window = keyWindow();
  presentBrowserFrom(window ? window->rootViewController() : nullptr);
}

void MessageReadManager::closeBrowserShowing(const QVariantList &imageArray) {
  // Equal sizes are checked first, which keeps imageArray[i] in range in the loop below.
  if (imageArray.isEmpty() || !photoBrowser_ || !photoNavigationController_ ||
      !photoNavigationController_->presentingViewController() || imageArray.size() != photos_.size())
    return;
  for (qsizetype i = 0; i < photos_.size(); ++i) {
    const QVariant &item = imageArray[i];
    const ViewerPhoto &shown = photos_[i];
    const QUrl url = item.typeId() == QMetaType::QUrl ? item.toUrl() : QUrl(item.toString());
    // One mismatch keeps the browser open. Order counts, so the same two addresses swapped are not
    // a match, and neither is an entry that holds a picture.
    if (shown.hasImage() || shown.url() != url) return;
  }
  photoBrowser_->doneButtonPressed();
}

int MessageReadManager::numberOfPhotosInPhotoBrowser(PhotoViewer *) { return int(photos_.size()); }

std::optional<ViewerPhoto> MessageReadManager::photoBrowserPhotoAtIndex(PhotoViewer *, int index) {
  // With three photos the valid indexes are 0 to 2; -1 or 3 gives no photo instead of a read
  // outside the list.
  if (index < 0 || index >= photos_.size()) return std::nullopt;
  return photos_[index];
}
