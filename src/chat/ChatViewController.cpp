/*
 * Carries a chat screen from its opening to its end: construction opens the conversation,
 * viewDidLoad brings the queue, listeners and views, and the destructor detaches them. The getters
 * for the table, the pull view and the input bar build them on first use, and other methods rely
 * on that. Appearing and disappearing drive the read marks, the navigation bar's colour and the
 * draft. The draft sits in the preferences while the chat is closed and in the input bar while it
 * is open; draftSettled_ tells whether the bar's text still has to be stored.
 */
#include "ChatViewController.h"
#include "ChatMessageExt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "Application.h"
#include "BarButtonItem.h"
#include "ChatInputTextView.h"
#include "ChatSendHelper.h"
#include "Dispatch.h"
#include "ImCallService.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImageNamed.h"
#include "MessageModelManager.h"
#include "NSDateCategory.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "PageOpener.h"
#include "Preferences.h"
#include "SlimeRefreshView.h"
#include "Value.h"
#include "ViewAnimator.h"

namespace {
const QColor kChatBackground(248, 248, 248);
// ChatViewBurn.cpp sets the same navigation bar with its own copies of this green and red, so a
// change here belongs there too.
const QColor kChatBarGreen(12, 176, 50);
const QColor kChatBarBurnRed(205, 48, 48);

}  // namespace

// ---------------------------------------------------------------- draft

QString ChatDraft::keyForChatter(const QString &chatter) {
  const QVariantMap me = Preferences::standard().dictionaryForKey(QStringLiteral("userInfo"));
  // The member's own id is part of the key, so two accounts on one device keep separate drafts:
  // own id 7 and peer 42 give "chatter:7_42".
  return QStringLiteral("chatter:%1_%2").arg(Value::str(me.value(QStringLiteral("cruID"))), chatter);
}

QString ChatDraft::textForChatter(const QString &chatter) {
  return Preferences::standard().stringForKey(keyForChatter(chatter));
}

void ChatDraft::storeText(const QString &chatter, const QString &text) {
  Preferences::standard().setString(keyForChatter(chatter), text);
}

// ---------------------------------------------------------------- opening

ChatViewController *ChatViewController::initWithChatter(const QString &chatter, int conversationType) {
  return new ChatViewController(chatter, conversationType);
}

ChatViewController *ChatViewController::initWithChatterIsGroup(const QString &chatter, bool isGroup) {
  return new ChatViewController(chatter, isGroup ? GroupChat : Chat);
}

ChatViewController *ChatViewController::initWithChatter(const QString &chatter, int conversationType,
                                                        const QVariantMap &info) {
  auto *chat = new ChatViewController(chatter, conversationType);
  chat->info_ = info;
  // The two factories above do not make this call; this one and the group one do.
  chat->observeCallRequests();
  return chat;
}

ChatViewController *ChatViewController::initWithChatterConversationTypeAndGroupInfo(const QString &chatter,
                                                                                    int conversationType,
                                                                                    const QVariantList &groupInfo) {
  auto *chat = new ChatViewController(chatter, conversationType);
  chat->groupInfo_ = groupInfo;
  chat->observeCallRequests();
  return chat;
}

ChatViewController::ChatViewController(const QString &chatter, int conversationType)
    : chatter_(chatter), conversationType_(conversationType) {
  setEdgesForExtendedLayout(EdgeBottom);
  setHidesBottomBarWhenPushed(true);
  isPlayingAudio_ = false;
  // The clamp keeps the cast within 0 to 2: a type of 5 opens as 2, and -1 opens as 0.
  conversation_ = chatService().openConversation(chatter_, ImChatType(std::clamp(conversationType, 0, 2)));
  _markAllMessageAsRead(true);
  isYHJF_ = false;
}

ChatViewController::~ChatViewController() {
  // Jobs under way use the screen: let them end first. What they hand to
  // the main thread is dropped with the screen.
  if (messageQueue_) messageQueue_->drain();
  // A screen closed without its back button keeps what was typed.
  storeDraft();
  // The table is not destroyed here, so without this it could still call a screen whose own part
  // is already gone.
  if (tableView_) {
    tableView_->setDelegate(nullptr);
    tableView_->setDataSource(nullptr);
  }
  if (slimeView_) slimeView_->setListener(nullptr);
  NotificationCenter::defaultCenter().removeObserver(this);
  if (isViewLoaded()) EMCDDeviceManager::sharedInstance().stopPlaying();
  // The device manager is shared, and another chat may have made itself the delegate in its
  // viewDidLoad; that one must stay.
  if (EMCDDeviceManager::sharedInstance().delegate() == this) EMCDDeviceManager::sharedInstance().setDelegate(nullptr);
  chatService().detachListener(this);
  ImClient::shared().callService().detachListener(this);
  if (conversationType_ == ChatRoom && !isKicked_) {
    ImChatService *chat = &chatService();
    // The answer may come after the screen is gone, so the callback holds a copy of the room's id
    // and a guarded pointer to the service, and nothing of the screen. The stored conversation is
    // removed whatever the error says.
    const QString room = chatter_;
    QPointer<ImChatService> service(chat);
    chat->leaveChatRoomAsync(room, [service, room](const ImError &) {
      if (service) service->removeConversation(room, true);
    });
  }
}

