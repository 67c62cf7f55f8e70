// The chat screen as a listener of the chat service: new, offline, sent and
// refused messages, read receipts, attachment states and account events, and
// the two kinds of reading it manages (the local read flag and the receipt
// sent to a one-to-one sender). Burn-after-reading messages are left to the
// member opening them; no bulk path reads or acknowledges them.
#include "Application.h"
#include "CameraPicker.h"
#include "ChatViewController.h"
#include "ChatMessageExt.h"
#include "ChatSendRefusals.h"
#include "Clock.h"
#include "DXMessageToolBar.h"
#include "Dispatch.h"
#include "ImChatService.h"
#include "MediaInfo.h"
#include "MessageModelManager.h"
#include "NotificationCenter.h"
#include "Value.h"

void ChatViewController::observeEvents() {
  // Router events from the cells end here.
  ResponderRouter::setNextResponder(view(), this);
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("applicationDidEnterBackground"),
                                                  [this](const Notification &) { applicationDidEnterBackground(); });
}

// ---------------------------------------------------------------- reading

bool ChatViewController::shouldMarkMessageAsRead() const {
  return ui::Application::shared().applicationState() != ui::Application::State::Background && !isInvisible_;
}

bool ChatViewController::shouldAckMessage(const ImMessagePtr &message, bool read) const {
  if (!message || message->chatType() != ImChatType::Chat || message->readReceiptSent()) return false;
  const QString me = Value::str(chatService().currentLogin().value(QStringLiteral("username")));
  if (message->isOutgoing() || message->sender() == me) return false;
  if (!shouldMarkMessageAsRead()) return false;
  switch (message->firstBody().bodyKind) {
    case ImBodyType::Video:
    case ImBodyType::Voice:
    case ImBodyType::Image:
      return read;
    default:
      return true;
  }
}

ImMessageList ChatViewController::messagesToAck(const ImMessageList &candidates) const {
  ImMessageList out;
  for (const ImMessagePtr &m : candidates)
    if (shouldAckMessage(m, false)) out << m;
  return out;
}

void ChatViewController::ackLoaded(const ImMessageList &candidates) {
  const ImMessageList due = messagesToAck(candidates);
  if (!due.isEmpty()) sendHasReadResponseForMessages(due);
}

void ChatViewController::sendHasReadResponseForMessages(const ImMessageList &messages) {
  if (!messageQueue_) return;
  ImChatService *chat = &chatService();
  QPointer<ImChatService> service(chat);
  messageQueue_->async([this, messages, service]() {
    ImMessageList due;
    for (const ImMessagePtr &m : messages)
      if (!ChatMessageExt::isBurnAfterReading(m)) due << m;
    if (due.isEmpty()) return;
    // The service lives on the main thread; it writes them all in one go on
    // its own queue and sends them once written.
    Dispatch::mainAsync(this, [service, due]() {
      if (service) service->sendReadReceipts(due);
    });
  });
}

void ChatViewController::markMessagesAsRead(const ImMessageList &messages) {
  if (!messageQueue_ || !conversation_) return;
  const ImConversationPtr conversation = conversation_;
  messageQueue_->async([messages, conversation]() {
    ImMessageList read;
    for (const ImMessagePtr &m : messages)
      if (!ChatMessageExt::isBurnAfterReading(m)) read << m;
    conversation->markRead(read, true);
  });
}

// ---------------------------------------------------------------- messages

void ChatViewController::onMessageReceived(const ImMessagePtr &message) {
  if (!message || !conversation_ || message->chatPeer() != conversation_->peer()) return;
  // Taken on the next turn with whatever else arrived: a burst costs one pass
  // of the table, one read mark and one receipt write a turn, not one a message.
  arrived_.append(message);
  if (arrivedPosted_) return;
  arrivedPosted_ = true;
  Dispatch::mainAsync(this, [this]() { takeArrived(); });
}

void ChatViewController::takeArrived() {
  arrivedPosted_ = false;
  const ImMessageList batch = arrived_.mid(0, kArrivalsPerTurn);
  arrived_.remove(0, batch.size());
  if (!arrived_.isEmpty()) {
    arrivedPosted_ = true;
    Dispatch::mainAsync(this, [this]() { takeArrived(); });
  }
  if (batch.isEmpty()) return;
  addMessages(batch);
  ImMessageList due;
  for (const ImMessagePtr &m : batch)
    if (shouldAckMessage(m, false)) due << m;
  if (!due.isEmpty()) sendHasReadResponseForMessages(due);
  if (shouldMarkMessageAsRead()) markMessagesAsRead(batch);
  // What arrives while the chat is open is fetched as a loaded page's
  // messages are: a video's thumbnail shows, a voice clip plays at the first tap.
  if (messageQueue_)
    messageQueue_->async([this, batch]() {
      for (const ImMessagePtr &m : batch) downloadMessageAttachments(m);
    });
}

void ChatViewController::takeAllArrived() {
  while (!arrived_.isEmpty()) takeArrived();
}

