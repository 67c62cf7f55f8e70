#pragma once
// Process-wide: the shared full-screen photo browser, and which voice
// message of the chat screen is playing.
#include <QList>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <memory>

#include "PhotoViewer.h"

class MessageModel;
using MessageModelPtr = std::shared_ptr<MessageModel>;
namespace ui {
class NavigationController;
class ViewController;
class Window;
}  // namespace ui

class MessageReadManager : public PhotoViewerSource {
 public:
  using AudioUpdate = std::function<void(MessageModelPtr prevAudioModel, MessageModelPtr currentAudioModel)>;

  static MessageReadManager &defaultManager();

  // Items are images (QImage), URLs (QUrl) or address texts; anything else
  // is skipped. An empty list shows the pictures of the last show again.
  // Opens on page index. A picture that must not be kept (burn after
  // reading) shows without the action button: no save, copy or mail.
  void showBrowserWithImages(const QVariantList &imageArray, int index, bool keepable = true);
  // Opens on the page the last show left, presented from target.
  void showBrowserWithImagesOnTarget(const QVariantList &imageArray, ui::ViewController *target);
  // Opens on the page the last show left.
  void showBrowserWithImages(const QVariantList &imageArray);

  // Closes the browser when it shows exactly these pictures (a burnt
  // picture must not stay on screen after its message is gone).
  void closeBrowserShowing(const QVariantList &imageArray);

  int numberOfPhotosInPhotoBrowser(PhotoViewer *browser) override;
  std::optional<ViewerPhoto> photoBrowserPhotoAtIndex(PhotoViewer *browser, int index) override;

  PhotoViewer *photoBrowser();
  // Fetching it makes the browser reload its data.
  ui::NavigationController *photoNavigationController();
  QList<ViewerPhoto> photos() const { return photos_; }

  // A tap on a voice bubble: true when the caller should start playing it.
  bool prepareMessageAudioModel(const MessageModelPtr &model, const AudioUpdate &updateViewCompletion);
  // The model that was playing, or none; clears the play state.
  MessageModelPtr stopMessageAudioModel();
  MessageModelPtr audioMessageModel() const { return audioMessageModel_; }

 private:
  MessageReadManager() = default;
  void replacePhotos(const QVariantList &imageArray, bool keepable = true);
  void presentBrowserFrom(ui::ViewController *presenter);
  ui::Window *keyWindow();

  MessageModelPtr audioMessageModel_;
  QList<ViewerPhoto> photos_;
  QPointer<PhotoViewer> photoBrowser_;
  QPointer<ui::NavigationController> photoNavigationController_;
  QPointer<ui::Window> keyWindow_;
  bool keyWindowTaken_ = false;
};
