// The chat list's search: the bar, the names looked up for it, the result
// cells and opening a result.
#include "ChatListViewController.h"
#include "ChatListCell.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "NavigationController.h"
#include "EMSearchBar.h"
#include "EMSearchDisplayController.h"
#include "ImConversationSearch.h"
#include "RealtimeSearchUtil.h"
#include "SearchBar.h"
#include "NetWorkingManager.h"
#include "NotificationCenter.h"
#include "NSStringNow.h"
#include "UIImageViewHeadImage.h"
#include "RobotChatViewController.h"
#include "RobotManager.h"
#include "Value.h"
#include "ImChatService.h"

EMSearchBar *ChatListViewController::searchBar() const { return searchBar_; }
EMSearchDisplayController *ChatListViewController::searchController() const { return searchController_; }

void ChatListViewController::setUpSearchController() {
  auto *search = EMSearchDisplayController::initWithSearchBar(searchBar_, this);
  searchController_ = search;
  search->searchResultsTableView()->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
  search->searchResultsTableView()->registerCellFactory(QStringLiteral("ChatListCell"),
                                                        [] { return new ChatListCell(QStringLiteral("ChatListCell")); });
  QPointer<ChatListViewController> self(this);
  search->setCellForRowAtIndexPathCompletion([self](ui::TableView *table, const ui::IndexPath &path) {
    return self ? self->searchResultCell(table, path) : nullptr;
  });
  search->setHeightForRowAtIndexPathCompletion(
      [](ui::TableView *table, const ui::IndexPath &path) { return ChatListCell::tableViewHeightForRowAtIndexPath(table, path); });
  search->setDidSelectRowAtIndexPathCompletion([self](ui::TableView *table, const ui::IndexPath &path) {
    table->deselectRowAtIndexPath(path, true);
    if (!self) return;
    if (self->searchBar_) self->searchBar_->resignFirstResponder();
    self->openSearchResult(path);
  });
  // A search of the member who leaves is not the next member's.
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("userDidLogOff"), [self](const Notification &) {
    if (!self || !self->searchBar_ || !self->searchController_) return;
    self->searchBarCancelButtonClicked(self->searchBar_);
    self->searchController_->resultsSource().clear();
    self->searchController_->searchResultsTableView()->reloadData();
    self->searchController_->setActive(false, false);
  });
}

ui::TableViewCell *ChatListViewController::searchResultCell(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  auto *cell = qobject_cast<ChatListCell *>(
      tableView->dequeueReusableCellWithIdentifier(QStringLiteral("ChatListCell"), indexPath));
  const auto conversation = searchController_->resultsSource().value(indexPath.row).value<ImConversationPtr>();
  if (!cell || !conversation) return cell;
  const QString peer = conversation->peer();
  setCellPeer(cell, conversation);
  if (conversation->chatType() != ImChatType::Chat) {
    QString placeholder = QStringLiteral("groupPublicHeader");
    for (const ImGroup &group : chatService().joinedGroups()) {
      if (group.groupId != peer) continue;
      // The group's own title is the name shown, not an id to look up again.
      cell->setName(group.title);
      cell->setShowsNameAsGiven(true);
      placeholder = group.isPublicGroup ? QStringLiteral("groupPublicHeader") : QStringLiteral("groupPrivateHeader");
      break;
    }
    cell->setPlaceholderImage(ui::Image::named(placeholder));
  } else {
    // A member's row looks the name up as the list's rows do: never the bare id.
    cell->setPlaceholderImage(ui::Image::named(QStringLiteral("moren")));
  }
  cell->setDetailMsg(subTitleMessageByConversation(conversation));
  cell->setTime(lastMessageTimeByConversation(conversation));
  cell->setUnreadCount(unreadMessageCountByConversation(conversation));
  cell->setBackgroundColor(indexPath.row % 2 == 1 ? QColor(246, 246, 246) : QColor(Qt::white));
  cell->setNeedsLayout();
  return cell;
}

