#include "ChatListViewController.h"
#include "GroupServerInfo.h"

#include <QLabel>
#include <QSet>
#include <QResizeEvent>
#include <algorithm>

#include "AlertController.h"
#include "ApiHttpClient.h"
#include "AppDelegateAccess.h"
#include "ChatListCell.h"
#include "ChatSendHelper.h"
#include "ImBusyTrace.h"
#include "ConvertToCommonEmoticonsHelper.h"
#include "Dispatch.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImageNamed.h"
#include "NSDateCategory.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "Application.h"
#include "BarButtonItem.h"
#include "CallOpener.h"
#include "CallViewController.h"
#include "ChatLocalNotificationInfo.h"
#include "ChatMessageExt.h"
#include "EMCDDeviceManager.h"
#include "EMSearchBar.h"
#include "EMSearchDisplayController.h"
#include "ImCallService.h"
#include "ImConversationSearch.h"
#include "RealtimeSearchUtil.h"
#include "RecordPermission.h"
#include "SearchBar.h"
#include "NetWorkingManager.h"
#include "NSStringNow.h"
#include "NotificationCenter.h"
#include "UIImageViewHeadImage.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "Preferences.h"
#include "RobotChatViewController.h"
#include "RobotManager.h"
#include "SlimeRefreshView.h"
#include "StatusHud.h"
#include "TabBarItem.h"
#include "Value.h"

namespace {
const QString kChatListCellId = QStringLiteral("chatListCell");
const QString kChatListWait = QStringLiteral("稍等...");
const QString kChatListLoadFailed = QStringLiteral("加载失败，请重试");
const QString kChatListNetworkFailed = QStringLiteral("网络异常");
}  // namespace

ChatListViewController::ChatListViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("消息"));
  setEdgesForExtendedLayout(EdgeNone);
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("login"),
                                                  [this](const Notification &) { userDidLoginSeccessed(); });
  // A call screen stores its call texts in the peer's conversation without
  // a message event: the rows show them at once.
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("insertCallMessage"),
                                                  [this](const Notification &) { refreshDataSource(); });
  registerNotifications();
}

ChatListViewController::~ChatListViewController() {
  NotificationCenter::defaultCenter().removeObserver(this);
  unregisterNotifications();
  // The call service outlives the list; it must not call a destroyed listener.
  CallViewController::callService().detachListener(this);
  if (walkTimer_) Clock::instance().cancel(walkTimer_);
  if (searchBar_) searchBar_->setDelegate(nullptr);
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

ImChatService &ChatListViewController::chatService() const { return ChatSendHelper::chatService(); }

void ChatListViewController::registerNotifications() {
  unregisterNotifications();
  ImCallService &calls = CallViewController::callService();
  calls.detachListener(this);
  calls.attachListener(this);
  chatService().attachListener(this);
}

void ChatListViewController::unregisterNotifications() { chatService().detachListener(this); }

void ChatListViewController::userDidLoginSeccessed() {
  chatService().loadLocalData();
  registerNotifications();
  refreshDataSource();
}

// ---------------------------------------------------------------- view

void ChatListViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString(), ui::BarButtonItem::Style::Plain, {}, this));
  chatService().loadConversations(true);
  removeEmptyConversationsFromDB();

  QWidget *root = view();
  EMSearchBar *bar = EMSearchBar::initWithFrame(QRect(0, 0, root->width(), int(kSearchBarHeight)), root);
  bar->setPlaceholder(QStringLiteral("搜索"));
  bar->setBackgroundColor(QColor::fromRgbF(0.747f, 0.756f, 0.751f));
  bar->setDelegate(this);
  searchBar_ = bar;

  // The table starts below the search bar, so the bar keeps its touches.
  auto *table = new ui::TableView(ui::TableView::Style::Plain, root);
  table->setBackgroundColor(Qt::white);
  table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
  // An empty footer of no height: no empty rows drawn below the last one.
  auto *footer = new QWidget;
  footer->resize(0, 0);
  table->setTableFooterView(footer);
  table->registerCellFactory(kChatListCellId, [] { return new ChatListCell(kChatListCellId); });
  table->setRowHeight(ChatListCell::kRowHeight);
  table->setDataSource(this);
  table->setDelegate(this);
  tableView_ = table;

  auto *slime = new SlimeRefreshView(table);
  slime->setListener(this);
  slime->setUpInset(0);
  slime->setMissWhenApplying(true);
  slime->setBodyColor(Qt::gray);
  slime->setSkinColor(Qt::gray);
  slime->setShadowColor(Qt::gray);
  slime->setLineWith(1);
  slime->setShadowBlur(4);
  slime->setBackgroundColor(Qt::white);
  slimeView_ = slime;

  // Built as the list has it; nothing in the app shows it.
  auto *state = new QWidget;
  state->setAutoFillBackground(true);
  state->setStyleSheet(QStringLiteral("background: rgba(255,199,199,128);"));
  auto *icon = new QLabel(state);
  icon->setPixmap(QPixmap::fromImage(ui::Image::named(QStringLiteral("messageSendFail"), QSize(20, 20))));
  icon->setGeometry(10, 12, 20, 20);
  auto *label = new QLabel(QStringLiteral("网络异常"), state);
  label->setStyleSheet(QStringLiteral("color: gray; font-size: 15px; background: transparent;"));
  label->setGeometry(35, 0, 200, 44);
  state->resize(int(table->width()), 44);
  networkStateView_ = state;

  setUpSearchController();
  root->installEventFilter(this);
  layoutViews();
}

