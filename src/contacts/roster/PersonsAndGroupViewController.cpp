/*
 * Shows the member's friends under three fixed rows, in the page's table and in the search results
 * table, both fed from dataSource_. A load sends the contact ids to FriendSummary, and
 * handleRoster() turns the reply into short rows and full summaries, sorts both and redraws.
 * tempArray_ is the whole sorted list that a search filters and restores from, and tempPYArray_
 * and tempPlainArray_ hold the search keys of its friends in the same order. detailData_ keeps the
 * summaries, found by id through summaryIndex_. A change to the friends has to reach all of these
 * together.
 */
#include "PersonsAndGroupViewController.h"

#include <QEvent>

#include "AddPersonViewController.h"
#include "AppDelegateAccess.h"
#include "BarButtonItem.h"
#include "FriendSummary.h"
#include "HanziInitials.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ChatSendHelper.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "LoginManager.h"
#include "MYGroupViewController.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NewFriendEntry.h"
#include "NotificationCenter.h"
#include "PageOpener.h"
#include "PersonTableViewCell.h"
#include "Preferences.h"
#include "PullRefresh.h"
#include "RemoteImage.h"
#include "SearchDisplayController.h"
#include "StatusHud.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "TabBarItem.h"
#include "TheNewFreindsViewController.h"
#include "UIAlertControllerShow.h"
#include "UIAlertViewShow.h"
#include "Value.h"

namespace {
const QString kPersonCellId = QStringLiteral("PersonCell");
// The keys of a row in dataSource_ and tempArray_. A row carries just these three; everything else
// about a friend is looked up in detailData_ by his id.
const QString kName = QStringLiteral("name");
const QString kCruID = QStringLiteral("cruID");
const QString kImage = QStringLiteral("image");
}  // namespace

// The number of rows must agree with kFixedRows, since friend r sits at dataSource_[r +
// kFixedRows]. Their order matters too: the icons, the request count on row 1 and the page opened
// by a tap all go by position.
QVariantList PersonsAndGroupViewController::fixedRows() {
  return {QVariantMap{{kName, QStringLiteral("添加好友")}, {kImage, QStringLiteral("tianjia")}},
          QVariantMap{{kName, QStringLiteral("新的朋友")}, {kImage, QStringLiteral("xin")}},
          QVariantMap{{kName, QStringLiteral("群聊天室")}, {kImage, QStringLiteral("q")}}};
}

PersonsAndGroupViewController::PersonsAndGroupViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("好友录"));
  // The service the screens use at start-up; the tab hears and asks that one.
  chat_ = &ChatSendHelper::chatService();
  chat_->attachListener(this);
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("login"),
                                                  [this](const Notification &) { isLogin(); });
  setEdgesForExtendedLayout(EdgeBottom);
  // Both lists start with the fixed rows, so the table has something to show, and a cancelled
  // search something to restore, before the first load answers.
  dataSource_ = fixedRows();
  tempArray_ = fixedRows();
}

// The bar and the tables were given this page as delegate and data source. The links are cut here
// so that a view still alive can't call into a page that is being destroyed.
PersonsAndGroupViewController::~PersonsAndGroupViewController() {
  NotificationCenter::defaultCenter().removeObserver(this);
  if (searchBar_) searchBar_->setDelegate(nullptr);
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
  if (searchController_) {
    searchController_->searchResultsTableView()->setDataSource(nullptr);
    searchController_->searchResultsTableView()->setDelegate(nullptr);
  }
}

// ---------------------------------------------------------------- view

void PersonsAndGroupViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  QWidget *root = view();
  root->setStyleSheet(QStringLiteral("background:white;"));
  navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString(), ui::BarButtonItem::Style::Plain, {}, this));

  auto *bar = new ui::SearchBar(QRect(0, 0, root->width(), kSearchBarHeight), root);
  bar->setPlaceholder(QStringLiteral("搜索"));
  bar->setDelegate(this);
  searchBar_ = bar;

  auto *table = new ui::TableView(ui::TableView::Style::Plain, root);
  table->setBackgroundColor(Qt::white);
  table->setRowHeight(PersonTableViewCell::kRowHeight);
  // cellForRowAtIndexPath() casts whatever it dequeues to PersonTableViewCell. Both tables must
  // therefore register this factory under the same identifier.
  table->registerCellFactory(kPersonCellId, [] { return new PersonTableViewCell(ui::TableViewCell::CellStyle::Default, kPersonCellId); });
  auto *footer = new QWidget;
  footer->resize(0, 0);
  table->setTableFooterView(footer);
  table->setDataSource(this);
  table->setDelegate(this);
  tableView_ = table;

  // The search shows the same rows (fixed rows kept, friends filtered) in the
  // results table over the page while the bar holds text.
  auto *search = new ui::SearchDisplayController(bar, this, this);
  ui::TableView *results = search->searchResultsTableView();
  results->setBackgroundColor(Qt::white);
  results->setRowHeight(PersonTableViewCell::kRowHeight);
  results->registerCellFactory(kPersonCellId, [] { return new PersonTableViewCell(ui::TableViewCell::CellStyle::Default, kPersonCellId); });
  search->setSearchResultsDataSource(this);
  search->setSearchResultsDelegate(this);
  searchController_ = search;

  // The pull-down handler belongs to the table, so it reaches the page through a guarded pointer.
  QPointer<PersonsAndGroupViewController> self(this);
  PullRefresh::addPullDown(table, [self]() {
    if (self) self->initializeDataSource();
  });
  root->installEventFilter(this);
  // Called directly so that the bar and the table have their frames before the first reload.
  viewDidLayoutSubviews();
  table->reloadData();
}

void PersonsAndGroupViewController::viewDidLayoutSubviews() {
  // The search bar across the top, the list below it to the page's bottom.
  const int w = view()->width(), h = view()->height();
  if (searchBar_) searchBar_->setGeometry(0, 0, w, kSearchBarHeight);
  // A page lower than the search bar gives the table a height of 0 instead of a negative one.
  if (tableView_) tableView_->setGeometry(0, kSearchBarHeight, w, std::max(0, h - kSearchBarHeight));
}

// A press on the page itself puts the keyboard away. The event is still handed on to the base
// class, so it isn't consumed here.
bool PersonsAndGroupViewController::eventFilter(QObject *watched, QEvent *event) {
  if (isViewLoaded() && watched == view() && event->type() == QEvent::MouseButtonPress) endEditing();
  return BaseRootViewController::eventFilter(watched, event);
}

void PersonsAndGroupViewController::endEditing() {
  if (searchBar_ && searchBar_->isFirstResponder()) searchBar_->resignFirstResponder();
}

// Coming back to this page ends any search, because getFriendsList() empties the bar before it
// loads. The count is taken again as well, since the store may have changed while another page was
// in front.
void PersonsAndGroupViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(false);
  endEditing();
  getFriendsList();
  caculateNumber();
  ui::StatusHud::hideStatus();
}

void PersonsAndGroupViewController::viewWillDisappear(bool animated) {
  endEditing();
  BaseRootViewController::viewWillDisappear(animated);
}

void PersonsAndGroupViewController::scrollViewDidScroll(ui::TableView *) { endEditing(); }

// ---------------------------------------------------------------- friends

void PersonsAndGroupViewController::isLogin() {
  dataSource_ = fixedRows();
  getFriendsList();
  // The store is the member's own: the badge follows whoever signed in.
  caculateNumber();
}

void PersonsAndGroupViewController::initializeDataSource() { getFriendsList(); }

void PersonsAndGroupViewController::onReconnected() {
  // getFriendsList() would wipe the text being searched for, so a reconnection during a search
  // leaves the list as it is.
  if (searchBar_ && !searchBar_->text().isEmpty()) return;
  getFriendsList();
}

// Ends the search and then loads. Where the member's search has to survive, loadRoster() is called
// directly, as the repeated load after a removal does.
void PersonsAndGroupViewController::getFriendsList() {
  if (searchBar_) {
    searchBar_->setText(QString());
    if (searchController_) searchController_->setActive(false);
  }
  loadRoster();
}

