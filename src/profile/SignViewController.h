#pragma once
// "设置个性签名": one field for the member's signature ("qm"), a counter and
// "完成". Saves through "/API/UpdateUser_qm", hands the saved text to the
// opener and closes a second later.
#include <QPointer>
#include <functional>

#include "BaseRootViewController.h"
#include "RequestGate.h"

class QLabel;
class QPlainTextEdit;

class SignViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  using SignBlock = std::function<void(const QString &signature)>;

  explicit SignViewController(QObject *parent = nullptr);

  QString signString() const { return signString_; }
  void setSignString(const QString &text) { signString_ = text; }
  void setUpdateSignSuccessed(SignBlock block) { updateSignSuccessed_ = std::move(block); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  QPlainTextEdit *signTV();
  QLabel *stringLenghtLabel();
  void setNavigation();
  void rightItemPressed();
  void requestUpdateSign();
  void textViewDidChange();

 protected:
  void viewDidLayoutSubviews() override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QString signString_;
  SignBlock updateSignSuccessed_;
  RequestGate sending_;
  QPointer<QPlainTextEdit> signTV_;
  QPointer<QLabel> stringLenghtLabel_;
};
