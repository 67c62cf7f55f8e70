/*
 * Runs a page with two lists behind a tab strip: the board of declarations and the member's pen
 * friends. Segment changes, pulls, searches and the blocks of pushed pages set the page number and
 * search text as needed, then call requestLeaveMessagesOrFriendsWithActionType. The reply passes
 * that list's ListLoads and ends in handleList, which updates the arrays and tables. Both lists
 * share para_ and pageIndex_, so a change of list has to reset them. Callbacks hold the page in a
 * QPointer, since they may run after it is gone.
 */
#include "PencilFriendViewController.h"

#include "BarButtonItem.h"
#include "EditLetterViewController.h"
#include "LeaveMessageViewController.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PageOpener.h"
#include "PublishMessageViewController.h"
#include "PullRefresh.h"
#include "SessionStore.h"
#include "TabStrip.h"
#include "TheNewPenPalsViewController.h"
#include "Value.h"

PencilFriendViewController::PencilFriendViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("笔友"));
  setHidesBottomBarWhenPushed(true);
}

void PencilFriendViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
  pageIndex_ = 1;
  // para_ lives on between requests. The id is set once here, "actionType" and "PageIndex" are
  // renewed with every request, and "search" keeps its value until a caller changes it.
  para_.insert(QStringLiteral("CRUID"), SessionStore::memberId());
  para_.insert(QStringLiteral("search"), QString());
  para_.insert(QStringLiteral("PageIndex"), QString::number(pageIndex_));
  QPointer<PencilFriendViewController> self(this);
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(ui::BarButtonItem::SystemItem::Add, [self] {
    if (self) self->rightItemPressed();
  }));
  // The getters create the views on first use, so these calls also build the page.
  segmentControl()->show();
  leaveMessageTable()->show();
  myPencilFriendsTable()->hide();
  requestLeaveMessagesOrFriendsWithActionType(PenPalRequests::kListBoard, PenPalRequests::kLoading, false);
}

TabStrip *PencilFriendViewController::segmentControl() {
  if (!segmentControl_) {
    auto *strip = new TabStrip({QStringLiteral("交友宣言"), QStringLiteral("我的笔友")}, view());
    strip->setSegmentEdgeInsets(10, 10);
    strip->setScrollEnabled(true);
    strip->setTitleColor(Qt::black);
    // The alpha is int(0.8 * 255) = 204, so the blue is 80 percent opaque.
    const QColor blue(0, 93, 180, int(0.8 * 255));
    strip->setSelectedTitleColor(blue);
    strip->setSelectionIndicatorColor(blue);
    strip->setAutoFillBackground(true);
    QPalette p = strip->palette();
    p.setColor(QPalette::Window, QColor(238, 238, 238));
    strip->setPalette(p);
    // Selected before the change action is installed, so this first choice cannot reach
    // segmentedControlChangedValue and start a request.
    strip->setSelectedSegmentIndex(0);
    QPointer<PencilFriendViewController> self(this);
    strip->setIndexChangeAction([self](TabStrip *s) {
      if (self) self->segmentedControlChangedValue(s);
    });
    segmentControl_ = strip;
  }
  return segmentControl_;
}

LeaveMessageTable *PencilFriendViewController::leaveMessageTable() {
  if (!leaveMessageTable_) {
    auto *table = LeaveMessageTable::initWithFrame(QRect(), ui::TableView::Style::Plain, view());
    table->setLeaveMessageTableDelegate(this);
    QPointer<PencilFriendViewController> self(this);
    // Pulling down starts the board over at page 1; pulling up asks for the page pageIndex_ stands
    // at.
    PullRefresh::addPullDown(table, [self] {
      if (self) self->boardPulledDown();
    });
    PullRefresh::addPullUp(table, [self] {
      if (self) self->boardPulledUp();
    });
    leaveMessageTable_ = table;
  }
  return leaveMessageTable_;
}

