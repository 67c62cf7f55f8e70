#include "SecureStore.h"
#include "Log.h"
#include "Preferences.h"
#include "PrivateFiles.h"
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHash>

namespace {
QString path() { return QDir(Preferences::dataDirectory()).filePath(QStringLiteral("secrets.bin")); }

// The file is read once per data folder; every write goes through save().
struct Cache {
  QString path;
  QHash<QString, QString> values;
};
Cache &cache() {
  static Cache c;
  return c;
}

QHash<QString, QString> readFile() {
  QHash<QString, QString> out;
  QFile f(path());
  if (!f.open(QIODevice::ReadOnly)) return out;
  QDataStream s(&f);
  s >> out;
  if (s.status() != QDataStream::Ok) out.clear();
  return out;
}

QHash<QString, QString> load() {
  Cache &c = cache();
  const QString p = path();
  if (c.path != p) {
    // A write killed half-way may have left a temporary with older secrets,
    // among them ones removed since (a sign-out's).
    PrivateFiles::removeStaleTemporaries(p);
    c.values = readFile();
    c.path = p;
  }
  return c.values;
}

bool save(const QHash<QString, QString> &all) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream s(&buffer);
    s << all;
  }
  if (!PrivateFiles::makePrivateDir(Preferences::dataDirectory()) || !PrivateFiles::writeAtomically(path(), bytes)) {
    Log::line(QStringLiteral("secure store: cannot write"));
    return false;
  }
  cache().path = path();
  cache().values = all;
  return true;
}
}  // namespace

namespace SecureStore {
QString secret(const QString &key) { return load().value(key); }
bool hasSecret(const QString &key) { return load().contains(key); }
bool setSecret(const QString &key, const QString &value) {
  auto all = load();
  all.insert(key, value);
  return save(all);
}
bool removeSecret(const QString &key) {
  auto all = load();
  if (!all.remove(key)) return true;
  return save(all);
}
}  // namespace SecureStore
