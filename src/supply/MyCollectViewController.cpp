/*
 * Lists the member's collected posts of two kinds, switched by a strip, and loads them page by
 * page. type_ is the kind on show, 2 for the first segment and 1 for the second; each kind has its
 * own cache and page count, and dataSource_ holds the rows of the shown kind. Requests go out
 * through getDataFromSeverIsLoadMore(), and handleReply() files the posts under the kind that was
 * asked for, touching the table's rows only if that kind is still shown. Switching back to a kind
 * with cached posts sends no request.
 */
#include "MyCollectViewController.h"

#include "ApiHttpClient.h"
#include "HostConfig.h"
#include "PullRefresh.h"
#include "Screen.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "SupplyDemandPost.h"
#include "SupplyDetailViewController.h"
#include "SupplyListActions.h"
#include "SupplyOrDemandCell.h"
#include "TabStrip.h"
#include "Value.h"
#include "WebError.h"
#include "WebResponse.h"

namespace {
const QString kCollectLoading = QStringLiteral("加载中...");
// The strip and the bar above it cover the table's top.
constexpr int kCollectTableTopInset = 64;
}  // namespace

const QString MyCollectViewController::kPath = QStringLiteral("api/ViewData/Get_SupplyDemand");
const QString MyCollectViewController::kCellId = QStringLiteral("MyCollectionViewCellIdentifier");

MyCollectViewController::MyCollectViewController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

// 66 at 320 points, where the scale is 1.
double MyCollectViewController::rowHeight(double width) { return 30 + 36 * ui::Screen::scaledFor(width); }

void MyCollectViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  dataSource_.clear();
  supplyData_.clear();
  needMeData_.clear();
  timeOutData_.clear();
  pageIndex_ = 1;
  // Must agree with the strip's initial index 0, since segmentedControlChangedValue() maps that
  // index to 2.
  type_ = 2;
  ui::StatusHud::showBusyText(kCollectLoading);
  getDataFromSeverIsLoadMore(false);
  setTitle(QStringLiteral("我的收藏"));
  // The first call to each accessor creates its view. The strip is raised because the table
  // reaches up under it.
  tableView()->show();
  segmentControl()->show();
  segmentControl()->raise();
}

void MyCollectViewController::viewDidLayoutSubviews() {
  // Tests the members, not the accessors, so that a layout pass never creates the views itself.
  if (!tableView_ || !segmentControl_) return;
  // The page lies under the navigation bar: the strip below the bar, the
  // list from under the strip's top to the page's bottom, its first row
  // kept clear of both by a header of the bar's height.
  const int W = view()->width(), H = view()->height();
  segmentControl_->setGeometry(0, 64, W, 44);
  // The table starts at 44 and its header is 64 high, so the first row begins at 108, just where
  // the strip ends (64 + 44).
  tableView_->setGeometry(0, 44, W, H - 44);
}

TabStrip *MyCollectViewController::segmentControl() {
  if (!segmentControl_) {
    auto *strip = new TabStrip({QStringLiteral("需求信息"), QStringLiteral("供应信息")}, view());
    strip->setSegmentEdgeInsets(10, 10);
    strip->setScrollEnabled(true);
    strip->setTitleColor(Qt::black);
    const QColor blue(0, 93, 180, int(0.8 * 255));
    strip->setSelectedTitleColor(blue);
    strip->setSelectionIndicatorColor(blue);
    strip->setSelectedSegmentIndex(0);
    // The strip's action may be called when the controller is gone; the QPointer is null then and
    // the call does nothing.
    QPointer<MyCollectViewController> self(this);
    strip->setIndexChangeAction([self](TabStrip *s) {
      if (self) self->segmentedControlChangedValue(s);
    });
    segmentControl_ = strip;
  }
  return segmentControl_;
}

ui::TableView *MyCollectViewController::tableView() {
  if (!tableView_) {
    auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
    table->setDataSource(this);
    table->setDelegate(this);
    // The table stretches its header and footer to its width.
    auto *inset = new QWidget;
    inset->resize(0, kCollectTableTopInset);
    table->setTableHeaderView(inset);
    auto *footer = new QWidget;
    footer->resize(0, 0);
    table->setTableFooterView(footer);
    QPointer<MyCollectViewController> self(this);
    PullRefresh::addPullDown(table, [self] {
      if (self) self->getDataFromSeverIsLoadMore(false);
    });
    PullRefresh::addPullUp(table, [self] {
      if (self) self->getDataFromSeverIsLoadMore(true);
    });
    tableView_ = table;
  }
  return tableView_;
}

// Returns a reference, so handleReply() changes the stored cache itself and not a copy.
QVariantList &MyCollectViewController::cacheOf(int kind) {
  if (kind == 1) return supplyData_;
  if (kind == 2) return needMeData_;
  return timeOutData_;
}

qint64 MyCollectViewController::pagesLoaded(int kind) const {
  if (kind == 1) return supplyPages_;
  if (kind == 2) return needPages_;
  return otherPages_;
}

QVariantMap MyCollectViewController::pragma() const {
  QVariantMap p;
  // All the query's keys are sent, blank unless set below, so this loop must run before the
  // inserts or it would wipe them.
  for (const QString &key : SupplyDemandQuery::keys()) p.insert(key, QString());
  p.insert(QStringLiteral("cruid"), SessionStore::memberId());
  p.insert(QStringLiteral("pageIndex"), QString::number(pageIndex_));
  p.insert(QStringLiteral("type"), QStringLiteral("4"));
  p.insert(QStringLiteral("tType"), QString::number(type_));
  return p;
}

