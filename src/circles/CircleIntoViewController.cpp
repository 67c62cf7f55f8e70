/*
 * Runs one circle's page as a table of three sections: a header row, the pinned posts and the
 * feed. Each load asks for the pinned posts first and then for one page of the feed, whose handler
 * stores the records and redraws the table. The `Tags` text of a first page also tells who manages
 * the circle and which group id other pages are given. Deleting a post marks the loads still under
 * way, so that an older answer cannot bring the post back. Replies may arrive after the page has
 * gone, so the callbacks hold it through a `QPointer` and test it before use.
 */
#include "CircleIntoViewController.h"

#include <QVBoxLayout>

#include "AlertView.h"
#include "BarButtonItem.h"
#include "CircleIntoTableViewCell.h"
#include "CircleIntoUpTableViewCell.h"
#include "CircleShuoShuoDetailAndPLViewController.h"
#include "CircleTagsString.h"
#include "EditCircleViewController.h"
#include "HostConfig.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NetWorkingManager.h"
#include "NoticesViewController.h"
#include "PicturesViewController.h"
#include "PullRefresh.h"
#include "SeenPostCache.h"
#include "SendShuoShuoViewController.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "UIAlertControllerShow.h"
#include "Value.h"

namespace {
const QString kIntoNetworkFailed = QStringLiteral("网络异常");
const QString kIntoDeleteFailed = QStringLiteral("删除失败");

// Keeps the entries that are maps and drops the rest, since the rows later read each record with
// `toMap()`. A reply list of a text and two maps gives two records; a value that is no list gives
// none.
QVariantList intoRecords(const QVariant &data) {
  QVariantList out;
  for (const QVariant &v : data.toList())
    if (Value::isMap(v)) out.append(v);
  return out;
}
}  // namespace

const QString CircleIntoViewController::kHeaderCellId = QStringLiteral("INTOCIRCLEHEADERCELL");
const QString CircleIntoViewController::kUpCellId = QStringLiteral("CircleIntoUpTableViewCell");
const QString CircleIntoViewController::kPostCellId = QStringLiteral("CircleIntoViewControllercell");

CircleIntoViewController::CircleIntoViewController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
  setEdgesForExtendedLayout(EdgeBottom);
}

// The new page has no parent, so whoever calls this must take it over, for instance by pushing it.
// The id is kept as text because the requests send it that way.
CircleIntoViewController *CircleIntoViewController::initWIthCircle(const QVariantMap &circle) {
  auto *page = new CircleIntoViewController;
  page->circle_ = circle;
  page->circleID_ = Value::text(circle.value(QStringLiteral("ID")));
  return page;
}

QVariantMap CircleIntoViewController::removeEmptyItemFromDic(const QVariantMap &dic) {
  return Value::nullsToEmpty(dic).toMap();
}

// Builds the table but asks for nothing: the first load comes from `viewWillAppear`. The busy text
// put up at the end stays until `handleFirstPage` hides it.
void CircleIntoViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(Value::text(circle_.value(QStringLiteral("qName"))));
  managers_.clear();
  manageMsg_.clear();
  dataSource_.clear();
  QPointer<CircleIntoViewController> self(this);
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(ui::BarButtonItem::SystemItem::Add, [self] {
    if (self) self->addState();
  }));

  auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
  auto *layout = new QVBoxLayout(view());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(table);
  table->setDataSource(this);
  table->setDelegate(this);
  // An empty footer is the normal state; `showEmptyFeed` swaps it for a label and back.
  table->setTableFooterView(new QWidget);
  PullRefresh::addPullDown(table, [self] {
    if (self) self->tableViewGetData();
  });
  PullRefresh::addPullUp(table, [self] {
    if (self) self->tableviewGetMoreData();
  });
  tableView_ = table;
  ui::StatusHud::showBusyText(QStringLiteral("加载中..."));
}

// Coming back from a pushed page lands here too, so a post just published or changed there shows
// up without a pull. The feed then starts again from page 1, whatever was paged in before.
void CircleIntoViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  tableViewGetData();
}

