#include "StandinStore.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cstdio>

#include "PrivateFiles.h"

StandinStore::StandinStore(const QString &dataDir) : dir_(dataDir) {
  // Members, card numbers and card photos: for the user who runs the host only.
  PrivateFiles::makePrivateDir(dir_);
  // Temporaries of writes a kill interrupted may hold older state.
  static const QRegularExpression stale(QStringLiteral("^[a-z][a-z_-]*\\.json\\.(tmp-)?[A-Za-z0-9]{6}$"));
  const QDir dir(dir_);
  for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
    if (stale.match(name).hasMatch()) QFile::remove(dir.filePath(name));
}

QString StandinStore::pathOf(const QString &name) const {
  // Names are ours, never taken from a request, but keep them to plain words anyway.
  static const QRegularExpression plain(QStringLiteral("^[a-z][a-z_-]*$"));
  Q_ASSERT(plain.match(name).hasMatch());
  return QDir(dir_).filePath(name + QStringLiteral(".json"));
}

QJsonObject StandinStore::loadLocked(const QString &name) const {
  auto it = cache_.constFind(name);
  if (it != cache_.constEnd()) return *it;
  QJsonObject doc;
  QFile f(pathOf(name));
  if (f.open(QIODevice::ReadOnly)) {
    QJsonParseError err;
    const QJsonDocument parsed = QJsonDocument::fromJson(f.readAll(), &err);
    f.close();
    if (err.error == QJsonParseError::NoError && parsed.isObject()) {
      doc = parsed.object();
    } else {
      // Keep the unreadable file for a person to look at; start afresh.
      const QString aside = f.fileName() + QStringLiteral(".corrupt-") +
                            QString::number(QDateTime::currentMSecsSinceEpoch());
      QFile::rename(f.fileName(), aside);
      std::fprintf(stderr, "状态文件无法读取，已移至 %s\n", qPrintable(aside));
    }
  }
  cache_.insert(name, doc);
  return doc;
}

QJsonObject StandinStore::document(const QString &name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loadLocked(name);
}

bool StandinStore::update(const QString &name, const std::function<bool(QJsonObject &)> &change) {
  std::lock_guard<std::mutex> lock(mutex_);
  QJsonObject doc = loadLocked(name);
  if (!change(doc)) return false;
  if (!PrivateFiles::writeAtomically(pathOf(name), QJsonDocument(doc).toJson(QJsonDocument::Indented))) {
    std::fprintf(stderr, "状态文件写入失败: %s\n", qPrintable(name));
    return false;
  }
  cache_.insert(name, doc);
  return true;
}