void PersonsAndGroupViewController::loadRoster() {
  Preferences::standard().setBool(QStringLiteral("groupCanRefresh"), false);
  const ImContactList contacts = chat_->contactList();
  // Only the newest load may change the rows, and none that left before a
  // removal the host answered since.
  const quint64 ticket = rosterLoads_.leave();
  // With no contacts there is nothing to ask for, and the friend rows are dropped at once. The
  // ticket has already been drawn by then, so an older load still under way can't fill the rows
  // again.
  if (contacts.isEmpty()) {
    if (tableView_) PullRefresh::endPullDown(tableView_);
    ui::StatusHud::hideStatus();
    while (dataSource_.size() > kFixedRows) dataSource_.removeLast();
    reloadTables();
    return;
  }
  QStringList ids;
  ids.reserve(contacts.size());
  for (const ImContact &c : contacts) ids.append(c.account);
  QPointer<PersonsAndGroupViewController> self(this);
  FriendSummary::fetchRoster(ids, [self, ticket](const QVariantList &summaries, bool ok) {
    if (!self) return;
    // The ticket is judged before the result is looked at, so an outdated answer changes nothing,
    // not even the pull-down indicator. LoadAgain starts from the beginning, with the current
    // contact list and a new ticket.
    switch (self->rosterLoads_.land(ticket)) {
      case ListLoads::Answer::Drop:
        return;
      case ListLoads::Answer::LoadAgain:
        return self->loadRoster();
      case ListLoads::Answer::Take:
        break;
    }
    // A failed load keeps the friends already shown and only ends the pull-down.
    if (!ok) {
      if (self->tableView_) PullRefresh::endPullDown(self->tableView_);
      return;
    }
    self->handleRoster(summaries);
  });
}

// Builds both lists from one reply in one order: summary i becomes dataSource_[kFixedRows + i] and
// detailData_[i]. sortArray() has to run before sortSelectArray(), which reuses its order. The
// friends are written to Preferences only after both sorts, so readers get them in the order of
// the screen.
void PersonsAndGroupViewController::handleRoster(const QVariantList &summaries) {
  dataSource_ = fixedRows();
  detailData_.clear();
  dataSource_.reserve(kFixedRows + summaries.size());
  detailData_.reserve(summaries.size());
  for (const QVariant &v : summaries) {
    const QVariantMap record = v.toMap();
    dataSource_.append(QVariantMap{{kName, Value::text(record.value(QStringLiteral("yl3")))},
                                   {kCruID, FriendSummary::cruID(record)},
                                   {kImage, Value::text(record.value(QStringLiteral("yl2")))}});
    detailData_.append(FriendSummary::withNullsAsEmpty(record));
  }
  if (tableView_) PullRefresh::endPullDown(tableView_);
  sortArray();
  sortSelectArray();
  Preferences::standard().setBool(QStringLiteral("freindCanSelect"), true);
  Preferences::standard().setObject(QStringLiteral("selectFreinds"), detailData_);
  ui::StatusHud::hideStatus();
  // A load the page made on its own (after a removal) keeps the member's search.
  if (searchBar_ && !searchBar_->text().isEmpty()) return filterBy(searchBar_->text());
  reloadTables();
}

// Sorts the friends below the fixed rows and rebuilds the search lists to match. The order holds
// positions among the friends: with three friends and the order 2, 0, 1, rows 5, 3 and 4 of
// dataSource_ become rows 3, 4 and 5, and tempPYArray_[0] is the key of old friend 2.
void PersonsAndGroupViewController::sortArray() {
  const int friends = int(dataSource_.size()) - kFixedRows;
  // Cleared before the early return, so that an order from a former reply can't be applied to
  // other summaries.
  sortedIds_.clear();
  sortedOrder_.clear();
  if (friends <= 0) {
    tempArray_ = dataSource_;
    tempPYArray_.clear();
    tempPlainArray_.clear();
    return;
  }
  // These three lists stay in the order of the reply; only the loop over the computed order below
  // puts the keys into display order.
  QStringList keys, plain, ids;
  keys.reserve(friends);
  plain.reserve(friends);
  ids.reserve(friends);
  for (int i = kFixedRows; i < dataSource_.size(); ++i) {
    const QVariantMap row = dataSource_[i].toMap();
    const QString name = row.value(kName).toString();
    ids.append(row.value(kCruID).toString());
    keys.append(InitialsKey::make(name, ids.last()));
    plain.append(InitialsKey::plain(name, ids.last()));
  }
  const QList<int> order = InitialsKey::order(keys);
  QVariantList sorted = fixedRows();
  sorted.reserve(kFixedRows + friends);
  // The two key lists are filled in the same loop as the rows, because filterBy() pairs key i with
  // tempArray_[kFixedRows + i]. Sorting one without the others would make a search show the wrong
  // friends.
  tempPYArray_.clear();
  tempPlainArray_.clear();
  tempPYArray_.reserve(friends);
  tempPlainArray_.reserve(friends);
  for (int i : order) {
    sorted.append(dataSource_[kFixedRows + i]);
    tempPYArray_.append(keys[i]);
    tempPlainArray_.append(plain[i]);
  }
  dataSource_ = sorted;
  tempArray_ = dataSource_;
  // The summaries of the same reply sort by the same keys: sortSelectArray
  // takes this order rather than computing every key again.
  sortedOrder_ = order;
  sortedIds_ = ids;
}