// The group id is the last comma-separated piece of `Tags`: "a,b,7" gives "7". Splitting an empty
// text still yields one empty piece, so `manageMsg_` is empty just until a first page has been
// taken.
QString CircleIntoViewController::groupId() const { return manageMsg_.isEmpty() ? QString() : manageMsg_.last(); }

bool CircleIntoViewController::memberIsManager() const {
  return CircleTagsString::isManager(intoCircleStr_, SessionStore::memberId());
}

// `next` runs after an answer from the host, even a refusing one, but not after a network error.
// The new pinned posts are stored without a redraw; they appear with the next `reloadData`.
void CircleIntoViewController::loadPinned(std::function<void()> next) {
  QPointer<CircleIntoViewController> self(this);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/GetMyCircleTopDataByID"),
      {{QStringLiteral("cruid"), SessionStore::memberId()}, {QStringLiteral("mcid"), circleID_}},
      [self, next](const QVariant &reply) {
        // This test also covers `next`, which runs at once and uses its own `self` without asking
        // again.
        if (!self) return;
        const QVariantMap map = reply.toMap();
        // Here the code must be exactly 1, while the feed accepts 1 or more. Any other code
        // empties the pinned section and the feed is still asked for.
        self->upDataSource_ = Value::longLongValue(map.value(QStringLiteral("Result"))) == 1
                                  ? intoRecords(map.value(QStringLiteral("Data")))
                                  : QVariantList();
        next();
      },
      // Nothing is reported, and the feed stays as it was.
      [](const WebError &) {});
}

void CircleIntoViewController::tableViewGetData() {
  // A page asked before a post was deleted here is asked again.
  const quint64 ticket = firstPages_.leave();
  // `ticket` was drawn before the pinned request, so a deletion during either of the two requests
  // counts against it.
  QPointer<CircleIntoViewController> self(this);
  auto again = [self] { self->tableViewGetData(); };
  loadPinned([self, ticket, again] {
    // Page 1 is asked by a literal and `pageIndex_` stays untouched until the answer is accepted.
    // If three pages are in and the refresh fails, the next pull-up still asks for page 4.
    NetWorkingManager::postWithURLString(
        HostConfig::apiHost() + QStringLiteral("API/GetMyCircleTitles"),
        {{QStringLiteral("id"), self->circleID_}, {QStringLiteral("pageIndex"), QStringLiteral("1")}},
        [self, ticket, again](const QVariant &reply) {
          if (self && self->firstPages_.take(ticket, again)) self->handleFirstPage(reply);
        },
        [self, ticket, again](const WebError &) {
          if (!self || !self->firstPages_.take(ticket, again)) return;
          PullRefresh::endPullDown(self->tableView_);
          self->showHint(kIntoNetworkFailed);
        });
  });
}

void CircleIntoViewController::handleFirstPage(const QVariant &reply) {
  ui::StatusHud::hideStatus();
  const QVariantMap map = reply.toMap();
  if (Value::longLongValue(map.value(QStringLiteral("Result"))) < 1) {
    PullRefresh::endPullDown(tableView_);
    return failAndClose(map);
  }
  // One text feeds three fields that must change together: `managers_` for the detail page,
  // `manageMsg_` for the group id and `intoCircleStr_` for `memberIsManager` and the header cell.
  const QString tags = Value::text(map.value(QStringLiteral("Tags")));
  managers_ = CircleTagsString::managers(tags);
  // The next pull-up adds one before asking, so it will ask for page 2.
  pageIndex_ = 1;
  const QVariantList posts = intoRecords(map.value(QStringLiteral("Data")));
  if (posts.isEmpty()) showHint(QStringLiteral("没有数据"));
  // A first page replaces the feed, while later pages are appended to it.
  dataSource_ = posts;
  manageMsg_ = tags.split(QLatin1Char(','));
  intoCircleStr_ = tags;
  if (tableView_) tableView_->reloadData();
  showEmptyFeed();
  PullRefresh::endPullDown(tableView_);
}

