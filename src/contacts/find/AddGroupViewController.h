#pragma once
// The older group page: friends in the order of their name initials with a
// tick button each, "已选择好友：" and the names, and a submit that asks
// before making a group "<name>的群" of the ticked friends. The add-member
// variant ("新增成员") submits nothing.
#include <QPointer>
#include <QVariantList>

#include "AlertView.h"
#include "BaseRootViewController.h"
#include "ChoosePersonTableViewCell.h"
#include "TableView.h"

#include <QPlainTextEdit>
#include <QPushButton>

class AddGroupViewControllerDelegate {
 public:
  virtual ~AddGroupViewControllerDelegate() = default;
  virtual void AddGroupViewControllerViewWillDisapper() = 0;
};

class AddGroupViewController : public BaseRootViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ChoosePersonTableViewCellDelegate,
                               public ui::AlertViewDelegate {
  Q_OBJECT
 public:
  static inline const QString kCellId = QStringLiteral("ChoosePersonCell");

  explicit AddGroupViewController(QObject *parent = nullptr);
  static AddGroupViewController *initWithIsAdd(bool isAdd);
  ~AddGroupViewController() override;

  bool isAdd() const { return isAdd_; }
  AddGroupViewControllerDelegate *delegate() const { return delegate_; }
  void setDelegate(AddGroupViewControllerDelegate *delegate) { delegate_ = delegate; }
  QVariantList dataSource() const { return dataSource_; }
  QVariantList selectedPersons() const { return selectedPersons_; }
  ui::TableView *tableView() const { return tableView_; }
  QPlainTextEdit *friends() const { return friends_; }
  QPushButton *submitButton() const { return submitButton_; }
  ui::AlertView *alert() const { return alert_; }

  // Entries by the initials of every unit of the name, equal texts in reply order.
  static QVariantList ordered(const QVariantList &entries);
  // "%@的群" of the member's display name.
  static QString groupSubject();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;
  void addGroupButtonPressed();

  void cellButtonDidClicked(QPushButton *button, const QVariantMap &userInfo) override;
  void clickedButtonAtIndex(ui::AlertView *alert, int index) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 private:
  void makeGroup();
  bool isAdd_ = false;
  AddGroupViewControllerDelegate *delegate_ = nullptr;
  QVariantList dataSource_;
  QVariantList selectedPersons_;
  QPointer<ui::TableView> tableView_;
  QPointer<QPlainTextEdit> friends_;
  QPointer<QPushButton> submitButton_;
  QPointer<ui::AlertView> alert_;
};
