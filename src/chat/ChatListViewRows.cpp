// The chat list's rows: conversations read from the store (only those changed
// since the last pass), their order, subtitles, times and unread counts, the
// cells, and the refresh that follows the chat service.
#include "ChatListViewController.h"
#include "ChatListViewIds.h"
#include <QSet>
#include <algorithm>
#include "AppDelegateAccess.h"
#include "ChatListCell.h"
#include "ImBusyTrace.h"
#include "ConvertToCommonEmoticonsHelper.h"
#include "Dispatch.h"
#include "ImChatService.h"
#include "ImageNamed.h"
#include "NSDateCategory.h"
#include "UIImageViewHeadImage.h"
#include "RobotManager.h"
#include "SlimeRefreshView.h"
#include "TabBarItem.h"

void ChatListViewController::removeEmptyConversationsFromDB() {
  const QHash<QString, qint64> times = chatService().lastMessageTimes();
  ImConversationList empty;
  for (const ImConversationPtr &c : chatService().conversationList())
    if (!times.contains(c->peer())) empty.append(c);
  // The service's own list must follow, or the removed rows would still show.
  if (!empty.isEmpty()) chatService().removeConversations(empty, true, true);
}

void ChatListViewController::removeChatroomConversationsFromDB() {
  ImConversationList rooms;
  for (const ImConversationPtr &c : chatService().conversationList())
    if (c->chatType() == ImChatType::ChatRoom) rooms.append(c);
  if (!rooms.isEmpty()) chatService().removeConversations(rooms, true, true);
}

// Newest first; a conversation without messages counts as time 0. Only the
// conversations written since the last pass are read again (their latest
// message and unread count); the others keep what was read, so a refresh
// costs the rows that changed plus a pass over the cached keys.
bool ChatListViewController::updateRows() {
  ImChatService &chat = chatService();
  const quint64 version = chat.changeVersion();
  bool everything = !rowsKnown_;
  const QStringList changedPeers = everything ? QStringList() : chat.conversationsChangedSince(seenVersion_, &everything);
  const ImConversationList all = chat.conversationList();
  bool changed = everything || all.size() != dataSource_.size();
  if (everything) {
    tableBehind_ = true;  // every row was read anew: the table reloads
    // One query each for all rows; digests are read as rows are shown.
    const QHash<QString, qint64> times = chat.lastMessageTimes();
    const QHash<QString, int> counts = chat.unreadCounts();
    stale_.clear();
    staleSet_.clear();
    rows_.clear();
    rows_.reserve(all.size());
    for (const ImConversationPtr &c : all) {
      RowSummary &r = rows_[c->peer()];
      const auto t = times.constFind(c->peer());
      r.hasLast = t != times.cend();
      r.time = r.hasLast ? *t : 0;
      r.unread = counts.value(c->peer(), 0);
    }
  } else {
    for (const QString &peer : changedPeers)
      if (!staleSet_.contains(peer)) {
        staleSet_.insert(peer);
        stale_ << peer;
      }
    for (const ImConversationPtr &c : all)
      if (!rows_.contains(c->peer()) && !staleSet_.contains(c->peer())) {
        staleSet_.insert(c->peer());
        stale_ << c->peer();
      }
    // Read together: a receive writing meanwhile holds the store up once, not once a row.
    const QStringList reread = stale_.mid(0, kRowsPerPass);
    stale_.remove(0, reread.size());
    for (const QString &peer : reread) staleSet_.remove(peer);
    QHash<QString, std::pair<ImMessagePtr, int>> read;
    if (!reread.isEmpty()) {
      ImBusyTrace::Scope readTrace(ImBusyTrace::ListRead);
      read = chat.conversationSummaries(reread);
    }
    QHash<QString, ImConversationPtr> byPeer;
    if (!reread.isEmpty())
      for (const ImConversationPtr &c : all) byPeer.insert(c->peer(), c);
    for (const QString &peer : reread) {
      const ImConversationPtr c = byPeer.value(peer);
      if (!c) continue;  // gone meanwhile
      const auto [last, unread] = read.value(peer);
      RowSummary &r = rows_[peer];
      r = RowSummary();
      r.hasLast = last != nullptr;
      r.time = last ? last->timeMs() : 0;
      r.unread = unread;
      r.described = true;
      r.detail = subTitleMessageByConversation(c, last);
      reread_.insert(peer);
      changed = true;
    }
    if (!stale_.isEmpty()) setNeedsRefresh();  // the rest on the next turn of the loop
    if (rows_.size() > all.size()) {
      QSet<QString> present;
      present.reserve(all.size());
      for (const ImConversationPtr &c : all) present.insert(c->peer());
      rows_.removeIf([&](const auto &it) { return !present.contains(it.key()); });
      changed = true;
    }
  }
  seenVersion_ = version;
  rowsKnown_ = true;
  std::vector<std::pair<qint64, ImConversationPtr>> keyed;
  keyed.reserve(size_t(all.size()));
  for (const ImConversationPtr &c : all) keyed.emplace_back(rows_.value(c->peer()).time, c);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
  ImConversationList out;
  out.reserve(qsizetype(keyed.size()));
  for (auto &k : keyed) out.append(std::move(k.second));
  if (!changed && out != dataSource_) changed = true;
  dataSource_ = std::move(out);
  return changed;
}

