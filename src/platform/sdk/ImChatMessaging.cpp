// Messages of ImChatService: the store and its conversations, and sending
// with its outcome.
#include "Dispatch.h"
#include "ImChatListener.h"
#include "ImChatMessagingChecks.h"
#include "ImChatService.h"
#include "ImChatStore.h"
#include "ImTransport.h"
#include "Log.h"
#include "Preferences.h"
#include "PrivateFiles.h"
#include <QDir>
#include <QJsonObject>

std::shared_ptr<ImChatStore> ImChatService::store() const {
  QMutexLocker lock(&mutex_);
  return store_;
}

QString ImChatService::ownAccount() const { return currentLogin().value(QStringLiteral("username")).toString(); }

// Per account, as the app keeps a member's own flags ("<id>_isOver").
static QString greetingKey(const QString &storage, const QString &account) {
  return storage + QLatin1Char('.') + account + QStringLiteral("_greetingTaken");
}

bool ImChatService::greetingTaken(const QString &account) const {
  return Preferences::standard().boolForKey(greetingKey(storage_, account));
}

void ImChatService::setGreetingTaken(const QString &account) {
  if (!account.isEmpty()) Preferences::standard().setBool(greetingKey(storage_, account), true);
}

bool ImChatService::openStore(const QString &account) {
  if (!imMessagingValidAccount(account)) return false;
  if (auto s = store(); s && QDir(s->directory()).dirName() == account) return true;
  const QString parent = QDir(Preferences::dataDirectory()).filePath(storage_);
  const QString dir = QDir(parent).filePath(account);
  PrivateFiles::makePrivateDir(parent);  // the store makes its own folder private
  QString error;
  std::shared_ptr<ImChatStore> s = ImChatStore::open(dir, &error);
  if (!s) return false;
  const int failed = s->failInterrupted();
  if (failed > 0) Log::line(QStringLiteral("messaging: %1 interrupted sends marked failed").arg(failed));
  s->onUnreadChanged = [this]() { unreadChanged(); };
  // A deleted message still being prepared stops holding up those behind it.
  s->onMessagesRemoved = [this](const QString &peer) {
    QMetaObject::invokeMethod(this, [this, peer]() { deliverInOrder(peer); }, Qt::QueuedConnection);
  };
  QMutexLocker lock(&mutex_);
  store_ = s;
  conversations_ = s->conversations();
  return true;
}

void ImChatService::closeStore() {
  // Batches not begun are dropped, one being written ends first; none of them
  // is confirmed (the host sends them again and the store knows them then).
  *liveEpoch_ = ++receiveEpoch_;
  receiveQueue_.drain();
  {
    QMutexLocker lock(&receivedMutex_);
    received_.clear();
  }
  std::shared_ptr<ImChatStore> old;
  {
    QMutexLocker lock(&mutex_);
    old.swap(store_);
    conversations_.clear();
    groups_.clear();
    robots_.clear();
  }
  if (old) {
    old->onUnreadChanged = nullptr;
    old->onMessagesRemoved = nullptr;
  }
  receiving_ = 0;
  held_.clear();
  incoming_.clear();
  offlineOpen_ = false;
  offlineMessages_.clear();
  offlineCommands_.clear();
  offlineReceipts_.clear();
}

void ImChatService::unreadChanged() {
  // Coalesced: many changes in one turn of the loop give one event.
  if (unreadPosted_.exchange(true)) return;
  Dispatch::mainAsync(this, [this]() {
    unreadPosted_ = false;
    notify([](ImChatListener *l) { l->onUnreadCountChanged(); });
  });
}

ImConversationList ImChatService::loadConversations(bool appendToChat) {
  std::shared_ptr<ImChatStore> s = store();
  if (!s) return {};
  const ImConversationList all = s->conversations();
  if (appendToChat) {
    QMutexLocker lock(&mutex_);
    conversations_ = all;
  }
  return all;
}

ImConversationList ImChatService::conversationList() const {
  QMutexLocker lock(&mutex_);
  return conversations_;
}

