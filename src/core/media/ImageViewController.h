#pragma once
// Base of the pages that take pictures from the member: the camera
// (pickImageFromCamera) and the album with several pictures up to a maximum
// (showImageControlWith). Pages override didFinishSelectedImages and
// didCancelSelect; the base versions show the status bar again and let a
// waiting forced log-off go ahead.
#include <QPointer>
#include <QVariantList>
#include <functional>

#include "BaseRootViewController.h"
#include "CameraPicker.h"
#include "MultiImagePicker.h"


class ImageViewController : public BaseRootViewController, public MultiImagePickerListener {
  Q_OBJECT
 public:
  explicit ImageViewController(QObject *parent = nullptr);
  ~ImageViewController() override;

  void viewDidLoad() override;

  // The camera picker last created (kept until the next camera use).
  CameraPicker *imagePicker() const { return imagePicker_; }
  QVariantList selectedImages() const { return selectedImages_; }
  void setSelectedImages(const QVariantList &images) { selectedImages_ = images; }
  long maxNumber() const { return maxNumber_; }
  void setMaxNumber(long n) { maxNumber_ = n; }

  // Opens the front camera; without a camera shows "您的设备不支持照相功能".
  virtual void pickImageFromCamera();
  // Opens the album picker for up to `maximum` pictures.
  virtual void showImageControlWith(long maximum);
  // Builds and presents the album picker.
  virtual void imageControl();

  // Results of both pickers: a list (album) or one dictionary (camera).
  void imagePickerController(QObject *picker, const QVariant &info) override;
  void imagePickerControllerDidCancel(QObject *picker) override;
  QString imagePickerControllerDescriptionForNumberOfPhotos(MultiImagePicker *picker, unsigned long photos) override;
  QString imagePickerControllerDescriptionForNumberOfVideos(MultiImagePicker *picker, unsigned long videos) override;
  QString imagePickerControllerDescriptionForNumberOfPhotosNumberOfVideos(MultiImagePicker *picker,
                                                                          unsigned long photos,
                                                                          unsigned long videos) override;

  // The sheet that asks where pictures come from: "照相" opens the camera,
  // albumTitle runs album, cancelTitle closes it.
  void presentPictureSourceSheet(const QString &albumTitle, const QString &cancelTitle, std::function<void()> album);

  // Hooks: the picked media-info dictionaries / the cancel.
  virtual void didFinishSelectedImages(const QVariantList &images);
  virtual void didCancelSelect();

  // The pictures of picked media-info dictionaries, in order, as QImage
  // values; one that cannot be read is left out with the hint
  // kUnreadablePicture, so the member knows why it did not arrive.
  QVariantList picturesOf(const QVariantList &images);
  static const QString kUnreadablePicture;

  // The album picker while it is open (tests and screenshots).
  MultiImagePicker *multiImagePicker() const { return multiPicker_; }

 protected:
  // Pages that open the camera their own way keep it here too.
  void setImagePicker(CameraPicker *picker) { imagePicker_ = picker; }

 private:
  QPointer<CameraPicker> imagePicker_;
  QPointer<MultiImagePicker> multiPicker_;
  QVariantList selectedImages_;
  long maxNumber_ = 0;
};
