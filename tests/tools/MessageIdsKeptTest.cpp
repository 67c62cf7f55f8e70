// A sender's message ids, and the read receipts of his messages, are kept by
// the messaging store only while a retry of his can come: his newest
// ImHubStore::kIdsKept for a day. One account that sends himself texts and
// reads and confirms each one, over five hours' windows, leaves a bounded
// table (before, a row a message and a row a receipt for good, 130 MB a day),
// and a retry of a recent text is still known and queued nothing again.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <sqlite3.h>

#include "Clock.h"
#include "ImHubStore.h"
#include "MemberLedger.h"

namespace {

qint64 idsKeptRows(const QString &dir, const char *table) {
  sqlite3 *db = nullptr;
  qint64 n = -1;
  if (sqlite3_open_v2(QDir(dir).filePath("im.sqlite").toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QByteArray("SELECT COUNT(*) FROM ") + table;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

class MessageIdsKept : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>();
    Clock::install(clock);
    store = std::make_unique<ImHubStore>(dir.path());
    ASSERT_TRUE(store->isOpen());
  }
  void TearDown() override {
    store.reset();
    Clock::install(nullptr);
  }
  // 张伟 sends himself text n, takes it, says he read it and takes the receipt.
  ImHubStore::Stored sendReadAndConfirm(int n) {
    const QString id = QStringLiteral("self-%1").arg(n);
    QList<ImHubStore::Queued> items{{kMe, {{"op", "msg"}, {"id", id}, {"from", kMe}, {"to", kMe}, {"chatType", 0}}, 0}};
    const ImHubStore::Stored stored = store->storeMessage(kMe, kMe, id, kMe, 0, items);
    if (stored != ImHubStore::Stored::Done) return stored;
    QList<ImHubStore::Queued> receipts;
    int unknown = 0;
    const auto receipt = [](const QString &sender, const QString &read) -> std::optional<ImHubStore::Queued> {
      return ImHubStore::Queued{sender, {{"op", "receipt"}, {"id", read}, {"from", sender}}, 0};
    };
    if (!store->confirm(kMe, {items.first().qid}) || !store->takeReceipts(kMe, {id}, receipt, receipts, &unknown) ||
        unknown != 0 || receipts.size() != 1 || !store->confirm(kMe, {receipts.first().qid}))
      return ImHubStore::Stored::Failed;
    return stored;
  }
  static inline const QString kMe = QStringLiteral("100231");
  QTemporaryDir dir;
  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ImHubStore> store;
};

TEST_F(MessageIdsKept, AHundredThousandTextsLeaveTheSendersNewestIdsAndARecentRetryIsStillKnown) {
  constexpr int kTexts = 100000, kPerBatch = 500;
  const int perWindow = MemberLedger::bounds().windowCount;
  int refused = 0;
  for (int n = 0; n < kTexts;) {
    // His hour full, the next one (the ledger takes no more within it).
    if (n > 0 && n % perWindow == 0) clock->advance(MemberLedger::bounds().windowSeconds);
    store->openBatch();
    for (const int end = std::min(n + kPerBatch, kTexts); n < end; ++n)
      refused += sendReadAndConfirm(n) != ImHubStore::Stored::Done;
    ASSERT_TRUE(store->commitBatch()) << "at " << n;
  }
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(store->queuedCount(kMe), 0);
  EXPECT_LE(idsKeptRows(dir.path(), "msgs"), ImHubStore::kIdsKept);
  EXPECT_LE(idsKeptRows(dir.path(), "receipts"), ImHubStore::kIdsKept);

  // A retry within his newest ids, the newest and one further back, is
  // answered as taken and queues nothing, after a restart too.
  for (const int again : {kTexts - 1, kTexts - ImHubStore::kIdsKept / 2}) {
    SCOPED_TRACE(again);
    store.reset();
    store = std::make_unique<ImHubStore>(dir.path());
    const QString id = QStringLiteral("self-%1").arg(again);
    QList<ImHubStore::Queued> items{{kMe, {{"op", "msg"}, {"id", id}, {"from", kMe}, {"to", kMe}, {"chatType", 0}}, 0}};
    EXPECT_EQ(store->storeMessage(kMe, kMe, id, kMe, 0, items), ImHubStore::Stored::Duplicate);
    EXPECT_EQ(store->queuedCount(kMe), 0);
  }

  // A day on, what he sent before has gone, his newest with the rest.
  clock->advance(ImHubStore::kIdSeconds + 1);
  constexpr int kLater = 40;
  for (int n = kTexts; n < kTexts + kLater; ++n) ASSERT_EQ(sendReadAndConfirm(n), ImHubStore::Stored::Done);
  EXPECT_EQ(idsKeptRows(dir.path(), "msgs"), kLater);
  EXPECT_EQ(idsKeptRows(dir.path(), "receipts"), kLater);
}

}  // namespace
