#pragma once
// A circle's notices ("圈子公告"), paged by the server: pull down for page 1,
// pull up for the next. The creator and managers (state 1 and 2) add notices
// through the publish form and delete them by swiping a row.
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariant>

#include "BaseRootViewController.h"
#include "ListLoads.h"
#include "Screen.h"
#include "TableView.h"

class NoticesViewController : public BaseRootViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
  Q_OBJECT
 public:
  static const QString kNoticeCellId;     // "NOTICECELL"
  static const QString kTopNoticeCellId;  // "TOPNOTICECELL"

  explicit NoticesViewController(QObject *parent = nullptr);
  QString circleId() const { return circleId_; }
  void setCircleId(const QString &circleId) { circleId_ = circleId; }
  int state() const { return state_; }
  void setState(int state) { state_ = state; }
  QVariantList noticeArray() const { return noticeArray_; }
  qint64 indexPage() const { return indexPage_; }
  ui::TableView *noticeTable() const { return noticeTable_; }

  void viewDidLoad() override;
  void requestNoticeArrayIsLoadMore(bool loadMore);
  void addNotice();
  void setEditing(bool editing, bool animated);

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                          const ui::IndexPath &indexPath) override;

 protected:
  void viewDidLayoutSubviews() override;

 private:
  // `gone` names notices deleted here after the page was asked.
  void handlePage(bool loadMore, const QVariant &reply, bool success, const QSet<QString> &gone = {});
  void appendNotices(const QVariantList &records);
  void handleDelete(const QString &id, const QVariant &reply, bool success);

  QString circleId_;
  int state_ = 0;
  QVariantList noticeArray_;
  // First pages and next pages; a notice deleted here makes both kinds out stale.
  ListLoads firstPages_, nextPages_;
  // Each row's height, measured once when its record arrives, and the
  // list's width and growth it was measured for.
  QList<QPair<ui::LaidOutSize, double>> heights_;
  qint64 indexPage_ = 1;
  ui::TableView *noticeTable_ = nullptr;
};

// One notice in full ("公告详情"): its whole text and first picture.
class NoticeDetailViewController : public BaseRootViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
  Q_OBJECT
 public:
  explicit NoticeDetailViewController(QObject *parent = nullptr);
  QVariantMap noticeDetailDic() const { return noticeDetailDic_; }
  void setNoticeDetailDic(const QVariantMap &notice) { noticeDetailDic_ = notice; }
  ui::TableView *noticeDetailTable() const { return noticeDetailTable_; }

  void viewDidLoad() override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override { return 1; }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 protected:
  void viewDidLayoutSubviews() override;

 private:
  QVariantMap noticeDetailDic_;
  ui::TableView *noticeDetailTable_ = nullptr;
};
