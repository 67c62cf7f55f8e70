// Messages of ImChatService: the store, sending with its outcome, receiving
// with the confirmation, read receipts, offline batches and group events.
#include "Dispatch.h"
#include "ImBusyTrace.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImChatStore.h"
#include "ImTransport.h"
#include "Log.h"
#include "Preferences.h"
#include "PrivateFiles.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

namespace {
bool imMessagingValidId(const QString &id) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_\\-]{1,64}$"));
  return re.match(id).hasMatch();
}
bool imMessagingValidAccount(const QString &a) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.\\-]{1,64}$"));
  return re.match(a).hasMatch();
}
bool imMessagingTransportError(const ImError &e) {
  return e.code() == ImError::ConnectionLost || e.code() == ImError::Timeout ||
         e.code() == ImError::ServerNotReachable;
}
QList<qint64> imMessagingQid(const QJsonObject &frame) {
  const QJsonValue q = frame.value(QStringLiteral("qid"));
  return q.isDouble() ? QList<qint64>{q.toInteger()} : QList<qint64>{};
}
}  // namespace

std::shared_ptr<ImChatStore> ImChatService::store() const {
  QMutexLocker lock(&mutex_);
  return store_;
}

QString ImChatService::ownAccount() const { return currentLogin().value(QStringLiteral("username")).toString(); }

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
  if (old) old->onUnreadChanged = nullptr;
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
};