ImChatService &ChatViewController::chatService() const { return ChatSendHelper::chatService(); }

ImChatType ChatViewController::messageType() const {
  return conversationType_ < 3 && conversationType_ >= 0 ? ImChatType(conversationType_) : ImChatType::Chat;
}

QDateTime ChatViewController::chatTagDate() const {
  // The copy is made under the lock that clearChatLocally takes to reset the date.
  QMutexLocker lock(&tagMutex_);
  return chatTagDate_;
}

// ---------------------------------------------------------------- view

void ChatViewController::viewDidLoad() {
  ImageViewController::viewDidLoad();
  navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(
      QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("fanhui")))), ui::BarButtonItem::Style::Plain,
      [this]() { pop(); }, this));
  // The handler captures the bare screen, which holds only because the destructor removes its
  // observers.
  NotificationCenter::defaultCenter().addObserver(
      this, QString::fromLatin1(ui::Application::kDidBecomeActiveNotification),
      [this](const Notification &) { reloadData(); });

  managers_.clear();
  view()->setAutoFillBackground(true);
  QPalette pal = view()->palette();
  pal.setColor(QPalette::Window, kChatBackground);
  view()->setPalette(pal);

  EMCDDeviceManager::sharedInstance().setDelegate(this);
  // Detaching first makes the step repeatable: a screen already on the list is not attached a
  // second time.
  chatService().detachListener(this);
  chatService().attachListener(this);
  ImClient::shared().callService().detachListener(this);
  ImClient::shared().callService().attachListener(this);

  // Must exist before the first page is requested below, since history is read on this queue.
  messageQueue_ = std::make_unique<Dispatch::SerialQueue>(kMessageQueueLabel);
  isScrollToBottom_ = true;

  setupBarButtonItem();

  // Called for their effect of building the views. The table comes before the bar, so the bar, a
  // later child of the same view, is stacked above it.
  tableView();
  setUpLongPress();
  slimeView();
  chatToolBar();
  viewDidLayoutSubviews();

  restoreDraft();
  // chatToolBar() leaves the more panel without a delegate, so code that builds a bar has to set
  // it, as rebuildChatToolBar does.
  if (auto *more = qobject_cast<DXChatBarMoreView *>(chatToolBar()->moreView())) more->setDelegate(this);

  // Before the first page, so that own burn messages the peer has opened are out of the store when
  // the page is read.
  getYHJFNumber();
  // The newest, whatever their times: a sender's clock may run ahead of ours.
  loadMessagesBefore(nullptr, kPageSize, false);

  observeEvents();
  observeBurnAndClear();
  // Groups and calls
  observeGroupsAndCalls();
}

void ChatViewController::setupBarButtonItem() {
  navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString(), ui::BarButtonItem::Style::Plain, {}, this));
  // Every type but 0 counts as a group here, so a chat room gets this button as well.
  if (isChatGroup()) {
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(
        QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("group_manage")))), ui::BarButtonItem::Style::Plain,
        [this]() { manageGroup(); }, this));
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("didChangeGroupName"),
                                                    [this](const Notification &n) {
                                                      didChangeGroupName(Value::str(n.objectValue));
                                                    });
  } else {
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(QStringLiteral("资料"), ui::BarButtonItem::Style::Plain,
                                                                  [this]() { ziliao(); }, this));
  }
}

void ChatViewController::restoreDraft() {
  // Shown once: the stored text moves into the bar and an empty one stays.
  const QString draft = ChatDraft::textForChatter(chatter_);
  DXMessageToolBar *bar = chatToolBar();
  bar->inputTextView()->setText(draft);
  // As if typed: the bar grows and a restored text comes with its send button.
  bar->textViewDidChange(bar->inputTextView());
  ChatDraft::storeText(chatter_, QString());
  // From here on the bar holds the only copy of the text, and storeDraft has to run again before
  // the screen goes.
  draftSettled_ = false;
}

