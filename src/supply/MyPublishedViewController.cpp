/*
 * Lists the member's own posts of one kind, fetches them page by page and deletes them by swipe.
 * viewDidLoad shows the table and asks for the first page; a pull-down asks for that page again
 * and a pull-up asks for the page at pageIndex_. A reply passes a ticket check before
 * handlePageReply changes the list, because a delete can succeed while a page is still out. A
 * tapped row goes to the post window, whose delegate calls come back here and lead to the call
 * sheet, chat, address, detail or pictures.
 */
#include "MyPublishedViewController.h"

#include "ApiRequestHandle.h"
#include "PullRefresh.h"
#include "Screen.h"
#include "SessionStore.h"
#include "SupplyDetailViewController.h"
#include "SupplyListActions.h"
#include "SupplyOrDemandAddressViewController.h"
#include "SupplyOrDemandCell.h"
#include "Value.h"

const QString MyPublishedViewController::kListPath = QStringLiteral("/API/GetMyGongandXu");
const QString MyPublishedViewController::kDeletePath = QStringLiteral("/API/ActionGongXu");
const QString MyPublishedViewController::kCellId = QStringLiteral("SupplyOrDemandCell");

MyPublishedViewController::MyPublishedViewController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

MyPublishedViewController::~MyPublishedViewController() {
  // The window lives beside the page's view, not in it.
  delete showPushWindow_.data();
}

// A list 320 wide gets rows of 30 + 36 = 66, and one 375 wide gets 30 + 42.1875 = 72.1875.
double MyPublishedViewController::rowHeight(double width) { return 30 + 36 * ui::Screen::scaledFor(width); }

void MyPublishedViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
  pageIndex_ = 1;
  supplyOrDemandTable()->show();
  requestSupplyOrDemandDataIsLoadMore(false);
}

void MyPublishedViewController::viewDidLayoutSubviews() {
  // The list fills the page (it starts under the navigation bar), so its
  // last row can be scrolled into sight.
  if (supplyOrDemandTable_) supplyOrDemandTable_->setGeometry(view()->rect());
}

// Made on first use and sized to the whole window, so the page's view must already be in a window
// when this is first called.
ShowPushWindow *MyPublishedViewController::showPushWindow() {
  if (!showPushWindow_) {
    showPushWindow_ = ShowPushWindow::initWithFrame(view()->window()->rect());
    showPushWindow_->setDelegate(this);
  }
  return showPushWindow_;
}

ui::TableView *MyPublishedViewController::supplyOrDemandTable() {
  if (!supplyOrDemandTable_) {
    auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    table->setDataSource(this);
    table->setDelegate(this);
    // The table keeps these handlers, so they hold a guarded pointer and do nothing once the page
    // is gone.
    QPointer<MyPublishedViewController> self(this);
    PullRefresh::addPullDown(table, [self] {
      if (self) self->requestSupplyOrDemandDataIsLoadMore(false);
    });
    PullRefresh::addPullUp(table, [self] {
      if (self) self->requestSupplyOrDemandDataIsLoadMore(true);
    });
    supplyOrDemandTable_ = table;
  }
  return supplyOrDemandTable_;
}

// ---- paging ----