void ChatListViewController::fetchRoster() {
  // One request of each at a time, however many refreshes a burst brings.
  if (fetchingRoster_) return;
  fetchingRoster_ = true;
  QPointer<ChatListViewController> self(this);
  chatService().fetchMyGroupsAsync([self](const ImGroupList &, const ImError &error) {
    if (!self) return;
    if (error.isError()) {
      self->fetchingRoster_ = false;
      return;
    }
    self->chatService().fetchContactsAsync([self](const ImContactList &, const ImError &e) {
      if (!self) return;
      self->fetchingRoster_ = false;
      if (e.isError()) return;
      self->showRows(self->updateRows());
    });
  });
}

ImConversationList ChatListViewController::loadDataSource() {
  updateRows();
  fetchRoster();
  return dataSource_;
}

void ChatListViewController::showRows(bool changed) {
  const int shown = tableView_ ? tableView_->numberOfRowsInSection(0) : 0;
  if (tableView_ && !tableView_->isVisible()) {
    // Out of sight (a chat open over the list, another tab): the rows and the
    // badge follow, the table only when it shows again.
    tableBehind_ = tableBehind_ || changed;
  } else if (tableView_ && (tableBehind_ || shown > dataSource_.size())) {
    ImBusyTrace::Scope reloadTrace(ImBusyTrace::ListReload);
    tableBehind_ = false;
    reread_.clear();
    tableView_->reloadData();
  } else if (tableView_) {
    // Rows that came are added below the others, then only the rows on
    // screen that changed are filled again (a row whose place now holds
    // another conversation, or whose conversation was read again), whatever
    // the burst did to the rest. Nothing moved and no row changed: the table
    // (and a swipe on it) stays; the shown cells take names and robots
    // learnt meanwhile.
    ImBusyTrace::Scope reloadTrace(ImBusyTrace::ListReload);
    if (shown < dataSource_.size()) {
      QList<ui::IndexPath> added;
      added.reserve(dataSource_.size() - shown);
      for (int row = shown; row < dataSource_.size(); ++row) added << ui::IndexPath::indexPathForRow(row, 0);
      tableView_->insertRowsAtIndexPaths(added);
      changed = true;
    }
    updateVisibleRows(changed);
  }
  selfReLoadBadgeNumber();
}

void ChatListViewController::updateVisibleRows(bool changed) {
  const QSet<QString> reread = std::exchange(reread_, {});
  bool moved = false;
  for (const ui::IndexPath &path : tableView_->indexPathsForVisibleRows()) {
    auto *cell = qobject_cast<ChatListCell *>(tableView_->cellForRowAtIndexPath(path));
    const ImConversationPtr conversation = dataSource_.value(path.row);
    if (!cell || !conversation) continue;
    const bool other = cell->chatter() != conversation->peer();
    moved = moved || other;
    if (!changed || other || reread.contains(conversation->peer())) {
      configureCell(cell, conversation);
      continue;
    }
    // Its own row, unchanged: only a robot learnt meanwhile shows.
    const QString name = cell->name();
    const bool asGiven = cell->showsNameAsGiven();
    setCellPeer(cell, conversation);
    if (cell->name() != name || cell->showsNameAsGiven() != asGiven) cell->setNeedsLayout();
  }
  if (!moved) return;
  // A row's place now holds another conversation: an open delete button or a
  // selection would act on it, so both go, as with a reload.
  tableView_->showDeleteConfirmationForRowAtIndexPath({});
  const ui::IndexPath selected = tableView_->indexPathForSelectedRow();
  if (selected.isValid()) tableView_->deselectRowAtIndexPath(selected, false);
}

void ChatListViewController::refreshDataSource() {
  ImBusyTrace::Scope trace(ImBusyTrace::ListRefresh);
  refreshPending_ = false;
  ++refreshCount_;
  const bool changed = updateRows();
  fetchRoster();
  showRows(changed);
  hideHud();
}

void ChatListViewController::setNeedsRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QPointer<ChatListViewController> self(this);
  Dispatch::mainAsync([self] {
    if (self && self->refreshPending_) self->refreshDataSource();
  });
}

QString ChatListViewController::subTitleMessageByConversation(const ImConversationPtr &conversation) const {
  return subTitleMessageByConversation(conversation, conversation ? conversation->lastMessage() : nullptr);
}

QString ChatListViewController::subTitleMessageByConversation(const ImConversationPtr &, const ImMessagePtr &last) const {
  if (!last) return QString();
  if (last->customFields().contains(QStringLiteral("isYHJF"))) return QStringLiteral("一条悄悄话");
  const QList<ImMessageBody> bodies = last->bodies();
  if (bodies.isEmpty()) return QString();
  const ImMessageBody &body = bodies.last();
  switch (body.bodyKind) {
    case ImBodyType::Text:
      if (RobotManager::sharedInstance().isRobotMenuMessage(*last))
        return RobotManager::sharedInstance().getRobotMenuMessageDigest(*last);
      return ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(body.text);
    case ImBodyType::Image:
      return QStringLiteral("[图片]");
    case ImBodyType::Video:
      return QStringLiteral("[视频]");
    case ImBodyType::Location:
      return QStringLiteral("[位置]");
    case ImBodyType::Voice:
      return QStringLiteral("[语音]");
    default:
      return QString();
  }
}

