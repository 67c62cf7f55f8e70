// Group and contact operations of ImChatService go under an id the host does
// once (docs/im-protocol.md, "Operations done once"): a frame the host read
// late, or read twice (the member's retry after "请求超时"), makes one change,
// and a late answer brings back in line what the member was told.
#include "ImChatService.h"
#include "ImTransport.h"
#include <QJsonObject>
#include <QUuid>
#include <algorithm>

struct ImChatService::OpAttempt {
  OpAnswer answer;
  bool told = false;  // heard an answer, or that none came
};

void ImChatService::requestOp(QJsonObject frame, const QString &keptId, OpAnswer answer) {
  const bool kept = !keptId.isEmpty();
  const QString id = kept ? keptId : QUuid::createUuid().toString(QUuid::WithoutBraces);
  frame.insert(QStringLiteral("opId"), id);
  auto mine = std::make_shared<OpAttempt>(OpAttempt{std::move(answer)});
  if (kept) {
    auto it = opWaits_.find(id);
    if (it == opWaits_.end()) {
      it = opWaits_.insert(id, OpWait{++opSerial_, {}});
      opWaitOrder_.emplace_back(id, it->serial);
    }
    // Those told already are past: the newest tap is who hears what comes.
    std::erase_if(it->attempts, [](const std::shared_ptr<OpAttempt> &a) { return a->told; });
    it->attempts.push_back(mine);
    while (opWaitOrder_.size() > size_t(kOpsWaiting)) {
      const auto &[oldest, serial] = opWaitOrder_.front();
      if (auto gone = opWaits_.constFind(oldest); gone != opWaits_.constEnd() && gone->serial == serial)
        opWaits_.erase(gone);
      opWaitOrder_.pop_front();
    }
  }
  transport_->request(
      frame,
      [this, id, kept, mine](const QJsonObject &reply, const ImError &e) {
        // No answer: the host may do it yet. Said once; a kept id stays for
        // the answer that may come.
        if (e.code() == ImError::Timeout || e.code() == ImError::ConnectionLost) {
          if (!std::exchange(mine->told, true)) mine->answer(reply, e, true);
          return;
        }
        if (!kept) return mine->answer(reply, e, true);
        settleOp(id, mine, reply, e);
      },
      [this, id, kept, mine](const QJsonObject &reply, const ImError &e) {
        // The host took it after all: what it did is told.
        if (!kept) return mine->answer(reply, e, false);
        settleOp(id, mine, reply, e);
      });
}

void ImChatService::settleOp(const QString &id, const std::shared_ptr<OpAttempt> &mine, const QJsonObject &reply,
                             const ImError &e) {
  std::vector<std::shared_ptr<OpAttempt>> attempts;
  if (auto it = opWaits_.find(id); it != opWaits_.end()) {
    attempts = std::move(it->attempts);
    opWaits_.erase(it);
  }
  bool heard = false;
  for (const std::shared_ptr<OpAttempt> &a : attempts) {
    if (std::exchange(a->told, true)) continue;
    heard = true;
    a->answer(reply, e, true);
  }
  // All of them were told it failed: the newest is told what was done.
  if (!heard && !attempts.empty()) {
    heard = true;
    attempts.back()->answer(reply, e, true);
  }
  if (std::exchange(mine->told, true)) {
    // Settled before (this is a repeat's answer): only the service's own state follows.
    if (!heard) mine->answer(reply, e, false);
    return;
  }
  mine->answer(reply, e, true);
}