ui::TableView *PencilFriendViewController::myPencilFriendsTable() {
  if (!myPencilFriendsTable_) {
    auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    // The page itself serves these rows from myPencilFriendsArr_, unlike the board, which is
    // handed its entries through setDataSources.
    table->setDataSource(this);
    table->setDelegate(this);
    // Hidden from the start, because the board is the segment shown first.
    table->hide();
    QPointer<PencilFriendViewController> self(this);
    PullRefresh::addPullDown(table, [self] {
      if (self) self->friendsPulledDown();
    });
    PullRefresh::addPullUp(table, [self] {
      if (self) self->friendsPulledUp();
    });
    myPencilFriendsTable_ = table;
  }
  return myPencilFriendsTable_;
}

void PencilFriendViewController::viewDidLayoutSubviews() {
  // The strip across the top, both lists below it to the page's bottom (the
  // page starts under the navigation bar).
  const int W = view()->width(), H = view()->height();
  // The members are tested here instead of calling the getters, which would create a view in the
  // middle of a layout.
  if (segmentControl_) segmentControl_->setGeometry(0, 0, W, 44);
  for (ui::TableView *table : {static_cast<ui::TableView *>(leaveMessageTable_.data()), myPencilFriendsTable_.data()})
    if (table) table->setGeometry(0, 44, W, H - 44);
}

// Asks for page pageIndex_ of the list actionType names. isLoadMore true adds the reply to what is
// there, false starts the list over. loadingString is more than a text to show: handleList
// compares it with kSearching to recognise a search.
void PencilFriendViewController::requestLeaveMessagesOrFriendsWithActionType(const QString &actionType,
                                                                              const QString &loadingString,
                                                                              bool isLoadMore) {
  para_.insert(QStringLiteral("actionType"), actionType);
  para_.insert(QStringLiteral("PageIndex"), QString::number(pageIndex_));
  // A first page asked before the member dropped a pen pal or deleted his
  // declaration here is asked again; a next page is taken without it.
  const bool friends = actionType == PenPalRequests::kListFriends;
  // The two lists have separate ListLoads, so a dropped pen friend bears on loads of the friends
  // and a deleted declaration on loads of the board.
  const quint64 ticket = (friends ? friendLoads_ : boardLoads_).leave();
  QPointer<PencilFriendViewController> self(this);
  PenPalRequests::requestList(
      HTTPRequest(), para_, loadingString,
      [self, actionType, loadingString, isLoadMore, friends, ticket](const PenPalRequests::ListReply &reply) {
        if (!self) return;
        // Reached through self and after the check above, since the ListLoads belong to the page.
        ListLoads &loads = friends ? self->friendLoads_ : self->boardLoads_;
        if (isLoadMore) {
          // A dropped answer ends here and leaves the arrays and pageIndex_ as they are.
          if (loads.land(ticket) == ListLoads::Answer::Drop) return;
          const QSet<QString> gone = loads.removedSince(ticket);
          // The reply is const, so the removed members are taken out of a copy. If B was dropped
          // after the request left, a page with A, B and C adds A and C.
          PenPalRequests::ListReply kept = reply;
          kept.data.removeIf(
              [&gone](const QVariant &e) { return gone.contains(Value::str(e.toMap().value(QStringLiteral("CRUID")))); });
          return self->handleList(kept, actionType, loadingString, true);
        }
        // The lambda is the way to ask again: it goes back to page 1 and sends the same request
        // under a new ticket. The reply at hand is shown when take returns true.
        if (loads.take(ticket, [&] {
              self->pageIndex_ = 1;
              self->requestLeaveMessagesOrFriendsWithActionType(actionType, loadingString, false);
            }))
          self->handleList(reply, actionType, loadingString, false);
      });
}