QString ChatListViewController::lastMessageTimeByConversation(const ImConversationPtr &conversation) const {
  const ImMessagePtr last = conversation ? conversation->lastMessage() : nullptr;
  if (!last) return QString();
  return NSDateCategory::formattedTimeFromTimeInterval(last->timeMs());
}

qint64 ChatListViewController::unreadMessageCountByConversation(const ImConversationPtr &conversation) const {
  return conversation ? conversation->unreadTotal() : 0;
}

void ChatListViewController::selfReLoadBadgeNumber() {
  // The counts the rows hold, read as their conversations changed.
  if (!rowsKnown_) updateRows();
  qint64 unread = 0;
  for (const ImConversationPtr &c : dataSource_) unread += rows_.value(c->peer()).unread;
  AppDelegateAccess *app = AppDelegateAccess::current();
  if (!app || !app->newsItem()) return;
  app->newsItem()->setBadgeValue(unread > 0 ? QString::number(unread) : QString());
}

int ChatListViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

ui::TableViewCell *ChatListViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                 const ui::IndexPath &indexPath) {
  auto *cell = qobject_cast<ChatListCell *>(tableView->dequeueReusableCellWithIdentifier(kChatListCellId, indexPath));
  const ImConversationPtr conversation = dataSource_.value(indexPath.row);
  if (cell && conversation) configureCell(cell, conversation);
  return cell;
}

void ChatListViewController::configureCell(ChatListCell *cell, const ImConversationPtr &conversation) {
  cell->setPlaceholderImage(ui::Image::named(conversation->chatType() == ImChatType::Chat ? QStringLiteral("moren")
                                                                                          : QStringLiteral("morenqun")));
  setCellPeer(cell, conversation);
  auto row = rows_.find(conversation->peer());
  if (row == rows_.end()) {
    // Not in the rows read yet (a conversation made since): read it alone.
    cell->setDetailMsg(subTitleMessageByConversation(conversation));
    cell->setTime(lastMessageTimeByConversation(conversation));
    cell->setUnreadCount(unreadMessageCountByConversation(conversation));
  } else {
    if (!row->described) {
      row->detail = subTitleMessageByConversation(conversation);
      row->described = true;
    }
    cell->setDetailMsg(row->detail);
    cell->setTime(row->hasLast ? NSDateCategory::formattedTimeFromTimeInterval(row->time) : QString());
    cell->setUnreadCount(row->unread);
  }
  cell->setNeedsLayout();
}

void ChatListViewController::setCellPeer(ChatListCell *cell, const ImConversationPtr &conversation) {
  const QString peer = conversation->peer();
  cell->setChatter(peer);
  // Cells are reused: each row sets every mode.
  cell->setName(peer);
  cell->setShowsNameAsGiven(false);
  cell->setShowsPlaceholderAvatar(false);
  // A robot is no member: looked up as one (its id is group-length) it would show no name.
  // Only such ids make the robot cache ask the service; a member-length id is
  // checked against the robots already known.
  RobotManager &robots = RobotManager::sharedInstance();
  const bool robot = conversation->chatType() == ImChatType::Chat &&
                     (UIImageViewHeadImage::isMemberId(peer) ? robots.robotSource().contains(peer.toLower())
                                                             : robots.isRobotWithUsername(peer));
  if (robot) {
    cell->setName(robots.getRobotNickWithUsername(peer));
    cell->setShowsNameAsGiven(true);
    cell->setShowsPlaceholderAvatar(true);
  }
}

double ChatListViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  return ChatListCell::tableViewHeightForRowAtIndexPath(tableView, indexPath);
}

void ChatListViewController::scrollViewDidScroll(ui::TableView *) {
  if (slimeView_) slimeView_->onScroll();
}

void ChatListViewController::scrollViewDidEndDragging(ui::TableView *) {
  if (slimeView_) slimeView_->onDragEnd();
}

void ChatListViewController::onRefreshStart(SlimeRefreshView *view) {
  refreshDataSource();
  if (view) view->finishRefresh();
}

void ChatListViewController::onOfflineMessagesReceived(const ImMessageList &) { setNeedsRefresh(); }
void ChatListViewController::onUnreadCountChanged() { setNeedsRefresh(); }
void ChatListViewController::onGroupListUpdated(const ImGroupList &, const ImError &) { setNeedsRefresh(); }

void ChatListViewController::onGroupLeft(const ImGroup &group, int reason, const ImError &) {
  constexpr int kDissolved = 1;
  if (reason != kDissolved || group.groupId.isEmpty()) return;
  chatService().removeConversation(group.groupId, false, true);
  setNeedsRefresh();
}

void ChatListViewController::didPoped() { chatter_.clear(); }
