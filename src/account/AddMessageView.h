/*
 * Declares the overlay form, a QWidget that also receives the camera's result as an
 * ImagePickerDelegate. The public handlers are what its buttons and fields call, and the accessors
 * give a view of its controls and state. The three data members filled along the way, the number,
 * the code pair and the photo, carry what one page collects to the request that needs it.
 */
#pragma once
// Profile completion as a view laid over another view: the SMS code, then
// name and identity-card number, then the card photo. Same requests as the
// full screen; it closes with "showLoginButton" (and "exittologin" when it
// was not opened at the identity page).
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "ImagePickerDelegate.h"

class QLabel;
class QLineEdit;
class QPushButton;
class CameraPicker;
class PageStripView;
class SmsCountdown;
namespace ui {
class ViewController;
}

class AddMessageView : public QWidget, public ImagePickerDelegate {
  Q_OBJECT
 public:
  // The creator adds the view over its own view (parent).
  static AddMessageView *initWithFrame(const QRect &frame, const QString &telephoneNumber, QWidget *parent);
  // Defined in the .cpp file because the unique_ptr can delete an SmsCountdown only where that
  // type is complete; here it is just declared.
  ~AddMessageView() override;

  QString numberStr() const { return numberStr_; }
  QString yzmCode() const { return yzmCode_; }
  QString yzmBase64() const { return yzmBase64_; }
  long times() const;
  bool isTaken() const { return isTaken_; }
  long jump() const { return jump_; }
  // The page on view: 0 code, 1 identity, 2 photo.
  int page() const { return page_; }

  QLabel *step1() const { return step_[0]; }
  QLabel *step2() const { return step_[1]; }
  QLabel *step3() const { return step_[2]; }
  PageStripView *scrollView() const { return scrollView_; }
  QLabel *telephoneNumber() const { return telephoneNumber_; }
  QLineEdit *DXYZMText() const { return DXYZMText_; }
  QPushButton *getYZMButton() const { return getYZMButton_; }
  QPushButton *YZButton() const { return YZButton_; }
  QLineEdit *nameText() const { return nameText_; }
  QLineEdit *codeText() const { return codeText_; }
  QPushButton *baseMsgButton() const { return baseMsgButton_; }
  QPushButton *takePhotoButton() const { return takePhotoButton_; }
  QPushButton *submiteButton() const { return submiteButton_; }
  QPushButton *exitButton() const { return exitButton_; }
  QPushButton *exitToLoginButton() const { return exitToLoginButton_; }
  QImage photo() const { return photo_; }

  // Call after creation to skip the code page; it also changes how the form closes.
  void jumpToSecondStep();
  void back();
  void EXIT();
  void exittologin();
  bool textFieldShouldReturn(QLineEdit *field);
  ui::ViewController *viewController();

  void getYZMButtonPressed();
  void YZButtonPressed();
  void baseMsgButtonPressed();
  void takeAPhoto();
  void actionSheetClickedButtonAtIndex(int index);
  void submitButtonPressed();
  void imagePickerController(QObject *picker, const QVariant &info) override;
  void imagePickerControllerDidCancel(QObject *picker) override;

 protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void layoutParts();
  // Private, so that a view is created on the heap through initWithFrame.
  AddMessageView(const QRect &frame, const QString &number, QWidget *parent);
  void awakeFromNib();
  void initializeInterface();
  void moveToPage(int page);
  void closePicker();
  void leave(bool exitToLogin);

  QString numberStr_;
  // What the typed code is compared with; empty until a code request fills it.
  QString yzmCode_;
  // Goes back to the service together with the typed code when that is verified.
  QString yzmBase64_;
  // Turns true with the first usable photo and stays so; submitting is refused before that.
  bool isTaken_ = false;
  // 0 for the full course, 1 once jumpToSecondStep has run.
  long jump_ = 0;
  int page_ = 0;
  QImage photo_;
  std::unique_ptr<SmsCountdown> countdown_;
  // Becomes null by itself when the picker is deleted, so closePicker can test it.
  QPointer<CameraPicker> picker_;

  // Filled once by awakeFromNib. The controls belong to their Qt parents and must not be deleted
  // through these pointers.
  QWidget *contentView_ = nullptr;
  QLabel *step_[3] = {nullptr, nullptr, nullptr};
  PageStripView *scrollView_ = nullptr;
  QLabel *telephoneNumber_ = nullptr;
  QLineEdit *DXYZMText_ = nullptr;
  QPushButton *getYZMButton_ = nullptr;
  QPushButton *YZButton_ = nullptr;
  QLineEdit *nameText_ = nullptr;
  QLineEdit *codeText_ = nullptr;
  QPushButton *baseMsgButton_ = nullptr;
  QPushButton *takePhotoButton_ = nullptr;
  QPushButton *submiteButton_ = nullptr;
  QPushButton *exitButton_ = nullptr;
  QPushButton *exitToLoginButton_ = nullptr;
};