// Puts the summaries into the order of the rows and indexes them by id. It must see detailData_
// still in the order of the reply.
void PersonsAndGroupViewController::sortSelectArray() {
  QStringList ids;
  ids.reserve(detailData_.size());
  for (const QVariant &v : detailData_) ids.append(FriendSummary::cruID(v.toMap()));
  QList<int> order;
  // The saved order is valid only for the same ids in the same sequence, so the whole list is
  // compared and not just its length. When it differs, the keys are computed from the summaries'
  // own names and ids.
  if (ids == sortedIds_ && sortedOrder_.size() == ids.size()) {
    order = sortedOrder_;
  } else {
    QStringList keys;
    keys.reserve(detailData_.size());
    for (int i = 0; i < detailData_.size(); ++i)
      keys.append(InitialsKey::make(Value::text(detailData_[i].toMap().value(QStringLiteral("yl3"))), ids[i]));
    order = InitialsKey::order(keys);
  }
  QVariantList sorted;
  sorted.reserve(detailData_.size());
  // The index stores positions in the sorted list, not in the reply: with the order 2, 0, 1, the
  // id of summary 2 maps to 0. The size before the append is that position.
  summaryIndex_.clear();
  summaryIndex_.reserve(detailData_.size());
  for (int i : order) {
    // The last of equal ids wins, as the member's rows always found it.
    summaryIndex_.insert(ids[i], int(sorted.size()));
    sorted.append(detailData_[i]);
  }
  detailData_ = sorted;
}

// Needed after summaries are taken out of detailData_, because later positions move up: without
// entry 1, the former entry 2 is found at 1, and the old index would return the wrong friend.
void PersonsAndGroupViewController::rebuildSummaryIndex() {
  summaryIndex_.clear();
  summaryIndex_.reserve(detailData_.size());
  // The last of equal ids wins, as the member's rows always found it.
  for (int i = 0; i < detailData_.size(); ++i) summaryIndex_.insert(FriendSummary::cruID(detailData_[i].toMap()), i);
}

// Returns nothing for an id without a summary, which callers must handle. The stored position is
// used without a range check, so detailData_ and summaryIndex_ must change together.
std::optional<QVariantMap> PersonsAndGroupViewController::summaryFor(const QString &cruID) const {
  const auto it = summaryIndex_.constFind(cruID);
  if (it == summaryIndex_.constEnd()) return std::nullopt;
  return detailData_[*it].toMap();
}

void PersonsAndGroupViewController::reloadTables() {
  if (tableView_) tableView_->reloadData();
  // The results table is redrawn only while it is on screen.
  if (searchController_ && searchController_->isShowingResults()) searchController_->searchResultsTableView()->reloadData();
}

// ---------------------------------------------------------------- search

void PersonsAndGroupViewController::searchBarTextDidBeginEditing(ui::SearchBar *bar) { bar->setShowsCancelButton(true, true); }

void PersonsAndGroupViewController::searchBarTextDidEndEditing(ui::SearchBar *bar) { bar->setShowsCancelButton(false, true); }

void PersonsAndGroupViewController::searchBarSearchButtonClicked(ui::SearchBar *) { endEditing(); }

void PersonsAndGroupViewController::searchBarCancelButtonClicked(ui::SearchBar *bar) {
  bar->setText(QString());
  bar->setShowsCancelButton(false, true);
  bar->resignFirstResponder();
  // A search replaces dataSource_ but never tempArray_, so the whole list comes back without a new
  // load.
  dataSource_ = tempArray_;
  reloadTables();
}

void PersonsAndGroupViewController::searchBarTextDidChange(ui::SearchBar *, const QString &searchText) {
  // The text as the field holds it after the change, whatever was replaced.
  filterBy(searchText);
}

