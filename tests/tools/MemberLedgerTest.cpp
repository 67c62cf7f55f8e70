// The ledger's side of the messaging store: a data folder an older host left
// opens with its queue, message ids and named files as they were, what it never charged
// is never given back, and a group's later change takes the place of the one
// still queued for a member.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "ImHub.h"
#include "ImHubStore.h"
#include "Standin.h"

namespace {

// The messaging store's tables as a host before the ledger made them, seeded.
bool memberLedgerOlderFolder(const QString &dir, const QString &queuedFrame, const QString &namedFile) {
  sqlite3 *db = nullptr;
  if (sqlite3_open(QDir(dir).filePath("im.sqlite").toUtf8().constData(), &db) != SQLITE_OK) return false;
  const QString sql =
      "CREATE TABLE msgs(sender TEXT NOT NULL, id TEXT NOT NULL, recipient TEXT NOT NULL, chatType INTEGER NOT NULL,"
      " PRIMARY KEY(sender, id));"
      "CREATE TABLE queue(qid INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT NOT NULL, frame TEXT NOT NULL);"
      "CREATE INDEX queue_account ON queue(account, qid);"
      "CREATE TABLE groups(groupId TEXT PRIMARY KEY, title TEXT, owner TEXT, isPublic INTEGER, members TEXT);"
      "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE namedFiles(name TEXT PRIMARY KEY);"
      "INSERT INTO meta VALUES('groupsSeeded', '1'), ('contactsSeeded', '1');"
      "INSERT INTO msgs VALUES('100231', 'old-1', '1002417', 0);"
      "INSERT INTO queue(account, frame) VALUES('1002417', '" + queuedFrame + "');"
      "INSERT INTO namedFiles VALUES('" + namedFile + "');";
  const bool made = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return made;
}

TEST(MemberLedger, AnOlderHostsFolderOpensWithItsQueueAndFilesAsTheyWere) {
  QTemporaryDir dir;
  const QString named = QStringLiteral("0123456789abcdef0123456789abcdef");
  const QString old = R"({"op":"msg","id":"old-1","from":"100231","to":"1002417","chatType":0,"body":{"kind":1,"text":"早"}})";
  ASSERT_TRUE(memberLedgerOlderFolder(dir.path(), old, named));
  QFile file(QDir(dir.path()).filePath(named));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("abc");
  file.close();
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening == 0 ? "first opening" : "opened again");
    ImHubStore store(dir.path());
    ASSERT_TRUE(store.isOpen());
    // A file a message of before named stays named.
    EXPECT_FALSE(store.removeUnnamedFile(file.fileName()));
    EXPECT_TRUE(file.exists());
    if (opening == 1) {
      EXPECT_EQ(store.queuedCount("1002417"), 0);
      continue;
    }
    const QList<ImHubStore::Queued> before = store.queued("1002417");
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before.first().frame.value("id").toString(), "old-1");
    // Its id is kept: a retry of it queues nothing again.
    QList<ImHubStore::Queued> retry{{"1002417", before.first().frame, 0}};
    EXPECT_EQ(store.storeMessage("100231", "100231", "old-1", "1002417", 0, retry), ImHubStore::Stored::Duplicate);
    // A new message is charged to its sender; taking the old one gives back
    // nothing it never held, and taking the new one all it held.
    QList<ImHubStore::Queued> items{
        {"1002417", {{"op", "msg"}, {"id", "new-1"}, {"from", "100231"}, {"to", "1002417"}, {"chatType", 0}}, 0}};
    ASSERT_EQ(store.storeMessage("100231", "100231", "new-1", "1002417", 0, items), ImHubStore::Stored::Done);
    const MemberLedger::Totals held = store.heldBy("100231");
    EXPECT_EQ(held.count, 1);
    EXPECT_GT(held.bytes, 0);
    EXPECT_TRUE(store.confirm("1002417", {before.first().qid}));
    EXPECT_EQ(store.heldBy("100231").bytes, held.bytes);
    EXPECT_TRUE(store.confirm("1002417", {items.first().qid}));
    EXPECT_EQ(store.heldBy("100231").bytes, 0);
    EXPECT_EQ(store.pairOf("100231", "1002417").count, 0);
  }
}

// 张伟 makes a group with 李娜 and 王芳, renames it twice and removes 王芳, all
// while both are offline: each of them holds one frame of the group, the
// latest; 李娜's still tells her she joined, with the last name.
TEST(MemberLedger, AGroupsLaterChangeReplacesTheOneStillQueued) {
  QTemporaryDir dir;
  Standin host(dir.path());
  ASSERT_TRUE(host.start());
  ImHub &hub = host.hub();
  const ImHub::GroupOutcome made = hub.createGroup("100231", "三人群", {"1002417", "10025839"}, 500, false);
  ASSERT_TRUE(made.refused.isEmpty()) << made.refused.toStdString();
  const QString group = made.group.groupId;
  ASSERT_TRUE(hub.renameGroupBy("100231", group, "新名").refused.isEmpty());
  ASSERT_TRUE(hub.renameGroupBy("100231", group, "最新名").refused.isEmpty());
  ASSERT_TRUE(hub.removeMembers("100231", group, {"10025839"}).refused.isEmpty());
  const auto about = [&](const QString &account) {
    QList<QJsonObject> frames;
    for (const ImHubStore::Queued &q : hub.hubStore().queued(account))
      if (q.frame.value("group").toObject().value("groupId") == group) frames << q.frame;
    return frames;
  };
  const QList<QJsonObject> hers = about("1002417"), his = about("10025839");
  ASSERT_EQ(hers.size(), 1);
  EXPECT_EQ(hers.first().value("op").toString(), "groupJoined");
  EXPECT_EQ(hers.first().value("group").toObject().value("title").toString(), "最新名");
  ASSERT_EQ(his.size(), 1);
  EXPECT_EQ(his.first().value("op").toString(), "groupLeft");
}

}  // namespace