void CircleIntoViewController::showEmptyFeed() {
  if (!tableView_) return;
  const bool empty = dataSource_.isEmpty();
  // True when the sign already matches the feed: empty with a label, or filled without one.
  // Leaving here avoids a new footer on each load.
  if (empty == !emptyFeedLabel_.isNull()) return;
  if (!empty) {
    // `emptyFeedLabel_` is not reset by hand. Being a `QPointer`, it turns null when the label is
    // destroyed, so the test above relies on the table deleting the footer it replaces.
    tableView_->setTableFooterView(new QWidget);
    return;
  }
  auto *label = new QLabel(QStringLiteral("没有数据"));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  // The table's style sheet would win over a palette.
  label->setStyleSheet(QStringLiteral("QLabel { color: rgb(150,150,150); font-size: 15px; }"));
  label->resize(tableView_->width(), 60);
  emptyFeedLabel_ = label;
  tableView_->setTableFooterView(label);
}

void CircleIntoViewController::tableviewGetMoreData() {
  const quint64 ticket = nextPages_.leave();
  QPointer<CircleIntoViewController> self(this);
  loadPinned([self, ticket] {
    // The number moves on before the request and is taken back on a network error or a refusal, so
    // the same page is asked again: from 2 it goes to 3, fails, returns to 2, and the next pull
    // asks for 3.
    const qint64 page = ++self->pageIndex_;
    NetWorkingManager::postWithURLString(
        HostConfig::apiHost() + QStringLiteral("API/GetMyCircleTitles"),
        {{QStringLiteral("id"), self->circleID_}, {QStringLiteral("pageIndex"), QString::number(page)}},
        [self, ticket](const QVariant &reply) {
          // Asked before a post was deleted here: taken without it.
          if (self && self->nextPages_.land(ticket) != ListLoads::Answer::Drop)
            self->handleNextPage(reply, self->nextPages_.removedSince(ticket));
        },
        [self, ticket](const WebError &) {
          if (!self || self->nextPages_.land(ticket) == ListLoads::Answer::Drop) return;
          --self->pageIndex_;
          PullRefresh::endPullUp(self->tableView_);
          self->showHint(kIntoNetworkFailed);
        });
  });
}

void CircleIntoViewController::handleNextPage(const QVariant &reply, const QSet<QString> &gone) {
  const QVariantMap map = reply.toMap();
  PullRefresh::endPullUp(tableView_);
  if (Value::longLongValue(map.value(QStringLiteral("Result"))) < 1) {
    --pageIndex_;
    return failAndClose(map);
  }
  QVariantList posts = intoRecords(map.value(QStringLiteral("Data")));
  // The host may have built this page before the deletion. With ids 11, 12, 13 and 12 in `gone`,
  // 11 and 13 are appended. `deletePost` makes its ids with the same `Value::str`, so the two
  // sides compare alike.
  posts.removeIf([&gone](const QVariant &p) { return gone.contains(Value::str(p.toMap().value(QStringLiteral("ID")))); });
  if (posts.isEmpty()) {
    showHint(QStringLiteral("没有更多数据了"));
    return;
  }
  dataSource_.append(posts);
  if (tableView_) tableView_->reloadData();
  showEmptyFeed();
}

void CircleIntoViewController::failAndClose(const QVariantMap &reply) {
  // The host's own words when it gives them (a dissolved circle: "该圈子不存在或已解散"),
  // and none of the posts it no longer stands for under the alert.
  const QString refusal = Value::text(reply.value(QStringLiteral("Message"))).trimmed();
  // Both lists are emptied before the reload, because the table takes its row counts from them.
  upDataSource_.clear();
  dataSource_.clear();
  if (tableView_) tableView_->reloadData();
  QPointer<CircleIntoViewController> self(this);
  auto *alert = new ui::AlertView(QStringLiteral("温馨提示"),
                                  refusal.isEmpty() ? QStringLiteral("数据获取失败，返回重试") : refusal, nullptr,
                                  QStringLiteral("好的"));
  alert->setClickedHandler([self](int) {
    if (!self) return;
    ui::NavigationController *nav = self->navigationController();
    // Pops just while this page is on top. If another page covers it, or an earlier alert has
    // already closed it, a pop would remove the wrong page.
    if (nav && nav->topViewController() == self) nav->popViewController(true);
  });
  alert->show();
}

