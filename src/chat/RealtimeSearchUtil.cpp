#include "RealtimeSearchUtil.h"

#include <QThread>
#include <mutex>

RealtimeSearchUtil *RealtimeSearchUtil::currentUtil() {
  static std::once_flag once;
  static RealtimeSearchUtil *util = nullptr;
  Dispatch::once(once, [] { util = new RealtimeSearchUtil; });
  return util;
}

RealtimeSearchUtil::RealtimeSearchUtil() : searchQueue_(QString::fromLatin1(kSearchQueueLabel)) {}

void RealtimeSearchUtil::keep(std::shared_ptr<Snapshot> snapshot) {
  std::shared_ptr<Snapshot> old;
  {
    QMutexLocker lock(&snapshotMutex_);
    old = std::move(snapshot_);
    snapshot_ = std::move(snapshot);
  }
  // `old` (and the items its callback holds) goes here, on the main thread.
}

void RealtimeSearchUtil::realtimeSearch(const QString &text) {
  if (searchThread_) searchThread_->requestInterruption();
  const quint64 sequence = ++nextSequence_;
  QThread *thread = QThread::create([this, sequence, text, hook = threadHook_] {
    // A thread cancelled before it ran queues nothing.
    if (QThread::currentThread()->isInterruptionRequested()) return;
    if (hook) hook(sequence);
    searchBegin(sequence, text);
  });
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  liveThreads_.removeAll(nullptr);
  liveThreads_.append(thread);
  searchThread_ = thread;
  thread->start();
}

void RealtimeSearchUtil::searchBegin(quint64 sequence, const QString &text) {
  searchQueue_.async([this, sequence, text] {
    std::shared_ptr<Snapshot> snapshot;
    {
      QMutexLocker lock(&snapshotMutex_);
      snapshot = snapshot_;
    }
    if (!snapshot) return;
    QList<int> matches;
    const qsizetype count = snapshot->texts.size();
    if (text.isEmpty()) {
      matches.reserve(count);
      for (qsizetype i = 0; i < count; ++i) matches.append(int(i));
    } else {
      const QString needle = text.toLower();
      for (qsizetype i = 0; i < count; ++i) {
        if (!snapshot->answers[size_t(i)]) continue;
        if (snapshot->texts.at(i).toLower().contains(needle)) matches.append(int(i));
      }
    }
    // The snapshot's last reference travels to the main thread with the result.
    Dispatch::mainAsync([this, sequence, snapshot = std::move(snapshot), matches = std::move(matches)]() mutable {
      report(sequence, std::move(snapshot), std::move(matches));
    });
  });
}

void RealtimeSearchUtil::report(quint64 sequence, std::shared_ptr<Snapshot> snapshot, QList<int> matches) {
  // Threads may queue out of keystroke order; a result older than one already
  // shown would put back the matches of a text the member has typed over.
  if (sequence < lastReported_) return;
  lastReported_ = sequence;
  if (snapshot->deliver) snapshot->deliver(matches);
}

void RealtimeSearchUtil::realtimeSearchStop() {
  if (searchThread_) searchThread_->requestInterruption();
}

bool RealtimeSearchUtil::realtimeSearchString(const QString &searchString, const QString &fromString) const {
  if (searchString.isNull() || fromString.isNull()) return false;
  if (searchString.isEmpty()) return true;
  if (fromString.isEmpty()) return false;
  return fromString.toLower().contains(searchString.toLower());
}

void RealtimeSearchUtil::waitForQueuedSearches() {
  for (const QPointer<QThread> &thread : liveThreads_) {
    if (thread) thread->wait();
  }
  liveThreads_.removeAll(nullptr);
  searchQueue_.drain();
}
