#pragma once
// "关注者", the fourth tab: whom the member follows ("我关注的") and who
// follows him ("关注我的"), each row with a follow button; a row opens that
// member's feed. Both lists load at every appearance and pull-down.
#include <QPointer>
#include <QVariantList>

#include "BaseRootViewController.h"
#include "ListLoads.h"
#include "PersonTableViewCell.h"
#include "TableView.h"

#include "TabStrip.h"

class MyAttentionViewController : public BaseRootViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public PersonTableViewCellDelegate {
  Q_OBJECT
 public:
  static inline const QString kCellId = QStringLiteral("MyAttentionViewControllerCell");

  explicit MyAttentionViewController(QObject *parent = nullptr);
  ~MyAttentionViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  TabStrip *segmentControl() const { return segmentControl_; }
  ui::TableView *tableView() const { return tableView_; }
  QVariantList dataSource() const { return selected() == 0 ? iAttentionData_ : attentionMeData_; }
  QVariantList iAttentionData() const { return iAttentionData_; }
  QVariantList attentionMeData() const { return attentionMeData_; }

  void getData();
  void getDataWithPragma(const QString &type);
  void segmentedControlChangedValue(int index);

  // PersonTableViewCellDelegate
  void attentionButtonPressedWithData(const QVariantMap &data, QPushButton *sender) override;

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 private:
  int selected() const;
  void showEmptyHint(int index);
  void followed(const QVariantMap &entry);
  void unfollowed(const QVariantMap &entry);

  QPointer<TabStrip> segmentControl_;
  QPointer<ui::TableView> tableView_;
  QVariantList iAttentionData_;
  QVariantList attentionMeData_;
  // Each list's loads (0: whom the member follows, 1: his followers); a
  // follow or unfollow answered here makes both lists' loads out stale.
  ListLoads loads_[2];
};
