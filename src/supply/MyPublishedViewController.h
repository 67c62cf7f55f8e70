#pragma once
// The member's own posts of one kind, supplies or demands, page by page:
// a swipe deletes a post, a row opens it in the post window, and from there
// the member reaches the detail, the position and the pictures.
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include "BaseRootViewController.h"
#include "ListLoads.h"
#include "ShowPushWindow.h"
#include "SupplyAndNeedPaoPaoViewDelegate.h"
#include "TableView.h"

class MyPublishedViewController : public BaseRootViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public SupplyAndNeedPaoPaoViewDelegate,
                                  public ShowPushWindowDelegate {
  Q_OBJECT
 public:
  static const QString kListPath;    // "/API/GetMyGongandXu"
  static const QString kDeletePath;  // "/API/ActionGongXu"
  static const QString kCellId;      // "SupplyOrDemandCell"

  explicit MyPublishedViewController(QObject *parent = nullptr);
  ~MyPublishedViewController() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // 0: the member's supplies; 1: the member's demands.
  int myPublishType() const { return myPublishType_; }
  void setMyPublishType(int type) { myPublishType_ = type; }

  ShowPushWindow *showPushWindow();
  ui::TableView *supplyOrDemandTable();
  QVariantList supplyOrDemandArr() const { return supplyOrDemandArr_; }
  qint64 pageIndex() const { return pageIndex_; }
  QVariantMap tempData() const { return tempData_; }

  // NO asks for the first page, YES for the page at pageIndex.
  void requestSupplyOrDemandDataIsLoadMore(bool loadMore);
  // A page's reply; `gone` names posts deleted here after the page was asked.
  void handlePageReply(const QVariant &reply, bool loadMore, const QSet<QString> &gone = {});
  // Sends the delete of the post; the row goes when the host agrees.
  void deletePost(const QVariantMap &post);
  // Sheet button 0 dials "yl2" of tempData; others do nothing.
  void actionSheetClickedButtonAtIndex(int index);

  // 30 + 36W/320 for a list W points wide.
  static double rowHeight(double width);

  // Table
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                          const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  // Post window
  void didClickCallButtonWithData1(const QVariantMap &post) override;
  void imgButtonPressedWithData1(const QVariantMap &post) override;
  void AddressButtonPressed1(const QVariantMap &post) override;
  void connectWithSomeBodyData(const QVariantMap &post) override;
  void showDetailWithData(const QVariantMap &post) override;
  void showImgWithURLArray(const QList<QUrl> &urls, int index) override;
  // The post view's own call message; the window sends the one above.
  void didClickCallButtonWithData(const QVariantMap &post) override;

 private:
  int myPublishType_ = 0;
  QPointer<ShowPushWindow> showPushWindow_;
  QPointer<ui::TableView> supplyOrDemandTable_;
  QVariantList supplyOrDemandArr_;
  qint64 pageIndex_ = 1;
  // First pages and next pages; a post deleted here makes both kinds out stale.
  ListLoads firstPages_, nextPages_;
  QVariantMap tempData_;
};