void ChatListViewController::layoutViews() {
  if (!isViewLoaded()) return;
  const int w = view()->width(), h = view()->height();
  if (searchBar_) searchBar_->setGeometry(0, 0, w, int(kSearchBarHeight));
  if (tableView_) tableView_->setGeometry(0, int(kSearchBarHeight), w, std::max(0, h - int(kSearchBarHeight)));
}

bool ChatListViewController::eventFilter(QObject *watched, QEvent *event) {
  if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize) layoutViews();
  return BaseRootViewController::eventFilter(watched, event);
}

void ChatListViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  removeEmptyConversationsFromDB();
  refreshDataSource();
}

void ChatListViewController::isConnect(bool connected) {
  if (tableView_) tableView_->setTableHeaderView(connected ? nullptr : networkStateView_.data());
}

void ChatListViewController::networkChanged(int state) { isConnect(state != 0); }

// ---------------------------------------------------------------- rows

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
  // Nothing moved and no row changed: the table (and a swipe on it) stays;
  // the shown cells take names and robots learnt meanwhile.
  if (changed && tableView_) {
    ImBusyTrace::Scope reloadTrace(ImBusyTrace::ListReload);
    tableView_->reloadData();
  } else if (tableView_) {
    for (const ui::IndexPath &path : tableView_->indexPathsForVisibleRows()) {
      auto *cell = qobject_cast<ChatListCell *>(tableView_->cellForRowAtIndexPath(path));
      const ImConversationPtr conversation = dataSource_.value(path.row);
      if (cell && conversation) configureCell(cell, conversation);
    }
  }
  selfReLoadBadgeNumber();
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

void ChatListViewController::didPoped() { chatter_.clear(); }

// ---------------------------------------------------------------- deleting

void ChatListViewController::commitEditingStyle(ui::TableView *, ui::TableViewCell::EditingStyle style,
                                                const ui::IndexPath &indexPath) {
  if (style != ui::TableViewCell::EditingStyle::Delete) return;
  const ImConversationPtr conversation = dataSource_.value(indexPath.row);
  if (!conversation) return;
  // A message arriving while the sheet is up re-sorts the rows: the choice
  // acts on this conversation, wherever its row has gone.
  const QString peer = conversation->peer();
  auto *sheet = new ui::AlertController(QStringLiteral("删除消息"), QString(), ui::AlertController::Style::ActionSheet);
  QPointer<ChatListViewController> self(this);
  sheet->addAction(ui::AlertAction(QStringLiteral("删除消息列表"), ui::AlertAction::Style::Default, [self, peer] {
    if (self) self->deleteConversationWithChatter(peer, false);
  }));
  sheet->addAction(ui::AlertAction(QStringLiteral("删除消息列表和聊天记录"), ui::AlertAction::Style::Default, [self, peer] {
    if (self) self->deleteConversationWithChatter(peer, true);
  }));
  sheet->addAction(ui::AlertAction(QStringLiteral("取消"), ui::AlertAction::Style::Cancel));
  presentViewController(sheet, true);
}

