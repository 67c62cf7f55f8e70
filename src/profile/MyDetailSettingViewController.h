#pragma once
// "设置": five privacy switches shown as check rows and five button rows
// (password change, cache clearing, contact us, feedback, log-off). Every
// tap on a row sends the whole set of switches to the API host and copies
// the message-alert switch into the messaging push options; a switch the
// host did not store goes back as it was.
#include <QPointer>
#include <QStringList>

#include "BaseRootViewController.h"
#include "TableView.h"

class ImChatService;
class QPushButton;

class MyDetailSettingViewController : public BaseRootViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
  Q_OBJECT
 public:
  enum Section { CodeSearch, PhoneSearch, ShowCredit, FaceSearch, NewMessageAlert,
                 ChangePassword, ClearCache, ContactUs, Feedback, LogOff, SectionCount };
  static const QString kServiceAccount;  // "6209"
  static const QString kFailedHint;      // "数据请求失败,请重试"

  explicit MyDetailSettingViewController(QObject *parent = nullptr);

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void initializeUserInterface();

  ui::TableView *tableView();
  QStringList dataSource() const { return dataSource_; }
  int flag() const { return flag_; }
  void setFlag(int f) { flag_ = f; }
  // The preferences key of a check row; "" for the button rows.
  static QString switchKey(int section);
  // The button of a button row while its cell is on screen.
  QPushButton *buttonInSection(int section) const;

  int numberOfSectionsInTableView(ui::TableView *tableView) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  // Sends the switches; after a failure the switch of `changedSection` (if
  // any) goes back to `previous` and the hint shows.
  void updateUserSettingState(int changedSection = -1, const QVariant &previous = QVariant());
  void connectUS();
  void submitAdvance();

  void changePassword();
  void changePWDSuccessed();
  void logOff();
  void logOffAction();
  void removeFileButtonPressed(QPushButton *sender);
  void deleteAllFileDataWithSender(QPushButton *sender);
  // Counts the cache on a worker and shows it on the button, enabled.
  void showCacheSize(QPushButton *button);
  static QString cacheTitle(qint64 bytes);

 private:
  ImChatService &chat() const;
  bool showsCheck(int section) const;
  QPointer<ui::TableView> tableView_;
  QStringList dataSource_;
  int flag_ = 0;
};
