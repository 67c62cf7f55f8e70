#pragma once
// "新的笔友": the pen-pal requests that wait for the member, loaded once per
// opening, each accepted or ignored. A request answered with success leaves
// the list (found again by the asker's id, so overlapping answers remove the
// right rows); the pen-pal page's callback runs first.
#include <QPointer>
#include <QVariantList>
#include <functional>

#include "BaseRootViewController.h"
#include "TableView.h"

class TheNewPenPalsViewController : public BaseRootViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
  Q_OBJECT
 public:
  explicit TheNewPenPalsViewController(QObject *parent = nullptr);

  void setActionBlock(std::function<void(const QVariantMap &)> block) { actionBlock_ = std::move(block); }
  ui::TableView *tableView();
  const QVariantList &dataSource() const { return dataSource_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void getData();
  void dealNewPenPalRequestWithPara(const QVariantMap &para, const ui::IndexPath &indexPath);

  int numberOfRowsInSection(ui::TableView *, int) override { return int(dataSource_.size()); }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 60; }
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 private:
  std::function<void(const QVariantMap &)> actionBlock_;
  QPointer<ui::TableView> tableView_;
  QVariantList dataSource_;
};