void ChatListViewController::deleteConversationWithChatter(const QString &peer, bool deleteMessages) {
  int row = -1;
  for (int i = 0; i < dataSource_.size(); ++i) {
    if (dataSource_[i] && dataSource_[i]->peer() == peer) {
      row = i;
      break;
    }
  }
  // Gone meanwhile (a clear command, a refresh without it): nothing left to delete.
  if (row < 0) return;
  chatService().removeConversation(peer, deleteMessages, true);
  dataSource_.removeAt(row);
  if (tableView_) tableView_->deleteRowsAtIndexPaths({ui::IndexPath::indexPathForRow(row, 0)}, ui::TableView::RowAnimation::Fade);
}

// ---------------------------------------------------------------- opening

void ChatListViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (openingChat_) return;
  const ImConversationPtr conversation = dataSource_.value(indexPath.row);
  if (!conversation) return;
  openingChat_ = true;
  if (isViewLoaded()) view()->setEnabled(false);
  if (conversation->chatType() != ImChatType::Chat)
    openGroupConversation(conversation);
  else
    openMemberConversation(conversation);
}

void ChatListViewController::finishOpening() {
  openingChat_ = false;
  if (isViewLoaded()) view()->setEnabled(true);
}

void ChatListViewController::openGroupConversation(const ImConversationPtr &conversation) {
  ui::StatusHud::showBusyText(kChatListWait);
  const QString peer = conversation->peer();
  const int type = int(conversation->chatType());
  QPointer<ChatListViewController> self(this);
  chatService().fetchGroupInfoAsync(peer, [self, peer, type](const ImGroup &group, const ImError &error) {
    if (!self) return ui::StatusHud::hideStatus();
    if (error.isError() || group.groupId.isEmpty()) {
      ui::StatusHud::hideStatus();
      self->finishOpening();
      self->showHint(kChatListLoadFailed);
      return;
    }
    const QString title = group.title;
    GroupServerInfo::post({group.groupId}, [self, peer, type, title](const QVariant &reply, bool replied) {
          ui::StatusHud::hideStatus();
          if (!self) return;
          self->finishOpening();
          const QVariantMap envelope = reply.toMap();
          // A failed lookup opens nothing; the member may try again.
          if (!replied || Value::intValue(envelope.value(QStringLiteral("Result"))) != 1) {
            self->showHint(kChatListNetworkFailed);
            return;
          }
          auto *chat = ChatViewController::initWithChatterConversationTypeAndGroupInfo(peer, type, {});
          chat->setTitle(title);
          chat->setDelelgate(self);
          const QVariantList data = envelope.value(QStringLiteral("Data")).toList();
          const QVariantMap info = data.isEmpty() ? QVariantMap() : data.first().toMap();
          chat->setIsQZQ(GroupServerInfo::isCircleGroup(info));
          if (GroupServerInfo::isCircleGroup(info)) chat->setCircleID(GroupServerInfo::circleId(info));
          if (ui::NavigationController *nav = self->navigationController())
            nav->pushViewController(chat, true);
          else
            delete chat;
        });
  });
}

void ChatListViewController::pushMemberChat(const QString &peer, int type, const QVariantMap &entry) {
  // The chat goes to the conversation's own peer, whatever form the record's id has.
  ChatViewController *chat = ChatViewController::initWithChatter(peer, type, entry);
  chat->setTitle(Value::text(entry.value(QStringLiteral("yl3"))));
  chat->setDelelgate(this);
  chatter_ = peer;
  if (ui::NavigationController *nav = navigationController())
    nav->pushViewController(chat, true);
  else
    delete chat;
}

