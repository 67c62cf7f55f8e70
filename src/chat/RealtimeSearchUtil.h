#pragma once
// Filters a list by a text as the member types, off the main thread. Each
// keystroke takes a snapshot of (item, text) pairs on the main thread, starts
// a short-lived thread that queues one matching task on the serial queue
// "cn.realtimeSearch.queue", and the matches come back on the main queue.
// The worker never touches the live list or the lookups behind its texts.
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "Dispatch.h"



class RealtimeSearchUtil : public QObject {
  Q_OBJECT
 public:
  static constexpr const char *kSearchQueueLabel = "cn.realtimeSearch.queue";

  // The text an item is matched by; nothing when the item does not answer.
  template <class T>
  using Collation = std::function<std::optional<QString>(const T &item)>;
  // The matches in source order; nothing when no list was given.
  template <class T>
  using ResultBlock = std::function<void(const std::optional<QList<T>> &results)>;

  // The shared instance; lives as long as the process.
  static RealtimeSearchUtil *currentUtil();

  // With a list, a text (not null) and a callback: keeps a snapshot of the
  // list and of each item's text (read here, on the calling thread) and the
  // callback, and starts a search for the text. With the list or the text
  // missing the callback gets the list unchanged at once. Without an
  // operation a text item is its own text and other items never match.
  template <class T>
  void realtimeSearchWithSource(const QList<T> *source, const QString &searchText,
                                const Collation<T> &collationStringSelector, const ResultBlock<T> &resultBlock);

  // Searches the kept snapshot for text: cancels the latest search thread and
  // starts a new one that queues the task (searchBegin) and ends.
  void realtimeSearch(const QString &text);
  // Cancels the latest search thread; a task it already queued still runs.
  void realtimeSearchStop();
  // True when searchString is empty or found, ignoring case, in fromString;
  // false when either is missing (null) or fromString is empty.
  bool realtimeSearchString(const QString &searchString, const QString &fromString) const;

  QThread *searchThread() const { return searchThread_; }
  QString searchQueueLabel() const { return QString::fromLatin1(kSearchQueueLabel); }
  // Blocks until every started thread has queued its task and the queue has
  // run them all; the results are then waiting on the main queue (tests).
  void waitForQueuedSearches();
  // Runs on each search thread before it queues its task, with the search's
  // number (1, 2, ...); lets tests hold one thread back.
  void setSearchThreadHook(std::function<void(quint64 sequence)> hook) { threadHook_ = std::move(hook); }
  quint64 lastSearchSequence() const { return nextSequence_; }

 private:
  // What one keystroke saw: immutable once made, read by the worker.
  struct Snapshot {
    QStringList texts;
    std::vector<bool> answers;
    // Runs on the main thread with the indices of the matches (or all).
    std::function<void(const QList<int> &matches)> deliver;
  };

  RealtimeSearchUtil();
  void keep(std::shared_ptr<Snapshot> snapshot);
  void searchBegin(quint64 sequence, const QString &text);
  void report(quint64 sequence, std::shared_ptr<Snapshot> snapshot, QList<int> matches);

  Dispatch::SerialQueue searchQueue_;
  QMutex snapshotMutex_;
  std::shared_ptr<Snapshot> snapshot_;
  QPointer<QThread> searchThread_;
  QList<QPointer<QThread>> liveThreads_;
  quint64 nextSequence_ = 0;
  quint64 lastReported_ = 0;
  std::function<void(quint64)> threadHook_;
};

template <class T>
void RealtimeSearchUtil::realtimeSearchWithSource(const QList<T> *source, const QString &searchText,
                                                  const Collation<T> &collationStringSelector,
                                                  const ResultBlock<T> &resultBlock) {
  if (!resultBlock) return;
  if (!source || searchText.isNull()) {
    resultBlock(source ? std::optional<QList<T>>(*source) : std::nullopt);
    return;
  }
  auto snapshot = std::make_shared<Snapshot>();
  snapshot->texts.reserve(source->size());
  snapshot->answers.reserve(source->size());
  for (const T &item : *source) {
    std::optional<QString> text;
    if (collationStringSelector) {
      text = collationStringSelector(item);
    } else if constexpr (std::is_convertible_v<T, QString>) {
      text = QString(item);
    }
    snapshot->answers.push_back(text.has_value());
    snapshot->texts.append(text.value_or(QString()));
  }
  snapshot->deliver = [items = *source, resultBlock](const QList<int> &matches) {
    QList<T> found;
    found.reserve(matches.size());
    for (int i : matches) found.append(items.at(i));
    resultBlock(std::optional<QList<T>>(std::move(found)));
  };
  keep(std::move(snapshot));
  realtimeSearch(searchText);
}
