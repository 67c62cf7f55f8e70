/*
 * Checks SQLite stores as they are opened, renames bad ones out of the way and queues a report for
 * each one moved. open() opens, checks, closes, renames and reopens; setAsideIfEmpty() and
 * setAside() use the same naming, renaming and reporting helpers but do not run the SQLite check.
 * The report list and the handler sit in one process-wide state behind a mutex. takeReports()
 * empties that list, and alertMessage() turns kinds into text without touching the state.
 */
#include "DamagedStores.h"
#include "Log.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
struct DamagedStoresState {
  QMutex mutex;
  QList<DamagedStores::Kind> reports;
  std::function<void()> handler;
};
DamagedStoresState &damagedStoresState() {
  static DamagedStoresState s;
  return s;
}

bool damagedStoresIsDamage(int rc) {
  // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, which
  // masks to 11, SQLITE_CORRUPT.
  rc &= 0xff;
  return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// SQLITE_OK for a sound store, SQLITE_CORRUPT for one the check finds
// faults in, any other code when the check itself could not run.
int damagedStoresQuickCheck(sqlite3 *db) {
  sqlite3_stmt *st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  int rows = 0;
  bool ok = false;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    ++rows;
    // A sound store answers with exactly one row, "ok". Faults come as other text, possibly over
    // several rows, so a second row turns ok false again.
    ok = rows == 1 && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok") == 0;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return rc;
  return ok && rows == 1 ? SQLITE_OK : SQLITE_CORRUPT;
}

QString damagedStoresAsideName(const QString &path) {
  const QString base = path + QStringLiteral(".damaged-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString name = base;
  // Names resolve to one second, so a second store moved within it gets "-2", the next "-3". A
  // leftover "-wal" also makes a name taken, because rename() would silently replace it.
  for (int i = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-wal")); ++i)
    name = base + QLatin1Char('-') + QString::number(i);
  return name;
}

// Moves the file and its log aside; the fresh file (when asked for) gets the
// old one's mode, so a store kept private stays private.
bool damagedStoresSetAside(const QString &path, const QString &aside, bool fresh = true) {
  const QByteArray from = QFile::encodeName(path);
  struct stat st {};
  // Read before the rename, while the path still names the old file.
  const mode_t mode = ::stat(from.constData(), &st) == 0 ? (st.st_mode & 0777) : 0600;
  if (::rename(from.constData(), QFile::encodeName(aside).constData()) != 0) return false;
  const QByteArray wal = QFile::encodeName(path + QStringLiteral("-wal"));
  // SQLite looks for a log under the database's name plus "-wal", so the log takes the matching
  // name. The -shm file is only an index that SQLite rebuilds from the log, so it is deleted.
  if (::access(wal.constData(), F_OK) == 0) ::rename(wal.constData(), QFile::encodeName(aside + QStringLiteral("-wal")).constData());
  ::unlink(QFile::encodeName(path + QStringLiteral("-shm")).constData());
  if (!fresh) return true;
  const int fd = ::open(from.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd >= 0) ::close(fd);
  return true;
}
void damagedStoresReport(DamagedStores::Kind kind) {
  std::function<void()> handler;
  {
    DamagedStoresState &s = damagedStoresState();
    QMutexLocker lock(&s.mutex);
    s.reports.append(kind);
    // Copied so that it can run after the lock is released: QMutex is not recursive, and a handler
    // calling takeReports() under it would deadlock.
    handler = s.handler;
  }
  if (handler) handler();
}
}  // namespace

namespace DamagedStores {

int open(const QString &path, int flags, Kind kind, sqlite3 **db, QString *asidePath) {
  if (asidePath) asidePath->clear();
  const QByteArray native = path.toUtf8();
  int rc = sqlite3_open_v2(native.constData(), db, flags, nullptr);
  if (rc != SQLITE_OK) return rc;
  sqlite3_busy_timeout(*db, 2000);
  const int check = damagedStoresQuickCheck(*db);
  // A check that could not run, say with SQLITE_BUSY, also ends here as SQLITE_OK: the opening
  // worked and nothing showed damage.
  if (!damagedStoresIsDamage(check)) return SQLITE_OK;
  sqlite3_close(*db);
  *db = nullptr;
  const QString aside = damagedStoresAsideName(path);
  if (!damagedStoresSetAside(path, aside)) {
    Log::line(QStringLiteral("damaged store could not be moved aside: ") + path);
    rc = sqlite3_open_v2(native.constData(), db, flags, nullptr);
    // The caller gets a handle on the old file, but with the damage code instead of SQLITE_OK.
    return rc == SQLITE_OK ? check : rc;
  }
  Log::line(QStringLiteral("damaged store moved aside: ") + aside);
  if (asidePath) *asidePath = aside;
  damagedStoresReport(kind);
  return sqlite3_open_v2(native.constData(), db, flags, nullptr);
}

bool setAsideIfEmpty(const QString &path, Kind kind) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return false;
  // A log beside it is never replayed: SQLite deletes the log of a store of
  // zero bytes when it opens it. It goes aside with the file, as it is.
  const QString aside = damagedStoresAsideName(path);
  if (!damagedStoresSetAside(path, aside)) return false;
  Log::line(QStringLiteral("empty store moved aside: ") + aside);
  damagedStoresReport(kind);
  return true;
}

QString setAside(const QString &path, Kind kind) {
  const QString aside = damagedStoresAsideName(path);
  if (!damagedStoresSetAside(path, aside, false)) {
    Log::line(QStringLiteral("damaged file could not be moved aside: ") + path);
    return {};
  }
  Log::line(QStringLiteral("damaged file moved aside: ") + aside);
  damagedStoresReport(kind);
  return aside;
}

QList<Kind> takeReports() {
  DamagedStoresState &s = damagedStoresState();
  QMutexLocker lock(&s.mutex);
  // Taken and cleared under one lock, so a report arriving meanwhile lands in this batch or the
  // next, not in both.
  return std::exchange(s.reports, {});
}

void setReportHandler(std::function<void()> handler) {
  DamagedStoresState &s = damagedStoresState();
  QMutexLocker lock(&s.mutex);
  s.handler = std::move(handler);
}

QString alertMessage(const QList<Kind> &kinds) {
  QStringList lines;
  if (kinds.contains(Kind::ChatHistory))
    lines << QStringLiteral("本地聊天记录无法读取，已另行保存。新消息照常收发。");
  // Both texts ask for a new sign-in, so Preferences suppresses Secrets: all three kinds together
  // give two lines, not three.
  if (kinds.contains(Kind::Preferences))
    lines << QStringLiteral("本地设置无法读取，已另行保存。请重新登录。");
  else if (kinds.contains(Kind::Secrets))
    lines << QStringLiteral("本地登录信息无法读取，已另行保存。请重新登录。");
  return lines.join(QLatin1Char('\n'));
}

}  // namespace DamagedStores
