// The local chat store on its own: paging, read marks, deletes, conversation
// removal, one live object per id, sends cut short by the end of a process,
// and the messages of one kind (also in a store written before kinds were kept).
#include "BuiltProgram.h"
#include "ImChatStore.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <thread>
#include <tuple>
#include <gtest/gtest.h>
#include <sqlite3.h>

// A namespace of its own: the test programs are built in unity batches.
namespace im_chat_store_test {

class ImChatStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = ImChatStore::open(dir.filePath("acc"));
    ASSERT_TRUE(store);
  }
  // Stores n texts to peer, one second apart from t0; answers their ids.
  QStringList fill(const QString &peer, int n, qint64 t0 = 1000000, bool read = false) {
    ImMessageList list;
    QStringList ids;
    for (int i = 0; i < n; ++i) {
      ImMessagePtr m = ImMessage::create(peer, {ImMessageBody::createWith(ImTextContent::create(QString::number(i)))});
      m->setRead(read);
      m->setTimeMs(t0 + i * 1000);
      m->setSendPhase(ImSendState::Delivered);
      list << m;
      ids << m->msgId();
    }
    ImMessageList fresh;
    EXPECT_TRUE(store->insertAll(list, &fresh));
    EXPECT_EQ(fresh.size(), n);
    return ids;
  }
  static QStringList idsOf(const ImMessageList &l) {
    QStringList out;
    for (const auto &m : l) out << m->msgId();
    return out;
  }
  QTemporaryDir dir;
  std::shared_ptr<ImChatStore> store;
};

TEST_F(ImChatStoreTest, PagesGoBackFromTheirFirstMessageOldestFirstWithoutGapsOrOverlap) {
  const QStringList ids = fill("100231", 45);
  ImConversationPtr c = store->conversation("100231", ImChatType::Chat, false);
  ASSERT_TRUE(c);
  QStringList seen;
  ImMessagePtr before;
  for (ImMessageList page = c->fetchStoredPage(before, 20); !page.isEmpty(); page = c->fetchStoredPage(before, 20)) {
    EXPECT_LE(page.size(), 20);
    seen = idsOf(page) + seen;
    before = page.first();
  }
  EXPECT_EQ(seen, ids);
  EXPECT_TRUE(c->fetchStoredPage(store->message(ids.first()), 20).isEmpty());  // nothing older than the first
  EXPECT_EQ(idsOf(c->fetchStoredMessages()), ids);
  EXPECT_EQ(c->lastMessage()->msgId(), ids.last());
}