void ChatListViewController::openMemberConversation(const ImConversationPtr &conversation) {
  const QString peer = conversation->peer();
  const int type = int(conversation->chatType());
  Preferences &prefs = Preferences::standard();
  if (prefs.boolForKey(QStringLiteral("freindCanSelect"))) {
    // Ids match as texts: "0123" is another member than "123".
    for (const QVariant &v : prefs.objectForKey(QStringLiteral("selectFreinds")).toList()) {
      const QVariantMap entry = v.toMap();
      if (Value::str(entry.value(QStringLiteral("cruID"))) != peer) continue;
      pushMemberChat(peer, type, entry);
      finishOpening();
      return;
    }
  }
  ui::StatusHud::showBusyText(kChatListWait);
  QPointer<ChatListViewController> self(this);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("mobile/InstantMessaging/GetImListByIMIDStr"),
      {{QStringLiteral("ids"), peer}, {QStringLiteral("phone"), QStringLiteral("1")}},
      [self, peer, type](const QVariant &reply) {
        ui::StatusHud::hideStatus();
        if (!self) return;
        self->finishOpening();
        const QVariantList list = reply.typeId() == QMetaType::QVariantList ? reply.toList() : QVariantList();
        const QVariantMap first = list.isEmpty() ? QVariantMap() : list.first().toMap();
        const QVariant name = first.value(QStringLiteral("yl3"));
        if (first.isEmpty() || !name.isValid() || Value::isNull(name)) {
          self->showHint(kChatListLoadFailed);
          return;
        }
        self->pushMemberChat(peer, type, first);
      },
      [self](const WebError &) {
        ui::StatusHud::hideStatus();
        if (!self) return;
        self->finishOpening();
        self->showHint(kChatListNetworkFailed);
      });
}

// ---------------------------------------------------------------- push payloads

void ChatListViewController::goToChatterWithID(const QString &chatterId) {
  if (chatterId.isEmpty()) return;
  if (chatterId.size() >= kGroupIdMinLength) {
    openChat(chatterId, ChatViewController::GroupChat, QString());
    return;
  }
  OverlayHudAdd::showWithMessage(QStringLiteral("加载中..."));
  QPointer<ChatListViewController> self(this);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/GetUsersInfoByCRUID"), {{QStringLiteral("cruid"), chatterId}},
      [self, chatterId](const QVariant &reply) {
        ui::OverlayHud::dismiss();
        if (!self) return;
        // A null or missing name gives an untitled chat.
        const QVariant name = reply.toMap().value(QStringLiteral("Data")).toMap().value(QStringLiteral("yl3"));
        const QString title = (name.isValid() && !Value::isNull(name)) ? Value::str(name) : QString();
        self->openChat(chatterId, ChatViewController::Chat, title);
      },
      [](const WebError &) { ui::OverlayHud::dismiss(); });
}

void ChatListViewController::openChat(const QString &chatterId, int type, const QString &title) {
  ChatViewController *chat = ChatViewController::initWithChatter(chatterId, type, {});
  if (!title.isEmpty()) chat->setTitle(title);
  if (ui::NavigationController *nav = navigationController()) {
    nav->pushViewController(chat, true);
  } else {
    delete chat;
  }
}

// ---------------------------------------------------------------- alerts

void ChatListViewController::onMessageReceived(const ImMessagePtr &message) {
  setNeedsRefresh();
  if (!message) return;
  if (message->chatType() != ImChatType::Chat && !needShowNotification(message->chatPeer())) return;
  if (ui::Application::shared().applicationState() == ui::Application::State::Background)
    showNotificationWithMessage(message);
  else
    playSoundAndVibration();
}

bool ChatListViewController::needShowNotification(const QString &groupId) const {
  return !chatService().mutedGroupIds().contains(groupId);
}

