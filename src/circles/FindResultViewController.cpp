/*
 * Turns a typed text into a list of circles and keeps that list true to the host. The search
 * button opens a sheet, the chosen kind becomes a POST, and a good reply replaces dataSource_,
 * which the table callbacks read. Join notices, the "deleteGroupOrExitGroup" notification and the
 * return from an opened card all end in dropGoneCircles, which asks the host about listed ids and
 * removes rows by id. Replies can outlive the page, so the callbacks hold it through a QPointer
 * and check it first.
 */
#include "FindResultViewController.h"

#include <utility>

#include "AlertController.h"
#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "CircleJoinNotice.h"
#include "HostConfig.h"
#include "NotificationCenter.h"
#include "FindResultTableViewCell.h"
#include "NavigationController.h"
#include "CircleDetailViewViewController.h"
#include "SessionStore.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "UIAlertViewShow.h"
#include "Value.h"

namespace {
void findResultOpenCard(ui::NavigationController *nav, const QString &circleId) {
  nav->pushViewController(CircleDetailViewViewController::initWithCircleID(circleId), true);
}
}  // namespace

const QString FindResultViewController::kCellId = QStringLiteral("wowowowo");

FindResultViewController::FindResultViewController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
  // With only the bottom edge extended, y = 0 lies below the navigation bar, and that is where
  // viewDidLayoutSubviews puts the search field.
  setEdgesForExtendedLayout(EdgeBottom);
}

FindResultViewController::~FindResultViewController() {
  NotificationCenter::defaultCenter().removeObserver(this);
}

FindResultViewController *FindResultViewController::initWithData(const QVariantList &circles) {
  auto *page = new FindResultViewController;
  // Set before the view loads, so the table finds these rows on its first pass without a reload.
  // The page has no parent, so the caller has to hand it to an owner.
  page->dataSource_ = circles;
  return page;
}

void FindResultViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("查找"));
  view()->setStyleSheet(QStringLiteral("background:white;"));
  search_ = new ui::SearchBar(QRect(0, 0, view()->width(), kSearchHeight), view());
  search_->setPlaceholder(QStringLiteral("输入关键字查找圈子"));
  search_->setDelegate(this);
  auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
  table->setTableFooterView(new QWidget);
  // cellForRowAtIndexPath casts whatever it dequeues under kCellId to FindResultTableViewCell
  // without a check, so this factory must keep making that type.
  table->registerCellFactory(kCellId, [] {
    return FindResultTableViewCell::initWithStyle(ui::TableViewCell::CellStyle::Default, kCellId);
  });
  table->setDataSource(this);
  table->setDelegate(this);
  tableView_ = table;
  QPointer<FindResultViewController> self(this);
  // A notice that names a circle checks just that one; an empty id becomes an empty list, which
  // dropGoneCircles takes as all listed circles.
  joinNotice_ = std::make_unique<CircleJoinNotice>([self](const QString &circleId) {
    if (self) self->dropGoneCircles(circleId.isEmpty() ? QStringList() : QStringList{circleId});
  });
  // This device's own dissolving or leaving waits with the host's notices of
  // the same moment (its own among them) for one round.
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("deleteGroupOrExitGroup"), [self](const Notification &n) {
    if (self && self->joinNotice_) self->joinNotice_->note(Value::text(n.userInfo.value(QStringLiteral("circleID"))));
  });
}

// The list fills the page below the search field.
void FindResultViewController::viewDidLayoutSubviews() {
  const int w = view()->width();
  if (search_) search_->setGeometry(0, 0, w, kSearchHeight);
  // A page 600 high gives a list of 560 starting at y = 40; qMax keeps the height from going
  // negative on a page lower than the search field.
  if (tableView_) tableView_->setGeometry(0, kSearchHeight, w, qMax(0, view()->height() - kSearchHeight));
}

void FindResultViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  // The exchange empties openedCircle_ while reading it, so one opened card causes one check and
  // later appearances ask nothing until another row is opened.
  if (!openedCircle_.isEmpty()) dropGoneCircles({std::exchange(openedCircle_, QString())});
}

void FindResultViewController::searchBarTextDidBeginEditing(ui::SearchBar *searchBar) {
  searchBar->setShowsCancelButton(true, true);
}

void FindResultViewController::searchBarTextDidEndEditing(ui::SearchBar *searchBar) {
  searchBar->setShowsCancelButton(false, true);
}

void FindResultViewController::searchBarCancelButtonClicked(ui::SearchBar *searchBar) {
  searchBar->setShowsCancelButton(false, true);
  searchBar->resignFirstResponder();
}