ImConversationPtr ImChatService::openConversation(const QString &peer, ImChatType type) {
  std::shared_ptr<ImChatStore> s = store();
  if (!s || peer.isEmpty()) return nullptr;
  ImConversationPtr c = s->conversation(peer, type, true);
  if (!c) return nullptr;
  QMutexLocker lock(&mutex_);
  if (!conversations_.contains(c)) conversations_.append(c);
  return c;
}

bool ImChatService::removeConversation(const QString &peer, bool deleteMessages, bool appendToChat) {
  std::shared_ptr<ImChatStore> s = store();
  if (!s || !s->removeConversation(peer, deleteMessages)) return false;
  // What the member deleted is not sent again when the link comes back, even
  // where its messages stay in the history.
  if (onOwnThread()) forgetUnansweredOf(peer);
  else QMetaObject::invokeMethod(this, [this, peer]() { forgetUnansweredOf(peer); }, Qt::QueuedConnection);
  if (appendToChat) {
    QMutexLocker lock(&mutex_);
    conversations_.removeIf([&](const ImConversationPtr &c) { return c->peer() == peer; });
  }
  return true;
}

QHash<QString, qint64> ImChatService::lastMessageTimes() const {
  std::shared_ptr<ImChatStore> s = store();
  return s ? s->lastTimes() : QHash<QString, qint64>();
}

QHash<QString, int> ImChatService::unreadCounts() const {
  std::shared_ptr<ImChatStore> s = store();
  return s ? s->unreadCounts() : QHash<QString, int>();
}

QHash<QString, std::pair<ImMessagePtr, int>> ImChatService::conversationSummaries(const QStringList &peers) const {
  std::shared_ptr<ImChatStore> s = store();
  QHash<QString, std::pair<ImMessagePtr, int>> out;
  if (!s) return out;
  const QHash<QString, ImChatStore::Summary> all = s->summaries(peers);
  for (auto it = all.cbegin(); it != all.cend(); ++it) out.insert(it.key(), {it->last, it->unread});
  return out;
}

quint64 ImChatService::changeVersion() const {
  std::shared_ptr<ImChatStore> s = store();
  return s ? s->changeVersion() : 0;
}

QStringList ImChatService::conversationsChangedSince(quint64 version, bool *everything) const {
  std::shared_ptr<ImChatStore> s = store();
  if (s) return s->peersChangedSince(version, everything);
  *everything = true;
  return {};
}

bool ImChatService::removeConversations(const ImConversationList &list, bool deleteMessages, bool appendToChat) {
  bool all = true;
  for (const ImConversationPtr &c : list)
    if (c) all = removeConversation(c->peer(), deleteMessages, appendToChat) && all;
  return all;
}

bool ImChatService::insertLocalMessage(const ImMessagePtr &m) {
  std::shared_ptr<ImChatStore> s = store();
  if (!s || !m) return false;
  {
    QMutexLocker l(&m->mutex_);
    if (m->timeMs_ == 0) m->timeMs_ = qint64(Clock::instance().now() * 1000);
    if (m->sender_.isEmpty() && m->outgoing_) m->sender_ = ownAccount();
  }
  bool fresh = false;
  if (!s->insert(m, &fresh)) return false;
  if (fresh) {
    QMutexLocker lock(&mutex_);
    ImConversationPtr c = s->conversation(m->chatPeer(), m->chatType(), false);
    if (c && !conversations_.contains(c)) conversations_.append(c);
  }
  return fresh || s->update(m);
}

ImMessagePtr ImChatService::sendMessageAsync(const ImMessagePtr &m, ProgressCallback progress, SendCompletion completion) {
  if (!m) return m;
  {
    QMutexLocker l(&m->mutex_);
    m->outgoing_ = true;
    m->read_ = true;
    m->sendPhase_ = ImSendState::Sending;
    if (m->peer_.isEmpty()) m->peer_ = m->receiver_;
  }
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { startSend(m, progress, completion); }, Qt::QueuedConnection);
  } else {
    startSend(m, progress, completion);
  }
  return m;
}

ImMessagePtr ImChatService::resendMessageAsync(const ImMessagePtr &m, ProgressCallback progress, SendCompletion completion) {
  return sendMessageAsync(m, std::move(progress), std::move(completion));
}