void MyPublishedViewController::requestSupplyOrDemandDataIsLoadMore(bool loadMore) {
  // Kind 0 is sent as type "1" and any other kind as "2". After one page with posts pageIndex_ is
  // 2, so a pull-up then sends "2".
  const QVariantMap params{{QStringLiteral("cruid"), SessionStore::memberId()},
                           // A first page is page 1; pageIndex follows only once it
                           // came, so a failed pull-down leaves the paging as it was.
                           {QStringLiteral("pageindex"), QString::number(loadMore ? pageIndex_ : 1)},
                           {QStringLiteral("type"), myPublishType_ == 0 ? QStringLiteral("1") : QStringLiteral("2")}};
  ListLoads &loads = loadMore ? nextPages_ : firstPages_;
  // The ticket is drawn before the request leaves, so that the reply can be set against the
  // deletes that happened in between.
  const quint64 ticket = loads.leave();
  QPointer<MyPublishedViewController> self(this);
  HTTPRequest()->requestWithURL(
      kListPath, params, ApiRequestHandle::POST, QString(), QStringLiteral("加载中..."), QString(),
      [self, loadMore, ticket](const QVariant &reply, bool) {
        if (!self) return;
        if (loadMore) {
          // Asked before a post was deleted here: taken without it.
          if (self->nextPages_.land(ticket) == ListLoads::Answer::Drop) return;
          // The ids deleted since the ticket was drawn go along, and handlePageReply leaves those
          // posts out.
          return self->handlePageReply(reply, true, self->nextPages_.removedSince(ticket));
        }
        // A first page asked before a post was deleted here is asked again.
        if (self->firstPages_.take(ticket, [&] { self->requestSupplyOrDemandDataIsLoadMore(false); }))
          self->handlePageReply(reply, false);
      });
}

// Only a map whose Result is 1 counts as a page. Anything else ends both refresh controls and
// leaves the list and pageIndex_ as they were, so the same page can be asked for again.
void MyPublishedViewController::handlePageReply(const QVariant &reply, bool loadMore, const QSet<QString> &gone) {
  ui::TableView *table = supplyOrDemandTable();
  const QVariantMap map = reply.toMap();
  if (!Value::isMap(reply) || Value::longLongValue(map.value(QStringLiteral("Result"))) != 1) {
    PullRefresh::endPullDown(table);
    PullRefresh::endPullUp(table);
    return;
  }
  QVariantList posts;
  for (const QVariant &v : map.value(QStringLiteral("Data")).toList())
    if (Value::isMap(v) && !gone.contains(Value::str(v.toMap().value(QStringLiteral("ID"))))) posts.append(v);
  // pageIndex_ is the next page to ask for, not the last one shown. A first page with posts sets
  // it to 1 and then 2, and a second one makes it 3; a page that adds nothing leaves it in place
  // and shows a hint.
  if (!loadMore) pageIndex_ = 1;
  if (!posts.isEmpty()) ++pageIndex_;
  else showHint(loadMore ? QStringLiteral("到底了") : QStringLiteral("暂无数据"));
  if (loadMore) {
    PullRefresh::endPullUp(table);
  } else {
    PullRefresh::endPullDown(table);
    // Only a first page replaces the list, and it does so even when it brought no posts; a next
    // page is added at the end.
    supplyOrDemandArr_.clear();
  }
  supplyOrDemandArr_.append(posts);
  table->reloadData();
}

// ---- deleting ----

void MyPublishedViewController::deletePost(const QVariantMap &post) {
  // The reply handler keeps the id and not the row, since rows can move before the host answers.
  const QString id = Value::str(post.value(QStringLiteral("ID")));
  const QVariantMap params{{QStringLiteral("cruid"), SessionStore::memberId()},
                           {QStringLiteral("gxid"), id},
                           {QStringLiteral("action"), QStringLiteral("1")}};
  QPointer<MyPublishedViewController> self(this);
  HTTPRequest()->requestWithURL(
      kDeletePath, params, ApiRequestHandle::POST, QString(), QString(), QStringLiteral("删除成功"),
      [self, id](const QVariant &reply, bool) {
        if (!self || !Value::isMap(reply)) return;
        if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) != 1) return;
        // A page out now was asked with the post still there.
        self->firstPages_.changed();
        // A next page is not asked again because of this delete; its reply just loses this id
        // through removedSince.
        self->nextPages_.removed({id});
        // The list may have been reloaded since the swipe: the post goes by
        // its id, wherever it is now, and nothing goes when it is gone.
        for (int row = 0; row < self->supplyOrDemandArr_.size(); ++row) {
          if (Value::str(self->supplyOrDemandArr_.at(row).toMap().value(QStringLiteral("ID"))) != id) continue;
          // The array shrinks before the table is told, so numberOfRowsInSection already gives the
          // new count when the row is taken out.
          self->supplyOrDemandArr_.removeAt(row);
          self->supplyOrDemandTable()->deleteRowsAtIndexPaths({ui::IndexPath{0, row}},
                                                             ui::TableView::RowAnimation::Fade);
          return;
        }
      });
}