void ChatViewController::storeDraft() {
  // The flag starts out true, so a screen destroyed before its view was loaded does not overwrite
  // the stored draft with an empty text.
  if (draftSettled_) return;
  draftSettled_ = true;
  // The pointer is read directly because chatToolBar() would build a new bar during teardown. With
  // no bar left, an empty text is stored.
  ChatDraft::storeText(chatter_, chatToolBar_ && chatToolBar_->inputTextView() ? chatToolBar_->inputTextView()->text()
                                                                               : QString());
}

ui::TableView *ChatViewController::tableView() {
  // The pointer is guarded, so it turns null when the table is deleted with its parent.
  if (!tableView_) {
    auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
    table->setDelegate(this);
    table->setDataSource(this);
    table->setBackgroundColor(kChatBackground);
    // An empty footer of no height: no empty rows drawn below the last one.
    auto *footer = new QWidget;
    footer->resize(0, 0);
    table->setTableFooterView(footer);
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    // Mouse presses in a scroll area arrive at its viewport, so the filter that hides the keyboard
    // sits there and not on the table.
    table->viewport()->installEventFilter(this);
    table->show();
    tableView_ = table;
  }
  return tableView_;
}

SlimeRefreshView *ChatViewController::slimeView() {
  if (!slimeView_) {
    auto *slime = new SlimeRefreshView(tableView());
    slime->setListener(this);
    slime->setUpInset(0);
    slime->setMissWhenApplying(true);
    slime->setBodyColor(Qt::gray);
    slime->setSkinColor(Qt::gray);
    slime->setLineWith(1);
    slime->setShadowBlur(4);
    slime->setShadowColor(Qt::gray);
    slimeView_ = slime;
  }
  return slimeView_;
}

DXMessageToolBar *ChatViewController::chatToolBar() {
  if (!chatToolBar_) {
    const double h = DXMessageToolBar::defaultHeight();
    // The burn mode is read once, as the bar and its panel are made. Switching it therefore goes
    // through rebuildChatToolBar, which clears chatToolBar_ and calls this again.
    auto *bar = new DXMessageToolBar(QRect(0, int(view()->height() - h), view()->width(), int(h)), isYHJF_, view());
    bar->setDelegate(this);
    auto *more = new DXChatBarMoreView(QRect(0, int(h), bar->width(), 80), isChatGroup() ? 1 : 0, isYHJF_);
    more->setStyleSheet(QStringLiteral("background: rgb(240,242,247);"));
    bar->setMoreView(more);
    bar->show();
    chatToolBar_ = bar;
  }
  return chatToolBar_;
}

ChatInputTextView *ChatViewController::inputTextView() { return chatToolBar()->inputTextView(); }

void ChatViewController::viewDidLayoutSubviews() {
  const int w = view()->width(), h = view()->height();
  // The bar keeps its height and its bottom edge on the view's bottom.
  const int barHeight = chatToolBar()->height();
  // A chat read at its newest message stays there when the window changes
  // its size, instead of leaving the newest under the bar.
  const QScrollBar *scroll = tableView()->verticalScrollBar();
  // Read before the resize below, which changes the scroll bar's range. When all rows fit, value
  // and maximum are equal and this counts as the end.
  const bool atEnd = scroll->value() >= scroll->maximum();
  // With a view 600 high and a bar of 46, the bar starts at 554 and the table takes the 554 above
  // it.
  chatToolBar()->setFrame(QRect(0, h - barHeight, w, barHeight));
  tableView()->setGeometry(0, 0, w, h - barHeight);
  if (atEnd) scrollViewToBottom(false);
}

void ChatViewController::didChangeFrameToHeight(double toHeight) {
  if (!isViewLoaded()) return;
  const int h = view()->height();
  const int barHeight = int(toHeight);
  // Position and width stay as they are; only the height follows the bar, so a bar of 126 in a
  // view 600 high leaves the table 474.
  QRect target = tableView()->QWidget::geometry();
  target.setHeight(h - barHeight);
  // The last message stays above the bar: scrolled again once the table has
  // its new height (the more or emoji panel would cover it otherwise).
  QPointer<ChatViewController> self(this);
  ui::ViewAnimator::animateFrame(tableView(), target, 0.3, [self] {
    if (self) self->scrollViewToBottom(false);
  });
  scrollViewToBottom(false);
}

bool ChatViewController::eventFilter(QObject *watched, QEvent *event) {
  // The type first: while the table is being destroyed its viewport still
  // sends events, and the table must not be reached then.
  if (event->type() == QEvent::MouseButtonPress && tableView_ && watched == tableView_->viewport()) keyBoardHidden();
  // The event goes on to the base class, so hiding the keyboard does not by itself use up the
  // press.
  return ImageViewController::eventFilter(watched, event);
}