void ChatViewController::onOfflineMessagesReceived(const ImMessageList &messages) {
  if (messages.isEmpty()) return;
  // Those still waiting are stored already: the reload below brings them,
  // and counted only once they are rows it has room for them.
  takeAllArrived();
  if (shouldMarkMessageAsRead()) _markAllMessageAsRead(true);
  {
    QMutexLocker lock(&tagMutex_);
    chatTagDate_ = QDateTime();
  }
  loadMessagesBefore(nullptr, int(messages_.size() + messages.size()), false);
}

void ChatViewController::onMessageSent(const ImMessagePtr &message, const ImError &) {
  if (!message) return;
  // Only the row of the message changes, and only its state mark: its cell
  // lays out again (the mark follows the state), nothing is refilled.
  for (int i = 0; i < dataSource_.size(); ++i) {
    const ChatRow &row = dataSource_[i];
    if (!row.model || row.model->messageId() != message->msgId()) continue;
    if (row.model->message && row.model->message != message) row.model->message->setSendPhase(message->sendPhase());
    if (!tableView_) return;
    if (ui::TableViewCell *cell = tableView_->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(i, 0)))
      cell->setNeedsLayout();
    return;
  }
}

void ChatViewController::onSendRefused(const QString &messageId, const QString &peer, const ImError &error) {
  if (!error.isError() || !conversation_ || peer != conversation_->peer()) return;
  for (int i = 0; i < dataSource_.size(); ++i) {
    const MessageModelPtr &old = dataSource_[i].model;
    if (!old || !old->message || old->message->msgId() != messageId) continue;
    old->message->setSendPhase(ImSendState::Failed);
    dataSource_[i].model = modelFor(old->message);
    if (tableView_)
      tableView_->reloadRowsAtIndexPaths({ui::IndexPath::indexPathForRow(i, 0)}, ui::TableView::RowAnimation::None);
    break;
  }
  sayRefusal(error);
}

void ChatViewController::sayRefusal(const ImError &error) {
  const QString words = ChatSendRefusals::wordsFor(error);
  if (words.isEmpty()) return;
  // As long as a hint shows (ui::ViewController::showHint).
  constexpr double kHintSeconds = 2.0;
  const double now = Clock::instance().now();
  const auto said = refusalSaidAt_.constFind(words);
  if (said != refusalSaidAt_.constEnd() && now >= *said && now - *said < kHintSeconds) return;
  refusalSaidAt_.insert(words, now);
  showHint(words, float(50 - chatToolBar()->height()));
}

void ChatViewController::onReadReceipt(const ImReadReceipt &receipt) {
  // Only the peer of a one-to-one chat reads the member's messages here.
  if (conversationType_ != Chat || !conversation_ || receipt.from != conversation_->peer()) return;
  // Receipts come one a message (a whole burst of them when the peer reads
  // back): only the row read changes, newest rows first.
  for (int i = int(dataSource_.size()) - 1; i >= 0; --i) {
    const ChatRow &row = dataSource_[i];
    if (!row.model || !row.model->message || row.model->messageId() != receipt.readMessageId) continue;
    if (!row.model->message->isOutgoing()) return;
    if (ChatMessageExt::isBurnAfterReading(row.model->message)) {
      // The peer opened an own burn message: it goes here too.
      const QString id = row.model->messageId();
      removeOpenedOwnBurnMessage(id);
      return;
    }
    row.model->message->setReadReceiptSent(true);
    if (tableView_)
      tableView_->reloadRowsAtIndexPaths({ui::IndexPath::indexPathForRow(i, 0)}, ui::TableView::RowAnimation::None);
    return;
  }
}

void ChatViewController::onAttachmentStateChanged(const ImMessagePtr &message, const ImError &error) {
  if (!message || error.isError()) return;
  const ImMessageBody body = message->firstBody();
  switch (body.bodyKind) {
    case ImBodyType::Image:
    case ImBodyType::Video:
      if (body.thumbnailState == ImAttachmentState::Done) reloadTableViewDataWithMessage(message);
      break;
    case ImBodyType::Voice:
      if (body.downloadState == ImAttachmentState::Done) reloadTableViewDataWithMessage(message);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- account and app

void ChatViewController::stopMovieCapture() {
  CameraPicker *picker = imagePicker();
  if (picker && !picker->mediaTypes().isEmpty() && picker->mediaTypes().first() == QLatin1String(MediaInfo::kTypeMovie))
    picker->stopVideoCapture();
}

void ChatViewController::onLoggedInElsewhere() { stopMovieCapture(); }

void ChatViewController::onAccountRemoved() { stopMovieCapture(); }

void ChatViewController::applicationDidEnterBackground() {
  if (chatToolBar_) chatToolBar_->cancelTouchRecord();
  _markAllMessageAsRead(true);
}

void ChatViewController::didInterruptionRecordAudio() {
  if (chatToolBar_) chatToolBar_->cancelTouchRecord();
  _markAllMessageAsRead(true);
  EMCDDeviceManager &device = EMCDDeviceManager::sharedInstance();
  device.stopPlaying();
  device.disableProximitySensor();
  if (device.delegate() == this) device.setDelegate(nullptr);
  isPlayingAudio_ = false;
  if (tableView_) tableView_->reloadData();
}
