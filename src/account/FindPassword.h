/*
 * Holds the three-page recovery view and the state its steps share: one service, one countdown and
 * the number of the current page. The constructor builds the whole layout, after which the widgets
 * can be reached through the accessors; the step handlers are public, and the view's own buttons
 * are connected to them as well.
 */
#pragma once
// Password recovery as a view laid over the overlay login view: the SMS
// code, the identity on record, the new password. Same requests as the full
// screen (through the same recovery service, bound to the proven phone).
#include <QWidget>
#include <memory>

#include "PasswordRecoveryService.h"

class QLabel;
class QLineEdit;
class QPushButton;
class PageStripView;
class SmsCountdown;

class FindPassword : public QWidget {
  Q_OBJECT
 public:
  explicit FindPassword(const QRect &frame, QWidget *parent = nullptr);
  ~FindPassword() override;

  PageStripView *scrollView() const { return scrollView_; }
  QLineEdit *phoneNumber() const { return phoneNumber_; }
  QLineEdit *YZM() const { return YZM_; }
  QLineEdit *code() const { return code_; }
  QLineEdit *password() const { return password_; }
  QLineEdit *rePassword() const { return rePassword_; }
  QPushButton *getYZM() const { return getYZM_; }
  QPushButton *YZPhone() const { return YZPhone_; }
  QPushButton *YZCode() const { return YZCode_; }
  QPushButton *submitButton() const { return submitButton_; }
  QPushButton *backButton() const { return backButton_; }
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *codeLabel() const { return codeLabel_; }
  QString yzmCode() const { return service_.yzmCode(); }
  QString yzmBase64() const { return service_.yzmBase64(); }
  QString vcCode() const { return service_.vcCode(); }
  long times() const;
  int page() const { return page_; }

  void getYZMButtonPressed();
  void changeTitlte();
  void YZButtonPressed();
  void YZCodeButtonPressed();
  void submitButtonPressed();
  void backButtonPressed();
  bool textFieldShouldReturn(QLineEdit *field);

 protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void layoutParts();
  void awakeFromNib();
  void initializeInterface();
  void lookUpRegisteredIdentity();
  void moveToPage(int page);

  // Lives as long as the view and carries results from one step to the next, such as the proven
  // phone that submitButtonPressed saves at the end.
  PasswordRecoveryService service_;
  std::unique_ptr<SmsCountdown> countdown_;
  // 0 is phone and code, 1 the identity, 2 the new password; 1 is skipped when verify does not ask
  // for an identity.
  int page_ = 0;
  QWidget *contentView_ = nullptr;
  PageStripView *scrollView_ = nullptr;
  // Null until awakeFromNib makes them; this class does not delete them itself.
  QLineEdit *phoneNumber_ = nullptr, *YZM_ = nullptr, *code_ = nullptr, *password_ = nullptr, *rePassword_ = nullptr;
  QPushButton *getYZM_ = nullptr, *YZPhone_ = nullptr, *YZCode_ = nullptr, *submitButton_ = nullptr;
  QPushButton *backButton_ = nullptr;
  QLabel *nameLabel_ = nullptr, *codeLabel_ = nullptr;
};