void ChatViewController::keyBoardHidden() {
  if (chatToolBar_) chatToolBar_->endEditing(true);
}

void ChatViewController::setNavigationBarColor(const QColor &color) {
  if (ui::NavigationController *nav = navigationController()) nav->navigationBar()->setBarTintColor(color);
}

void ChatViewController::viewWillAppear(bool animated) {
  ImageViewController::viewWillAppear(animated);
  Preferences::standard().setBool(QStringLiteral("isShowPicker"), false);
  // The navigation bar belongs to the whole stack, so the colour is set at each appearance and put
  // back to green on disappearing.
  setNavigationBarColor(isYHJF_ ? kChatBarBurnRed : kChatBarGreen);
  // A false flag holds for one appearance: the reading position is kept, and the flag returns to
  // true so that the next appearance scrolls again.
  if (isScrollToBottom_)
    scrollViewToBottom(false);
  else
    isScrollToBottom_ = true;
  setIsInvisible(false);
}

void ChatViewController::viewDidAppear(bool animated) {
  ImageViewController::viewDidAppear(animated);
  if (!inputFocusOnReturn_) return;
  // Cleared before use, so the focus is taken for one return and not at later appearances.
  inputFocusOnReturn_ = false;
  chatToolBar()->inputTextView()->becomeFirstResponder();
}

void ChatViewController::viewWillDisappear(bool animated) {
  ImageViewController::viewWillDisappear(animated);
  setNavigationBarColor(kChatBarGreen);
  _markAllMessageAsRead(true);
  EMCDDeviceManager::sharedInstance().disableProximitySensor();
  setIsInvisible(true);
}

void ChatViewController::viewDidDisappear(bool animated) {
  ImageViewController::viewDidDisappear(animated);
  // Gone from its stack another way than the back button: keep the draft.
  ui::NavigationController *nav = navigationController();
  // A page pushed on top leaves this screen in the stack, and the draft is then left alone.
  if (!nav || !nav->viewControllers().contains(this)) storeDraft();
}

void ChatViewController::setIsInvisible(bool invisible) {
  isInvisible_ = invisible;
  // Hiding sets the flag and nothing more; becoming visible also handles the receipts and read
  // marks of what came in meanwhile.
  if (invisible) return;
  ackLoaded(messages_);
  _markAllMessageAsRead(true);
}

void ChatViewController::_markAllMessageAsRead(bool read) {
  if (!conversation_) return;
  // One store write for all: an offline batch into the open chat leaves
  // thousands, and a write each held the window for seconds.
  ImMessageList due;
  // Only messages with the opposite flag are fetched, so nothing is rewritten. Burn messages are
  // left out because opening one in chatYHJFCellPressed is what marks it read.
  for (const ImMessagePtr &m : conversation_->fetchStoredMessagesWithRead(!read))
    if (!ChatMessageExt::isBurnAfterReading(m)) due << m;
  conversation_->markRead(due, read);
}

// ---------------------------------------------------------------- navigation

void ChatViewController::pop() {
  setNavigationBarColor(kChatBarGreen);
  // Copied out because no member may be touched once the pop has released the screen.
  ChatViewControllerDelegate *delegate = delelgate_;
  // The draft first: the pop may release the screen.
  draftSettled_ = false;
  // The cleared flag forces this store even if one ran earlier. It sets the flag again, so
  // viewDidDisappear and the destructor do not store twice.
  storeDraft();
  if (ui::NavigationController *nav = navigationController()) nav->popViewController(true);
  if (delegate) delegate->didPoped();
}

void ChatViewController::ziliao() {
  pages::push(this, pages::MemberDetail{.cruid = chatter_, .donotShowChatButton = true});
}

void ChatViewController::back() {
  // Opening the screen opens a conversation even when nothing is said, so one without a last
  // message is removed on the way out.
  if (conversation_ && !conversation_->lastMessage()) chatService().removeConversation(chatter_, false);
  if (ui::NavigationController *nav = navigationController()) nav->popViewController(true);
}

void ChatViewController::showRoomContact() { keyBoardHidden(); }

void ChatViewController::hideImagePicker() {
  // Deleted later, since the picker may still be in the middle of the call that led here.
  if (imagePicker()) imagePicker()->deleteLater();
  setIsInvisible(false);
}

void ChatViewController::waitForMessageQueue() {
  // Draining ends the queued jobs, and the next line delivers what they posted to the main thread,
  // so this must be called there. Jobs that those events start are not waited for.
  if (messageQueue_) messageQueue_->drain();
  QCoreApplication::sendPostedEvents();
}