void CircleIntoViewController::addState() {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  auto *page = new SendShuoShuoViewController;
  page->setCircle(circle_);
  page->setType(0);
  // Before the first page has arrived there are no tags to take a group id from, so the form is
  // left without one.
  if (!manageMsg_.isEmpty()) page->setGroupId(groupId());
  nav->pushViewController(page, true);
}

// Called by the header cell, which gets this page as its delegate in `cellForRowAtIndexPath`. The
// role is worked out at the tap, from the latest tags.
void CircleIntoViewController::noticeButtonPressedWithCircleId(const QString &circleId) {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  auto *page = new NoticesViewController;
  page->setCircleId(circleId);
  page->setState(memberIsManager() ? 2 : 0);
  nav->pushViewController(page, true);
}

void CircleIntoViewController::picturesButtonPressedWithCircleId(const QString &circleId) {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  auto *page = new PicturesViewController;
  page->setCircleId(circleId);
  nav->pushViewController(page, true);
}

// Section 0 is the header, 1 the pinned posts, 2 the feed. These numbers are written out in the
// row, height, editing, selection and deletion code, so a new or moved section means changing all
// of them.
int CircleIntoViewController::numberOfSectionsInTableView(ui::TableView *) { return 3; }

int CircleIntoViewController::numberOfRowsInSection(ui::TableView *, int section) {
  if (section == 0) return 1;
  if (section == 1) return int(upDataSource_.size());
  return int(dataSource_.size());
}

ui::TableViewCell *CircleIntoViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                   const ui::IndexPath &indexPath) {
  using Style = ui::TableViewCell::CellStyle;
  if (indexPath.section == 0) {
    // The cast is unchecked and holds as long as each identifier is used for one cell class.
    auto *cell = static_cast<IntoCircleHeaderCell *>(tableView->dequeueReusableCellWithIdentifier(kHeaderCellId));
    if (!cell) cell = IntoCircleHeaderCell::initWithStyle(Style::Default, kHeaderCellId);
    // A reused cell still carries its former content, so each field is set on every pass.
    cell->setCircleId(circleID_);
    cell->setCircleName(Value::text(circle_.value(QStringLiteral("qName"))));
    cell->setIntoCircleStr(intoCircleStr_);
    cell->setDelegate(this);
    return cell;
  }
  if (indexPath.section == 1) {
    auto *cell = static_cast<CircleIntoUpTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kUpCellId));
    if (!cell) cell = CircleIntoUpTableViewCell::initWithStyle(Style::Default, kUpCellId);
    // `value()` gives an empty variant for a row past the end, where `at()` would assert; the
    // title is then taken from an empty record.
    const QVariant title = upDataSource_.value(indexPath.row).toMap().value(QStringLiteral("Title"));
    cell->titleLabel()->setText(Value::text(title));
    return cell;
  }
  auto *cell = static_cast<CircleIntoTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kPostCellId));
  if (!cell) cell = CircleIntoTableViewCell::initWithStyle(Style::Default, kPostCellId);
  cell->setData(dataSource_.value(indexPath.row).toMap());
  return cell;
}

// Heights depend on the width alone, never on a post's content, so rows of one section are equally
// high.
double CircleIntoViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  const double w = tableView->viewport()->width();
  if (indexPath.section == 0) return IntoCircleHeaderCell::heightForWidth(w);
  return indexPath.section == 1 ? CircleIntoUpTableViewCell::cellHeight(w) : CircleIntoTableViewCell::cellHeight(w);
}

// The gap applies to all three sections, not just the pinned one: 12 above each when there are
// pinned posts, otherwise 6.
double CircleIntoViewController::heightForHeaderInSection(ui::TableView *, int) {
  return upDataSource_.isEmpty() ? 6 : 12;
}

double CircleIntoViewController::heightForFooterInSection(ui::TableView *, int) { return 1; }

bool CircleIntoViewController::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  if (indexPath.section != 2 || indexPath.row < 0 || indexPath.row >= dataSource_.size()) return false;
  const QString me = SessionStore::memberId();
  // Without this, an empty member id could equal the empty author of a post that names none, and
  // the row would offer deletion.
  if (me.isEmpty()) return false;
  if (memberIsManager()) return true;
  // The member's own post, on any row; ids compare as texts.
  return Value::text(dataSource_.at(indexPath.row).toMap().value(QStringLiteral("fbz_ID"))) == me;
}

