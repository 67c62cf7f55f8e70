#pragma once
// Registration with a mobile phone number, a password and an image captcha.
// Success (and a number registered already) closes the screen and hands the
// number and password to the login screen as the object of the
// "shouldControllerWithObject" notification.
#include <QObject>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QVariantMap>

#include "RegistrationService.h"
#include "ViewController.h"

class RegistViewController : public ui::ViewController {
  Q_OBJECT
 public:
  explicit RegistViewController(QObject *parent = nullptr);
  ~RegistViewController() override;

  // The handoff record {"show", "step", "number", "pwd"}.
  static QVariantMap registrationHandoff(bool registered, const QString &number, const QString &pwd);

  QLineEdit *numberText() const { return numberText_; }
  QLineEdit *PWDText() const { return PWDText_; }
  QLineEdit *RePWDText() const { return RePWDText_; }
  QLineEdit *YZMText() const { return YZMText_; }
  QPushButton *getYZMButton() const { return getYZMButton_; }
  QPushButton *selectedButton() const { return selectedButton_; }
  QString yzmBase64() const { return yzmBase64_; }
  void setYzmBase64(const QString &value) { yzmBase64_ = value; }
  // Controls of the layout that the actions are bound to.
  QPushButton *registButton() const { return registButton_; }
  QPushButton *rulesTickBox() const { return rulesTickBox_; }
  QPushButton *seeRulesButton() const { return seeRulesButton_; }
  QPushButton *backButton() const { return backButton_; }
  QLabel *agreeLabel() const { return agreeLabel_; }
  QLabel *titleLabel() const { return title_; }
  const QList<QLabel *> &rowLabels() const { return rowLabels_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  void changeYZM();
  void registButtonPressed();
  void regist();
  void regitRulsSelectButton(QPushButton *button);
  void seeRegistRulsButtonPressed();
  void backButtonPressed();

  bool textFieldShouldReturn(QLineEdit *field);
  void textFieldDidBeginEditing(QLineEdit *field);
  void textFieldDidEndEditing(QLineEdit *field);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void buildLayout();
  void onCaptcha(const RegistrationService::Captcha &captcha);
  void onRegistReply(qint64 result);
  void closeWithHandoff(bool registered);
  void captchaEditingEnded();
  void moveViewBy(int dy);
  // A page as narrow as the design: the keyboard would cover the captcha.
  bool isCaptchaKeyboardScreen();
  void showCaptcha();

  QPointer<QLineEdit> numberText_, PWDText_, RePWDText_, YZMText_;
  // The fields as identities only, never used to reach them: a field being
  // destroyed still gets events, when it is no line edit any more.
  QList<const QObject *> fieldIds_;
  const QObject *captchaId_ = nullptr;
  QPointer<QPushButton> getYZMButton_, selectedButton_;
  QPointer<QPushButton> registButton_, rulesTickBox_, seeRulesButton_, backButton_;
  QPointer<QLabel> title_, agreeLabel_;
  QList<QLabel *> rowLabels_;
  QPixmap captchaImage_;
  QString yzmBase64_;
  // The request in flight; a second tap sends nothing until it is answered.
  QPointer<QObject> registRequest_;
  // Where the view rests and how far the captcha keyboard has moved it.
  QRect restFrame_;
  int keyboardShift_ = 0;
};
