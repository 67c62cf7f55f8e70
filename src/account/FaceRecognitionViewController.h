#pragma once
// Finding members by a photo of a face: the member takes a photo with the
// front camera or picks one from the album, sends it, and gets back a list of
// members with similar faces; a tap on an avatar opens that member's page.
// Whether a member can be found so is the member's own choice, which the
// server applies; this screen only shows the answer.
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QList>
#include <QPointer>
#include <QVariant>

#include "BaseRootViewController.h"
#include "MultiImagePickerListener.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;
class WebError;

class FaceRecognitionViewController : public BaseRootViewController, public MultiImagePickerListener {
  Q_OBJECT
 public:
  static constexpr int kAvatarTagBase = 66666;
  static constexpr uint kUploadTimeoutSeconds = 120;

  explicit FaceRecognitionViewController(QObject *parent = nullptr);
  ~FaceRecognitionViewController() override;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Views, each made on first read and kept.
  QScrollArea *scrollView();
  QPushButton *takePicture();
  QPushButton *submite();
  QLabel *personNumberLabel();

  bool isTake() const { return isTake_; }
  // The avatar buttons and name labels on show, and their match entries.
  QList<QWidget *> shouldDeleteSubViews() const;
  QVariantList shouldDeleteData() const { return shouldDeleteData_; }
  // The photo button's picture for the normal state (placeholder or photo).
  QImage takePictureImage() const { return takePictureImage_; }
  // Height of the scrollable content after the last result (0 before).
  int contentHeight() const { return contentHeight_; }
  // The picker opened last (camera or album), while it exists.
  ui::ViewController *imagePicker() const { return imagePicker_; }

  // Actions.
  void takeButtonPressed();
  void actionSheetClickedButtonAtIndex(int index);
  void pickImageFromCamera();
  void pickImageFromAlbum();
  void submiteButtonPressed();
  void addAnyOtherSubViewsWithData(const QVariant &data);
  void userHeaderButtonPressed(QPushButton *button);

  // Both pickers report here: one dictionary (camera) or a list (album).
  void imagePickerController(QObject *picker, const QVariant &info) override;
  void imagePickerControllerDidCancel(QObject *picker) override;

 private:
  void showChoiceSheet();
  void setPhoto(const QImage &image, bool chosen);
  void finishUpload(const QVariant &reply, const WebError &error);
  void layoutContent();

  QPointer<QScrollArea> scrollView_;
  QPointer<QWidget> content_;
  QPointer<QPushButton> takePicture_;
  QPointer<QPushButton> submite_;
  QPointer<QLabel> personNumberLabel_;
  QPointer<ui::ViewController> imagePicker_;
  QList<QPointer<QWidget>> shouldDeleteSubViews_;
  // The found faces, each an avatar over its name, as placed on the page.
  struct Result {
    QPointer<QPushButton> avatar;
    QPointer<QLabel> name;
  };
  QList<Result> results_;
  QVariantList shouldDeleteData_;
  QImage takePictureImage_;
  bool isTake_ = false;
  int contentHeight_ = 0;
};