// A failed reply changes neither the arrays nor the badge nor the page number.
void PencilFriendViewController::handleList(const PenPalRequests::ListReply &reply, const QString &actionType,
                                            const QString &loadingString, bool isLoadMore) {
  if (!reply.ok) return;
  // Counted up after a good reply, so pageIndex_ is the next page to ask for: once page 1 has come
  // it is 2, and a page that failed is asked for again under the same number.
  ++pageIndex_;
  // Searches are sent for the board, so this branch leaves the pen friends and the badge alone.
  if (loadingString == PenPalRequests::kSearching) {
    if (isLoadMore) {
      PullRefresh::endPullUp(leaveMessageTable());
    } else {
      PullRefresh::endPullDown(leaveMessageTable());
      leaveMessagesArr_.clear();
    }
    leaveMessagesArr_.append(reply.data);
    leaveMessageTable()->setDataSources(leaveMessagesArr_);
    return;
  }
  if (isLoadMore) {
    PullRefresh::endPullUp(leaveMessageTable());
    PullRefresh::endPullUp(myPencilFriendsTable());
  } else {
    PullRefresh::endPullDown(leaveMessageTable());
    PullRefresh::endPullDown(myPencilFriendsTable());
    // A first page empties both arrays, not just the one it refills. After a first page of friends
    // the board stays empty until the change back to its segment asks for it again.
    leaveMessagesArr_.clear();
    myPencilFriendsArr_.clear();
  }
  if (actionType == PenPalRequests::kListFriends) {
    myPencilFriendsArr_.append(reply.data);
    // The tag of the friends' reply is the count on the "新的笔友" row. It is set before reloadBoth,
    // since cellForRowAtIndexPath reads it then; "(null)" is no number and hides the badge.
    badgeValue_ = reply.tag;
  } else {
    leaveMessagesArr_.append(reply.data);
  }
  // Both lists may have been emptied: both tables show what is left, so no
  // row stands for an entry that is gone.
  reloadBoth();
}

// The board is handed its array again, while the friends' table reads its own through the data
// source methods. A change to either array shows after this call.
void PencilFriendViewController::reloadBoth() {
  leaveMessageTable()->setDataSources(leaveMessagesArr_);
  myPencilFriendsTable()->reloadData();
}

void PencilFriendViewController::segmentedControlChangedValue(TabStrip *strip) {
  const int index = strip ? strip->selectedSegmentIndex() : 0;
  // A tap on the segment already shown must not reset the page number and load again.
  if (index == shownSegment_) return;
  shownSegment_ = index;
  pageIndex_ = 1;
  if (index == 0) {
    leaveMessageTable()->show();
    myPencilFriendsTable()->hide();
    // The text still standing in the board's search bar goes out again, so the board comes back
    // with its filter.
    para_.insert(QStringLiteral("search"), leaveMessageTable()->headerSearchBar()->text());
    requestLeaveMessagesOrFriendsWithActionType(PenPalRequests::kListBoard, PenPalRequests::kLoading, false);
  } else {
    leaveMessageTable()->hide();
    myPencilFriendsTable()->show();
    // para_ is shared, so without this the board's search text would go out with the friends'
    // request.
    para_.insert(QStringLiteral("search"), QString());
    requestLeaveMessagesOrFriendsWithActionType(PenPalRequests::kListFriends, PenPalRequests::kLoading, true);
  }
}

void PencilFriendViewController::boardPulledDown() {
  pageIndex_ = 1;
  // Takes the text now in the bar, even if the search button was not pressed for it.
  para_.insert(QStringLiteral("search"), leaveMessageTable()->headerSearchBar()->text());
  requestLeaveMessagesOrFriendsWithActionType(PenPalRequests::kListBoard, PenPalRequests::kLoading, false);
}

void PencilFriendViewController::boardPulledUp() {
  // Looks at the text last put into para_, not at the bar, so a half-typed text does not mix into
  // further pages of the former search. With a text, kSearching keeps handleList to the board.
  const bool plain = Value::str(para_.value(QStringLiteral("search"))).isEmpty();
  requestLeaveMessagesOrFriendsWithActionType(PenPalRequests::kListBoard,
                                              plain ? PenPalRequests::kLoading : PenPalRequests::kSearching, true);
}

// "search" needs no reset here, because the change to this segment has emptied it.
void PencilFriendViewController::friendsPulledDown() {
  pageIndex_ = 1;
  requestLeaveMessagesOrFriendsWithActionType(PenPalRequests::kListFriends, PenPalRequests::kLoading, false);
}