// Messages of one millisecond (a burst from a script, an offline batch,
// pictures sent together) on either side of a page's seam: paging back from
// each page's first message takes every one once, in the order they were
// stored, also after the store was closed and opened again between pages.
TEST_F(ImChatStoreTest, MessagesSharingAMillisecondAtASeamComeOnceInOrder) {
  struct Case {
    const char *name;
    int before, tied, after;  // distinct times, then one millisecond, then distinct times
    int pageSize;
    bool reopen;
  };
  const Case cases[] = {
      {"a tie across one seam", 30, 11, 9, 20, false},
      {"a tie longer than a page, across two seams", 5, 31, 10, 20, false},
      {"every message of one millisecond", 0, 45, 0, 20, false},
      {"the oldest messages tied", 0, 25, 20, 20, false},
      {"pages of one", 2, 4, 2, 1, false},
      {"the store opened again between pages", 5, 31, 10, 20, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QString peer = QStringLiteral("100231");
    store->removeConversation(peer, true);
    ImMessageList list;
    QStringList ids;
    const qint64 tiedAt = 5000000;
    for (int i = 0; i < k.before + k.tied + k.after; ++i) {
      qint64 t = tiedAt;
      if (i < k.before) t = tiedAt - (k.before - i) * 1000;
      else if (i >= k.before + k.tied) t = tiedAt + (i - k.before - k.tied + 1) * 1000;
      ImMessagePtr m = ImMessage::create(peer, {ImMessageBody::createWith(ImTextContent::create(QString::number(i)))});
      m->setTimeMs(t);
      list << m;
      ids << m->msgId();
    }
    ImMessageList fresh;
    ASSERT_TRUE(store->insertAll(list, &fresh));
    list.clear();
    fresh.clear();
    ImConversationPtr c = store->conversation(peer, ImChatType::Chat, false);
    ASSERT_TRUE(c);
    QStringList seen;
    ImMessagePtr before;
    int pages = 0;
    for (ImMessageList page = c->fetchStoredPage(before, k.pageSize); !page.isEmpty() && pages < 100;
         page = c->fetchStoredPage(before, k.pageSize), ++pages) {
      EXPECT_LE(page.size(), k.pageSize);
      seen = idsOf(page) + seen;
      before = page.first();
      if (k.reopen && pages == 0) {
        // The bound is the message the chat still holds from before.
        c.reset();
        store.reset();
        store = ImChatStore::open(dir.filePath("acc"));
        ASSERT_TRUE(store);
        c = store->conversation(peer, ImChatType::Chat, false);
        ASSERT_TRUE(c);
      }
    }
    EXPECT_EQ(seen, ids);
  }
}

// A bound that left the store (deleted by another holder) keeps its time:
// the next page holds every message of its millisecond, none is skipped.
TEST_F(ImChatStoreTest, APageFromABoundNoLongerStoredSkipsNothingOfItsMillisecond) {
  ImMessageList list;
  QStringList ids;
  for (int i = 0; i < 6; ++i) {
    ImMessagePtr m = ImMessage::create("100231", {ImMessageBody::createWith(ImTextContent::create(QString::number(i)))});
    m->setTimeMs(i < 2 ? 1000 + i : 5000);
    list << m;
    ids << m->msgId();
  }
  ImMessageList fresh;
  ASSERT_TRUE(store->insertAll(list, &fresh));
  ImConversationPtr c = store->conversation("100231", ImChatType::Chat, false);
  const ImMessagePtr bound = store->message(ids[3]);
  ASSERT_TRUE(c->deleteMessage(ids[3]));
  EXPECT_EQ(idsOf(c->fetchStoredPage(bound, 10)), (QStringList{ids[0], ids[1], ids[2], ids[4], ids[5]}));
}

TEST_F(ImChatStoreTest, OneLiveObjectPerIdWhoeverAsks) {
  fill("100231", 3);
  ImConversationPtr c = store->conversation("100231", ImChatType::Chat, false);
  const ImMessageList a = c->fetchStoredMessages();
  const ImMessageList b = c->fetchStoredPage(nullptr, 3);
  ASSERT_EQ(a.size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i].get(), b[i].get());
  EXPECT_EQ(store->message(a[1]->msgId()).get(), a[1].get());
  // A change through one holder is what every holder sees, and what the store keeps.
  a[1]->setCustomFields({{"isPlayed", true}});
  EXPECT_TRUE(a[1]->saveExtras());
  const QString id = a[1]->msgId();
  const ImMessage *before = a[1].get();
  auto reopened = ImChatStore::open(dir.filePath("acc"));
  ASSERT_TRUE(reopened);
  EXPECT_NE(reopened->message(id).get(), before);
  EXPECT_EQ(reopened->message(id)->customFields().value("isPlayed"), QVariant(true));
}

TEST_F(ImChatStoreTest, MarkReadCountsAndIsRefusedOutsideItsConversation) {
  fill("100231", 4);
  fill("1002417", 2);
  ImConversationPtr c = store->conversation("100231", ImChatType::Chat, false);
  ImConversationPtr other = store->conversation("1002417", ImChatType::Chat, false);
  int changes = 0;
  store->onUnreadChanged = [&] { ++changes; };
  EXPECT_EQ(c->unreadTotal(), 4);
  const ImMessageList msgs = c->fetchStoredMessages();
  EXPECT_TRUE(c->markRead(msgs[0], true));
  EXPECT_TRUE(msgs[0]->read());
  EXPECT_EQ(c->unreadTotal(), 3);
  EXPECT_FALSE(other->markRead(msgs[1], true));  // not that conversation's message
  EXPECT_EQ(c->unreadTotal(), 3);
  EXPECT_TRUE(c->markRead(msgs[0], false));
  EXPECT_EQ(c->unreadTotal(), 4);
  EXPECT_EQ(changes, 2);
}

