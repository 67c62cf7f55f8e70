/*
 * Shows a circle's notices page by page, and a second controller shows one notice in full.
 * Requests go out through requestNoticeArrayIsLoadMore(), replies come back to handlePage(), and
 * appendNotices() fills noticeArray_ and heights_, which must stay index for index alike because
 * the table reads both by row. indexPage_ is the page to ask for next: it is set to 1 for a
 * refresh and moves on after a page with notices arrives. Deletions wait for the server, and the
 * ListLoads objects keep replies asked earlier from bringing a deleted notice back. state_ values
 * 1 and 2 enable adding and deleting.
 */
#include "NoticesViewController.h"

#include <QEvent>
#include <QPointer>
#include <functional>

#include "ApiRequestHandle.h"
#include "BarButtonItem.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NoticePublishCell.h"
#include "PullRefresh.h"
#include "SendShuoShuoViewController.h"
#include "Value.h"

// Pinned and plain notices use different cell classes, and a dequeued cell is cast according to
// its identifier. Sharing one identifier would cast a cell to the wrong class.
const QString NoticesViewController::kNoticeCellId = QStringLiteral("NOTICECELL");
const QString NoticesViewController::kTopNoticeCellId = QStringLiteral("TOPNOTICECELL");

namespace {
const QString kNoticesPagePath = QStringLiteral("API/GetMyCircleNotices");
const QString kNoticeDeletePath = QStringLiteral("/API/MyCircleNoticeDelete");

// A "tType" of 2 selects TopNoticePublishCell; other values get the plain cell.
bool isPinnedNotice(const QVariantMap &notice) { return Value::longLongValue(notice.value(QStringLiteral("tType"))) == 2; }
}  // namespace

NoticesViewController::NoticesViewController(QObject *parent) : BaseRootViewController(parent) {
  // The content starts below the navigation bar.
  setEdgesForExtendedLayout(EdgeBottom);
  setHidesBottomBarWhenPushed(true);
}

void NoticesViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("圈子公告"));
  view()->setStyleSheet(QStringLiteral("background:white;"));
  QPointer<NoticesViewController> self(this);
  // state_ is read once here, so it has to be set before the view loads for the add button to
  // appear. The editing methods read it again at each call.
  if (state_ == 1 || state_ == 2)
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(ui::BarButtonItem::SystemItem::Add, [self] {
      if (self) self->addNotice();
    }));
  indexPage_ = 1;
  noticeTable_ = new ui::TableView(ui::TableView::Style::Plain, view());
  noticeTable_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
  noticeTable_->setTableFooterView(new QWidget);
  noticeTable_->setDataSource(this);
  noticeTable_->setDelegate(this);
  noticeTable_->show();
  // The page number is reset before asking, because the request reads indexPage_ when it is sent.
  PullRefresh::addPullDown(noticeTable_, [self] {
    if (!self) return;
    self->indexPage_ = 1;
    self->requestNoticeArrayIsLoadMore(false);
  });
  // No change to indexPage_ is needed here: handlePage() has already moved it to the following
  // page.
  PullRefresh::addPullUp(noticeTable_, [self] {
    if (self) self->requestNoticeArrayIsLoadMore(true);
  });
  requestNoticeArrayIsLoadMore(false);
}

void NoticesViewController::viewDidLayoutSubviews() {
  if (noticeTable_) noticeTable_->setGeometry(view()->rect());
}

// Requests the page in indexPage_; loadMore decides whether the reply extends the list or replaces
// it. The two kinds have separate ListLoads, because a deletion affects them differently: a first
// page is asked again, a further page is filtered.
void NoticesViewController::requestNoticeArrayIsLoadMore(bool loadMore) {
  // A first page asked before a notice was deleted here is asked again.
  ListLoads &loads = loadMore ? nextPages_ : firstPages_;
  const quint64 ticket = loads.leave();
  QPointer<NoticesViewController> self(this);
  HTTPRequest()->requestWithURL(
      kNoticesPagePath,
      {{QStringLiteral("pageIndex"), QString::number(indexPage_)}, {QStringLiteral("id"), circleId_}},
      ApiRequestHandle::POST, QString(), QString(), QString(),
      [self, loadMore, ticket](const QVariant &reply, bool success) {
        if (!self) return;
        // If page 2 was asked for and notice "7" is deleted before the reply, removedSince()
        // supplies "7" and handlePage() skips that record even though the reply still lists it.
        if (loadMore) {
          // Asked before a notice was deleted here: taken without it.
          if (self->nextPages_.land(ticket) != ListLoads::Answer::Drop)
            self->handlePage(true, reply, success, self->nextPages_.removedSince(ticket));
          return;
        }
        // The page number is set back to 1 before asking again, as it may have moved since the
        // first request.
        if (self->firstPages_.take(ticket, [&] {
              self->indexPage_ = 1;
              self->requestNoticeArrayIsLoadMore(false);
            }))
          self->handlePage(false, reply, success);
      });
}