void PencilFriendViewController::friendsPulledUp() {
  requestLeaveMessagesOrFriendsWithActionType(PenPalRequests::kListFriends, PenPalRequests::kLoading, true);
}

// A search starts at page 1, and kSearching makes handleList replace the board's entries without
// touching the pen friends.
void PencilFriendViewController::searchBarSearchButtonClicked(ui::SearchBar *searchBar) {
  pageIndex_ = 1;
  para_.insert(QStringLiteral("search"), searchBar ? searchBar->text() : QString());
  requestLeaveMessagesOrFriendsWithActionType(PenPalRequests::kListBoard, PenPalRequests::kSearching, false);
}

void PencilFriendViewController::tableViewDidSelectedRowAtIndexPath(const ui::IndexPath &indexPath) {
  // The row comes from the board's table, so it is checked against this page's own array before
  // at() is used.
  if (indexPath.row < 0 || indexPath.row >= leaveMessagesArr_.size()) return;
  auto *detail = new LeaveMessageViewController;
  detail->setData(leaveMessagesArr_.at(indexPath.row).toMap());
  // Without a navigation controller nothing takes the new page over, so it is deleted here.
  if (navigationController()) navigationController()->pushViewController(detail, true);
  else delete detail;
}

// The position is not used; the entry is found by the member's id. Telling boardLoads_ keeps a
// reply asked for before the deletion from bringing the declaration back.
void PencilFriendViewController::deleteLeaveMessageSuccessedWithIndex(const ui::IndexPath &) {
  // The board removed the own declaration; the page's list loses the same entry.
  boardLoads_.removed({SessionStore::memberId()});
  for (int row = 0; row < leaveMessagesArr_.size(); ++row) {
    if (!PenPalRequests::isOwn(leaveMessagesArr_.at(row).toMap().value(QStringLiteral("CRUID")))) continue;
    // The first match is removed and the loop left at once, as the rows behind it have moved up.
    leaveMessagesArr_.removeAt(row);
    return;
  }
}

void PencilFriendViewController::rightItemPressed() {
  auto *publish = new PublishMessageViewController;
  QPointer<PencilFriendViewController> self(this);
  // When the publish page runs this block, the board is loaded from page 1 with the search text
  // para_ holds.
  publish->setActionBlock([self] {
    if (!self) return;
    self->pageIndex_ = 1;
    self->requestLeaveMessagesOrFriendsWithActionType(PenPalRequests::kListBoard, PenPalRequests::kLoading, false);
  });
  if (navigationController()) navigationController()->pushViewController(publish, true);
  else delete publish;
}

void PencilFriendViewController::iconButtonPressedWithPersonDic(const QVariantMap &personDic) {
  pages::push(this, pages::MemberDetail{.cruid = Value::str(personDic.value(QStringLiteral("CRUID"))),
                                        .canNotAddFriend = true});
}

int PencilFriendViewController::numberOfRowsInSection(ui::TableView *, int section) {
  // Section 0 is the fixed "新的笔友" row, section 1 the pen friends; the editing and deleting methods
  // below rely on this order.
  return section == 0 ? 1 : int(myPencilFriendsArr_.size());
}

double PencilFriendViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &) {
  // The viewport's width leaves out a scroll bar beside the rows, so the height fits the width the
  // rows get.
  return PencilFriendCell::cellHeight(tableView->viewport()->width());
}

ui::TableViewCell *PencilFriendViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                     const ui::IndexPath &indexPath) {
  if (indexPath.section == 0) {
    // The cast relies on the identifier: cells queued under it are made as this class in the next
    // line, so the two kinds of cells must keep different identifiers.
    auto *cell = static_cast<NewPencilFriendsCell *>(tableView->dequeueReusableCellWithIdentifier(NewPencilFriendsCell::kReuseIdentifier));
    if (!cell) cell = new NewPencilFriendsCell(ui::TableViewCell::CellStyle::Default, NewPencilFriendsCell::kReuseIdentifier);
    cell->setBadgeValue(badgeValue_);
    return cell;
  }
  auto *cell = static_cast<PencilFriendCell *>(tableView->dequeueReusableCellWithIdentifier(PencilFriendCell::kReuseIdentifier));
  if (!cell) cell = new PencilFriendCell(ui::TableViewCell::CellStyle::Default, PencilFriendCell::kReuseIdentifier);
  cell->setDelegate(this);
  // value() gives an invalid QVariant for a row outside the list, which becomes an empty record,
  // where at() would need a valid index.
  cell->setPersonDic(myPencilFriendsArr_.value(indexPath.row).toMap());
  return cell;
}

