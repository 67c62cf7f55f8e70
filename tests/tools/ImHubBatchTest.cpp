// The messaging host writes what a turn brought in one transaction and
// answers a sender only once it is committed; the ledger it judges from
// holds the counts of its tables, across a restart too; and its log stays
// within its bound through a flow of texts (it grew to 40 MB when every
// message was a transaction of its own). The clients are plain blocking
// sockets, off the Qt thread that serves the in-process host (or from it,
// while it does not turn).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

#include "AccountRoutes.h"
#include "BuildConfig.h"
#include "ClientsOffThread.h"
#include "HostProbe.h"
#include "ImAccountBook.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "MemberLedger.h"
#include "Standin.h"

namespace {

std::string batchText(int seq, const QString &id, const QString &to, int chatType = 0) {
  const QJsonObject frame{{"op", "msg"}, {"seq", seq}, {"id", id}, {"to", to}, {"chatType", chatType},
                          {"body", QJsonObject{{"kind", 1}, {"text", QStringLiteral("第%1条").arg(seq)}}}};
  return QJsonDocument(frame).toJson(QJsonDocument::Compact).toStdString();
}

QJsonObject batchFrame(const std::string &text) { return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(); }

// Another connection to the host's file: it sees what is committed, nothing else.
class BatchOutside {
 public:
  explicit BatchOutside(const QString &file) {
    sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
  }
  ~BatchOutside() { sqlite3_close(db_); }
  BatchOutside(const BatchOutside &) = delete;
  BatchOutside &operator=(const BatchOutside &) = delete;
  // The first column of the first row, its texts bound in turn; -1 when none.
  qint64 number(const char *sql, const QStringList &texts = {}) const {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
    for (int i = 0; i < texts.size(); ++i) {
      const QByteArray b = texts[i].toUtf8();
      sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    const qint64 v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return v;
  }

 private:
  sqlite3 *db_ = nullptr;
};

class ImHubBatch : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override {
    for (int fd : opened) ::close(fd);
    MemberLedger::setBounds({});
  }
  void start() {
    host = std::make_unique<Standin>(dir.path());
    ASSERT_TRUE(host->start());
  }
  ImHubStore &store() { return host->hub().hubStore(); }
  QString file() const { return QDir(dir.path()).filePath("im.sqlite"); }
  // A messaging account a script made, with a live API session: its token.
  std::string account(const QString &id) {
    host->accounts().registerAccount(id, QString::fromUtf8(BuildConfig::kImPassword));
    return AccountRoutes::openSession(host->store(), id).toStdString();
  }
  // A link signed in as the account (off the Qt thread); -1 when refused.
  int link(const QString &id, const std::string &token) {
    const int fd = hostprobe::connectFrom(host->wsPort(), "127.0.0.1", 60000);
    if (fd < 0) return -1;
    opened.push_back(fd);
    return hostprobe::handshake(fd) && hostprobe::signIn(fd, id.toStdString(), token) ? fd : -1;
  }
  QTemporaryDir dir;
  std::unique_ptr<Standin> host;
  std::vector<int> opened;
};

// 256 texts in the system's buffers before the host takes a turn: they are
// stored in a few transactions, one a turn (before: one each), and each ok
// is read only once another connection to the file sees the message.
TEST_F(ImHubBatch, ATurnsTextsAreOneTransactionAndEachIsAnsweredOnceCommitted) {
  const QString sender = "1006001", away = "1006002";
  const std::string token = account(sender);
  account(away);
  int fd = -1;
  clientsOffThread([&] { fd = link(sender, token); });
  ASSERT_GE(fd, 0);
  BatchOutside outside(file());
  constexpr int kTexts = 256;
  const int before = store().commits();
  // Written while the host's thread is here: it reads none of it meanwhile.
  for (int i = 0; i < kTexts; ++i) ASSERT_TRUE(hostprobe::sendText(fd, batchText(10 + i, QString("b%1").arg(i), away)));
  int answered = 0, seenBeforeTheAnswer = 0;
  clientsOffThread([&] {
    while (answered < kTexts) {
      const std::optional<std::string> text = hostprobe::readText(fd);
      if (!text) break;
      const QJsonObject frame = batchFrame(*text);
      if (frame.value("op") != "reply" || !frame.value("ok").toBool()) continue;
      ++answered;
      seenBeforeTheAnswer += outside.number("SELECT COUNT(*) FROM msgs WHERE sender=? AND id=?",
                                            {sender, frame.value("id").toString()}) == 1;
    }
  });
  EXPECT_EQ(answered, kTexts);
  EXPECT_EQ(seenBeforeTheAnswer, kTexts) << "answered before the message was committed";
  EXPECT_EQ(store().queuedCount(away), kTexts);
  const int transactions = store().commits() - before;
  EXPECT_GT(transactions, 0);
  // A link's share of a turn is 8 messages, and the host reads a share of
  // its links again while a turn has room: a transaction each share at most.
  EXPECT_LE(transactions, kTexts / 8) << "a transaction a message";
}

// 3,000 texts sent at once to a member who confirms them as they come, as
// the app does: the log stays within its bound all along and after.
TEST_F(ImHubBatch, TheLogStaysWithinItsBoundThroughAFlowOfTexts) {
  const QString sender = "1006011", reader = "1006012";
  const std::string senderToken = account(sender), readerToken = account(reader);
  const QString log = file() + "-wal";
  constexpr int kTexts = 3000, kInFlight = 200;
  constexpr qint64 kBound = 8 * 1024 * 1024;
  qint64 largest = 0;
  int received = 0, answered = 0;
  clientsOffThread([&] {
    const int to = link(sender, senderToken), from = link(reader, readerToken);
    ASSERT_GE(to, 0);
    ASSERT_GE(from, 0);
    std::thread reading([&] {
      while (received < kTexts) {
        const std::optional<std::string> text = hostprobe::readText(from);
        if (!text) break;
        const QJsonObject frame = batchFrame(*text);
        QJsonArray qids;
        if (frame.value("op") == "msg") qids.append(frame.value("qid"));
        for (const QJsonValue &item : frame.value("items").toArray()) qids.append(item.toObject().value("qid"));
        received += int(frame.value("op") == "msg");
        if (!qids.isEmpty())
          hostprobe::sendText(from, QJsonDocument(QJsonObject{{"op", "ack"}, {"seq", 2}, {"qids", qids}})
                                        .toJson(QJsonDocument::Compact)
                                        .toStdString());
      }
    });
    int sent = 0;
    while (answered < kTexts) {
      while (sent < kTexts && sent - answered < kInFlight)
        if (!hostprobe::sendText(to, batchText(10 + sent, QString("w%1").arg(sent), reader))) break;
        else ++sent;
      const std::optional<std::string> text = hostprobe::readText(to);
      if (!text) break;
      if (batchFrame(*text).value("op") == "reply") ++answered;
      largest = std::max(largest, QFileInfo(log).size());
    }
    reading.join();
  });
  EXPECT_EQ(answered, kTexts);
  EXPECT_EQ(received, kTexts);
  EXPECT_LE(largest, kBound) << "the log grew to " << largest / 1024 << " KB";
  EXPECT_LE(QFileInfo(log).size(), kBound);
}

// What the ledger holds in memory is what its tables say, counted again
// from the queue, the group copies and the ids: after a flow that refuses
// some texts, confirms some, fans out to a group and makes the group, and
// again after a restart in the middle of it.
TEST_F(ImHubBatch, TheLedgersCountsAreThoseOfItsTablesAcrossARestart) {
  MemberLedger::Bounds bounds;
  bounds.pairCount = 30;
  MemberLedger::setBounds(bounds);
  const QString payer = "1006021", away = "1006022", c = "1006023", d = "1006024";
  std::map<QString, std::string> tokens;
  for (const QString &id : {payer, away, c, d}) tokens[id] = account(id);
  store().replaceContacts({{payer, {c, d}}});
  const ImHub::GroupOutcome made = host->hub().createGroup(payer, "三人群", {c, d}, 500, false, "make-1");
  ASSERT_TRUE(made.refused.isEmpty()) << made.refused.toStdString();
  const QString group = made.group.groupId;

  const auto recounted = [&](const char *what) {
    SCOPED_TRACE(what);
    BatchOutside tables(file());
    const qint64 rows = tables.number("SELECT COUNT(*) FROM queue WHERE payer=? AND body IS NULL", {payer});
    const qint64 named = tables.number("SELECT COUNT(*) FROM queue WHERE payer=? AND body IS NOT NULL", {payer});
    const qint64 copies = tables.number("SELECT COUNT(*) FROM bodies WHERE payer=?", {payer});
    const qint64 bytes = tables.number("SELECT COALESCE(SUM(bytes), 0) FROM queue WHERE payer=? AND body IS NULL", {payer}) +
                         ImHubStore::kRefBytes * named +
                         tables.number("SELECT COALESCE(SUM(bytes), 0) FROM bodies WHERE payer=?", {payer});
    EXPECT_EQ(store().heldBy(payer).count, rows + copies);
    EXPECT_EQ(store().heldBy(payer).bytes, bytes);
    for (const QString &to : {away, c, d}) {
      EXPECT_EQ(store().pairOf(payer, to).count,
                tables.number("SELECT COUNT(*) FROM queue WHERE payer=? AND account=?", {payer, to}))
          << to.toStdString();
      EXPECT_EQ(store().pairOf(payer, to).bytes,
                tables.number("SELECT COALESCE(SUM(bytes), 0) FROM queue WHERE payer=? AND account=?", {payer, to}))
          << to.toStdString();
    }
    EXPECT_EQ(store().windowOf(payer).count, tables.number("SELECT COUNT(*) FROM msgs WHERE sender=?", {payer}) +
                                                 tables.number("SELECT COUNT(*) FROM ops WHERE account=?", {payer}));
  };
  // His texts to the away member past the pair's bound and to the group; the
  // group's members confirm what they took, one of them half of it.
  int seq = 10;
  const auto round = [&](int texts, int confirmedByC) {
    clientsOffThread([&] {
      const int fd = link(payer, tokens[payer]);
      ASSERT_GE(fd, 0);
      for (int i = 0; i < texts; ++i) {
        ++seq;
        ASSERT_TRUE(hostprobe::sendText(fd, batchText(seq, QString("t%1").arg(seq), i % 3 ? away : group, i % 3 ? 0 : 1)));
      }
      for (int got = 0; got < texts;) {
        const std::optional<std::string> text = hostprobe::readText(fd);
        ASSERT_TRUE(text) << "answers " << got;
        got += batchFrame(*text).value("op") == "reply";
      }
      const int member = link(c, tokens[c]);
      ASSERT_GE(member, 0);
      QJsonArray qids;
      for (const ImHubStore::Queued &q : store().queued(c, confirmedByC)) qids.append(q.qid);
      ASSERT_TRUE(hostprobe::sendText(member, QJsonDocument(QJsonObject{{"op", "ack"}, {"seq", 2}, {"qids", qids}})
                                                  .toJson(QJsonDocument::Compact)
                                                  .toStdString()));
      for (std::optional<std::string> text; (text = hostprobe::readText(member));)
        if (batchFrame(*text).value("op") == "reply" && batchFrame(*text).value("seq").toInt() == 2) break;
    });
  };
  round(60, 12);
  EXPECT_EQ(store().pairOf(payer, away).count, bounds.pairCount) << "some of the texts refused";
  recounted("after the first flow");
  host.reset();
  start();
  recounted("after the restart");
  round(30, 25);
  recounted("after the second flow");
}

}  // namespace