// Turns one reply into rows. gone holds the IDs to leave out of a further page; a first page
// passes none.
void NoticesViewController::handlePage(bool loadMore, const QVariant &reply, bool success, const QSet<QString> &gone) {
  // A transport failure changes nothing; the pull indicator stays as it is.
  if (!success) return;
  // A reply of the wrong shape gives no records and is treated like an empty page: a refresh then
  // clears the list, and a further page shows the end hint.
  const QVariant data = Value::isMap(reply) ? reply.toMap().value(QStringLiteral("Data")) : QVariant();
  QVariantList records;
  if (Value::isList(data))
    for (const QVariant &v : data.toList())
      if (Value::isMap(v) && !gone.contains(Value::str(v.toMap().value(QStringLiteral("ID"))))) records.append(v);
  if (loadMore) {
    // The indicator is ended before the check for an empty page, otherwise it would keep running
    // at the end of the list.
    PullRefresh::endPullUp(noticeTable_);
    if (records.isEmpty()) return showHint(QStringLiteral("到底了"));
    // Moves on only when records came. After page 1 the value is 2, and a filled page 2 makes it
    // 3; if page 3 is empty it stays 3, so the next pull asks for page 3 again and can find
    // notices added since.
    ++indexPage_;
    appendNotices(records);
    noticeTable_->reloadData();
    return;
  }
  PullRefresh::endPullDown(noticeTable_);
  // Both lists are cleared together, and only after the reply has come, so the old notices stay
  // visible during a refresh.
  noticeArray_.clear();
  heights_.clear();
  appendNotices(records);
  noticeTable_->reloadData();
  if (!noticeArray_.isEmpty()) ++indexPage_;
  else showHint(QStringLiteral("圈子还没有发布公告哦"));
}

// Adds a notice and its height in one step, which keeps the two lists the same length. The height
// is stored with the layout size it was measured for, so heightForRowAtIndexPath() can tell when
// it is out of date.
void NoticesViewController::appendNotices(const QVariantList &records) {
  for (const QVariant &v : records) {
    noticeArray_.append(v);
    const double w = noticeTable_->viewport()->width();
    heights_.append({ui::LaidOutSize::at(w), NoticePublishCell::heightForNotice(v.toMap(), 0, w)});
  }
}

// Opens the publishing form for this circle. Once something is published the first page is loaded
// again, so the new notice arrives from the server with the rest and is not inserted locally.
void NoticesViewController::addNotice() {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  auto *form = new SendShuoShuoViewController;
  form->setType(1);
  form->setCircle({{QStringLiteral("ID"), circleId_}});
  // A notice announces nothing in the group chat.
  form->setGroupId(QString());
  QPointer<NoticesViewController> self(this);
  form->setSendNoticeSuccessedBlock([self](bool published) {
    if (!self || !published) return;
    self->indexPage_ = 1;
    self->requestNoticeArrayIsLoadMore(false);
  });
  nav->pushViewController(form, true);
}

void NoticesViewController::setEditing(bool editing, bool animated) {
  if (noticeTable_) noticeTable_->setEditing(editing, animated);
}

int NoticesViewController::numberOfRowsInSection(ui::TableView *, int) { return int(noticeArray_.size()); }

ui::TableViewCell *NoticesViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                const ui::IndexPath &indexPath) {
  const QVariantMap notice = noticeArray_.value(indexPath.row).toMap();
  if (isPinnedNotice(notice)) {
    auto *cell = static_cast<TopNoticePublishCell *>(tableView->dequeueReusableCellWithIdentifier(kTopNoticeCellId));
    if (!cell) cell = new TopNoticePublishCell(kTopNoticeCellId);
    cell->setTopNoticeDic(notice);
    return cell;
  }
  auto *cell = static_cast<NoticePublishCell *>(tableView->dequeueReusableCellWithIdentifier(kNoticeCellId));
  if (!cell) cell = new NoticePublishCell(kNoticeCellId);
  // Kind 0 has to agree with the 0 passed to heightForNotice() for this list; the detail page uses
  // 1 in both places. If they differed, the row height would not fit the cell.
  cell->setCellKind(0);
  cell->setNoticeDic(notice);
  return cell;
}

// Returns the stored height and measures again when the list's layout size has changed. This
// happens row by row as the table asks, not for the whole list at once.
double NoticesViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  if (indexPath.row < 0 || indexPath.row >= heights_.size()) return 0;
  // Measured when the notice came; again, once, for a new width or growth of the list.
  const double w = tableView->viewport()->width();
  if (const ui::LaidOutSize now = ui::LaidOutSize::at(w); heights_.at(indexPath.row).first != now)
    heights_[indexPath.row] = {now, NoticePublishCell::heightForNotice(noticeArray_.value(indexPath.row).toMap(), 0, w)};
  return heights_.at(indexPath.row).second;
}

void NoticesViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  // Done before the checks, so the highlight goes away even if no page is opened.
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= noticeArray_.size()) return;
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  auto *detail = new NoticeDetailViewController;
  detail->setNoticeDetailDic(noticeArray_.at(indexPath.row).toMap());
  nav->pushViewController(detail, true);
}

bool NoticesViewController::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
  return state_ == 1 || state_ == 2;
}

// The row stays until the server confirms; handleDelete() takes it out.
void NoticesViewController::commitEditingStyle(ui::TableView *, ui::TableViewCell::EditingStyle style,
                                               const ui::IndexPath &indexPath) {
  if (style != ui::TableViewCell::EditingStyle::Delete || !(state_ == 1 || state_ == 2)) return;
  if (indexPath.row < 0 || indexPath.row >= noticeArray_.size()) return;
  // The ID is remembered instead of the row number, which may belong to another notice by the time
  // the reply comes.
  const QString id = Value::str(noticeArray_.at(indexPath.row).toMap().value(QStringLiteral("ID")));
  QPointer<NoticesViewController> self(this);
  HTTPRequest()->requestWithURL(kNoticeDeletePath, {{QStringLiteral("id"), id}}, ApiRequestHandle::POST, QString(),
                                QString(), QString(), [self, id](const QVariant &reply, bool success) {
                                  if (self) self->handleDelete(id, reply, success);
                                });
}

// The row is found by its notice's "ID" when the reply comes: a refresh in
// between may have moved it, or taken it away.
void NoticesViewController::handleDelete(const QString &id, const QVariant &reply, bool success) {
  // Only a "Result" of exactly 1 counts as deleted; on anything else the list is left as it was.
  if (!success || !Value::isMap(reply) || Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) != 1)
    return;
  // Both loads are told before the row is looked up, so requests still under way are corrected
  // even when a refresh has already removed the row.
  firstPages_.changed();
  nextPages_.removed({id});
  for (int row = 0; row < noticeArray_.size(); ++row) {
    if (Value::str(noticeArray_.at(row).toMap().value(QStringLiteral("ID"))) != id) continue;
    // Notice and height go together, and before the table is told, since it asks this page for the
    // row count. Removing row 2 of 5 leaves 4 entries in each list, with the former row 3 now at
    // index 2 in both. The loop ends here, as its index no longer fits the shortened list.
    noticeArray_.removeAt(row);
    heights_.removeAt(row);
    noticeTable_->deleteRowsAtIndexPaths({ui::IndexPath{0, row}}, ui::TableView::RowAnimation::Fade);
    return;
  }
}

// ---- the detail page ----

NoticeDetailViewController::NoticeDetailViewController(QObject *parent) : BaseRootViewController(parent) {
  setEdgesForExtendedLayout(EdgeBottom);
  setHidesBottomBarWhenPushed(true);
}

// Builds a table whose cell draws the one notice in noticeDetailDic_. Nothing is requested, as the
// list page hands over the whole record.
void NoticeDetailViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("公告详情"));
  view()->setStyleSheet(QStringLiteral("background:white;"));
  noticeDetailTable_ = new ui::TableView(ui::TableView::Style::Plain, view());
  noticeDetailTable_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
  noticeDetailTable_->setTableFooterView(new QWidget);
  noticeDetailTable_->setDataSource(this);
  noticeDetailTable_->setDelegate(this);
  noticeDetailTable_->show();
}

void NoticeDetailViewController::viewDidLayoutSubviews() {
  if (noticeDetailTable_) noticeDetailTable_->setGeometry(view()->rect());
}

ui::TableViewCell *NoticeDetailViewController::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &) {
  // Reusing the list's identifier causes no mix-up: cells are dequeued from the table passed in,
  // and this page puts NoticePublishCell alone under it.
  auto *cell = static_cast<NoticePublishCell *>(
      tableView->dequeueReusableCellWithIdentifier(NoticesViewController::kNoticeCellId));
  if (!cell) cell = new NoticePublishCell(NoticesViewController::kNoticeCellId);
  cell->setCellKind(1);
  cell->setNoticeDic(noticeDetailDic_);
  return cell;
}

// Measured at each call with the current width, so a resize needs no stored height to be renewed.
double NoticeDetailViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &) {
  return NoticePublishCell::heightForNotice(noticeDetailDic_, 1, tableView->viewport()->width());
}

// Just clears the highlight; a tap leads nowhere further from here.
void NoticeDetailViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
}
