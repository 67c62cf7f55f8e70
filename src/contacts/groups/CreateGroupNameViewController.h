#pragma once
// Step 1 of making a chat group: its name. "下一步" checks the name (not
// empty, at most ten UTF-16 units, no blank) and opens the head-picture step;
// createQunSuccessedBlock hears when the group was made at the last step.
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <functional>

#include "BaseRootViewController.h"

class QWidget;

class CreateGroupNameViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit CreateGroupNameViewController(QObject *parent = nullptr);
  void setCreateQunSuccessedBlock(std::function<void(bool)> fn) { createQunSuccessedBlock_ = std::move(fn); }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  QLineEdit *groupNameTF() const { return groupNameTF_; }
  // "下一步".
  void nextStep();

  static constexpr int kMaxNameLength = 10;
  static constexpr int kEditingShift = 120;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void setEditing(bool editing);

  std::function<void(bool)> createQunSuccessedBlock_;
  QPointer<QLabel> imgView_;
  QPointer<QWidget> bgView_;
  QPointer<QLineEdit> groupNameTF_;
  bool shifted_ = false;
};