struct ImChatService::OutgoingSend {
  ImMessagePtr message;
  SendCompletion finish;
  quint64 session = 0;
  bool ready = false;  // prepared and uploaded: its frame may go
  bool ended = false;  // failed, or its frame went
  bool command = false;  // kept apart from the chat messages, never deleted by the member
  bool earlierUploads = false;  // names what an earlier send uploaded
};

void ImChatService::startSend(const ImMessagePtr &m, ProgressCallback progress, SendCompletion completion) {
  const QString me = ownAccount();
  // Sent anew (a tap on its mark): this send's outcome is the one that counts.
  forgetUnanswered(m->msgId());
  {
    QMutexLocker l(&m->mutex_);
    m->sender_ = me;
    if (m->chatType_ != ImChatType::Chat) m->groupSender_ = me;
    m->timeMs_ = qint64(Clock::instance().now() * 1000);
  }
  // Every outcome is written first, then told: the completion, the listeners.
  // A command is no chat message: it is never stored as one nor opens a
  // conversation (the outgoing queue below keeps it until the host has it).
  const bool command = m->firstBody().bodyKind == ImBodyType::Command;
  SendCompletion finish = [this, completion, command](const ImMessagePtr &msg, const ImError &e) {
    msg->setSendPhase(e.isError() ? ImSendState::Failed : ImSendState::Delivered);
    // A message the member deleted meanwhile has no row left to write to.
    if (auto s = store(); !command && s && isStillStored(msg) && !s->update(msg))
      Log::line(QStringLiteral("messaging: send state not stored"));
    if (completion) completion(msg, e);
    notify([msg, e](ImChatListener *l) { l->onMessageSent(msg, e); });
    if (e.isError() && !imMessagingTransportError(e) && e.code() != ImError::NotLoggedIn &&
        e.code() != ImError::StoreFailed && e.code() != ImError::TransferFailed &&
        e.code() != ImError::InvalidArgument && e.code() != ImError::MessageDeleted) {
      const QString id = msg->msgId(), peer = msg->chatPeer();
      notify([id, peer, e](ImChatListener *l) { l->onSendRefused(id, peer, e); });
    }
  };
  auto later = [this, &finish, m](const ImError &e) { Dispatch::mainAsync(this, [finish, m, e]() { finish(m, e); }); };
  std::shared_ptr<ImChatStore> s = store();
  if (!s || me.isEmpty()) {
    m->setSendPhase(ImSendState::Failed);
    return later(ImError::make(ImError::NotLoggedIn));
  }
  if (!imMessagingValidId(m->msgId()) || m->bodies().isEmpty()) {
    m->setSendPhase(ImSendState::Failed);
    return later(ImError::make(ImError::InvalidArgument));
  }
  if (const ImError preview = prepareAttachmentPreview(m); preview.isError()) {
    m->setSendPhase(ImSendState::Failed);
    s->insert(m);
    return later(preview);
  }
  bool fresh = false;
  if (!command && (!s->insert(m, &fresh) || (!fresh && !s->update(m)))) {
    m->setSendPhase(ImSendState::Failed);
    return later(ImError::make(ImError::StoreFailed));
  }
  if (fresh) {
    ImConversationPtr c = s->conversation(m->chatPeer(), m->chatType(), true);
    QMutexLocker lock(&mutex_);
    if (c && !conversations_.contains(c)) conversations_.append(c);
  }
  // A command is kept until the host has it: one given while the connection
  // is down goes when it returns, also after a restart.
  if (command) {
    const QString id = m->msgId();
    if (!s->addOutgoingCommand(id, wireFrame(m))) Log::line(QStringLiteral("messaging: command not kept"));
    finish = [s, id, finish](const ImMessagePtr &msg, const ImError &e) {
      if (!e.isError() || !imMessagingTransportError(e)) s->removeOutgoingCommand(id);
      finish(msg, e);
    };
  }
  if (state() != State::LoggedIn || !transport_->isOpen()) return later(ImError::make(ImError::ConnectionLost));
  auto slot = std::make_shared<OutgoingSend>();
  slot->message = m;
  slot->finish = finish;
  slot->session = session_;
  slot->command = command;
  {
    const ImMessageBody b = m->firstBody();
    slot->earlierUploads = b.hasAttachment() && (!b.remoteUrl.isEmpty() || !b.thumbnailRemoteUrl.isEmpty());
  }
  const QString peer = m->chatPeer();
  outgoing_[peer].push_back(slot);
  // A failure ends the send at once and lets the messages behind it go. A
  // send the member's deletion ended has been told already.
  auto fail = [this, slot, peer](const ImError &e) {
    if (slot->ended) return;
    slot->ended = true;
    slot->finish(slot->message, e);
    deliverInOrder(peer);
  };
  if (progress) progress(0);
  prepareAttachmentsAsync(m, [this, m, slot, peer, fail, progress](const ImError &prepared) {
    if (slot->ended) return;
    if (slot->session != session_) return fail(ImError::make(ImError::ConnectionLost));
    if (prepared.isError()) return fail(prepared);
    if (!slot->command && !isStillStored(m)) return fail(ImError::make(ImError::MessageDeleted));
    uploadAttachments(m, [this, slot, peer, fail, progress](const ImError &e) {
      if (slot->ended) return;
      if (slot->session != session_) return fail(ImError::make(ImError::ConnectionLost));
      if (e.isError()) return fail(e);
      if (progress) progress(1);
      slot->ready = true;
      deliverInOrder(peer);
    });
  });
}