// Filters from tempArray_ and not from the rows on screen, so shortening the text brings friends
// back. The fixed rows stay in front, because the tables and taps count on them being there. An
// empty text restores the whole list.
void PersonsAndGroupViewController::filterBy(const QString &text) {
  if (text.isEmpty()) {
    dataSource_ = tempArray_;
    reloadTables();
    return;
  }
  const QString initials = InitialsKey::searchInitials(text);
  QVariantList rows = tempArray_.mid(0, kFixedRows);
  // Key i belongs to row kFixedRows + i, so key 4 decides about row 7. The loop stops at the
  // shorter of the two lists, and value(i) gives an empty text where a plain key is lacking. A
  // match on either key is enough to keep the friend.
  for (int i = 0; i < tempPYArray_.size() && kFixedRows + i < tempArray_.size(); ++i) {
    if (InitialsKey::matches(tempPYArray_[i], initials) || InitialsKey::matches(tempPlainArray_.value(i), initials))
      rows.append(tempArray_[kFixedRows + i]);
  }
  dataSource_ = rows;
  reloadTables();
}

// ---------------------------------------------------------------- table

int PersonsAndGroupViewController::numberOfSectionsInTableView(ui::TableView *) { return 2; }

// Both tables use the split of section 0 for the fixed rows and section 1 for the friends. Eight
// entries in dataSource_ give 3 and 5 rows.
int PersonsAndGroupViewController::numberOfRowsInSection(ui::TableView *, int section) {
  return section == 0 ? kFixedRows : std::max(0, int(dataSource_.size()) - kFixedRows);
}

double PersonsAndGroupViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
  return PersonTableViewCell::kRowHeight;
}
double PersonsAndGroupViewController::heightForHeaderInSection(ui::TableView *, int) { return 9; }
double PersonsAndGroupViewController::heightForFooterInSection(ui::TableView *, int) { return 6; }

// The fixed rows can't be swiped away; only friends can be deleted.
bool PersonsAndGroupViewController::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  return indexPath.section == 1;
}

QString PersonsAndGroupViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView *,
                                                                                        const ui::IndexPath &) {
  return QStringLiteral("删除好友");
}

ui::TableViewCell *PersonsAndGroupViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                        const ui::IndexPath &indexPath) {
  auto *cell = static_cast<PersonTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kPersonCellId, indexPath));
  cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  // A reused cell may come from the new-friends row, so its count is hidden first and shown again
  // only for that row.
  cell->numberLabel()->hide();
  if (indexPath.section == 0) {
    const QVariantMap row = dataSource_.value(indexPath.row).toMap();
    static const char *const kIcons[] = {"tianjia", "xin", "q"};
    cell->setBackgroundColor(Qt::white);
    cell->nameLabel()->setText(row.value(kName).toString());
    // The reused cell may have been loading a friend's picture, which would otherwise arrive later
    // and cover the icon.
    RemoteImage::cancel(cell->headerView());
    cell->headerView()->setImage(ui::Image::named(QLatin1String(kIcons[qBound(0, indexPath.row, 2)])));
    cell->setHeaderBorder(0, QColor());
    for (int i = 1; i <= PersonTableViewCell::kBadgeCount; ++i) cell->badge(i)->hide();
    if (indexPath.row == 1) {
      // The table places the cell only after this returns: its count is set here.
      showCount(cell, pendingRequestCount());
      // cell_ follows the page's own table only. The row in the results table gets its count when
      // it is built and isn't updated by later calls of caculateNumber().
      if (tableView == tableView_) {
        cell_ = cell;
        caculateNumber();
      }
    }
    cell->setNeedsLayout();
    return cell;
  }
  fillFriendCell(cell, indexPath.row);
  cell->setNeedsLayout();
  return cell;
}