TEST_F(ImChatStoreTest, DeletesAndConversationRemovalWithOrWithoutMessages) {
  const QStringList a = fill("100231", 3);
  fill("1002417", 2);
  fill("10025839", 2);
  ImConversationPtr c = store->conversation("100231", ImChatType::Chat, false);
  EXPECT_TRUE(c->deleteMessage(a[1]));
  EXPECT_FALSE(c->deleteMessage(a[1]));
  EXPECT_EQ(idsOf(c->fetchStoredMessages()), QStringList({a[0], a[2]}));
  EXPECT_TRUE(c->deleteAllMessages());
  EXPECT_FALSE(c->lastMessage());
  EXPECT_EQ(store->conversations().size(), 3);  // the conversation stays, empty

  // Without its messages: they come back with the conversation.
  EXPECT_TRUE(store->removeConversation("1002417", false));
  EXPECT_EQ(store->conversations().size(), 2);
  EXPECT_EQ(store->all("1002417").size(), 2);
  // With them: gone.
  EXPECT_TRUE(store->removeConversation("10025839", true));
  EXPECT_TRUE(store->all("10025839").isEmpty());
  EXPECT_FALSE(store->conversation("10025839", ImChatType::Chat, false));
}

TEST_F(ImChatStoreTest, ARedeliveredIdChangesNothingAndInterruptedSendsReadFailed) {
  const QStringList ids = fill("100231", 2);
  ImMessagePtr sending = ImMessage::create("100231", {ImMessageBody::createWith(ImTextContent::create("half"))});
  sending->setSendPhase(ImSendState::Sending);
  ASSERT_TRUE(store->insert(sending));
  bool isNew = true;
  ASSERT_TRUE(store->insert(store->message(ids[0]), &isNew));
  EXPECT_FALSE(isNew);
  EXPECT_EQ(store->all("100231").size(), 3);
  const QString half = sending->msgId();
  sending.reset();
  store.reset();  // the process ends mid-send
  auto next = ImChatStore::open(dir.filePath("acc"));
  EXPECT_EQ(next->failInterrupted(), 1);
  EXPECT_EQ(next->message(half)->sendPhase(), ImSendState::Failed);
  EXPECT_EQ(next->message(ids[0])->sendPhase(), ImSendState::Delivered);
}

class ImChatStoreSummaryTest : public ImChatStoreTest {};

TEST_F(ImChatStoreSummaryTest, LatestTimesUnreadCountsAndMessagesByReadFlagForWholeLists) {
  fill("a", 3, 1000000);
  fill("b", 2, 5000000, true);
  store->conversation("empty", ImChatType::Chat, true);
  const QHash<QString, qint64> times = store->lastTimes();
  EXPECT_EQ(times.value("a"), 1002000);
  EXPECT_EQ(times.value("b"), 5001000);
  EXPECT_FALSE(times.contains("empty"));
  const QHash<QString, int> unread = store->unreadCounts();
  EXPECT_EQ(unread.value("a"), 3);
  EXPECT_FALSE(unread.contains("b"));

  ImConversationPtr a = store->conversation("a", ImChatType::Chat, false);
  const ImMessageList unreadA = a->fetchStoredMessagesWithRead(false);
  ASSERT_EQ(unreadA.size(), 3);
  a->markRead(unreadA[1], true);
  EXPECT_EQ(a->fetchStoredMessagesWithRead(false).size(), 2);
  EXPECT_EQ(a->fetchStoredMessagesWithRead(true).size(), 1);
  EXPECT_EQ(store->unreadCounts().value("a"), 2);
}