void ImChatService::deliverInOrder(const QString &peer) {
  // Looked up again each turn: a completion told here may start another send.
  for (;;) {
    auto it = outgoing_.find(peer);
    if (it == outgoing_.end()) return;
    if (it->empty()) {
      outgoing_.erase(it);
      return;
    }
    const std::shared_ptr<OutgoingSend> slot = it->front();
    // One the member deleted goes no further, prepared or not, and holds up
    // nothing behind it.
    const bool deleted = !slot->ended && !slot->command && !isStillStored(slot->message);
    if (!slot->ended && !slot->ready && !deleted) return;
    it->pop_front();
    if (slot->ended) continue;
    slot->ended = true;
    if (deleted) {
      slot->finish(slot->message, ImError::make(ImError::MessageDeleted));
      continue;
    }
    if (slot->session != session_) {
      slot->finish(slot->message, ImError::make(ImError::ConnectionLost));
      continue;
    }
    sendFrame(slot->message, slot->finish, slot->earlierUploads);
  }
}

QJsonObject ImChatService::wireFrame(const ImMessagePtr &m) {
  return QJsonObject{{"op", "msg"},
                     {"id", m->msgId()},
                     {"to", m->receiver()},
                     {"chatType", int(m->chatType())},
                     {"body", m->firstBody().toWire()},
                     {"ext", QJsonObject::fromVariantMap(m->customFields())}};
}

void ImChatService::sendFrame(const ImMessagePtr &m, SendCompletion finish, bool earlierUploads) {
  auto seq = std::make_shared<qint64>(0);
  *seq = transport_->request(wireFrame(m), [this, m, finish, seq, earlierUploads](const QJsonObject &, const ImError &e) {
    // Refused as naming files the host does not have: what an earlier send
    // uploaded for it (one refused beyond the member's bounds, sent again
    // later) was swept, unnamed, after its hour. Uploaded anew, once.
    if (e.code() == ImError::InvalidArgument && earlierUploads && forgetUploads(m)) {
      return uploadAttachments(m, [this, m, finish](const ImError &uploaded) {
        if (uploaded.isError()) return finish(m, uploaded);
        if (!isStillStored(m)) return finish(m, ImError::make(ImError::MessageDeleted));
        sendFrame(m, finish);
      });
    }
    // The frame went out and no answer came: the host may have it. (A
    // command is kept in the store until the host has it: flushCommands.)
    if (*seq != 0 && (e.code() == ImError::Timeout || e.code() == ImError::ConnectionLost) &&
        m->firstBody().bodyKind != ImBodyType::Command)
      keepUnanswered(m, *seq);
    finish(m, e);
    if (e.code() == ImError::Timeout) dropStalledLink();
  });
}

