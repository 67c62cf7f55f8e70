#pragma once
// The login screen: signs the member in to the API host with the phone and
// the coded password, then to the messaging service under the member id,
// stores the session once it has closed and posts "login". It also opens
// registration, password recovery and profile completion, and takes over
// what registration hands back ("shouldControllerWithObject").
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariantMap>

#include "LoginService.h"
#include "ViewAnimator.h"
#include "ViewController.h"

class ApiRequestHandle;
class ImError;

namespace ui {
class OverlayHud;
}

class LoginViewController_ : public ui::ViewController {
  Q_OBJECT
 public:
  explicit LoginViewController_(QObject *parent = nullptr);
  ~LoginViewController_() override;

  QLineEdit *numberText() const { return numberText_; }
  QLineEdit *PWDText() const { return PWDText_; }
  QPushButton *loginButton() const { return loginButton_; }
  QPushButton *registButton() const { return registButton_; }
  QPushButton *findPassWordButton() const { return findPassWordButton_; }

  // The screen's request handle, made on first read.
  ApiRequestHandle *HTTPRequest();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void initializeUserInterface();

  void loginButtonPressed();
  void getDataWithPragma(const QVariantMap &parameters);
  void loginHXWithState(const QVariantMap &record);
  void loginWithData(const QVariantMap &record);
  // Replaces every top-level null by an empty text; nested values stay.
  static QVariantMap &dealNULLItems(QVariantMap &record);
  void shouldControllerWithObject(const QVariant &handoff);
  void registButtonPressed();
  void findPassWordButtonPressed();

  // Keyboard handling, as a text field delegate would get it.
  bool textFieldShouldReturn(QLineEdit *field);
  void textFieldDidBeginEditing(QLineEdit *field);
  void textFieldDidEndEditing(QLineEdit *field);
  void touchesEnded();

  // Points the view is moved up while a field is edited on a 320-point screen.
  static constexpr int kKeyboardLift = 50;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void handleReply(const LoginService::Reply &reply);
  void handleSignIn(const QVariantMap &loginInfo, const ImError &error, const QVariantMap &record);
  void storeSession(const QVariantMap &record);
  void endEditing();
  void moveView(int dy);
  void showHud(const QString &text);
  void hideHud();
  void presentProfileCompletion(long step, const QString &number, const QString &pwd);

  QPointer<QLabel> logo_, title_, numberLabel_, pwdLabel_;
  QPointer<QLineEdit> numberText_;
  QPointer<QLineEdit> PWDText_;
  // The two fields as identities only, never used to reach them: a field
  // being destroyed still gets events, when it is no line edit any more.
  QList<const QObject *> fieldIds_;
  QPointer<QPushButton> loginButton_;
  QPointer<QPushButton> registButton_;
  QPointer<QPushButton> findPassWordButton_;
  ApiRequestHandle *httpRequest_ = nullptr;
  QPointer<ui::OverlayHud> hud_;
  // The texts of the tap whose login is in flight; what is saved on success.
  QString sentPhone_;
  QString sentPassword_;
  // Where the view rests, and how far it is moved for the keyboard.
  ui::ViewLift viewLift_;
};
