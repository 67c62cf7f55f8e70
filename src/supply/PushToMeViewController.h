#pragma once
// "系统推送": the posts the system pushes to the member, paged like the
// home's list. A row shows the post over a dimmed page, with the call, the
// chat with the poster and the report; without posts the page stays empty.
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "BaseRootViewController.h"
#include "ReportSheet.h"
#include "ReportTableView.h"
#include "SupplyAndDemandTable.h"
#include "SupplyAndNeedPaoPaoView.h"
#include "SupplyAndNeedPaoPaoViewDelegate.h"

class BackGroundView;


class PushToMeViewController : public BaseRootViewController,
                               public SupplyAndDemandTableDelegate,
                               public SupplyAndNeedPaoPaoViewDelegate,
                               public ReportTableViewDelegate {
  Q_OBJECT
 public:
  static const QString kPath;  // "/API/GetDataByTUIJian"
  // How far above the page's centre the post view sits.
  static constexpr int kPostViewLift = 114;

  explicit PushToMeViewController(QObject *parent = nullptr);
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  SupplyAndDemandTable *supplyAndDemandTable();
  QWidget *bgView();
  ReportTableView *reportTable();
  BackGroundView *backgroundView();
  QStringList bodyArray() const { return bodyArray_; }
  qint64 pageIndex() const { return pageIndex_; }
  QVariantList supplyOrDemandArr() const { return supplyOrDemandArr_; }
  QVariantMap selectedSupplyOrDemandDic() const { return selectedSupplyOrDemandDic_; }
  // The post view shown now; null when none.
  SupplyAndNeedPaoPaoView *popView1() const { return popView1_; }

  void requestSupplyOrDemandDataIsLoadMore(bool loadMore);
  void handlePageReply(const QVariant &reply, bool loadMore);
  // Removes the post view and hides bgView.
  void closePostView();
  // Sheet button 0 dials "yl2" of the kept post; others do nothing.
  void actionSheetClickedButtonAtIndex(int index);

  QRect reportTableHiddenFrame() const;
  QRect reportTableShownFrame() const;

  // SupplyAndDemandTableDelegate
  void refreshData() override;
  void loadMoreData() override;
  void supplyOrDemandCellPressedWithRow(int row) override;
  void iconButtonPressedWithRow(int row) override;
  // SupplyAndNeedPaoPaoViewDelegate
  void didClickCallButtonWithData(const QVariantMap &post) override;
  void imgButtonPressedWithData(const QVariantMap &post) override;
  void JBButtonPressed(const QVariantMap &post) override;
  // ReportTableViewDelegate
  void cancelBtnPressed() override;
  void okButtonPressedWithSelectedRow(int row) override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void closeReportPicker();
  // The post view centred across the page, kPostViewLift above its middle.
  void placePostView();

  QPointer<SupplyAndNeedPaoPaoView> popView1_;
  QPointer<SupplyAndDemandTable> supplyAndDemandTable_;
  QPointer<QWidget> bgView_;
  ReportSheet report_;
  QStringList bodyArray_;
  qint64 pageIndex_ = 1;
  QVariantList supplyOrDemandArr_;
  QVariantMap selectedSupplyOrDemandDic_;
};