bool ImChatService::forgetUploads(const ImMessagePtr &m) {
  ImMessageBody b = m->firstBody();
  if (!b.hasAttachment() || (b.remoteUrl.isEmpty() && b.thumbnailRemoteUrl.isEmpty())) return false;
  b.remoteUrl.clear();
  b.thumbnailRemoteUrl.clear();
  m->setBody(0, b);
  if (auto s = store(); s && isStillStored(m)) s->update(m);
  return true;
}

void ImChatService::dropStalledLink() {
  // The link may still hold the frame unsent (a network gone under an open
  // socket) and pass it on when it carries again, after the member saw it
  // failed and maybe deleted it. It is dropped with what it holds; the next
  // link sends again what the member kept, under its id.
  transport_->abortLink();
}

void ImChatService::keepUnanswered(const ImMessagePtr &m, qint64 seq) {
  forgetUnanswered(m->msgId());
  unanswered_.push_back({m, seq});
  if (unanswered_.size() > size_t(kUnansweredKept)) unanswered_.pop_front();
}

void ImChatService::forgetUnanswered(const QString &msgId) {
  for (auto it = unanswered_.begin(); it != unanswered_.end(); ++it) {
    if (it->message->msgId() != msgId) continue;
    unanswered_.erase(it);
    return;
  }
}

void ImChatService::forgetUnansweredOf(const QString &peer) {
  std::erase_if(unanswered_, [&](const Unanswered &u) { return u.message->chatPeer() == peer; });
}

bool ImChatService::isStillStored(const ImMessagePtr &m) const {
  const std::shared_ptr<ImChatStore> s = store();
  QMutexLocker l(&m->mutex_);
  // Deleting a message (alone, with its chat's history or its conversation)
  // cuts it from the store.
  return s && m->store_.lock() == s;
}

void ImChatService::handleLateReply(qint64 seq, const QJsonObject &, const ImError &e) {
  for (auto it = unanswered_.begin(); it != unanswered_.end(); ++it) {
    if (it->seq != seq) continue;
    const ImMessagePtr m = it->message;
    unanswered_.erase(it);
    // A late refusal leaves the message failed, as it reads already.
    if (!e.isError()) settleDelivered(m);
    return;
  }
}

void ImChatService::settleDelivered(const ImMessagePtr &m) {
  if (m->sendPhase() == ImSendState::Delivered) return;
  m->setSendPhase(ImSendState::Delivered);
  if (auto s = store(); s && !s->update(m)) Log::line(QStringLiteral("messaging: send state not stored"));
  notify([m](ImChatListener *l) { l->onMessageSent(m, ImError()); });
}

void ImChatService::resendUnanswered() {
  // Under their ids: the host answers ok for one it has and delivers it no second time.
  std::deque<Unanswered> waiting;
  waiting.swap(unanswered_);
  for (const Unanswered &u : waiting) {
    const ImMessagePtr m = u.message;
    // Sent anew or settled meanwhile, or deleted by the member.
    if (m->sendPhase() != ImSendState::Failed || !isStillStored(m)) continue;
    auto seq = std::make_shared<qint64>(0);
    *seq = transport_->request(wireFrame(m), [this, m, seq](const QJsonObject &, const ImError &e) {
      if (!e.isError()) return settleDelivered(m);
      if (*seq != 0 && (e.code() == ImError::Timeout || e.code() == ImError::ConnectionLost)) keepUnanswered(m, *seq);
      if (e.code() == ImError::Timeout) dropStalledLink();
    });
  }
}

void ImChatService::flushCommands() {
  std::shared_ptr<ImChatStore> s = store();
  if (!s || state() != State::LoggedIn || !transport_->isOpen()) return;
  for (const QJsonObject &frame : s->outgoingCommands()) {
    const QString id = frame.value(QStringLiteral("id")).toString();
    transport_->request(frame, [s, id](const QJsonObject &, const ImError &e) {
      // A second copy of one that went already is known by its id and dropped there.
      if (!e.isError() || !imMessagingTransportError(e)) s->removeOutgoingCommand(id);
    });
  }
}