// Each conversation's summary (latest message, unread count) follows every
// write that changes it, and neither the summaries of conversations a batch
// wrote nor the change versions wait for a writer holding the store.
TEST_F(ImChatStoreSummaryTest, SummariesFollowEveryWriteWithoutWaitingForAWriter) {
  const QStringList a = fill("a", 3, 1000000);
  fill("b", 2, 5000000, true);
  auto lastText = [&](const QString &peer) {
    const ImMessagePtr m = store->summaries({peer}).value(peer).last;
    return m ? m->firstBody().text : QStringLiteral("(none)");
  };
  auto unread = [&](const QString &peer) { return store->summaries({peer}).value(peer).unread; };
  EXPECT_EQ(lastText("a"), "2");
  EXPECT_EQ(unread("a"), 3);
  EXPECT_EQ(lastText("b"), "1");
  EXPECT_EQ(unread("b"), 0);

  struct Step {
    const char *what;
    std::function<void()> write;
    QString peer, text;
    int unread;
  };
  ImConversationPtr ca = store->conversation("a", ImChatType::Chat, false);
  const std::vector<Step> steps = {
      {"read", [&] { ca->markRead(store->message(a[0]), true); }, "a", "2", 2},
      {"latest deleted", [&] { ca->deleteMessage(a[2]); }, "a", "1", 1},
      {"newer one", [&] {
         ImMessagePtr m = ImMessage::create("b", {ImMessageBody::createWith(ImTextContent::create("新"))});
         m->setTimeMs(9000000);
         m->setRead(false);
         ASSERT_TRUE(store->insert(m));
       }, "b", "新", 1},
      {"conversation removed", [&] { store->removeConversation("b", true); }, "b", "(none)", 0},
  };
  for (const Step &step : steps) {
    const quint64 before = store->changeVersion();
    step.write();
    bool everything = true;
    EXPECT_TRUE(store->peersChangedSince(before, &everything).contains(step.peer)) << step.what;
    EXPECT_FALSE(everything) << step.what;
    EXPECT_EQ(lastText(step.peer), step.text) << step.what;
    EXPECT_EQ(unread(step.peer), step.unread) << step.what;
  }

  // A writer holds the store (its unread callback runs inside the write).
  const quint64 before = store->changeVersion();
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  bool held = false;
  store->onUnreadChanged = [&] {
    if (held) return;
    held = true;
    entered.set_value();
    released.wait();
  };
  std::thread writer([&] { fill("c", 2, 7000000); });
  entered.get_future().wait();
  auto reads = std::async(std::launch::async, [&] {
    bool everything = true;
    const QStringList changed = store->peersChangedSince(before, &everything);
    const QHash<QString, ImChatStore::Summary> s = store->summaries({"a", "c"});
    return std::make_tuple(changed, s.value("a").unread, s.value("c").last ? s.value("c").last->firstBody().text : QString(),
                           s.value("c").unread);
  });
  const bool answered = reads.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  release.set_value();
  writer.join();
  store->onUnreadChanged = nullptr;
  ASSERT_TRUE(answered) << "the reads waited for the writer";
  const auto [changed, unreadA, lastC, unreadC] = reads.get();
  EXPECT_EQ(changed, QStringList{"c"});
  EXPECT_EQ(unreadA, 1);
  EXPECT_EQ(lastC, "1");
  EXPECT_EQ(unreadC, 2);
}

class ImChatStoreKindTest : public ImChatStoreTest {
 protected:
  // Mixed messages in two conversations; answers the ids of each kind in "a", oldest first.
  QHash<int, QStringList> fillMixed() {
    ImMessageBody picture;
    picture.bodyKind = ImBodyType::Image;
    picture.localFile = QStringLiteral("/nowhere/p.jpg");
    const QList<QList<ImMessageBody>> bodies = {
        {ImMessageBody::createWith(ImTextContent::create("t"))},
        {picture},
        {ImMessageBody::createWith(ImLocationContent::create(1, 2, "x"))},
        {ImMessageBody::createWith(ImTextContent::create("text first")), picture},
        {picture, ImMessageBody::createWith(ImTextContent::create("picture first"))},
        {},
        {ImMessageBody::createWith(ImVoiceContent{})},
        {picture},
    };
    QHash<int, QStringList> byKind;
    ImMessageList list;
    // Stored out of time order: the answer goes by time, not by insertion.
    for (int i = 0; i < bodies.size(); ++i) {
      ImMessagePtr m = ImMessage::create("a", bodies[i]);
      m->setTimeMs(2000000 - i * 1000);
      list.prepend(m);
    }
    ImMessagePtr other = ImMessage::create("b", {picture});
    other->setTimeMs(1500000);
    list << other;
    ImMessageList fresh;
    EXPECT_TRUE(store->insertAll(list, &fresh));
    for (const ImMessagePtr &m : list)
      if (m->chatPeer() == "a") byKind[int(m->firstBody().bodyKind)] << m->msgId();
    return byKind;
  }
  void expectKinds(const QHash<int, QStringList> &byKind) {
    ImConversationPtr a = store->conversation("a", ImChatType::Chat, false);
    ASSERT_TRUE(a);
    for (ImBodyType kind : {ImBodyType::Text, ImBodyType::Image, ImBodyType::Location, ImBodyType::Voice,
                            ImBodyType::Video}) {
      QStringList walked;
      for (const ImMessagePtr &m : a->fetchStoredMessages())
        if (m->firstBody().bodyKind == kind) walked << m->msgId();
      EXPECT_EQ(idsOf(a->fetchStoredMessagesOfKind(kind)), walked) << int(kind);
      EXPECT_EQ(walked, byKind.value(int(kind))) << int(kind);
    }
  }
};