// ---- table ----

int MyPublishedViewController::numberOfRowsInSection(ui::TableView *, int) { return int(supplyOrDemandArr_.size()); }

ui::TableViewCell *MyPublishedViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                    const ui::IndexPath &indexPath) {
  // The cast holds because this page puts only SupplyOrDemandCell objects under kCellId.
  auto *cell = static_cast<SupplyOrDemandCell *>(tableView->dequeueReusableCellWithIdentifier(kCellId));
  if (!cell) cell = new SupplyOrDemandCell(ui::TableViewCell::CellStyle::Default, kCellId);
  // value() gives an empty variant for a row out of range, so the cell then gets an empty map.
  cell->setSupplyOrDemandDic(supplyOrDemandArr_.value(indexPath.row).toMap());
  return cell;
}

double MyPublishedViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &) {
  return rowHeight(tableView->viewport()->width());
}

bool MyPublishedViewController::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return true; }

void MyPublishedViewController::commitEditingStyle(ui::TableView *, ui::TableViewCell::EditingStyle style,
                                                   const ui::IndexPath &indexPath) {
  if (style != ui::TableViewCell::EditingStyle::Delete) return;
  // The row is checked against the list as it is now, before at(), which needs a valid index.
  if (indexPath.row < 0 || indexPath.row >= supplyOrDemandArr_.size()) return;
  deletePost(supplyOrDemandArr_.at(indexPath.row).toMap());
}

void MyPublishedViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= supplyOrDemandArr_.size()) return;
  showPushWindow()->showWithData(supplyOrDemandArr_.at(indexPath.row).toMap());
}

// ---- post window ----

void MyPublishedViewController::didClickCallButtonWithData1(const QVariantMap &post) {
  // The sheet answers later with a button index alone, so the post is kept here for
  // actionSheetClickedButtonAtIndex to dial.
  tempData_ = post;
  QPointer<MyPublishedViewController> self(this);
  SupplyListActions::showCallSheet(this, post, [self](int index) {
    if (self) self->actionSheetClickedButtonAtIndex(index);
  });
}

void MyPublishedViewController::didClickCallButtonWithData(const QVariantMap &post) { didClickCallButtonWithData1(post); }

void MyPublishedViewController::actionSheetClickedButtonAtIndex(int index) {
  if (index == 0) SupplyListActions::dial(tempData_);
}

// A tap on the picture of one's own post is ignored without a word, whereas
// connectWithSomeBodyData tells the member why no chat opens.
void MyPublishedViewController::imgButtonPressedWithData1(const QVariantMap &post) {
  if (SupplyListActions::isOwnPost(post)) return;
  SupplyListActions::openChat(this, post, post);
}

void MyPublishedViewController::connectWithSomeBodyData(const QVariantMap &post) {
  // The supply screens never open a chat with oneself.
  if (SupplyListActions::isOwnPost(post)) {
    showHint(QStringLiteral("亲，不要和自己聊天哦"));
    return;
  }
  SupplyListActions::openChat(this, post, QVariantMap());
}

void MyPublishedViewController::AddressButtonPressed1(const QVariantMap &post) {
  auto *vc = new SupplyOrDemandAddressViewController;
  // The post is set before the push, so the address page has it by the time it is shown.
  vc->setDataSource(post);
  SupplyListActions::push(this, vc);
}

void MyPublishedViewController::showDetailWithData(const QVariantMap &post) {
  auto *detail = new SupplyDetailViewController;
  detail->setSupplyDic(post);
  SupplyListActions::push(this, detail);
}

void MyPublishedViewController::showImgWithURLArray(const QList<QUrl> &urls, int index) {
  SupplyListActions::showPictures(urls, index);
}
