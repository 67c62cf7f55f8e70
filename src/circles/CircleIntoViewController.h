#pragma once
// One circle's page: its header, the pinned posts and the paged feed with
// red points of news. It reloads from the first page whenever it appears;
// managers and authors delete posts by swiping them.
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

#include "BaseRootViewController.h"
#include "IntoCircleHeaderCell.h"
#include "ListLoads.h"
#include "TableView.h"

class CircleIntoViewController : public BaseRootViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public IntoCircleHeaderCellDelegate {
  Q_OBJECT
 public:
  static const QString kHeaderCellId;  // "INTOCIRCLEHEADERCELL"
  static const QString kUpCellId;      // "CircleIntoUpTableViewCell"
  static const QString kPostCellId;    // "CircleIntoViewControllercell"

  explicit CircleIntoViewController(QObject *parent = nullptr);
  // The circle needs at least "ID" and "qName".
  static CircleIntoViewController *initWIthCircle(const QVariantMap &circle);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Pinned posts, then the first page (the pull-down).
  void tableViewGetData();
  // Pinned posts, then the page after the last one asked (the pull-up).
  void tableviewGetMoreData();
  // Opens the publish form.
  void addState();
  void noticeButtonPressedWithCircleId(const QString &circleId) override;
  void picturesButtonPressedWithCircleId(const QString &circleId) override;
  // A copy with every JSON null as "".
  static QVariantMap removeEmptyItemFromDic(const QVariantMap &dic);

  QVariantMap circle() const { return circle_; }
  QString circleID() const { return circleID_; }
  QVariantList upDataSource() const { return upDataSource_; }
  QVariantList dataSource() const { return dataSource_; }
  qint64 pageIndex() const { return pageIndex_; }
  QString intoCircleStr() const { return intoCircleStr_; }
  QStringList manageMsg() const { return manageMsg_; }
  QStringList managers() const { return managers_; }
  ui::TableView *tableView() const { return tableView_; }
  // "没有数据" under the header while the feed holds no post; null otherwise.
  QLabel *emptyFeedLabel() const { return emptyFeedLabel_; }
  // The member manages the circle (may delete any post, notice state 2).
  bool memberIsManager() const;

  int numberOfSectionsInTableView(ui::TableView *tableView) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                          const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForHeaderInSection(ui::TableView *tableView, int section) override;
  double heightForFooterInSection(ui::TableView *tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 private:
  // The pinned posts, then `next` with their outcome.
  void loadPinned(std::function<void()> next);
  void handleFirstPage(const QVariant &reply);
  // `gone` names posts deleted here after the page was asked.
  void handleNextPage(const QVariant &reply, const QSet<QString> &gone = {});
  // The host's refusal said in an alert, the page emptied; 好的 closes it.
  void failAndClose(const QVariantMap &reply);
  // The lasting sign of a feed without posts, in the table's footer: the
  // hint goes after two seconds and left a blank page.
  void showEmptyFeed();
  void deletePost(const QVariant &postId);
  void openDetail(const QVariantMap &post);
  QString groupId() const;

  QVariantMap circle_;
  QString circleID_;
  QVariantList upDataSource_;
  QVariantList dataSource_;
  qint64 pageIndex_ = 0;
  // First pages and next pages; a post deleted here makes both kinds out stale.
  ListLoads firstPages_, nextPages_;
  QString intoCircleStr_;
  QStringList manageMsg_;
  QStringList managers_;
  QPointer<ui::TableView> tableView_;
  QPointer<QLabel> emptyFeedLabel_;
};