TEST_F(ImChatStoreKindTest, OneKindOldestFirstAsTheFullWalkFindsIt) {
  const QHash<int, QStringList> byKind = fillMixed();
  ASSERT_EQ(byKind.value(int(ImBodyType::Image)).size(), 3);
  ASSERT_EQ(byKind.value(int(ImBodyType::Text)).size(), 3) << "text first, and no body at all";
  expectKinds(byKind);

  // A first body that changes kind moves the message.
  ImConversationPtr a = store->conversation("a", ImChatType::Chat, false);
  ImMessagePtr m = a->fetchStoredMessagesOfKind(ImBodyType::Location).first();
  ImMessageBody picture = m->firstBody();
  picture.bodyKind = ImBodyType::Image;
  m->setBody(0, picture);
  ASSERT_TRUE(store->update(m));
  EXPECT_TRUE(a->fetchStoredMessagesOfKind(ImBodyType::Location).isEmpty());
  EXPECT_TRUE(idsOf(a->fetchStoredMessagesOfKind(ImBodyType::Image)).contains(m->msgId()));
  EXPECT_TRUE(store->conversation("b", ImChatType::Chat, false)->fetchStoredMessagesOfKind(ImBodyType::Text).isEmpty());
}

TEST_F(ImChatStoreKindTest, AStoreWithoutKindsGetsThemFromItsBodies) {
  const QHash<int, QStringList> byKind = fillMixed();
  store.reset();
  // As an older build left it: no kind column, no index on it.
  const QByteArray path = QDir(dir.filePath("acc")).filePath("chat.sqlite").toUtf8();
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
  const char *const older =
      "DROP INDEX messages_peer_kind_time; DROP INDEX messages_kind_missing; ALTER TABLE messages DROP COLUMN kind";
  EXPECT_EQ(sqlite3_exec(db, older, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);

  store = ImChatStore::open(dir.filePath("acc"));
  ASSERT_TRUE(store);
  expectKinds(byKind);

  // Rows an older build added after the column came are filled at the next opening.
  store.reset();
  ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE messages SET kind=NULL", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  store = ImChatStore::open(dir.filePath("acc"));
  ASSERT_TRUE(store);
  expectKinds(byKind);
}

// Sets what only a send or an arrival sets (the sender, the receipt flag, raw
// extras) straight in the file, as those paths leave the rows.
void imStoreTestSql(const QString &dir, const QString &sql) {
  const QByteArray path = QDir(dir).filePath("chat.sqlite").toUtf8();
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}
QString imStoreTestPlan(const QString &dir, const char *sql) {
  const QByteArray path = QDir(dir).filePath("chat.sqlite").toUtf8();
  sqlite3 *db = nullptr;
  sqlite3_open(path.constData(), &db);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, (QByteArray("EXPLAIN QUERY PLAN ") + sql).constData(), -1, &st, nullptr);
  QString plan;
  while (st && sqlite3_step(st) == SQLITE_ROW) plan += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return plan;
}