// Here r counts friends and not entries of dataSource_, so the fixed rows are added for the
// lookup. Name and picture come from the short row and the badges from the summary; a friend
// without a summary is drawn with the values of an empty one.
void PersonsAndGroupViewController::fillFriendCell(PersonTableViewCell *cell, int r) {
  const QVariantMap row = dataSource_.value(r + kFixedRows).toMap();
  const QString cruID = row.value(kCruID).toString();
  const QString image = row.value(kImage).toString();
  cell->setBackgroundColor(r % 2 == 1 ? QColor(246, 246, 246) : QColor(Qt::white));
  cell->nameLabel()->setText(row.value(kName).toString());
  cell->setHeaderBorder(2, QColor::fromRgbF(0.5, 0.5, 0.5, 0.4));
  // The avatar cache the chat screens read, as every list that shows a member fills it.
  if (!cruID.isEmpty()) {
    QVariantMap cache = Preferences::standard().dictionaryForKey(QStringLiteral("imgURLForCRUID"));
    // This runs for each friend row drawn, so the dictionary is written back only when the path
    // differs from the stored one.
    if (cache.value(cruID).toString() != image) {
      cache.insert(cruID, image);
      Preferences::standard().setObject(QStringLiteral("imgURLForCRUID"), cache);
    }
  }
  // No path, no picture to ask for: the placeholder stays.
  RemoteImage::setImage(cell->headerView(), image.isEmpty() ? QString() : HostConfig::apiHost() + image,
                        ui::Image::named(QStringLiteral("moren")));

  // The badges of the member in this row, whatever the filter left around it.
  const QVariantMap s = summaryFor(cruID).value_or(QVariantMap());
  const QVariant sex = s.value(QStringLiteral("yl4"));
  // A missing value must be told apart from a real 0, which has a picture of its own. A 1 or "1"
  // shows "nan", a 0 or "0" shows "nv", and a missing or empty value, or another number such as 2,
  // shows none.
  const bool hasSex = Value::isNumber(sex) || (Value::isString(sex) && !sex.toString().isEmpty());
  const qint64 sexValue = Value::longLongValue(sex);
  cell->badge(1)->setImage(hasSex && sexValue == 1   ? ui::Image::named(QStringLiteral("nan"))
                           : hasSex && sexValue == 0 ? ui::Image::named(QStringLiteral("nv"))
                                                     : QImage());
  // The limit is inclusive: 601 shows "xinliang" and 600 shows "xinhui".
  cell->badge(2)->setImage(ui::Image::named(Value::longLongValue(s.value(QStringLiteral("yl6"))) >= 601 ? QStringLiteral("xinliang")
                                                                                                      : QStringLiteral("xinhui")));
  // A guest shows his mark; the verified mark needs a verified identity.
  const bool guest = Value::text(s.value(QStringLiteral("yl3"))).contains(QStringLiteral("游客"));
  const bool verified = Value::intValue(s.value(QStringLiteral("isOver"))) == 1;
  // The guest test comes first, so a name containing "游客" gets the guest mark even when isOver is
  // 1.
  cell->badge(3)->setImage(guest      ? ui::Image::named(QStringLiteral("shenfen"))
                           : verified ? ui::Image::named(QStringLiteral("shen"))
                                      : QImage());
  cell->badge(4)->setImage(ui::Image::named(QStringLiteral("yinpai")));
  cell->badge(5)->setImage(QImage());
  // The fixed rows hide all badges on the cells they use, so a cell reused for a friend has to
  // show them again. A badge without a picture is shown too, but empty.
  for (int i = 1; i <= PersonTableViewCell::kBadgeCount; ++i) cell->badge(i)->show();
}

void PersonsAndGroupViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, false);
  ui::NavigationController *nav = navigationController();
  if (indexPath.section == 0) {
    // The new-friends row at position 1 opens without a login; the other two fixed rows ask for
    // one and otherwise show only the hint.
    if (indexPath.row != 1 && !LoginManager::sharedManager()->isLogin()) {
      showHint(QStringLiteral("暂时不可用"));
      return;
    }
    if (!nav) return;
    if (indexPath.row == 0) {
      auto *page = new AddPersonViewController;
      page->setHidesBottomBarWhenPushed(true);
      nav->pushViewController(page, true);
    } else if (indexPath.row == 1) {
      auto *page = new TheNewFreindsViewController;
      page->setHidesBottomBarWhenPushed(true);
      // The page gets this one as its delegate and the same chat service, so both work on one
      // service object.
      page->setDelegate(this);
      page->setChatService(chat_);
      nav->pushViewController(page, true);
    } else {
      nav->pushViewController(new MYGroupViewController, true);
    }
    return;
  }
  // The friend is found by id, since during a search his row number differs from his position in
  // detailData_. Without a summary the tap opens nothing.
  const QString cruID = dataSource_.value(indexPath.row + kFixedRows).toMap().value(kCruID).toString();
  const std::optional<QVariantMap> summary = summaryFor(cruID);
  if (!summary || !nav) return;
  const QVariantMap record = *summary;
  pages::push(this, pages::Chat{.chatter = FriendSummary::cruID(record),
                                .type = pages::Chat::kMember,
                                .info = record,
                                .title = Value::text(record.value(QStringLiteral("yl3")))});
}

