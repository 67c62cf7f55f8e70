// Read receipts given for many messages at once (a burst in an open chat):
// the store write happens off the main thread, and a receipt is sent only
// once the store holds it, so a stop between the two loses nothing.
#include "ImHub.h"
#include "ImMessagingFixture.h"
#include "Preferences.h"
#include "TestSupport.h"
#include <QDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace {

class ImReceiptWrite : public ImMessagingSuite {
 protected:
  // A client whose store folder the test knows.
  std::unique_ptr<ImClient> clientAt(const QString &storage, const imseed::Member &m, ImEventLog *log) {
    auto c = std::make_unique<ImClient>(storage);
    c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort())));
    c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    c->chatService().setSessionToken(imseed::apiToken(standin->httpPort(), m));
    c->chatService().attachListener(log);
    signIn(*c, m.cruID);
    return c;
  }
  static QByteArray storeFile(const QString &storage, const imseed::Member &m) {
    return QDir(Preferences::dataDirectory()).filePath(storage + "/" + m.cruID + "/chat.sqlite").toUtf8();
  }
  // n messages from a to b, as b has them.
  ImMessageList burst(ImClient &a, ImEventLog *bLog, int n) {
    for (int i = 0; i < n; ++i)
      a.chatService().sendMessageAsync(
          ImMessage::create(imseed::kLi.cruID, {ImMessageBody::createWith(ImTextContent::create(QString::number(i)))}));
    EXPECT_TRUE(waitFor([&] { return bLog->received.size() >= n; }));
    return bLog->received.mid(0, n);
  }
  // Polls the store file from here, without turning the event loop.
  static bool waitForStoredReceipts(const QByteArray &file, qsizetype n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      sqlite3 *db = nullptr;
      qsizetype count = -1;
      if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *q = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM receipts", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
          count = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
      }
      sqlite3_close(db);
      if (count == n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  static void expectOneReceiptEach(ImEventLog *aLog, const ImMessageList &got) {
    ASSERT_TRUE(waitFor([&] { return aLog->receipts.size() >= got.size(); }));
    TestSupport::pauseThenCheckNothing(300);  // any duplicate would have come by now with the rest
    EXPECT_EQ(aLog->receipts.size(), got.size());
    for (const ImMessagePtr &m : got)
      EXPECT_EQ(aLog->events.count("receipt:" + m->msgId()), 1) << m->msgId().toStdString();
  }
};

// Another connection holds the store's write lock: the main thread keeps
// turning, and nothing goes to the sender before the store has it.
TEST_F(ImReceiptWrite, AHeldStoreKeepsTheMainThreadTurningAndHoldsTheReceiptsBack) {
  ImEventLog *aLog = nullptr;
  ImClient &a = signedIn(imseed::kZhang, &aLog);
  ImEventLog bLog;
  const QString storage = QStringLiteral("rcpt-held");
  std::unique_ptr<ImClient> b = clientAt(storage, imseed::kLi, &bLog);
  const ImMessageList got = burst(a, &bLog, 40);
  ASSERT_EQ(got.size(), 40);

  std::atomic<bool> held{false}, letGo{false};
  const QByteArray file = storeFile(storage, imseed::kLi);
  std::thread holder([&] {
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.constData(), &db) == SQLITE_OK &&
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
      held = true;
      // Let go well within the store's own wait, whatever the main thread does.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
      while (!letGo && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    held = false;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return held.load(); }, 5000));

  int turns = 0;
  QTimer ticker;
  ticker.setInterval(0);
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
  ticker.start();
  b->chatService().sendReadReceipts(got);
  for (const ImMessagePtr &m : got) EXPECT_TRUE(m->readReceiptSent());
  // Not ASSERT: the holder must be let go and joined whatever came.
  EXPECT_TRUE(QTest::qWaitFor([&] { return turns >= 20 || !held; }, 5000))
      << "twenty turns of the main thread, or the store let go";
  const int turnsWhileHeld = held ? turns : 0;
  TestSupport::pauseThenCheckNothing(50);
  const bool stillHeld = held;
  const qsizetype sentWhileHeld = aLog->receipts.size();
  letGo = true;
  holder.join();
  ticker.stop();
  EXPECT_GE(turnsWhileHeld, 20);
  EXPECT_TRUE(stillHeld);
  EXPECT_EQ(sentWhileHeld, 0);
  expectOneReceiptEach(aLog, got);
}

// The receipts are written, then the app stops before its next turn sends
// them: the next sign-in sends each once; given again, none goes twice.
TEST_F(ImReceiptWrite, ReceiptsWrittenButNotSentGoOnceAtTheNextSignIn) {
  ImEventLog *aLog = nullptr;
  ImClient &a = signedIn(imseed::kZhang, &aLog);
  ImEventLog bLog, again;  // outlive the clients that tell them
  const QString storage = QStringLiteral("rcpt-stop");
  std::unique_ptr<ImClient> b = clientAt(storage, imseed::kLi, &bLog);
  const ImMessageList got = burst(a, &bLog, 30);
  ASSERT_EQ(got.size(), 30);
  b->chatService().sendReadReceipts(got);
  // The event loop does not turn: the write is done on the service's queue,
  // its send (on the main thread) is not made before the app stops.
  EXPECT_TRUE(waitForStoredReceipts(storeFile(storage, imseed::kLi), got.size()));
  b.reset();
  TestSupport::pauseThenCheckNothing(100);
  EXPECT_TRUE(aLog->receipts.isEmpty());

  b = clientAt(storage, imseed::kLi, &again);
  expectOneReceiptEach(aLog, got);
  // The same messages given once more (a chat reopened on them) send nothing.
  b->chatService().sendReadReceipts(got);
  TestSupport::pauseThenCheckNothing(200);
  EXPECT_EQ(aLog->receipts.size(), got.size());
}

}  // namespace