// Burn-after-reading messages of one sender are counted and removed by the
// store without reading the conversation: every extras form, only that
// sender and flag, only that conversation.
TEST_F(ImChatStoreTest, BurnMessagesOfOneSenderAreCountedAndRemovedThroughTheirIndex) {
  struct Row {
    const char *peer, *sender;
    QVariantMap ext;
    bool receipt;
  };
  const QVariantMap burn{{"isYHJF", "1"}}, burnNull{{"isYHJF", QVariant()}}, other{{"TID", "5"}};
  const Row rows[] = {
      {"a", "me", burn, false},      {"a", "me", burnNull, false}, {"a", "me", burn, true},
      {"a", "me", burn, true},       {"a", "me", {}, false},       {"a", "me", other, false},
      {"a", "a", burn, false},       {"b", "me", burn, false},     {"b", "me", burn, true},
  };
  QStringList ids;
  for (const Row &r : rows) {
    ImMessagePtr m = ImMessage::create(r.peer, {ImMessageBody::createWith(ImTextContent::create("x"))});
    m->setCustomFields(r.ext);
    m->setReadReceiptSent(r.receipt);
    ASSERT_TRUE(store->insert(m));
    ids << m->msgId();
    imStoreTestSql(dir.filePath("acc"), QStringLiteral("UPDATE messages SET sender='%1' WHERE id='%2'")
                                            .arg(QString::fromLatin1(r.sender), m->msgId()));
  }
  // Extras that are no JSON are no burn message (and no error).
  imStoreTestSql(dir.filePath("acc"), QStringLiteral("UPDATE messages SET ext='{broken' WHERE id='%1'").arg(ids[4]));
  ImConversationPtr a = store->conversation("a", ImChatType::Chat, false);
  ImConversationPtr b = store->conversation("b", ImChatType::Chat, false);
  EXPECT_EQ(a->burnMessageCount("me", false), 2);
  EXPECT_EQ(a->burnMessageCount("me", true), 2);
  EXPECT_EQ(a->burnMessageCount("a", false), 1);
  EXPECT_EQ(b->burnMessageCount("me", false), 1);

  ImMessagePtr live = store->message(ids[2]);
  EXPECT_EQ(a->deleteBurnMessages("me", true), 2);
  EXPECT_EQ(a->burnMessageCount("me", true), 0);
  EXPECT_EQ(a->burnMessageCount("me", false), 2);
  EXPECT_EQ(b->burnMessageCount("me", true), 1) << "another conversation keeps its own";
  EXPECT_EQ(a->fetchStoredMessages().size(), 5);
  EXPECT_FALSE(store->update(live)) << "a removed message no longer writes back";

  // Through the index of burn messages alone, also in a store made before it.
  store.reset();
  imStoreTestSql(dir.filePath("acc"), "DROP INDEX messages_burn");
  store = ImChatStore::open(dir.filePath("acc"));
  ASSERT_TRUE(store);
  EXPECT_EQ(store->conversation("a", ImChatType::Chat, false)->burnMessageCount("me", false), 2);
  const QString plan = imStoreTestPlan(
      dir.filePath("acc"),
      "SELECT COUNT(*) FROM messages WHERE peer='a' AND sender='me' AND receipt=0 AND "
      "(CASE WHEN json_valid(ext) THEN json_type(ext, '$.isYHJF') END) IS NOT NULL");
  EXPECT_TRUE(plan.contains("messages_burn")) << plan.toStdString();
  // Marking a chat read reads its unread messages alone.
  const QString unread = imStoreTestPlan(dir.filePath("acc"), "SELECT id FROM messages WHERE peer='a' AND read=0 ORDER BY time, rowid");
  EXPECT_TRUE(unread.contains("messages_peer_unread")) << unread.toStdString();
}

// Commands waiting for the host survive the store's closing, oldest first.
TEST_F(ImChatStoreTest, OutgoingCommandsAreKeptUntilRemoved) {
  EXPECT_TRUE(store->outgoingCommands().isEmpty());
  ASSERT_TRUE(store->addOutgoingCommand("c1", QJsonObject{{"op", "msg"}, {"id", "c1"}}));
  ASSERT_TRUE(store->addOutgoingCommand("c2", QJsonObject{{"op", "msg"}, {"id", "c2"}}));
  ASSERT_TRUE(store->addOutgoingCommand("c1", QJsonObject{{"op", "msg"}, {"id", "c1"}}));
  store.reset();
  store = ImChatStore::open(dir.filePath("acc"));
  ASSERT_TRUE(store);
  QStringList ids;
  for (const QJsonObject &f : store->outgoingCommands()) ids << f.value("id").toString();
  EXPECT_EQ(ids, (QStringList{"c1", "c2"})) << "one each, oldest first";
  ASSERT_TRUE(store->removeOutgoingCommand("c1"));
  ASSERT_EQ(store->outgoingCommands().size(), 1);
  EXPECT_EQ(store->outgoingCommands().first().value("id").toString(), QStringLiteral("c2"));
}

// Unread counts are kept by the store as messages come, are read and go; they
// must equal a recount of the messages after any mix of writes, reopening,
// and writes by an older build that knows nothing of the counts.
class ImChatStoreUnreadTest : public ImChatStoreTest {
 protected:
  QByteArray path() const { return QDir(dir.filePath("acc")).filePath("chat.sqlite").toUtf8(); }
  // Runs SQL straight on the file, as another build would.
  void rawSql(const char *sql) {
    store.reset();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    store = ImChatStore::open(dir.filePath("acc"));
    ASSERT_TRUE(store);
  }
  // The counts a full recount gives, against what the store reports.
  void expectCounts(const QHash<QString, int> &expected, const char *step) {
    EXPECT_EQ(store->unreadCounts(), expected) << step;
    for (const QString &peer : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
      ImConversationPtr c = store->conversation(peer, ImChatType::Chat, true);
      EXPECT_EQ(c->unreadTotal(), expected.value(peer)) << step << " " << peer.toStdString();
      EXPECT_EQ(c->fetchStoredMessagesWithRead(false).size(), expected.value(peer)) << step;
    }
  }
};