void PersonsAndGroupViewController::commitEditingStyle(ui::TableView *, ui::TableViewCell::EditingStyle style,
                                                       const ui::IndexPath &indexPath) {
  if (style != ui::TableViewCell::EditingStyle::Delete || indexPath.section != 1) return;
  const QVariantMap row = dataSource_.value(indexPath.row + kFixedRows).toMap();
  // Id and name are taken now and handed to the confirmation. A load or a search may move the rows
  // while the question is open, and an index path could then mean another friend.
  const QString cruID = row.value(kCruID).toString();
  const QString name = row.value(kName).toString();
  QPointer<PersonsAndGroupViewController> self(this);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("确定删除该好友？"), this,
      [self, cruID, name]() {
        if (self) self->deleteFriend(cruID, name);
      },
      {});
}

void PersonsAndGroupViewController::deleteFriend(const QString &cruID, const QString &name) {
  // The form names the request by its kind and the friend. idFor() receives it for the call and
  // answered() for the reply, so both speak of the same operation.
  const QStringList form{QStringLiteral("contactRemove"), cruID};
  QPointer<PersonsAndGroupViewController> self(this);
  // The host's answer comes to the completion; the screen goes on meanwhile.
  // Told again when the host removed him after the member was told it failed.
  chat_->removeContact(
      cruID, true,
      [self, cruID, name, form](const ImError &error) {
        if (!self) return;
        // Reported before the error is examined, so that ops_ learns of a success as well as a
        // failure.
        self->ops_.answered(form, error);
        if (error.isError()) {
          UIAlertViewShow::showAlertWithMessage(QStringLiteral("删除%1失败").arg(name));
          return;
        }
        // Reached only when the removal succeeded, so after a failure the conversation and the
        // friend's row both stay.
        self->chat_->removeConversation(cruID, true, false);
        NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("didDeleteFreindsWithCRUID"),
                                                                 QVariant(cruID));
        self->removeFriendLocally(cruID);
        self->showHint(QStringLiteral("删除%1成功").arg(name));
      },
      ops_.idFor(form));
}

void PersonsAndGroupViewController::removeFriendLocally(const QString &cruID) {
  // A roster load out now asked for him: its answer must not bring him back.
  rosterLoads_.changed();
  // Found by id now: the rows may have moved while the host answered.
  auto rowIndex = [&cruID](const QVariantList &rows) {
    for (int i = kFixedRows; i < rows.size(); ++i)
      if (rows[i].toMap().value(kCruID).toString() == cruID) return i;
    return -1;
  };
  // This is -1 when a search hides the friend or a load has already dropped him. The lists below
  // are still cleaned in that case.
  const int shown = rowIndex(dataSource_);
  if (shown >= 0) dataSource_.removeAt(shown);
  // Every list the search restores from loses him too, so a cancelled
  // search does not bring him back, and so do the kept friends.
  const int kept = rowIndex(tempArray_);
  // The position in tempArray_ is looked up separately, because a filtered dataSource_ has other
  // positions: a friend shown at row 3 may be kept at row 5. The key lists hold no fixed rows, so
  // row 5 there means key 2, and removing it keeps keys and rows paired.
  if (kept >= 0) {
    tempArray_.removeAt(kept);
    tempPYArray_.removeAt(kept - kFixedRows);
    if (kept - kFixedRows < tempPlainArray_.size()) tempPlainArray_.removeAt(kept - kFixedRows);
  }
  detailData_.removeIf([&cruID](const QVariant &v) { return FriendSummary::cruID(v.toMap()) == cruID; });
  rebuildSummaryIndex();
  // Written again so that the stored friends lose him too, without waiting for the next load.
  Preferences::standard().setObject(QStringLiteral("selectFreinds"), detailData_);
  if (shown < 0) return;
  // The tables count friends from 0 in section 1, so row 4 of dataSource_ is row 1 there. The row
  // has already left dataSource_ at this point, so the tables find the lower row count when they
  // delete.
  const ui::IndexPath path{1, shown - kFixedRows};
  if (tableView_) tableView_->deleteRowsAtIndexPaths({path}, ui::TableView::RowAnimation::Left);
  if (searchController_ && searchController_->isShowingResults())
    searchController_->searchResultsTableView()->deleteRowsAtIndexPaths({path}, ui::TableView::RowAnimation::Left);
}