void ImChatService::startSend(const ImMessagePtr &m, ProgressCallback progress, SendCompletion completion) {
  const QString me = ownAccount();
  {
    QMutexLocker l(&m->mutex_);
    m->sender_ = me;
    if (m->chatType_ != ImChatType::Chat) m->groupSender_ = me;
    m->timeMs_ = qint64(Clock::instance().now() * 1000);
  }
  // Every outcome is written first, then told: the completion, the listeners.
  SendCompletion finish = [this, completion](const ImMessagePtr &msg, const ImError &e) {
    msg->setSendPhase(e.isError() ? ImSendState::Failed : ImSendState::Delivered);
    if (auto s = store(); s && !s->update(msg)) Log::line(QStringLiteral("messaging: send state not stored"));
    if (completion) completion(msg, e);
    notify([msg, e](ImChatListener *l) { l->onMessageSent(msg, e); });
    if (e.isError() && !imMessagingTransportError(e) && e.code() != ImError::NotLoggedIn &&
        e.code() != ImError::StoreFailed && e.code() != ImError::TransferFailed && e.code() != ImError::InvalidArgument) {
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
  if (!s->insert(m, &fresh) || (!fresh && !s->update(m))) {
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
  if (m->firstBody().bodyKind == ImBodyType::Command) {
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
  const QString peer = m->chatPeer();
  outgoing_[peer].push_back(slot);
  // A failure ends the send at once and lets the messages behind it go.
  auto fail = [this, slot, peer](const ImError &e) {
    slot->ended = true;
    slot->finish(slot->message, e);
    deliverInOrder(peer);
  };
  if (progress) progress(0);
  prepareAttachmentsAsync(m, [this, m, slot, peer, fail, progress](const ImError &prepared) {
    if (slot->session != session_) return fail(ImError::make(ImError::ConnectionLost));
    if (prepared.isError()) return fail(prepared);
    uploadAttachments(m, [this, slot, peer, fail, progress](const ImError &e) {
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
    if (!slot->ended && !slot->ready) return;
    it->pop_front();
    if (slot->ended) continue;
    slot->ended = true;
    if (slot->session != session_) {
      slot->finish(slot->message, ImError::make(ImError::ConnectionLost));
      continue;
    }
    sendFrame(slot->message, slot->finish);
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

void ImChatService::sendFrame(const ImMessagePtr &m, SendCompletion finish) {
  transport_->request(wireFrame(m), [m, finish](const QJsonObject &, const ImError &e) { finish(m, e); });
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

ImMessagePtr ImChatService::readIncoming(const QJsonObject &f) const { return readIncoming(f, ownAccount()); }

ImMessagePtr ImChatService::readIncoming(const QJsonObject &f, const QString &me) {
  const QString id = f.value(QStringLiteral("id")).toString();
  const QString from = f.value(QStringLiteral("from")).toString();
  const QString to = f.value(QStringLiteral("to")).toString();
  const QJsonValue type = f.value(QStringLiteral("chatType"));
  const QJsonValue time = f.value(QStringLiteral("time"));
  const QJsonValue bodyValue = f.value(QStringLiteral("body"));
  const QJsonValue ext = f.value(QStringLiteral("ext"));
  if (!imMessagingValidId(id) || !imMessagingValidAccount(from) || !imMessagingValidAccount(to)) return nullptr;
  if (!type.isDouble() || (type.toInt(-1) != 0 && type.toInt(-1) != 1) || !time.isDouble() || !bodyValue.isObject())
    return nullptr;
  if (!ext.isUndefined() && !ext.isObject()) return nullptr;
  const std::optional<ImMessageBody> body = ImMessageBody::fromWire(bodyValue.toObject());
  if (!body) return nullptr;
  auto m = std::make_shared<ImMessage>();
  m->id_ = id;
  m->sender_ = from;
  m->receiver_ = to;
  m->chatType_ = ImChatType(type.toInt());
  m->timeMs_ = time.toInteger();
  m->bodies_ = {*body};
  m->ext_ = ext.toObject().toVariantMap();
  m->outgoing_ = false;
  m->sendPhase_ = ImSendState::Delivered;
  if (m->chatType_ == ImChatType::Chat) {
    if (to != me) return nullptr;
    m->peer_ = from;
  } else {
    const QString groupSender = f.value(QStringLiteral("groupSender")).toString();
    if (!imMessagingValidAccount(groupSender)) return nullptr;
    m->groupSender_ = groupSender;
    m->peer_ = to;
  }
  m->read_ = false;
  return m;
}

void ImChatService::acknowledge(const QList<qint64> &qids) {
  if (qids.isEmpty() || !transport_->isOpen()) return;
  ImBusyTrace::Scope trace(ImBusyTrace::Confirm);
  QJsonArray list;
  for (qint64 q : qids) list.append(q);
  transport_->request({{"op", "ack"}, {"qids", list}}, [](const QJsonObject &, const ImError &) {});
}

void ImChatService::handleIncoming(const QJsonObject &frame) {
  incoming_.append(frame);
  if (incoming_.size() >= kIncomingBatch) return flushIncoming();
  if (incomingPosted_) return;
  incomingPosted_ = true;
  QMetaObject::invokeMethod(this, [this]() { flushIncoming(); }, Qt::QueuedConnection);
}

// What a written batch tells, in order: runs of new messages, each command
// between them; and the queue numbers to confirm.
struct ImChatService::ReceiveOutcome {
  quint64 epoch = 0;
  QList<qint64> confirmed;
  ImConversationList conversations;  // of the new messages
  std::vector<std::pair<ImMessageList, ImMessagePtr>> told;  // a run, or a command
};

void ImChatService::flushIncoming() {
  ImBusyTrace::Scope trace(ImBusyTrace::Receive);
  incomingPosted_ = false;
  QList<QJsonObject> frames = std::exchange(incoming_, {});
  std::shared_ptr<ImChatStore> s = store();
  if (!s || frames.isEmpty()) return;  // not confirmed: the host keeps them for the next sign-in
  ++receiving_;
  const quint64 epoch = receiveEpoch_;
  const QString me = ownAccount();
  // The service waits for this queue before it ends, so the job may use it.
  receiveQueue_.async([this, s, me, epoch, live = liveEpoch_, frames = std::move(frames)]() {
    if (*live != epoch) return;
    auto outcome = std::make_shared<ReceiveOutcome>(writeIncoming(s, me, frames));
    outcome->epoch = epoch;
    {
      QMutexLocker lock(&receivedMutex_);
      received_.append(std::move(outcome));
    }
    Dispatch::mainAsync(this, [this]() { takeReceived(); });
  });
}

void ImChatService::takeReceived() {
  for (;;) {
    std::shared_ptr<ReceiveOutcome> next;
    {
      QMutexLocker lock(&receivedMutex_);
      if (received_.isEmpty()) return;
      next = received_.takeFirst();
    }
    finishIncoming(*next);
  }
}

void ImChatService::settleIncoming() {
  flushIncoming();
  receiveQueue_.drain();
  takeReceived();
}

ImChatService::ReceiveOutcome ImChatService::writeIncoming(const std::shared_ptr<ImChatStore> &s, const QString &me,
                                                           const QList<QJsonObject> &frames) {
  ReceiveOutcome out;
  QSet<QString> peers;
  QList<qint64> pending;
  ImMessageList batch;
  // A run of messages goes in as one transaction; a command ends the run, so
  // it acts after the messages before it and before those after it.
  auto writeRun = [&]() {
    if (batch.isEmpty()) return true;
    ImMessageList fresh;
    const bool ok = s->insertAll(batch, &fresh);
    batch.clear();
    if (ok) {
      out.confirmed += pending;  // a failed write is not confirmed
      if (!fresh.isEmpty()) out.told.emplace_back(fresh, nullptr);
      for (const ImMessagePtr &m : fresh) {
        if (peers.contains(m->chatPeer())) continue;
        peers.insert(m->chatPeer());
        if (ImConversationPtr c = s->conversation(m->chatPeer(), m->chatType(), true)) out.conversations << c;
      }
    }
    pending.clear();
    return ok;
  };
  for (const QJsonObject &frame : frames) {
    const QList<qint64> qid = imMessagingQid(frame);
    const ImMessagePtr m = readIncoming(frame, me);
    if (!m) {
      Log::line(QStringLiteral("messaging: unreadable message ignored"));
      out.confirmed += qid;  // never readable, so never asked for again
      continue;
    }
    if (m->firstBody().bodyKind != ImBodyType::Command) {
      batch.append(m);
      pending += qid;
      // The store is held while a run is written: short runs keep the main
      // thread's reads (the chat list's rows) from waiting long behind one.
      if (batch.size() >= kReceiveRun && !writeRun()) return out;
      continue;
    }
    if (!writeRun()) return out;
    if (s->hasCommand(m->msgId())) {
      out.confirmed += qid;
      continue;
    }
    if (!s->addCommand(m->msgId())) return out;
    out.told.emplace_back(ImMessageList(), m);
    out.confirmed += qid;
  }
  writeRun();
  return out;
}

void ImChatService::finishIncoming(const ReceiveOutcome &outcome) {
  if (outcome.epoch != receiveEpoch_) return;  // the store closed meanwhile
  --receiving_;
  {
    QMutexLocker lock(&mutex_);
    for (const ImConversationPtr &c : outcome.conversations)
      if (!conversations_.contains(c)) conversations_.append(c);
  }
  for (const auto &told : outcome.told) {
    // Copies, not the pair's bindings: lambdas take these by value.
    const ImMessagePtr command = told.second;
    if (command) {
      notify([command](ImChatListener *l) { l->onCommandMessageReceived(command); });
      continue;
    }
    const ImMessageList run = told.first;
    notify([run](ImChatListener *l) {
      for (const ImMessagePtr &m : run) l->onMessageReceived(m);
    });
  }
  acknowledge(outcome.confirmed);
  releaseHeld();
}

void ImChatService::handleReceipt(const QJsonObject &frame, QList<ImReadReceipt> *collect) {
  std::shared_ptr<ImChatStore> s = store();
  if (!s) return;
  const QList<qint64> qid = imMessagingQid(frame);
  ImReadReceipt r;
  r.readMessageId = frame.value(QStringLiteral("id")).toString();
  r.from = frame.value(QStringLiteral("from")).toString();
  r.timeMs = frame.value(QStringLiteral("time")).toInteger();
  const ImMessagePtr m = imMessagingValidId(r.readMessageId) ? s->message(r.readMessageId) : nullptr;
  // Only the member the message went to can have read it.
  if (m && m->isOutgoing() && m->chatType() == ImChatType::Chat && m->receiver() == r.from) {
    m->setReadReceiptSent(true);
    if (!s->update(m)) return;
    if (collect) collect->append(r);
    else notify([r](ImChatListener *l) { l->onReadReceipt(r); });
  }
  if (!collect) acknowledge(qid);
}

bool ImChatService::sendReadReceipt(const ImMessagePtr &m) {
  std::shared_ptr<ImChatStore> s = store();
  if (!s || !m || m->isOutgoing() || m->chatType() != ImChatType::Chat) return false;
  m->setReadReceiptSent(true);
  if (!s->update(m) || !s->addPendingReceipt(m->msgId())) return false;
  // Each receipt goes once: the ones given in one turn of the event loop
  // leave together, in batches, whatever the size of a burst.
  receiptsQueued_ << m->msgId();
  if (!receiptFlushQueued_) {
    receiptFlushQueued_ = true;
    QMetaObject::invokeMethod(this, [this]() { sendQueuedReceipts(); }, Qt::QueuedConnection);
  }
  return true;
}

void ImChatService::sendQueuedReceipts() {
  receiptFlushQueued_ = false;
  // Not signed in: the store keeps them for the sign-in's flush.
  sendReceipts(std::exchange(receiptsQueued_, {}));
}

void ImChatService::flushReceipts() {
  // A sign-in's connection is new: what went on the old one is sent again
  // unless the host took it; all queued ones are in the store.
  receiptsQueued_.clear();
  receiptsInFlight_.clear();
  std::shared_ptr<ImChatStore> s = store();
  if (s) sendReceipts(s->pendingReceipts());
}

void ImChatService::sendReceipts(const QStringList &ids) {
  std::shared_ptr<ImChatStore> s = store();
  if (!s || ids.isEmpty() || state() != State::LoggedIn || !transport_->isOpen()) return;
  QStringList batch;
  const QPointer<ImChatService> self(this);
  const auto send = [&] {
    if (batch.isEmpty()) return;
    const QStringList sent = std::exchange(batch, {});
    transport_->request({{"op", "receipt"}, {"ids", QJsonArray::fromStringList(sent)}},
                        [self, s, sent](const QJsonObject &, const ImError &e) {
                          if (self)
                            for (const QString &id : sent) self->receiptsInFlight_.remove(id);
                          // Kept for the next sign-in unless the host has taken
                          // them (or refuses them for good).
                          if (!e.isError() || !imMessagingTransportError(e)) s->removePendingReceipts(sent);
                        });
  };
  for (const QString &id : ids) {
    if (receiptsInFlight_.contains(id)) continue;  // sent, the answer not yet in
    receiptsInFlight_.insert(id);
    batch << id;
    if (batch.size() == kReceiptBatch) send();
  }
  send();
}

void ImChatService::handleOffline(const QJsonObject &frame) {
  std::shared_ptr<ImChatStore> s = store();
  if (!s) return;
  if (!offlineOpen_) {
    offlineOpen_ = true;
    notify([](ImChatListener *l) { l->onOfflineMessagesWillArrive(); });
  }
  ImMessageList batch;
  QList<qint64> qids;
  QList<QJsonObject> receipts;
  for (const QJsonValue &v : frame.value(QStringLiteral("items")).toArray()) {
    const QJsonObject item = v.toObject();
    const QList<qint64> qid = imMessagingQid(item);
    const QString op = item.value(QStringLiteral("op")).toString();
    if (op == QLatin1String("receipt")) {
      receipts.append(item);
      qids += qid;
      continue;
    }
    const ImMessagePtr m = op == QLatin1String("msg") ? readIncoming(item) : nullptr;
    if (m && m->firstBody().bodyKind == ImBodyType::Command) {
      if (!s->hasCommand(m->msgId())) {
        if (!s->addCommand(m->msgId())) return;
        offlineCommands_.append(m);
      }
    } else if (m) {
      batch.append(m);
    } else if (isContactEvent(op)) {
      handleContactEvent(item);  // confirms its own qid
      continue;
    } else if (op != QLatin1String("groupUpdated") && op != QLatin1String("groupLeft")) {
      Log::line(QStringLiteral("messaging: unreadable queued item ignored"));
    } else {
      handleGroupEvent(item);
    }
    qids += qid;
  }
  ImMessageList fresh;
  if (!s->insertAll(batch, &fresh)) return;  // nothing confirmed: all of it comes again
  for (const ImMessagePtr &m : fresh) {
    ImConversationPtr c = s->conversation(m->chatPeer(), m->chatType(), true);
    QMutexLocker lock(&mutex_);
    if (c && !conversations_.contains(c)) conversations_.append(c);
  }
  offlineMessages_ += fresh;
  for (const QJsonObject &r : receipts) handleReceipt(r, &offlineReceipts_);
  acknowledge(qids);
  if (!frame.value(QStringLiteral("last")).toBool()) return;
  const ImMessageList messages = std::exchange(offlineMessages_, {});
  const ImMessageList commands = std::exchange(offlineCommands_, {});
  const QList<ImReadReceipt> read = std::exchange(offlineReceipts_, {});
  offlineOpen_ = false;
  notify([messages, commands, read](ImChatListener *l) {
    l->onOfflineMessagesReceived(messages);
    if (!commands.isEmpty()) l->onOfflineCommandMessagesReceived(commands);
    for (const ImReadReceipt &r : read) l->onReadReceipt(r);
    l->onOfflineMessagesDone();
  });
}

void ImChatService::setGroups(const ImGroupList &groups) {
  QMutexLocker lock(&mutex_);
  groups_ = groups;
}

ImGroupList ImChatService::joinedGroups() const {
  QMutexLocker lock(&mutex_);
  return groups_;
}

QStringList ImChatService::mutedGroupIds() const {
  QMutexLocker lock(&mutex_);
  QStringList ids;
  for (const ImGroup &g : groups_)
    if (!g.pushEnabled) ids.append(g.groupId);
  return ids;
}

void ImChatService::handleGroupEvent(const QJsonObject &frame) {
  const QList<qint64> qid = imMessagingQid(frame);
  const std::optional<ImGroup> group = ImGroup::fromWire(frame.value(QStringLiteral("group")).toObject());
  if (!group) return acknowledge(qid);
  const bool left = frame.value(QStringLiteral("op")).toString() == QLatin1String("groupLeft");
  ImGroupList groups = joinedGroups();
  groups.removeIf([&](const ImGroup &g) { return g.groupId == group->groupId; });
  if (!left) groups.append(*group);
  setGroups(groups);
  const ImGroup g = *group;
  if (left) {
    const int reason = frame.value(QStringLiteral("reason")).toInt();
    notify([g, reason](ImChatListener *l) { l->onGroupLeft(g, reason, ImError()); });
  } else {
    notify([g](ImChatListener *l) { l->onGroupInfoUpdated(g, ImError()); });
  }
  notify([groups](ImChatListener *l) { l->onGroupListUpdated(groups, ImError()); });
  acknowledge(qid);
}

void ImChatService::fetchGroupInfoAsync(const QString &groupId, GroupCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { fetchGroupInfoAsync(groupId, completion); }, Qt::QueuedConnection);
    return;
  }
  auto finish = [completion](const ImGroup &g, const ImError &e) {
    if (completion) completion(g, e);
  };
  if (!isLoggedIn()) {
    Dispatch::mainAsync(this, [finish]() { finish({}, ImError::make(ImError::NotLoggedIn)); });
    return;
  }
  transport_->request({{"op", "groupInfo"}, {"groupId", groupId}}, [finish](const QJsonObject &reply, const ImError &e) {
    if (e.isError()) return finish({}, e);
    const std::optional<ImGroup> g = ImGroup::fromWire(reply.value(QStringLiteral("group")).toObject());
    if (!g) return finish({}, ImError::make(ImError::BadReply));
    finish(*g, ImError());
  });
}

void ImChatService::fetchRobotsAsync(RobotsCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { fetchRobotsAsync(completion); }, Qt::QueuedConnection);
    return;
  }
  auto finish = [completion](const ImRobotList &r, const ImError &e) {
    if (completion) completion(r, e);
  };
  if (!isLoggedIn()) {
    Dispatch::mainAsync(this, [finish]() { finish({}, ImError::make(ImError::NotLoggedIn)); });
    return;
  }
  transport_->request({{"op", "robots"}}, [this, finish](const QJsonObject &reply, const ImError &e) {
    if (e.isError()) return finish({}, e);
    const QJsonValue list = reply.value(QStringLiteral("robots"));
    if (!list.isArray()) return finish({}, ImError::make(ImError::BadReply));
    ImRobotList out;
    for (const QJsonValue &v : list.toArray()) {
      const QString account = v.toObject().value(QStringLiteral("account")).toString();
      if (!imMessagingValidAccount(account)) continue;
      ImRobot r;
      r.account = account;
      r.nickname = v.toObject().value(QStringLiteral("nickname")).toString();
      out.append(r);
    }
    {
      QMutexLocker lock(&mutex_);
      robots_ = out;
    }
    finish(out, ImError());
  });
}

ImRobotList ImChatService::robotAccounts() const {
  QMutexLocker lock(&mutex_);
  return robots_;
}

void ImChatService::leaveChatRoomAsync(const QString &roomId, ErrorCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { leaveChatRoomAsync(roomId, completion); }, Qt::QueuedConnection);
    return;
  }
  if (!isLoggedIn()) {
    Dispatch::mainAsync(this, [completion]() { if (completion) completion(ImError::make(ImError::NotLoggedIn)); });
    return;
  }
  transport_->request({{"op", "leaveRoom"}, {"roomId", roomId}}, [completion](const QJsonObject &, const ImError &e) {
    if (completion) completion(e);
  });
}