void CircleIntoViewController::commitEditingStyle(ui::TableView *, ui::TableViewCell::EditingStyle style,
                                                  const ui::IndexPath &indexPath) {
  if (style != ui::TableViewCell::EditingStyle::Delete || indexPath.section != 2) return;
  if (indexPath.row < 0 || indexPath.row >= dataSource_.size()) return;
  // The id is taken before the question is shown. The feed may reload while the dialog is open,
  // and the row number could then point to another post.
  const QVariant postId = dataSource_.at(indexPath.row).toMap().value(QStringLiteral("ID"));
  QPointer<CircleIntoViewController> self(this);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("确定删除本条帖子？"), this,
      [self, postId] {
        if (self) self->deletePost(postId);
      },
      [] {});
}

// The host deletes first, and the row goes once it has agreed, so a refusal or a network error
// leaves the feed as it was.
void CircleIntoViewController::deletePost(const QVariant &postId) {
  QPointer<CircleIntoViewController> self(this);
  const QString id = Value::str(postId);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/DeleteSincerityRing"), {{QStringLiteral("ID"), id}},
      [self, id](const QVariant &reply) {
        if (!self) return;
        // Only a success code removes the row: a refusal is no deletion.
        if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) < 1)
          return self->showHint(kIntoDeleteFailed);
        // Both kinds of load are told before the row goes: a first page under way is asked again,
        // a next page is filtered by this id.
        self->firstPages_.changed();
        self->nextPages_.removed({id});
        // The row is looked up again by id, since the feed may have changed during the request: a
        // post at row 3 sits at row 4 once a newer one is loaded above it. If a reload has already
        // dropped it, nothing is left to do.
        for (qsizetype row = 0; row < self->dataSource_.size(); ++row) {
          if (Value::str(self->dataSource_.at(row).toMap().value(QStringLiteral("ID"))) != id) continue;
          // The record must go before the table is told, because `numberOfRowsInSection` has to
          // answer with the smaller count by then.
          self->dataSource_.removeAt(row);
          if (self->tableView_)
            self->tableView_->deleteRowsAtIndexPaths({ui::IndexPath{2, int(row)}}, ui::TableView::RowAnimation::Fade);
          self->showEmptyFeed();
          return;
        }
      },
      [self](const WebError &) {
        if (self) self->showHint(kIntoDeleteFailed);
      });
}

// Serves pinned and feed posts alike. An empty member id is ruled out before the lookup, so it
// cannot match an empty entry among the managers.
void CircleIntoViewController::openDetail(const QVariantMap &post) {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  auto *page = new CircleShuoShuoDetailAndPLViewController;
  page->setShuoShuoId(Value::str(post.value(QStringLiteral("ID"))));
  const QString me = SessionStore::memberId();
  page->setIsManager(!me.isEmpty() && managers_.contains(me));
  page->setCircleId(circleID_);
  nav->pushViewController(page, true);
}

void CircleIntoViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (indexPath.section == 0) {
    ui::NavigationController *nav = navigationController();
    if (!nav) return;
    EditCircleViewController *page = EditCircleViewController::initWithCircleID(circleID_);
    if (!manageMsg_.isEmpty()) page->setGroupId(groupId());
    nav->pushViewController(page, true);
    return;
  }
  if (indexPath.section == 1) {
    // `loadPinned` replaces this list before the table is redrawn, so a tapped row may no longer
    // exist.
    if (indexPath.row < upDataSource_.size()) openDetail(upDataSource_.at(indexPath.row).toMap());
    return;
  }
  if (indexPath.row >= dataSource_.size()) return;
  const QVariantMap post = dataSource_.at(indexPath.row).toMap();
  // The visit is recorded first, then the tapped cell is filled again with the same post, which
  // refreshes that row without reloading the table. Pinned posts skip this step.
  SeenPostCache::recordVisit(post);
  // The cast gives null when the table has no cell for the row, and the detail page opens all the
  // same.
  if (auto *cell = qobject_cast<CircleIntoTableViewCell *>(tableView->cellForRowAtIndexPath(indexPath)))
    cell->setData(post);
  openDetail(post);
}
