#pragma once
// "意见反馈": up to 500 characters of feedback sent with the member's id and
// name. The prompt is the field's own grey text. A sent form closes half a
// second later; a failed send keeps the form and its text open.
#include <QPointer>

#include "BaseRootViewController.h"
#include "RequestGate.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class SubmitAdvanceViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  static const QString kPrompt;  // "有您宝贵的意见，我们将会做的更好"

  explicit SubmitAdvanceViewController(QObject *parent = nullptr);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  QPlainTextEdit *textView();
  QLabel *sumLabel();
  QPushButton *commitBtn();

  void textViewDidBeginEditing();
  void textViewDidChange();
  void textViewDidEndEditing();
  void commitBtnPressed();

 protected:
  void viewDidLayoutSubviews() override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void showPrompt();
  QPointer<QPlainTextEdit> textView_;
  QPointer<QLabel> sumLabel_;
  QPointer<QPushButton> commitBtn_;
  bool applyingLimit_ = false;
  RequestGate sending_;
};
