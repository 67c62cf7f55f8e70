// A damaged chat store is set aside at sign-in for a fresh one: the damaged
// file is kept, the member is told once, and messages sent meanwhile arrive,
// are stored and are confirmed to the host.
#include "DamagedStores.h"
#include "ImChatStore.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "ImMessagingFixture.h"
#include "Preferences.h"
#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace {

class ImStoreDamage : public ImMessagingSuite {
 protected:
  // A client signed in as m with a store under a known folder.
  ImClient &signedInAt(const QString &storage, const imseed::Member &m) {
    auto c = std::make_unique<ImClient>(storage);
    c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort())));
    c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    c->chatService().setSessionToken(imseed::apiToken(standin->httpPort(), m));
    signIn(*c, m.cruID);
    clients.push_back(std::move(c));
    return *clients.back();
  }
};

bool imDamageStored(ImClient &c, const QString &peer, const QString &id) {
  if (!c.chatService().isLoggedIn()) return false;
  const ImConversationPtr conv = c.chatService().openConversation(peer, ImChatType::Chat);
  if (!conv) return false;
  for (const ImMessagePtr &m : conv->fetchStoredMessages())
    if (m->msgId() == id) return true;
  return false;
}

// The page number of a table's root, read before the damage.
int imDamageRootPage(const QString &file, const char *table) {
  sqlite3 *db = nullptr;
  int page = 0;
  if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) page = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return page;
}

// Overwrites bytes of file at offset with a pattern; answers the whole file after.
QByteArray imDamageOverwrite(const QString &file, qint64 offset, int length) {
  QFile f(file);
  if (!f.open(QIODevice::ReadWrite)) return {};
  f.seek(offset);
  f.write(QByteArray(length, '\xa5'));
  f.seek(0);
  return f.readAll();
}

struct ImDamageCase {
  const char *name;
  // Damages the closed store file; answers its bytes after.
  std::function<QByteArray(const QString &)> damage;
};

TEST_F(ImStoreDamage, ADamagedStoreIsSetAsideAndMessagingGoesOn) {
  const ImDamageCase cases[] = {
      {"header", [](const QString &f) { return imDamageOverwrite(f, 0, 100); }},
      {"messages page",
       [](const QString &f) {
         const int page = imDamageRootPage(f, "messages");
         EXPECT_GT(page, 1);
         return imDamageOverwrite(f, qint64(page - 1) * 4096, 4096);
       }},
  };
  for (const ImDamageCase &c : cases) {
    SCOPED_TRACE(c.name);
    DamagedStores::takeReports();
    ImClient &a = signedIn(imseed::kZhang);
    ImClient &b = signedInAt(QStringLiteral("damage-%1").arg(int(&c - cases)), imseed::kLi);
    const QString zhang = imseed::kZhang.cruID;
    const ImMessagePtr first = sendAndWait(a, imseed::kLi.cruID, ImMessageBody::createWith(ImTextContent::create("损坏之前")));
    ASSERT_TRUE(waitFor([&] { return imDamageStored(b, zhang, first->msgId()); }));
    const QString dir = QDir(Preferences::dataDirectory()).filePath(QStringLiteral("damage-%1/%2").arg(int(&c - cases)).arg(imseed::kLi.cruID));
    const QString file = QDir(dir).filePath("chat.sqlite");
    b.chatService().signOut(false);
    ASSERT_TRUE(waitFor([&] { return !b.chatService().isLoggedIn(); }));
    const QByteArray damaged = c.damage(file);
    ASSERT_FALSE(damaged.isEmpty());

    // Sent while the member is away: the host keeps it until confirmed.
    const ImMessagePtr offline =
        sendAndWait(a, imseed::kLi.cruID, ImMessageBody::createWith(ImTextContent::create("离线时发来")));
    ImHubStore &queue = standin->hub().hubStore();
    ASSERT_GE(queue.queuedCount(imseed::kLi.cruID), 1);
    signIn(b, imseed::kLi.cruID);
    ASSERT_TRUE(waitFor([&] { return imDamageStored(b, zhang, offline->msgId()); }));
    EXPECT_TRUE(waitFor([&] { return queue.queuedCount(imseed::kLi.cruID) == 0; })) << "confirmed to the host";
    EXPECT_FALSE(imDamageStored(b, zhang, first->msgId())) << "a fresh store";

    const ImMessagePtr live = sendAndWait(a, imseed::kLi.cruID, ImMessageBody::createWith(ImTextContent::create("之后")));
    ASSERT_TRUE(waitFor([&] { return imDamageStored(b, zhang, live->msgId()); }));
    EXPECT_TRUE(waitFor([&] { return queue.queuedCount(imseed::kLi.cruID) == 0; }));

    const QStringList aside = QDir(dir).entryList({"chat.sqlite.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    QFile kept(QDir(dir).filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged) << "the damaged file is kept as it was";
    EXPECT_EQ(DamagedStores::takeReports(), QList<DamagedStores::Kind>{DamagedStores::Kind::ChatHistory});

    // Told once: the next sign-in finds a sound store.
    b.chatService().signOut(false);
    ASSERT_TRUE(waitFor([&] { return !b.chatService().isLoggedIn(); }));
    signIn(b, imseed::kLi.cruID);
    EXPECT_TRUE(waitFor([&] { return imDamageStored(b, zhang, live->msgId()); }));
    EXPECT_TRUE(DamagedStores::takeReports().isEmpty());
    EXPECT_EQ(QDir(dir).entryList({"chat.sqlite.damaged-*"}, QDir::Files).size(), 1);
    clients.clear();
    logs.clear();
  }
}

}  // namespace
