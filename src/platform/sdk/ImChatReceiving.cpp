// Receiving of ImChatService: incoming messages written and confirmed in
// batches, read receipts both ways and offline batches.
#include "Dispatch.h"
#include "ImBusyTrace.h"
#include "ImChatListener.h"
#include "ImChatMessagingChecks.h"
#include "ImChatService.h"
#include "ImChatStore.h"
#include "ImTransport.h"
#include "Log.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>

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
  // Through the main queue: what arrived counts as under way until written and told.
  Dispatch::mainAsync(this, [this]() { flushIncoming(); });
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
    tellReceived(told.first);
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
  // Only the member the message went to can have read it, and once: a
  // repeat is confirmed and costs nothing more.
  if (m && m->isOutgoing() && m->chatType() == ImChatType::Chat && m->receiver() == r.from && !m->readReceiptSent()) {
    m->setReadReceiptSent(true);
    if (!s->update(m)) return;
    if (collect) collect->append(r);
    else notify([r](ImChatListener *l) { l->onReadReceipt(r); });
  }
  if (!collect) acknowledgeReceipt(qid);
}

void ImChatService::acknowledgeReceipt(const QList<qint64> &qids) {
  receiptAcks_ += qids;
  if (receiptAcks_.size() >= kReceiptBatch) return flushReceiptAcks();
  if (receiptAcksPosted_) return;
  receiptAcksPosted_ = true;
  QMetaObject::invokeMethod(this, [this]() { flushReceiptAcks(); }, Qt::QueuedConnection);
}

void ImChatService::flushReceiptAcks() {
  receiptAcksPosted_ = false;
  acknowledge(std::exchange(receiptAcks_, {}));
}

bool ImChatService::sendReadReceipt(const ImMessagePtr &m) {
  std::shared_ptr<ImChatStore> s = store();
  if (!s || !m || m->isOutgoing() || m->chatType() != ImChatType::Chat) return false;
  // The flag and the pending receipt in one write: a stop between two writes
  // would leave a message marked whose receipt never goes.
  QStringList kept;
  if (!s->addPendingReceipts({m}, &kept)) return false;
  m->setReadReceiptSent(true);
  // Each receipt goes once (one already given went or waits); the ones given
  // in one turn of the event loop leave together, in batches.
  if (!kept.isEmpty()) queueReceipts(kept);
  return true;
}

void ImChatService::sendReadReceipts(const ImMessageList &messages) {
  std::shared_ptr<ImChatStore> s = store();
  if (!s) return;
  ImMessageList due;
  for (const ImMessagePtr &m : messages)
    if (m && !m->isOutgoing() && m->chatType() == ImChatType::Chat) due << m;
  if (due.isEmpty()) return;
  for (const ImMessagePtr &m : due) m->setReadReceiptSent(true);
  // The write goes behind the received batches, off this thread: a burst's
  // turns never wait on the store. Only what the store kept is sent, so a
  // receipt lost with the connection or the process goes at the next sign-in.
  const quint64 round = receiptRound_;
  receiveQueue_.async([this, s, due, round, epoch = receiveEpoch_, live = liveEpoch_]() {
    if (*live != epoch) return;  // the store closed: the messages keep their flag unset
    QStringList kept;
    if (!s->addPendingReceipts(due, &kept) || kept.isEmpty()) return;
    Dispatch::mainAsync(this, [this, kept, round]() {
      // A sign-in's flush read the store after this write, so it sends these.
      if (round != receiptRound_) return;
      queueReceipts(kept);
    });
  });
}

void ImChatService::queueReceipts(const QStringList &ids) {
  receiptsQueued_ += ids;
  if (!receiptFlushQueued_) {
    receiptFlushQueued_ = true;
    QMetaObject::invokeMethod(this, [this]() { sendQueuedReceipts(); }, Qt::QueuedConnection);
  }
}

void ImChatService::sendQueuedReceipts() {
  receiptFlushQueued_ = false;
  // Not signed in: the store keeps them for the sign-in's flush.
  sendReceipts(std::exchange(receiptsQueued_, {}));
}

void ImChatService::flushReceipts() {
  // A sign-in's connection is new: what went on the old one is sent again
  // unless the host took it. The store is read behind the receipt writes
  // given before, so each of them is sent once, by this flush or by its own.
  receiptsQueued_.clear();
  receiptsInFlight_.clear();
  const quint64 round = ++receiptRound_;
  std::shared_ptr<ImChatStore> s = store();
  if (!s) return;
  receiveQueue_.async([this, s, round, epoch = receiveEpoch_, live = liveEpoch_]() {
    if (*live != epoch) return;
    const QStringList pending = s->pendingReceipts();
    if (pending.isEmpty()) return;
    Dispatch::mainAsync(this, [this, pending, round]() {
      if (round == receiptRound_) sendReceipts(pending);
    });
  });
}

void ImChatService::sendReceipts(const QStringList &ids) {
  std::shared_ptr<ImChatStore> s = store();
  if (!s || ids.isEmpty() || state() != State::LoggedIn || !transport_->isOpen()) return;
  QStringList batch;
  const QPointer<ImChatService> self(this);
  const auto send = [&] {
    if (batch.isEmpty()) return;
    const QStringList sent = std::exchange(batch, {});
    const quint64 round = receiptRound_;
    transport_->request({{"op", "receipt"}, {"ids", QJsonArray::fromStringList(sent)}},
                        [self, s, sent, round](const QJsonObject &, const ImError &e) {
                          // Kept for the next sign-in unless the host has taken
                          // them (or refuses them for good).
                          const bool keep = e.isError() && imMessagingTransportError(e);
                          if (!self) {
                            if (!keep) s->removePendingReceipts(sent);
                          } else if (keep) {
                            for (const QString &id : sent) self->receiptsInFlight_.remove(id);
                          } else {
                            self->forgetReceipts(s, sent, round);
                          }
                        });
  };
  for (const QString &id : ids) {
    if (receiptsInFlight_.contains(id)) continue;  // sent, not yet out of the store
    receiptsInFlight_.insert(id);
    batch << id;
    if (batch.size() == kReceiptBatch) send();
  }
  send();
}

void ImChatService::forgetReceipts(const std::shared_ptr<ImChatStore> &s, const QStringList &ids, quint64 round) {
  // Off this thread too; they count as in flight until they left the store,
  // so a flush that read them meanwhile does not send them again.
  receiveQueue_.async([this, s, ids, round, epoch = receiveEpoch_, live = liveEpoch_]() {
    if (*live != epoch) return;
    s->removePendingReceipts(ids);
    Dispatch::mainAsync(this, [this, ids, round]() {
      if (round != receiptRound_) return;  // a sign-in's flush owns them now
      for (const QString &id : ids) receiptsInFlight_.remove(id);
    });
  });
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
  // The whole batch is stored: the greetings it brought are this copy's.
  if (std::exchange(askGreeting_, false)) setGreetingTaken(ownAccount());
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
