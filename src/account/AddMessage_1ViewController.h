#pragma once
// Profile completion in three pages: the phone proven with an SMS code, the
// full name with the identity-card number, and a photo of the card's front.
// An accepted photo closes the screen and posts "userDidLogOff", so the
// member signs in again with the completed profile.
#include <QImage>
#include <QPointer>
#include <memory>

#include "AccountFormKit.h"
#include "CameraPicker.h"
#include "ImagePickerDelegate.h"
#include "ViewController.h"

class QLabel;
class QLineEdit;
class QPushButton;
class CameraPicker;
class PageStripView;
class SmsCountdown;
namespace ui {
class ImageView;
}

class AddMessage_1ViewController : public ui::ViewController, public ImagePickerDelegate {
  Q_OBJECT
 public:
  static constexpr const char *kPlaceholderImage = "jingtou_";

  // Steps 0, 1 and 2 as given; any other value opens step 0.
  static AddMessage_1ViewController *initWithStep(long step, const QString &number, const QString &pwd);
  ~AddMessage_1ViewController() override;

  long step() const { return step_; }
  void setStep(long step);
  QString number() const { return number_; }
  QString pwd() const { return pwd_; }
  long second() const;
  void setSecond(long second);
  QString yzmBase64() const { return yzmBase64_; }
  QString yzmCode() const { return yzmCode_; }
  bool hasPhoto() const { return hasPhoto_; }

  // Views of the form (the member sees and taps these).
  PageStripView *scrollView() const { return scrollView_; }
  QLabel *stepLabel_1() const { return stepLabels_[0]; }
  QLabel *stepLabel_2() const { return stepLabels_[1]; }
  QLabel *stepLabel_3() const { return stepLabels_[2]; }
  QPushButton *backButton() const { return backButton_; }
  QPushButton *helpButton() const { return helpButton_; }
  QLabel *phoneLabel() const { return phoneLabel_; }
  QLineEdit *YZMText() const { return YZMText_; }
  QPushButton *getYZMButton() const { return getYZMButton_; }
  QPushButton *submitYZMButton() const { return submitYZMButton_; }
  QLineEdit *nameText() const { return nameText_; }
  QLineEdit *codeText() const { return codeText_; }
  QPushButton *submitNCButton() const { return submitNCButton_; }
  ui::ImageView *image_() const { return image__; }
  QPushButton *submitImageButton() const { return submitImageButton_; }
  CameraPicker *imagePicker() const { return imagePicker_; }

  void backButtonPressed();
  void seeDetailOfTessalyButtonPressed();
  void getYZM_();
  void submitYZM();
  void submitNC();
  void submitImage(QPushButton *sender);
  void changeYZMButtonTitle();
  void takePhoto();
  void actionSheetClickedButtonAtIndex(int index);
  void pickImageFromCamera();
  void imagePickerController(QObject *picker, const QVariant &info) override;
  void imagePickerControllerDidCancel(QObject *picker) override;
  void tapGesture();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  AddMessage_1ViewController();
  void initializeUserInterface_1();
  void initializeUserInterface_2();
  void initializeUserInterface_3();
  // Back button, step captions and (step 2, on arrival) the photo, as the
  // step leaves them.
  void applyStepState(bool clearPhoto);
  void showPlaceholder();

  long step_ = 0;
  QString number_;
  QString pwd_;
  QString yzmBase64_;
  QString yzmCode_;
  bool hasPhoto_ = false;
  std::unique_ptr<SmsCountdown> countdown_;
  QPointer<CameraPicker> imagePicker_;

  AccountFormKit::TitledPage frame_;
  QWidget *stepLine_ = nullptr;
  QLabel *nameCaption_ = nullptr;
  QLabel *codeCaption_ = nullptr;
  PageStripView *scrollView_ = nullptr;
  QLabel *stepLabels_[3] = {nullptr, nullptr, nullptr};
  QPushButton *backButton_ = nullptr;
  QPushButton *helpButton_ = nullptr;
  QLabel *phoneLabel_ = nullptr;
  QLineEdit *YZMText_ = nullptr;
  QPushButton *getYZMButton_ = nullptr;
  QPushButton *submitYZMButton_ = nullptr;
  QLineEdit *nameText_ = nullptr;
  QLineEdit *codeText_ = nullptr;
  QPushButton *submitNCButton_ = nullptr;
  ui::ImageView *image__ = nullptr;
  QPushButton *submitImageButton_ = nullptr;
};