void MyCollectViewController::getDataFromSeverIsLoadMore(bool loadMore) {
  // Each kind keeps its own count: the next page follows the last one that
  // brought posts, whatever the other kind asked in between.
  pageIndex_ = loadMore ? pagesLoaded(type_) + 1 : 1;
  // Copied now because the member may switch kinds or pull again before the reply comes, changing
  // type_ and pageIndex_.
  const int kind = type_;
  const qint64 page = pageIndex_;
  QPointer<MyCollectViewController> self(this);
  ApiHttpClient::sharedClient()->POST(HostConfig::apiHost() + kPath, pragma(),
                                      [self, kind, page, loadMore](const QVariant &reply, const WebResponse &,
                                                                   const WebError &) {
                                        // Outside the check on self, so the busy text goes away
                                        // even if the page was closed while waiting.
                                        ui::StatusHud::hideStatus();
                                        if (self) self->handleReply(reply, kind, page, loadMore);
                                      });
}

// Ends both gestures without asking which one started the load; each way out of handleReply()
// comes through here.
void MyCollectViewController::endRefreshing() {
  PullRefresh::endPullDown(tableView());
  PullRefresh::endPullUp(tableView());
}

void MyCollectViewController::handleReply(const QVariant &reply, int kind, qint64 page, bool loadMore) {
  ui::StatusHud::hideStatus();
  const QVariantMap map = reply.toMap();
  // A failed reply leaves the cache and page count as they were, so the next pull up asks for the
  // same page again. With 3 pages loaded, page 4 is requested both times.
  if (!Value::isMap(reply) || Value::longLongValue(map.value(QStringLiteral("Result"))) != 1) {
    const QString message = SupplyDemandPost::text(map, QStringLiteral("Message"));
    if (!message.isEmpty()) showHint(message);
    endRefreshing();
    return;
  }
  QVariantList posts;
  for (const QVariant &v : map.value(QStringLiteral("Data")).toList())
    if (Value::isMap(v)) posts.append(v);
  // A reply for the kind no longer shown still fills its own cache.
  const bool shown = kind == type_;
  QVariantList &cache = cacheOf(kind);
  qint64 &pages = kind == 1 ? supplyPages_ : kind == 2 ? needPages_ : otherPages_;
  // An empty page while loading more only means the end was reached, so the posts and the count
  // stay. An empty first page means the kind has no posts, and its cache is emptied.
  if (posts.isEmpty()) {
    if (!loadMore) {
      cache.clear();
      pages = 0;
      if (shown) dataSource_.clear();
    }
    if (shown) {
      tableView()->reloadData();
      showHint(QStringLiteral("没有数据"));
    }
    endRefreshing();
    return;
  }
  // The old posts are dropped only now that new ones are here, so the list keeps its rows while a
  // refresh is under way.
  if (!loadMore) {
    cache.clear();
    if (shown) dataSource_.clear();
  }
  // Set only by a reply that brought posts; getDataFromSeverIsLoadMore() adds 1 to it for the next
  // page.
  pages = page;
  cache.append(posts);
  if (shown) {
    // Appended alongside the cache, so the rows on screen and the cache of the shown kind stay the
    // same.
    dataSource_.append(posts);
    tableView()->reloadData();
  }
  endRefreshing();
}

void MyCollectViewController::segmentedControlChangedValue(TabStrip *strip) {
  dataSource_.clear();
  const int index = strip ? strip->selectedSegmentIndex() : 0;
  // Index 1 is the supply segment, kind 1; index 0, or no strip, gives kind 2.
  type_ = index == 1 ? 1 : 2;
  const QVariantList &cache = cacheOf(type_);
  if (!cache.isEmpty()) {
    // pageIndex_ need not be restored here, because the next load works it out from this kind's
    // own count.
    dataSource_ = cache;
    tableView()->reloadData();
    return;
  }
  // Clears the other kind's rows at once, so they don't stay under the new segment during the
  // request.
  tableView()->reloadData();
  ui::StatusHud::showBusyText(kCollectLoading);
  getDataFromSeverIsLoadMore(false);
}

int MyCollectViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

ui::TableViewCell *MyCollectViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                  const ui::IndexPath &indexPath) {
  // The cast is unchecked and relies on kCellId being used in this table for SupplyOrDemandCell
  // rows alone.
  auto *cell = static_cast<SupplyOrDemandCell *>(tableView->dequeueReusableCellWithIdentifier(kCellId));
  if (!cell) cell = new SupplyOrDemandCell(ui::TableViewCell::CellStyle::Default, kCellId);
  // value() gives an invalid QVariant for a row out of range, which turns into an empty map
  // instead of failing.
  cell->setSupplyOrDemandDic(dataSource_.value(indexPath.row).toMap());
  return cell;
}

double MyCollectViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &) {
  // Uses the viewport's width, the space the rows really have, not the table's outer width.
  return rowHeight(tableView->viewport()->width());
}

void MyCollectViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  // at() below requires a valid index, so a row that no longer matches dataSource_ is ignored.
  if (indexPath.row < 0 || indexPath.row >= dataSource_.size()) return;
  auto *detail = new SupplyDetailViewController;
  // The detail page gets its post before it is pushed.
  detail->setSupplyDic(dataSource_.at(indexPath.row).toMap());
  SupplyListActions::push(this, detail);
}
