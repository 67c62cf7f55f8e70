#pragma once
// "会员等级": a member's points, level, title and medal counts, one row
// each, with one medal picture per medal. It shows the record it was given
// and asks for nothing.
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include "BaseRootViewController.h"
#include "TableView.h"

class MyShowDetailViewController : public BaseRootViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
  Q_OBJECT
 public:
  static constexpr const char *kCellId = "MyShowDetailViewTableViewCell";
  // The medal pictures' row geometry (fixed points).
  static constexpr int kMedalSide = 20, kMedalTop = 20, kMedalLeft = 160;
  static constexpr int kGoldStep = 30, kSilverStep = 23;

  explicit MyShowDetailViewController(QObject *parent = nullptr);
  // The page keeps its own copy of the record.
  static MyShowDetailViewController *initWithUserInfo(const QVariantMap &record);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  QVariantMap info() const { return info_; }
  QStringList dataSource() const { return dataSource_; }
  ui::TableView *tableView() const { return tableView_; }
  // How many medal pictures fit in a row of this width, at most `count`:
  // those past the row's right edge are never built.
  static int medalsThatFit(qint64 count, int step, int rowWidth);
  // A row's text as its label shows it: each tab one ideographic space, so
  // the value stands right after its label, before the medal pictures
  // (the label's own tab stops put it under them).
  static QString shownText(const QString &text);

  int numberOfSectionsInTableView(ui::TableView *tableView) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 protected:
  void viewDidLayoutSubviews() override;

 private:
  int medalsWidth_ = 0;  // the row width the medals were counted for
  QVariantMap info_;
  QStringList dataSource_;
  QPointer<ui::TableView> tableView_;
};