// Keeps the fixed first row from being deleted and bounds the row for commitEditingStyle.
bool PencilFriendViewController::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  return indexPath.section == 1 && indexPath.row >= 0 && indexPath.row < myPencilFriendsArr_.size();
}

void PencilFriendViewController::commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                                                    const ui::IndexPath &indexPath) {
  // Checked again at the time of the deletion, so that at() below gets a row the array still has.
  if (style != ui::TableViewCell::EditingStyle::Delete || !canEditRowAtIndexPath(tableView, indexPath)) return;
  requestDeleteMyPencilFriendWithInfo(myPencilFriendsArr_.at(indexPath.row).toMap(), indexPath);
}

// The row stays until the reply confirms the drop, and a failure leaves the list as it is. The
// index is not needed, since the entry is looked up by id afterwards.
void PencilFriendViewController::requestDeleteMyPencilFriendWithInfo(const QVariantMap &info, const ui::IndexPath &) {
  const QString dropped = Value::str(info.value(QStringLiteral("CRUID")));
  QPointer<PencilFriendViewController> self(this);
  PenPalRequests::drop(HTTPRequest(), PenPalRequests::dropParameters(info), [self, dropped](bool ok) {
    if (!self || !ok) return;
    // Told even if the loop below finds no such row, because a load on its way may still carry the
    // dropped friend.
    self->friendLoads_.removed({dropped});
    // Found again by id: the list may have changed while the drop was on its way.
    for (int row = 0; row < self->myPencilFriendsArr_.size(); ++row) {
      if (Value::str(self->myPencilFriendsArr_.at(row).toMap().value(QStringLiteral("CRUID"))) != dropped) continue;
      // The array shrinks before the table is told, because numberOfRowsInSection answers from it.
      self->myPencilFriendsArr_.removeAt(row);
      self->myPencilFriendsTable()->deleteRowsAtIndexPaths({ui::IndexPath{1, row}}, ui::TableView::RowAnimation::Fade);
      self->myPencilFriendsTable()->reloadData();
      return;
    }
  });
}

void PencilFriendViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  // Tested before a page is created, so nothing has to be deleted as in rightItemPressed.
  if (!navigationController()) return;
  if (indexPath.section == 0) {
    auto *requests = new TheNewPenPalsViewController;
    QPointer<PencilFriendViewController> self(this);
    // The record passed in is not used: the friends are loaded again from page 1, which also
    // renews the badge from the reply's tag.
    requests->setActionBlock([self](const QVariantMap &) {
      if (!self) return;
      self->pageIndex_ = 1;
      self->requestLeaveMessagesOrFriendsWithActionType(PenPalRequests::kListFriends, PenPalRequests::kLoading, false);
    });
    navigationController()->pushViewController(requests, true);
    return;
  }
  if (indexPath.row < 0 || indexPath.row >= myPencilFriendsArr_.size()) return;
  const QVariantMap entry = myPencilFriendsArr_.at(indexPath.row).toMap();
  auto *editor = new EditLetterViewController;
  // The recipient is filled in before the push, so the editor knows him when it appears.
  editor->setReceverName(Value::text(entry.value(QStringLiteral("Name"))));
  editor->setReceverTel(Value::text(entry.value(QStringLiteral("phone"))));
  editor->setCruid(Value::str(entry.value(QStringLiteral("CRUID"))));
  editor->setType(1);
  navigationController()->pushViewController(editor, true);
}