TEST_F(ImChatStoreUnreadTest, CountsFollowEveryWriteReadAndDelete) {
  const QStringList a = fill("a", 5);
  fill("b", 3, 2000000, true);
  ImMessagePtr single = ImMessage::create("c", {ImMessageBody::createWith(ImTextContent::create("x"))});
  single->setRead(false);
  ASSERT_TRUE(store->insert(single));
  ASSERT_TRUE(store->insert(single));  // a redelivery counts once
  expectCounts({{"a", 5}, {"c", 1}}, "inserted");

  ImConversationPtr ca = store->conversation("a", ImChatType::Chat, false);
  ImMessagePtr m0 = store->message(a[0]);
  ca->markRead(m0, true);
  ca->markRead(m0, true);  // already read: no change
  m0->setRead(false);
  store->update(m0);  // a full update that unreads it again
  ImMessagePtr m1 = store->message(a[1]);
  m1->setRead(true);
  store->update(m1);
  expectCounts({{"a", 4}, {"c", 1}}, "read");

  ca->deleteMessage(a[2]);
  ca->deleteMessage(a[1]);  // a read one: no change
  store->removeConversation("c", true);
  expectCounts({{"a", 3}}, "deleted");
  ca->deleteAllMessages();
  expectCounts({}, "all deleted");
}

TEST_F(ImChatStoreUnreadTest, CountsSurviveReopeningAndWritesOfAnOlderBuild) {
  fill("a", 4);
  fill("b", 2);
  store.reset();
  store = ImChatStore::open(dir.filePath("acc"));
  expectCounts({{"a", 4}, {"b", 2}}, "reopened");
  // An older build writes straight to the messages; the counts still follow.
  rawSql("UPDATE messages SET read=1 WHERE peer='b';"
         "INSERT INTO messages(id, peer, chatType, time, outgoing, phase, read, body, ext)"
         " VALUES('old1', 'c', 0, 5, 0, 2, 0, '[]', '{}');"
         "DELETE FROM messages WHERE rowid = (SELECT MIN(rowid) FROM messages WHERE peer='a')");
  expectCounts({{"a", 3}, {"c", 1}}, "older build");
}

TEST_F(ImChatStoreUnreadTest, AStoreWithoutCountsIsCountedOnceAtOpening) {
  fill("a", 4);
  fill("b", 2, 2000000, true);
  fill("c", 1);
  // As an older build left it: no counts at all.
  rawSql("DROP TRIGGER unread_insert; DROP TRIGGER unread_delete; DROP TRIGGER unread_read; DROP TABLE unread_counts");
  expectCounts({{"a", 4}, {"c", 1}}, "counted at opening");
  fill("b", 1, 3000000);
  expectCounts({{"a", 4}, {"b", 1}, {"c", 1}}, "kept afterwards");
}

// Texts long enough that a few batches outgrow the checkpoint threshold.
ImMessageList imStoreTestBatch(const QString &peer, int first, int n) {
  ImMessageList list;
  const QString filler(400, QLatin1Char('x'));
  for (int i = first; i < first + n; ++i) {
    ImMessagePtr m = ImMessage::create(peer, {ImMessageBody::createWith(ImTextContent::create(QString::number(i) + filler))});
    m->setTimeMs(1000000 + i);
    m->setSendPhase(ImSendState::Delivered);
    list << m;
  }
  return list;
}

