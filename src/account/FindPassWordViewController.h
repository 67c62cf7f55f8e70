/*
 * Splits the work between a page that owns the widgets and the step number, and a service that
 * owns the codes and makes the requests. The accessors read the service directly, so the page has
 * no second copy to keep in step. The countdown is made in the constructor and can be used before
 * the view loads, while the widget pointers are null until loadView and viewDidLoad have run.
 */
#pragma once
// Password recovery in three pages: prove the phone with an SMS code,
// confirm the identity on record (the server may skip this), and set a new
// password. The new password is always set for the phone the code proved.
#include <QPointer>
#include <memory>

#include "AccountFormKit.h"
#include "PasswordRecoveryService.h"
#include "ViewController.h"

class QLabel;
class QLineEdit;
class QPushButton;
class PageStripView;
class SmsCountdown;

class FindPassWordViewController : public ui::ViewController {
  Q_OBJECT
 public:
  FindPassWordViewController();
  // Defined in the source file because SmsCountdown is only declared here, and unique_ptr needs
  // the full type to delete it.
  ~FindPassWordViewController() override;

  long step() const { return step_; }
  // Slides to the page with the same number; the value is not checked, so pass 0, 1 or 2.
  void setStep(long step);
  long second() const;
  void setSecond(long second);
  QString yzmBase64() const { return service_.yzmBase64(); }
  QString yzmCode() const { return service_.yzmCode(); }
  QString vcCode() const { return service_.vcCode(); }
  const PasswordRecoveryService &service() const { return service_; }

  PageStripView *scrollView() const { return scrollView_; }
  QPushButton *backButton() const { return backButton_; }
  QLineEdit *numberText() const { return numberText_; }
  QLineEdit *YZMText() const { return YZMText_; }
  QPushButton *getYZMButton() const { return getYZMButton_; }
  QPushButton *verifyButton() const { return verifyButton_; }
  QLabel *SnumberLabel() const { return SnumberLabel_; }
  QLabel *SCodeLabel() const { return SCodeLabel_; }
  QLineEdit *codeText() const { return codeText_; }
  QPushButton *checkButton() const { return checkButton_; }
  QLineEdit *PWDText() const { return PWDText_; }
  QLineEdit *RePWDText() const { return RePWDText_; }
  QPushButton *confirmButton() const { return confirmButton_; }

  void getYZM();
  void submiteYZM();
  void submitCode();
  void submitPWD();
  void changeYZMButtonTitle();
  void backButtonPressed();
  void tapAction();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  void initializeUserInterface_1();
  void initializeUserInterface_2();
  void initializeUserInterface_3();
  void lookUpRegisteredIdentity();

  long step_ = 0;
  // Kept for the page's whole life, as later steps build on what the earlier ones left in it.
  PasswordRecoveryService service_;
  std::unique_ptr<SmsCountdown> countdown_;

  AccountFormKit::TitledPage frame_;
  // One caption per page, indexed by step.
  QLabel *stepCaptions_[3] = {nullptr, nullptr, nullptr};
  PageStripView *scrollView_ = nullptr;
  QPushButton *backButton_ = nullptr;
  QLineEdit *numberText_ = nullptr;
  QLineEdit *YZMText_ = nullptr;
  QPushButton *getYZMButton_ = nullptr;
  QPushButton *verifyButton_ = nullptr;
  QLabel *SnumberLabel_ = nullptr;
  QLabel *SCodeLabel_ = nullptr;
  QLineEdit *codeText_ = nullptr;
  QPushButton *checkButton_ = nullptr;
  QLineEdit *PWDText_ = nullptr;
  QLineEdit *RePWDText_ = nullptr;
  QPushButton *confirmButton_ = nullptr;
};