void ChatListViewController::playSoundAndVibration() {
  const double now = Clock::instance().now();
  if (lastPlaySoundDate_ && now - *lastPlaySoundDate_ < kMinSoundInterval) return;
  lastPlaySoundDate_ = now;
  EMCDDeviceManager::sharedInstance().playNewMessageSound();
  EMCDDeviceManager::sharedInstance().playVibration();
}

void ChatListViewController::showNotificationWithMessage(const ImMessagePtr &message) {
  if (!message) return;
  const double now = Clock::instance().now();
  ui::LocalNotification notification;
  notification.fireDate = QDateTime::fromMSecsSinceEpoch(qint64(now * 1000));
  notification.timeZone = QTimeZone::systemTimeZone();
  // Never the sender or the text: the lock screen is not private.
  notification.alertBody = QStringLiteral("您有一条新消息");
  notification.alertAction = QStringLiteral("打开应用");
  if (!lastPlaySoundDate_ || now - *lastPlaySoundDate_ >= kMinSoundInterval) {
    notification.soundName = ui::LocalNotification::kDefaultSoundName;
    lastPlaySoundDate_ = now;
  }
  notification.userInfo = ChatLocalNotificationInfo::of(*message);
  ui::Application &app = ui::Application::shared();
  app.scheduleLocalNotification(notification);
  app.setApplicationIconBadgeNumber(app.applicationIconBadgeNumber() + 1);
}

// ---------------------------------------------------------------- commands

bool ChatListViewController::isTrustedDeleteCommand(const ImMessage &message) const {
  const QString me = Value::str(chatService().currentLogin().value(QStringLiteral("username")));
  return ChatCommandMessage::isTrustedDeleteAllMessages(message, me);
}

void ChatListViewController::handleCommand(const ImMessagePtr &message) {
  if (!message || !isTrustedDeleteCommand(*message)) return;
  const QString target = message->sender();
  // The open chat with that peer clears itself.
  if (!chatter_.isEmpty() && chatter_ == target) return;
  deleteAllmessagesWithChatter(target);
}

void ChatListViewController::onCommandMessageReceived(const ImMessagePtr &message) { handleCommand(message); }

void ChatListViewController::deleteAllmessagesWithChatter(const QString &chatter) {
  if (chatter.isEmpty()) return;
  chatService().removeConversation(chatter, true, true);
  if (tableView_) tableView_->reloadData();
}

void ChatListViewController::onOfflineCommandMessagesReceived(const ImMessageList &messages) {
  if (messages.isEmpty()) return;
  // A new batch replaces the walk under way.
  if (walkTimer_) Clock::instance().cancel(walkTimer_);
  walkTimer_ = 0;
  index_ = 0;
  cmdArray_ = messages;
  showWithIndex();
}

void ChatListViewController::showWithIndex() {
  walkTimer_ = 0;
  if (index_ < cmdArray_.size()) {
    handleCommand(cmdArray_.at(index_));
    QPointer<ChatListViewController> self(this);
    walkTimer_ = Clock::instance().schedule(kOfflineCommandPause, [self] {
      if (self) self->showWithIndex();
    });
  }
  ++index_;
}

// ---------------------------------------------------------------- calls

bool ChatListViewController::canRecord() { return ChatViewController::canRecord(); }

void ChatListViewController::onCallStateChanged(const ImCallSession &session, int, const ImError &) {
  // The service also reports the member's own outgoing call at Ringing: that
  // one is the call screen's, not a call coming in.
  if (session.callPhase != ImCallStatus::Ringing || session.isCaller) return;
  // The permission is asked only when no picker is open.
  const bool picker = Preferences::standard().boolForKey(QStringLiteral("isShowPicker"));
  const bool record = !picker && canRecord();
  const bool active = ui::Application::shared().applicationState() == ui::Application::State::Active;
  CallViewController *screen = CallOpener::takeIncomingCall(session, this, record, active);
  if (!screen) return;
  if (ui::NavigationController *nav = navigationController())
    if (auto *chat = qobject_cast<ChatViewController *>(nav->topViewController())) chat->setIsInvisible(true);
}

// ---------------------------------------------------------------- search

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
