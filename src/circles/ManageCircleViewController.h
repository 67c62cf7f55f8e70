#pragma once
// "我的圈子": the circles the member created and joined, on two pages that
// only the tab buttons move, and a menu to create, find and review circles.
// It loads when opened, on every "YGSXXJL", on the host's notice that join
// requests or members changed, and after a circle was created;
// a failed list offers a reload twice in a row, then stays quiet.
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QVariantList>
#include <memory>

#include "BaseRootViewController.h"
#include "CircleJoinNotice.h"
#include "CreateCircleViewController.h"
#include "JudgeMessage.h"
#include "ListLoads.h"
#include "RightNavWindow.h"
#include "TableView.h"

class QPushButton;

class ManageCircleViewController : public BaseRootViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public RightNavWindowDelegate,
                                   public CreateCircleViewControllerDelegate,
                                   public JudgeMessageDelegate {
  Q_OBJECT
 public:
  static const QString kCellId;  // "ManageCircleViewControllerCell2"

  explicit ManageCircleViewController(QObject *parent = nullptr);
  ~ManageCircleViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // Asks for the three lists at once.
  void initData();
  void YGSXXJL();
  void rightNavItemPressed();
  void buttonAction(QPushButton *button);

  void didFinish() override;
  void didJudgeMessageWithInfos(const QVariantList &infos) override;
  void rightNavigationTableSelectedRow(int row) override;

  // Absent (invalid) until a reply brought the list.
  QVariant createData() const { return createData_; }
  QVariant joinData() const { return joinData_; }
  QVariantList judgeData() const { return judgeData_; }
  int times() const { return times_; }
  QStringList imgArr() const { return imgArr_; }
  QStringList titleArr() const { return titleArr_; }
  QStringList navControllers() const { return navControllers_; }
  RightNavWindow *rightNavWindow();
  ui::TableView *createTableView() const { return createTableView_; }
  ui::TableView *joinTableView() const { return joinTableView_; }
  QScrollArea *scrollView() const { return scrollView_; }
  QPushButton *createButton() const { return createButton_; }
  QPushButton *joinButton() const { return joinButton_; }
  QWidget *line() const { return line_; }

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 private:
  void handleCircleList(const QVariant &reply, bool created);
  void handleJudgeList(const QVariant &reply);
  const QVariantList listOf(const ui::TableView *tableView) const;
  void colourTabs(bool createSelected);

  QVariant createData_;
  QVariant joinData_;
  QVariantList judgeData_;
  // The loads of the created, joined and join-request lists.
  enum { kCreatedList, kJoinedList, kJudgeList };
  ListLoads loads_[3];
  int times_ = 0;
  QStringList imgArr_, titleArr_, navControllers_;
  QPointer<RightNavWindow> rightNavWindow_;
  QPointer<ui::TableView> createTableView_, joinTableView_;
  QPointer<QScrollArea> scrollView_;
  QPointer<QPushButton> createButton_, joinButton_;
  QPointer<QWidget> line_, strip_;
  bool joinedShown_ = false;  // the joined circles' list is the one in view
  std::unique_ptr<CircleJoinNotice> joinNotice_;
};