// The log is folded back by the store's worker while a burst is written; a
// store closed in the middle of it (a checkpoint likely running) loses and
// damages nothing, and lets go of the file so the log is folded in at close.
TEST_F(ImChatStoreTest, CheckpointsOnTheWorkerKeepEveryMessageAcrossCloseAndReopen) {
  const QString wal = QDir(dir.filePath("acc")).filePath("chat.sqlite-wal");
  int written = 0;
  for (int cycle = 0; cycle < 4; ++cycle) {
    for (int batch = 0; batch < 40; ++batch) {
      ImMessageList fresh;
      ASSERT_TRUE(store->insertAll(imStoreTestBatch(QString("p%1").arg(batch % 3), written, 100), &fresh));
      ASSERT_EQ(fresh.size(), 100);
      written += 100;
    }
    store.reset();
    EXPECT_FALSE(QFile::exists(wal)) << "a connection outlived the store in cycle " << cycle;
    store = ImChatStore::open(dir.filePath("acc"));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->all("p0").size() + store->all("p1").size() + store->all("p2").size(), written) << "cycle " << cycle;
    EXPECT_EQ(store->last("p0")->timeMs(), 1000000 + written - 1) << "the last batch";
  }
  // The worker did run during a burst, and the file is sound.
  QDeadlineTimer deadline(5000);
  for (int batch = 0; batch < 40; ++batch) {
    ImMessageList fresh;
    ASSERT_TRUE(store->insertAll(imStoreTestBatch("p0", written, 100), &fresh));
    written += 100;
  }
  while (store->checkpointsDone() == 0 && !deadline.hasExpired()) QThread::msleep(5);
  EXPECT_GT(store->checkpointsDone(), 0);
  store.reset();
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(QDir(dir.filePath("acc")).filePath("chat.sqlite").toUtf8().constData(), &db), SQLITE_OK);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok");
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM messages", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), written);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Another process (a backup, a file indexer, the sqlite3 shell) opening and
// closing the file while the app writes takes nothing from it: the store
// keeps its locks, so that process never finds itself the last one and
// never removes the log the store is writing to.
TEST_F(ImChatStoreTest, AnOutsideReaderOpeningAndClosingTheFileTakesNoMessage) {
  const QString file = QDir(dir.filePath("acc")).filePath("chat.sqlite");
  const auto peek = [&file] {
    QProcess p;
    p.start(builtProgram(IM_KILL_CHILD_PATH), {QStringLiteral("peek"), file});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt();
  };
  int written = 0;
  for (int round = 0; round < 4; ++round) {
    ImMessageList fresh;
    ASSERT_TRUE(store->insertAll(imStoreTestBatch("p0", written, 5), &fresh));
    written += 5;
    EXPECT_EQ(peek(), written) << "round " << round << ": the outside reader sees every message stored";
    EXPECT_TRUE(QFile::exists(file + "-wal")) << "round " << round;
  }
  store.reset();
  EXPECT_EQ(peek(), written) << "every message is in the file after the store closed";
}

// Once the log worker has made a pass and gone quiet (no pass for 200 ms):
// its passes so far.
int imStoreTestWorkerQuiet(const ImChatStore &store) {
  int seen = 0;
  for (int i = 0; i < 100; ++i) {
    QThread::msleep(200);
    const int now = store.checkpointsDone();
    if (now > 0 && now == seen) break;
    seen = now;
  }
  return seen;
}

// The worker that folds the log back never takes the write lock: at its low
// priority beside busy cores it could be held off the processor with the lock
// taken, and the writer's batches then failed as locked (a burst's messages
// neither confirmed nor told). Another connection sees no commit of the
// worker's after a burst, while the worker makes its passes.
TEST_F(ImChatStoreTest, TheLogWorkerCommitsNothing) {
  sqlite3 *outside = nullptr;
  ASSERT_EQ(sqlite3_open(QDir(dir.filePath("acc")).filePath("chat.sqlite").toUtf8().constData(), &outside), SQLITE_OK);
  const auto commitsSeen = [outside] {
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(outside, "PRAGMA data_version", -1, &st, nullptr);
    const int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return v;
  };
  const int before = commitsSeen();
  ImMessageList fresh;
  ASSERT_TRUE(store->insertAll(imStoreTestBatch("p", 0, 6000), &fresh));
  const int written = commitsSeen();
  EXPECT_NE(written, before) << "the writer's commit is seen";
  EXPECT_GT(imStoreTestWorkerQuiet(*store), 0);
  EXPECT_EQ(commitsSeen(), written) << "the worker committed";
  sqlite3_close(outside);
}

// With the writer's own automatic checkpoint off, the log must still be
// folded back and started over, or it grows with every message: once the
// worker has caught up with a burst, the next write starts a short log.
TEST_F(ImChatStoreTest, TheLogStartsOverOnceTheWorkerHasCaughtUp) {
  // One transaction: the worker cannot start the log over in the middle of
  // it, so the burst surely leaves a long log behind.
  int written = 0;
  {
    ImMessageList fresh;
    ASSERT_TRUE(store->insertAll(imStoreTestBatch("p", written, 6000), &fresh));
    written += 6000;
  }
  const int burst = store->logPages();
  EXPECT_GT(burst, ImChatStore::kCheckpointPages);
  EXPECT_GT(imStoreTestWorkerQuiet(*store), 0);
  ImMessageList fresh;
  ASSERT_TRUE(store->insertAll(imStoreTestBatch("p", written, 10), &fresh));
  EXPECT_LT(store->logPages(), 200) << "the log kept growing from " << burst;
  EXPECT_EQ(store->all("p").size(), written + 10);
}

}  // namespace im_chat_store_test
