#include "ChatListViewController.h"
#include "ChatListViewIds.h"
#include <QLabel>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include "ChatListCell.h"
#include "ChatSendHelper.h"
#include "ImChatService.h"
#include "ImageNamed.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "Application.h"
#include "BarButtonItem.h"
#include "CallOpener.h"
#include "CallViewController.h"
#include "EMSearchBar.h"
#include "ImCallService.h"
#include "NotificationCenter.h"
#include "Preferences.h"
#include "Screen.h"
#include "SlimeRefreshView.h"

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
  showLinkState();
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
  // A screenful of cells made while the list waits: the first messages of a
  // fresh list fill cells instead of making them all in one turn.
  table->prepareCellsAhead(kChatListCellId, int(std::ceil(ui::Screen::height() / ChatListCell::kRowHeight)) + 1);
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

  setUpSearchController();
  viewDidLayoutSubviews();
  showLinkState();
}

QWidget *ChatListViewController::makeNetworkStateView() {
  auto *state = new QWidget;
  state->setAutoFillBackground(true);
  state->setStyleSheet(QStringLiteral("background: rgba(255,199,199,128);"));
  auto *icon = new QLabel(state);
  icon->setPixmap(QPixmap::fromImage(ui::Image::named(QStringLiteral("messageSendFail"), QSize(20, 20))));
  icon->setGeometry(10, 12, 20, 20);
  auto *label = new QLabel(QStringLiteral("网络异常"), state);
  label->setStyleSheet(QStringLiteral("color: gray; font-size: 15px; background: transparent;"));
  label->setGeometry(35, 0, 200, 44);
  return state;
}

void ChatListViewController::viewDidLayoutSubviews() {
  // The search bar across the top, the list below it to the page's bottom.
  const int w = view()->width(), h = view()->height();
  if (searchBar_) searchBar_->setGeometry(0, 0, w, int(kSearchBarHeight));
  if (tableView_) tableView_->setGeometry(0, int(kSearchBarHeight), w, std::max(0, h - int(kSearchBarHeight)));
}

void ChatListViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  removeEmptyConversationsFromDB();
  refreshDataSource();
  showLinkState();
  // Still hidden while it is about to show: what it missed comes in now.
  if (tableBehind_ && tableView_) {
    tableBehind_ = false;
    reread_.clear();
    tableView_->reloadData();
  }
}

void ChatListViewController::isConnect(bool connected) {
  if (!tableView_) return;
  const bool shown = networkStateView_ && tableView_->tableHeaderView() == networkStateView_;
  if (connected) {
    if (shown) tableView_->setTableHeaderView(nullptr);  // the table lets go of it
    return;
  }
  if (shown) return;
  QWidget *state = makeNetworkStateView();
  state->resize(tableView_->width(), 44);
  networkStateView_ = state;
  tableView_->setTableHeaderView(state);
}

void ChatListViewController::showLinkState() {
  // Only a connected link hides it: signing in, reconnecting and signed out
  // (the host refused the saved sign-in) all leave messages unsent.
  isConnect(chatService().state() == ImChatService::State::LoggedIn);
}

void ChatListViewController::networkChanged(int state) { isConnect(state != 0); }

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