void FindResultViewController::searchBarSearchButtonClicked(ui::SearchBar *searchBar) {
  searchBar->resignFirstResponder();
  auto *sheet = new ui::AlertController(QStringLiteral("搜索方式"), QString(), ui::AlertController::Style::ActionSheet);
  QPointer<FindResultViewController> self(this);
  const QStringList kinds{QStringLiteral("按圈子名称搜索"), QStringLiteral("按圈子ID搜索")};
  // The position in kinds is the index handed on, so the order has to match
  // actionSheetClickedButtonAtIndex: 0 searches by name, 1 by number.
  for (int i = 0; i < kinds.size(); ++i)
    sheet->addAction(ui::AlertAction(kinds.at(i), ui::AlertAction::Style::Default, [self, i] {
      if (self) self->actionSheetClickedButtonAtIndex(i);
    }));
  sheet->addAction(ui::AlertAction(QStringLiteral("取消"), ui::AlertAction::Style::Cancel, [self] {
    if (self) self->actionSheetClickedButtonAtIndex(2);
  }));
  presentViewController(sheet, true);
}

void FindResultViewController::actionSheetClickedButtonAtIndex(int index) {
  if (index != 0 && index != 1) return;
  // The text goes as typed: the host decides what matches.
  const QString text = search_ ? search_->text() : QString();
  // The kind of search decides only the key the text travels under: "abc" goes as msg for index 0
  // and as qzID for index 1, with the member's id beside it.
  requestCirclesWithPara({{index == 0 ? QStringLiteral("msg") : QStringLiteral("qzID"), text},
                          {QStringLiteral("cruid"), SessionStore::memberId()}});
}

void FindResultViewController::requestCirclesWithPara(const QVariantMap &para) {
  QPointer<FindResultViewController> self(this);
  HTTPRequest()->requestWithURL(
      QStringLiteral("/API/SearchCircles1"), para, ApiRequestHandle::POST, QString(), QStringLiteral("请稍后"),
      QString(), [self](const QVariant &reply, bool) {
        if (!self) return;
        const QVariantMap map = reply.toMap();
        // A Result below 1 returns before dataSource_ is touched, so the earlier list stays behind
        // the alert.
        if (Value::longLongValue(map.value(QStringLiteral("Result"))) < 1) {
          UIAlertViewShow::showAlertWithMessage(QStringLiteral("搜索失败，请重试"));
          return;
        }
        QVariantList circles;
        // Entries that are not maps are left out, since cells and selection read each row as a
        // map. Data that is no list gives no rows and so ends in the hint below.
        for (const QVariant &v : map.value(QStringLiteral("Data")).toList())
          if (Value::isMap(v)) circles << v;
        self->dataSource_ = circles;
        if (self->tableView_) self->tableView_->reloadData();
        if (circles.isEmpty()) self->showHint(QStringLiteral("未找到数据，请更改关键字再试一次"));
      });
}

int FindResultViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

// Room for the cell's avatar, 50 high at y = 5 with 5 left below it: 5 + 50 + 5.
double FindResultViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return 60; }

ui::TableViewCell *FindResultViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                   const ui::IndexPath &indexPath) {
  auto *cell = static_cast<FindResultTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kCellId, indexPath));
  cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  // For a row past the end value() gives an empty variant and so an empty map, where at() would
  // need a valid index.
  cell->setData(dataSource_.value(indexPath.row).toMap());
  return cell;
}

void FindResultViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, false);
  if (indexPath.row < 0 || indexPath.row >= dataSource_.size()) return;
  if (ui::NavigationController *nav = navigationController()) {
    // Kept before the push, so that viewWillAppear can ask about this circle when the member comes
    // back from its card.
    openedCircle_ = Value::str(dataSource_.at(indexPath.row).toMap().value(QStringLiteral("ID")));
    findResultOpenCard(nav, openedCircle_);
  }
}

void FindResultViewController::dropGoneCircles(const QStringList &ids) {
  QStringList asked;
  for (const QVariant &row : dataSource_) {
    const QString id = Value::text(row.toMap().value(QStringLiteral("ID")));
    // Rows without an id are skipped and each id is asked for once: listed ids 7, 9, 7 with an
    // empty filter make two requests, for 7 and 9.
    if (!id.isEmpty() && (ids.isEmpty() || ids.contains(id)) && !asked.contains(id)) asked << id;
  }
  QPointer<FindResultViewController> self(this);
  for (const QString &id : asked) {
    ApiHttpClient::sharedClient()->POST(
        HostConfig::apiHost() + QStringLiteral("API/GetMyCircleDetailsByID"), QVariantMap{{QStringLiteral("id"), id}},
        [self, id](const QVariant &reply, const WebResponse &, const WebError &error) {
          // Only the host's "no such circle" (0) drops it: no answer, or a
          // refused session, leaves the row as it was.
          if (!self || error.isError() || !Value::isMap(reply)) return;
          const QVariantMap map = reply.toMap();
          // The check for the key comes first so that a reply without Result is not taken for one
          // that says 0, which would drop a circle that still exists.
          if (!map.contains(QStringLiteral("Result")) || Value::longLongValue(map.value(QStringLiteral("Result"))) != 0) return;
          const qsizetype before = self->dataSource_.size();
          // Matches by id, not by a remembered position, because a search or another reply may
          // have changed the list meanwhile. It takes out every row with this id, and the table
          // reloads only if the size changed.
          self->dataSource_.removeIf([&](const QVariant &row) { return Value::text(row.toMap().value(QStringLiteral("ID"))) == id; });
          if (self->dataSource_.size() != before && self->tableView_) self->tableView_->reloadData();
        });
  }
}
