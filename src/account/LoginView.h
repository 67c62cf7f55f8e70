#pragma once
// The login as a full-screen view over the window: the login screen's
// checks, coding and request, the messaging sign-in, and registration,
// recovery and profile completion as views laid over it.
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include "ImChatListener.h"
#include "ImGroup.h"
#include "LoginService.h"

class QLineEdit;
class QPushButton;
class ApiRequestHandle;
class ImError;
class LoginViewDelegate;

// It takes the messaging listener's operations but is never registered as one.
class LoginView : public QWidget, public ImChatListener {
  Q_OBJECT
 public:
  // One shared view; every call rebuilds its layout from scratch.
  static LoginView *defaultLoginView();
  ~LoginView() override;

  LoginViewDelegate *delegate() const { return delegate_; }
  void setDelegate(LoginViewDelegate *delegate) { delegate_ = delegate; }
  QWidget *contentView() const { return contentView_; }
  QPushButton *loginButton() const { return loginButton_; }
  QPushButton *registButton() const { return registButton_; }
  QPushButton *findButton() const { return findButton_; }
  QLineEdit *telephoneNumber() const { return telephoneNumber_; }
  QLineEdit *password() const { return password_; }
  ApiRequestHandle *HTTPRequest();

  void awakeFromNib();
  void initializeInterface();
  void showLoginButton_();
  void loginButtonPressed();
  void getDataWithPragma(const QVariantMap &parameters);
  void checkHXYesOrNo(const QVariantMap &record);
  void setAPNS();
  void selfDismiss();
  void registButtonPressed();
  void findPassword();
  bool textFieldShouldReturn(QLineEdit *field);
  // Phone check by pattern, with its alert on a refusal; nothing calls it.
  bool checkTel(const QString &text);
  // Registers the messaging account "2" with the shared messaging password,
  // without a completion; nothing calls it.
  void checkHXYesOrNo_2();
  // ImChatListener: does nothing.
  void didRegisterNewAccount(const QString &account, const QString &password, const ImError &error);
  void onAccountRegistered(const QString &account, const QString &password, const ImError &error) override;

 protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  explicit LoginView(const QRect &frame);
  void layoutParts();
  void handleReply(const LoginService::Reply &reply);
  void fail(const QString &text);
  // Signs out of messaging again and lets the member retry.
  void failMessaging(const ImError &error);
  void onSignedIn(const QVariantMap &info, const ImError &error, const QVariantMap &record);
  // The record with "groups": [{"groupName", "groupID"}] from the messaging groups.
  static QVariantMap withGroups(QVariantMap record, const ImGroupList &groups);
  void finishLogin(const QVariantMap &record, bool yl2WasNull);
  void setButtonsHidden(bool hidden);

  LoginViewDelegate *delegate_ = nullptr;
  QWidget *contentView_ = nullptr;
  QPointer<QPushButton> loginButton_, registButton_, findButton_;
  QPointer<QLineEdit> telephoneNumber_, password_;
  ApiRequestHandle *httpRequest_ = nullptr;
  QString sentPhone_;
};
