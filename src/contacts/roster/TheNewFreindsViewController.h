#pragma once
// "新的朋友": the member's new-friends store, newest first, each row with the
// requester's avatar, name and message and its answer: "接受" / "拒绝" while it
// waits, "已接受" or "已拒绝" after. A row opens the member's page; a swipe
// (or "编辑") deletes the entry.
#include <QPointer>
#include <QVariantList>

#include "BaseRootViewController.h"
#include "ImFormOps.h"
#include "TableView.h"
#include "TheNewFreindsViewControllerDelegate.h"

class QPushButton;
class ImChatService;
class PersonTableViewCell;

class TheNewFreindsViewController : public BaseRootViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
  Q_OBJECT
 public:
  static inline const QString kCellId = QStringLiteral("TheNewFreindsViewController");

  explicit TheNewFreindsViewController(QObject *parent = nullptr);
  ~TheNewFreindsViewController() override;

  TheNewFreindsViewControllerDelegate *delegate() const { return delegate_; }
  void setDelegate(TheNewFreindsViewControllerDelegate *delegate) { delegate_ = delegate; }
  // The messaging service that answers the requests (the screens' one by default).
  void setChatService(ImChatService *chat) { chat_ = chat; }

  // The answer buttons' action: "接受" accepts, "拒绝" refuses the request of
  // the member the button names.
  void buttonPressed(QPushButton *button);
  // The right bar item: editing mode on and off.
  void edittableView();
  // "buddysDidChanged": the store again.
  void buddysDidChanged();

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                          const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  const QVariantList &dataSource() const { return dataSource_; }
  ui::TableView *tableView() const { return tableView_; }
  // The member id an answer button carries.
  static QString cruIDOf(const QPushButton *button);

 private:
  void answered(const QString &cruID, const QString &type, bool ok);
  void putControls(PersonTableViewCell *cell, const QVariantMap &entry);

  TheNewFreindsViewControllerDelegate *delegate_ = nullptr;
  QPointer<ui::TableView> tableView_;
  QVariantList dataSource_;
  bool answering_ = false;
  ImChatService *chat_ = nullptr;
  ImFormOps ops_;  // an answer tapped again after a failure is the same one
};
