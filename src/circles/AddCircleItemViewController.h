#pragma once
// The tag editor: a field and an add button append one short tag at a time,
// the list below deletes with its red buttons, and "完成" hands the tags back
// joined with ",". It knows nothing of its caller (circle tags, post keywords).
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include "BaseRootViewController.h"
#include "PageDelegates.h"
#include "TableView.h"



class AddCircleItemViewController : public BaseRootViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kMaxTags = 6;
  static constexpr int kMaxTagLength = 5;
  static constexpr double kRowHeight = 44;

  // The list is shown whole; the limits bind only what is added here.
  explicit AddCircleItemViewController(const QStringList &array, QObject *parent = nullptr);
  static AddCircleItemViewController *initWithArray(const QStringList &array);

  AddCircleItemViewControllerDelegate *delegate() const { return delegate_; }
  void setDelegate(AddCircleItemViewControllerDelegate *delegate) { delegate_ = delegate; }

  QStringList dataSource() const { return dataSource_; }
  QLineEdit *tagText() const { return tagText_; }
  QPushButton *addButton() const { return addButton_; }
  ui::TableView *tableView() const { return tableView_; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  // The add button, and the return key of the field.
  void addButtonPressed();
  bool textFieldShouldReturn();
  // The right bar button "完成".
  void completeEdit();
  // True when no tag equals str (exact comparison).
  bool judgeReplyItemsWithStr(const QString &str) const;

  // ui::TableViewDataSource / ui::TableViewDelegate
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return true; }
  void commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                          const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return kRowHeight; }
  void scrollViewDidScroll(ui::TableView *tableView) override;

 protected:
  void viewDidLayoutSubviews() override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void endEditing();

  QStringList dataSource_;
  AddCircleItemViewControllerDelegate *delegate_ = nullptr;
  QPointer<QLineEdit> tagText_;
  QPointer<QPushButton> addButton_;
  QPointer<ui::TableView> tableView_;
};
