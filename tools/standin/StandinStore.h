#pragma once
// State of the stand-in hosts: one JSON document a name in the data folder,
// kept so it survives a kill and a restart. A small document is replaced whole
// at every change; a large one keeps its file and takes each change as one
// line appended to "<name>.journal" (what changed, not the whole document),
// folded into a fresh file once the journal outgrows it. Reading a journal
// drops only a last line a kill cut short; any other damage is copied aside
// and said, and the intact lines after it still apply. Safe to use from the
// HTTP worker threads and the Qt thread.
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

class StandinStore {
 public:
  explicit StandinStore(const QString &dataDir);

  // Below this many bytes a document is rewritten whole at every change.
  static constexpr qint64 kJournalFrom = 64 * 1024;

  QString dataDir() const { return dir_; }
  QJsonObject document(const QString &name) const;
  // Applies change to a copy of the document and stores what it changed; a
  // change that answers false writes nothing. False when nothing was stored.
  bool update(const QString &name, const std::function<bool(QJsonObject &)> &change);
  // Bytes written to the data folder since this store began (files and
  // journal lines alike).
  qint64 bytesWritten() const;

  // An object of the hosts' own kept beside the documents, in memory only, for
  // the life of this store; made at first use. What it holds a restart loses
  // (a session's uses since the last one written). Safe from any thread.
  template <typename T>
  T &companion() {
    std::lock_guard<std::mutex> lock(companionMutex_);
    std::shared_ptr<void> &slot = companions_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T *>(slot.get());
  }

 private:
  struct Files {
    QByteArray baseHash;  // of the document file's bytes the journal applies to
    qint64 baseSize = 0;
    qint64 journalSize = 0;
  };
  QString pathOf(const QString &name) const;
  QString journalOf(const QString &name) const;
  QJsonObject loadLocked(const QString &name) const;
  bool writeWholeLocked(const QString &name, const QJsonObject &doc);
  bool appendLocked(const QString &name, const QByteArray &line);

  QString dir_;
  mutable std::mutex mutex_;
  mutable QHash<QString, QJsonObject> cache_;
  mutable QHash<QString, Files> files_;
  qint64 written_ = 0;
  std::mutex companionMutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> companions_;
};
