/*
 * Holds settings in an in-memory hash and mirrors them to one SQLite table. Opening loads the rows
 * that decode into the hash; after that, reads use only the hash, while setObject() and
 * removeObject() change the hash first and the table second. A failed write is not rolled back in
 * memory: its text stays in error, which synchronize() and lastError() report.
 */
#include "Preferences.h"
#include "DamagedStores.h"
#include "Log.h"
#include "PrivateFiles.h"
#include "Value.h"
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <sqlite3.h>

namespace {
// Empty means that no folder was chosen, and dataDirectory() then falls back to the platform's
// location.
QString &dirSlot() {
  static QString dir;
  return dir;
}

QByteArray encode(const QVariant &v) {
  QByteArray out;
  QDataStream s(&out, QIODevice::WriteOnly);
  // Pinned to the same version as in decode(), so that blobs written under one Qt release still
  // read under another. Changing either side alone can make stored values unreadable.
  s.setVersion(QDataStream::Qt_6_4);
  s << v;
  return out;
}

QVariant decode(const QByteArray &b) {
  QDataStream s(b);
  s.setVersion(QDataStream::Qt_6_4);
  QVariant v;
  s >> v;
  // A truncated or malformed blob becomes an invalid QVariant, which open() leaves out of the
  // hash.
  return s.status() == QDataStream::Ok ? v : QVariant();
}
}  // namespace

struct Preferences::Impl {
  sqlite3 *db = nullptr;
  sqlite3_stmt *put = nullptr;
  sqlite3_stmt *del = nullptr;
  QHash<QString, QVariant> values;
  QString error;

  void close() {
    // Statements go first: sqlite3_close() refuses with SQLITE_BUSY while one of them is not
    // finalized.
    if (put) sqlite3_finalize(put);
    if (del) sqlite3_finalize(del);
    if (db) sqlite3_close(db);
    put = del = nullptr;
    db = nullptr;
    values.clear();
  }

  void fail(const char *what) {
    error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(db ? sqlite3_errmsg(db) : "no store"));
    Log::line(QStringLiteral("preferences store error: ") + error);
  }

  void open(const QString &dir) {
    // Also called to switch folders, so the old connection and the old folder's values must go
    // before the new ones load.
    close();
    error.clear();
    // The store holds the session token and key pieces: the folder and the
    // file are the user's alone from the start. SQLite gives its -wal and
    // -shm files the mode of the database file.
    PrivateFiles::makePrivateDir(dir);
    const QString file = QDir(dir).filePath(QStringLiteral("preferences.sqlite"));
    PrivateFiles::ensurePrivateFile(file);
    // Side files left by an earlier run already have a mode of their own, which the database
    // file's mode no longer changes.
    for (const char *suffix : {"-wal", "-shm"}) {
      if (QFile::exists(file + QLatin1String(suffix))) PrivateFiles::ensurePrivateFile(file + QLatin1String(suffix));
    }
    // A damaged store is set aside for a fresh one: otherwise every start
    // would lose the saved sign-in again.
    if (DamagedStores::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, DamagedStores::Kind::Preferences, &db) !=
        SQLITE_OK)
      return fail("open");
    // In WAL mode, NORMAL does not sync at each commit: a power loss may drop the latest writes
    // but does not corrupt the store.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value BLOB NOT NULL)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
      return fail("create");
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?, ?)", -1, &put, nullptr);
    sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?", -1, &del, nullptr);
    sqlite3_stmt *all = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &all, nullptr) == SQLITE_OK) {
      while (sqlite3_step(all) == SQLITE_ROW) {
        const QString key = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(all, 0)));
        const QByteArray blob(static_cast<const char *>(sqlite3_column_blob(all, 1)), sqlite3_column_bytes(all, 1));
        const QVariant v = decode(blob);
        if (v.isValid()) values.insert(key, v);
      }
      sqlite3_finalize(all);
    }
  }

  void write(const QString &key, const QVariant &v) {
    // Without a prepared statement the value lives in memory only, until the process ends or the
    // store is reopened.
    if (!put) return fail("write");
    const QByteArray k = key.toUtf8();
    const QByteArray blob = encode(v);
    // A statement that has been stepped refuses new bindings until it is reset.
    sqlite3_reset(put);
    sqlite3_bind_text(put, 1, k.constData(), k.size(), SQLITE_TRANSIENT);
    sqlite3_bind_blob(put, 2, blob.constData(), blob.size(), SQLITE_TRANSIENT);
    if (sqlite3_step(put) != SQLITE_DONE) fail("write");
    else error.clear();
  }

  void erase(const QString &key) {
    if (!del) return fail("delete");
    const QByteArray k = key.toUtf8();
    sqlite3_reset(del);
    sqlite3_bind_text(del, 1, k.constData(), k.size(), SQLITE_TRANSIENT);
    if (sqlite3_step(del) != SQLITE_DONE) fail("delete");
  }
};

Preferences::Preferences() : d(std::make_unique<Impl>()) { d->open(dataDirectory()); }
Preferences::~Preferences() { d->close(); }

Preferences &Preferences::standard() {
  static Preferences p;
  return p;
}

void Preferences::setDataDirectory(const QString &dir) {
  // Set before standard() is called: on first use its constructor opens dataDirectory(), which
  // would otherwise be the fallback folder.
  dirSlot() = dir;
  standard().d->open(dir);
}

QString Preferences::dataDirectory() {
  if (!dirSlot().isEmpty()) return dirSlot();
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.creditcircle");
  return dir;
}

QVariant Preferences::objectForKey(const QString &key) const { return d->values.value(key); }

QString Preferences::stringForKey(const QString &key) const {
  const QVariant v = objectForKey(key);
  // No conversion: a stored number 5 gives an empty string, not "5".
  return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}

qint64 Preferences::integerForKey(const QString &key) const { return Value::longLongValue(objectForKey(key)); }
bool Preferences::boolForKey(const QString &key) const { return Value::boolValue(objectForKey(key)); }

QVariantMap Preferences::dictionaryForKey(const QString &key) const {
  const QVariant v = objectForKey(key);
  return v.metaType().id() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

void Preferences::setObject(const QString &key, const QVariant &value) {
  // An invalid QVariant means removal, so the hash holds no invalid values and contains() stays
  // meaningful.
  if (!value.isValid()) return removeObject(key);
  d->values.insert(key, value);
  d->write(key, value);
}

void Preferences::removeObject(const QString &key) {
  if (d->values.remove(key)) d->erase(key);
}

bool Preferences::contains(const QString &key) const { return d->values.contains(key); }
QStringList Preferences::keys() const { return d->values.keys(); }

void Preferences::clear() {
  d->values.clear();
  if (d->db) sqlite3_exec(d->db, "DELETE FROM prefs", nullptr, nullptr, nullptr);
}

// Flushes nothing, since setObject() already wrote to the table. It only tells whether an error is
// on record; a later successful write() clears one.
bool Preferences::synchronize() { return d->error.isEmpty(); }
QString Preferences::lastError() const { return d->error; }
