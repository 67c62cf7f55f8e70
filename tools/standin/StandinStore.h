#pragma once
// State of the stand-in hosts: one JSON document a name in the data folder,
// replaced atomically at every change so it survives a kill and a restart.
// Safe to use from the HTTP worker threads and the Qt thread.
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <mutex>

class StandinStore {
 public:
  explicit StandinStore(const QString &dataDir);

  QString dataDir() const { return dir_; }
  QJsonObject document(const QString &name) const;
  // Applies change to a copy of the document and writes it; a change that
  // answers false writes nothing. False when nothing was written.
  bool update(const QString &name, const std::function<bool(QJsonObject &)> &change);

 private:
  QString pathOf(const QString &name) const;
  QJsonObject loadLocked(const QString &name) const;

  QString dir_;
  mutable std::mutex mutex_;
  mutable QHash<QString, QJsonObject> cache_;
};
