#pragma once
// "谁可以看": who may see the status post being written. Three plain choices
// go back to the form at once as their description; two open the friend
// chooser (handing back to its delegate) and go back with the chosen
// friends and a flag, "1" only these see it, "0" these do not.
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "BaseRootViewController.h"
#include "PageDelegates.h"
#include "TableView.h"

class WhoCanSeeViewControllerDelegate {
 public:
  virtual ~WhoCanSeeViewControllerDelegate() = default;
  // A plain choice: its description ("所有人员可见", "所有好友可见", "仅自己可见").
  virtual void cellDidClickedWithString(const QString &text) {}
  // A list choice: {"data": the chosen friends, "flag": "1" or "0"}.
  virtual void cellDidClickedWIthPersons(const QVariantMap &choice) {}
};

class WhoCanSeeViewController : public BaseRootViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public CreateGroupChooseFriendsViewControllerDelegate {
  Q_OBJECT
 public:
  explicit WhoCanSeeViewController(QObject *parent = nullptr);

  WhoCanSeeViewControllerDelegate *delegate() const;
  void setDelegate(WhoCanSeeViewControllerDelegate *delegate);
  QString flag() const { return flag_; }
  ui::TableView *tableView() const { return tableView_; }

  // The choices in their sections: title and description.
  static QString titleForSection(int section);
  static QString descriptionForSection(int section);

  void viewDidLoad() override;

  int numberOfSectionsInTableView(ui::TableView *) override { return 5; }
  int numberOfRowsInSection(ui::TableView *, int) override { return 1; }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 60; }
  double heightForHeaderInSection(ui::TableView *, int section) override { return section == 0 ? 15 : 8; }
  double heightForFooterInSection(ui::TableView *, int) override { return 0; }
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  // From the friend chooser (and the older picker, which acts the same).
  void didSelectedSomeBuddys(const QVariantList &buddys) override;
  void didChsedPersons(const QVariantList &persons) { didSelectedSomeBuddys(persons); }

 protected:
  void viewDidLayoutSubviews() override;

 private:
  void pop();
  WhoCanSeeViewControllerDelegate *delegate_ = nullptr;
  // The delegate is forgotten when it is a QObject that has gone.
  QPointer<QObject> delegateObject_;
  bool delegateIsObject_ = false;
  QString flag_;
  QPointer<ui::TableView> tableView_;
};