void ChatListViewController::openSearchResult(const ui::IndexPath &indexPath) {
  if (!searchController_) return;
  const auto conversation = searchController_->resultsSource().value(indexPath.row).value<ImConversationPtr>();
  if (!conversation) return;
  const QString peer = conversation->peer();
  ChatViewController *chat = nullptr;
  if (RobotManager::sharedInstance().isRobotWithUsername(peer)) {
    chat = RobotChatViewController::initWithChatter(peer, int(conversation->chatType()));
    chat->setTitle(RobotManager::sharedInstance().getRobotNickWithUsername(peer));
  } else {
    chat = ChatViewController::initWithChatter(peer, int(conversation->chatType()));
    chat->setTitle(ImConversationSearch::showName(*conversation));
  }
  if (ui::NavigationController *nav = navigationController())
    nav->pushViewController(chat, true);
  else
    delete chat;
}

bool ChatListViewController::searchBarShouldBeginEditing(ui::SearchBar *searchBar) {
  searchBar->setShowsCancelButton(true, true);
  return true;
}

void ChatListViewController::searchBarTextDidBeginEditing(ui::SearchBar *) { lookUpSearchNames(); }

void ChatListViewController::lookUpSearchNames() {
  if (lookingUpSearchNames_) return;
  // Rows never shown have had no name lookup yet: their members are asked in
  // one roster request, so the search finds them by name too.
  QStringList ids;
  for (const ImConversationPtr &c : dataSource_) {
    if (!c || c->chatType() != ImChatType::Chat) continue;
    const QString peer = c->peer();
    if (!UIImageViewHeadImage::isMemberId(peer) || !NSStringNow::userNameForCRUID(peer).isEmpty()) continue;
    if (RobotManager::sharedInstance().isRobotWithUsername(peer)) continue;
    ids << peer;
  }
  if (ids.isEmpty()) return;
  lookingUpSearchNames_ = true;
  QPointer<ChatListViewController> self(this);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("mobile/InstantMessaging/GetImListByIMIDStr"),
      {{QStringLiteral("ids"), ids.join(QLatin1Char(','))}, {QStringLiteral("phone"), QStringLiteral("1")}},
      [self](const QVariant &reply) {
        if (!self) return;
        self->lookingUpSearchNames_ = false;
        for (const QVariant &v : reply.toList()) {
          const QVariantMap entry = v.toMap();
          const QString id = Value::text(entry.value(QStringLiteral("cruID")));
          const QString name = Value::text(entry.value(QStringLiteral("yl3")));
          if (!id.isEmpty() && !name.isEmpty()) NSStringNow::saveUserName(name, id);
        }
        // The text typed meanwhile is matched again with the names now known.
        if (self->searchBar_ && !self->searchBar_->text().isEmpty())
          self->searchBarTextDidChange(self->searchBar_, self->searchBar_->text());
      },
      [self](const WebError &) {
        if (self) self->lookingUpSearchNames_ = false;
      });
}

void ChatListViewController::searchBarTextDidChange(ui::SearchBar *, const QString &searchText) {
  // The names are read here, on the main thread: the search thread only
  // ever sees this snapshot, never the live rows or the name lookups.
  QPointer<ChatListViewController> self(this);
  RealtimeSearchUtil::currentUtil()->realtimeSearchWithSource<ImConversationPtr>(
      &dataSource_, searchText,
      [](const ImConversationPtr &c) -> std::optional<QString> {
        if (!c) return std::nullopt;
        return ImConversationSearch::showName(*c);
      },
      [self](const std::optional<ImConversationList> &found) {
        if (!found || !self || !self->searchController_) return;
        QVariantList &results = self->searchController_->resultsSource();
        results.clear();
        for (const ImConversationPtr &c : *found) results.append(QVariant::fromValue(c));
        self->searchController_->searchResultsTableView()->reloadData();
      });
}

void ChatListViewController::searchBarSearchButtonClicked(ui::SearchBar *searchBar) { searchBar->resignFirstResponder(); }

void ChatListViewController::searchBarCancelButtonClicked(ui::SearchBar *searchBar) {
  searchBar->setText(QString());
  RealtimeSearchUtil::currentUtil()->realtimeSearchStop();
  searchBar->resignFirstResponder();
  searchBar->setShowsCancelButton(false, true);
}
