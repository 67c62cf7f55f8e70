// A store file of zero length holds nothing SQLite can read, whatever lies
// beside it: SQLite removes the log of an empty database when it opens it,
// so an empty file with a full log is set aside with its log and said, never
// opened as an empty store.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "DamagedStores.h"

namespace {

// A store in WAL mode with `rows` rows that are still in its log only; the
// log's bytes, taken while the store is open (closing it would fold them in).
QByteArray damagedStoresWalOnly(const QString &path, int rows) {
  sqlite3 *db = nullptr;
  if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return {};
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE messages(id INTEGER, body TEXT);",
               nullptr, nullptr, nullptr);
  for (int i = 0; i < rows; ++i)
    sqlite3_exec(db, QStringLiteral("INSERT INTO messages VALUES(%1, '消息 %1')").arg(i).toUtf8().constData(), nullptr,
                 nullptr, nullptr);
  QFile wal(path + "-wal");
  const QByteArray bytes = wal.open(QIODevice::ReadOnly) ? wal.readAll() : QByteArray();
  sqlite3_close(db);
  return bytes;
}

TEST(DamagedStoresTest, AnEmptyStoreIsSetAsideWithItsLogAndSaid) {
  struct Case {
    const char *what;
    bool withLog;
    int rows;  // rows in the log (none: an empty log)
  };
  const Case cases[] = {
      {"no log", false, 0},
      {"an empty log", true, 0},
      {"a log that holds a hundred rows", true, 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("chat.sqlite");
    QByteArray log;
    if (c.rows > 0) {
      log = damagedStoresWalOnly(path, c.rows);
      ASSERT_GT(log.size(), 4096);
    }
    QFile::remove(path + "-wal");
    QFile::remove(path + "-shm");
    QFile empty(path);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    empty.close();
    if (c.withLog) {
      QFile wal(path + "-wal");
      ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
      wal.write(log);
    }
    DamagedStores::takeReports();

    EXPECT_TRUE(DamagedStores::setAsideIfEmpty(path, DamagedStores::Kind::ChatHistory));
    EXPECT_EQ(DamagedStores::takeReports(), QList<DamagedStores::Kind>{DamagedStores::Kind::ChatHistory});
    const QStringList aside = QDir(dir.path()).entryList({"chat.sqlite.damaged-*"}, QDir::Files);
    const QStringList asideLogs = aside.filter(QStringLiteral("-wal"));
    ASSERT_EQ(aside.size() - asideLogs.size(), 1);
    ASSERT_EQ(asideLogs.size(), c.withLog ? 1 : 0);
    if (c.withLog) {
      QFile kept(QDir(dir.path()).filePath(asideLogs.first()));
      ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
      EXPECT_EQ(kept.readAll(), log) << "the log is kept as it was";
    }
    EXPECT_FALSE(QFile::exists(path + "-wal"));

    // The store opened afterwards is a fresh one, and nothing more is said.
    sqlite3 *db = nullptr;
    EXPECT_EQ(DamagedStores::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, DamagedStores::Kind::ChatHistory, &db),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_TRUE(DamagedStores::takeReports().isEmpty());
  }
}

TEST(DamagedStoresTest, AStoreWithContentIsLeftAlone) {
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath("chat.sqlite");
  damagedStoresWalOnly(path, 3);  // closed: the rows are in the file now
  ASSERT_GT(QFileInfo(path).size(), 0);
  DamagedStores::takeReports();
  EXPECT_FALSE(DamagedStores::setAsideIfEmpty(path, DamagedStores::Kind::ChatHistory));
  EXPECT_TRUE(DamagedStores::takeReports().isEmpty());
  EXPECT_TRUE(QDir(dir.path()).entryList({"chat.sqlite.damaged-*"}, QDir::Files).isEmpty());
}

}  // namespace
