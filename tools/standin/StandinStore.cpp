#include "StandinStore.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>

StandinStore::StandinStore(const QString &dataDir) : dir_(dataDir) { QDir().mkpath(dir_); }

QString StandinStore::pathOf(const QString &name) const {
  // Names are ours, never taken from a request, but keep them to plain words anyway.
  static const QRegularExpression plain(QStringLiteral("^[a-z_]+$"));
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
  QSaveFile f(pathOf(name));
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(QJsonDocument(doc).toJson(QJsonDocument::Indented));
  if (!f.commit()) {
    std::fprintf(stderr, "状态文件写入失败: %s\n", qPrintable(f.errorString()));
    return false;
  }
  cache_.insert(name, doc);
  return true;
}
