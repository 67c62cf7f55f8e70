#include "ImHubStore.h"
#include "ImAccountBook.h"
#include "PrivateFiles.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <sqlite3.h>

namespace {
const char *const kImHubSchema =
    "CREATE TABLE IF NOT EXISTS msgs(sender TEXT NOT NULL, id TEXT NOT NULL, recipient TEXT NOT NULL,"
    " chatType INTEGER NOT NULL, PRIMARY KEY(sender, id));"
    "CREATE INDEX IF NOT EXISTS msgs_id ON msgs(id, recipient);"
    "CREATE TABLE IF NOT EXISTS queue(qid INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT NOT NULL, frame TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS queue_account ON queue(account, qid);"
    "CREATE TABLE IF NOT EXISTS groups(groupId TEXT PRIMARY KEY, title TEXT, owner TEXT, isPublic INTEGER,"
    " members TEXT);"
    "CREATE TABLE IF NOT EXISTS groupLimits(groupId TEXT PRIMARY KEY, maxMembers INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS mutes(groupId TEXT NOT NULL, account TEXT NOT NULL, PRIMARY KEY(groupId, account));"
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);"
    "CREATE TABLE IF NOT EXISTS contacts(account TEXT NOT NULL, other TEXT NOT NULL, PRIMARY KEY(account, other));"
    "CREATE TABLE IF NOT EXISTS contactRequests(sender TEXT NOT NULL, addressee TEXT NOT NULL, message TEXT,"
    " PRIMARY KEY(sender, addressee));"
    "CREATE TABLE IF NOT EXISTS robotGreetingFrames(robot TEXT NOT NULL, account TEXT NOT NULL,"
    " frame TEXT NOT NULL, PRIMARY KEY(robot, account));"
    // One-to-one messages their recipient said he read.
    "CREATE TABLE IF NOT EXISTS receipts(sender TEXT NOT NULL, id TEXT NOT NULL, PRIMARY KEY(sender, id));"
    // Group and contact operations done, by the member's client's id.
    "CREATE TABLE IF NOT EXISTS ops(account TEXT NOT NULL, opId TEXT NOT NULL, answer TEXT NOT NULL, at REAL NOT NULL,"
    " PRIMARY KEY(account, opId));"
    "CREATE INDEX IF NOT EXISTS ops_at ON ops(at);"
    "CREATE INDEX IF NOT EXISTS ops_account ON ops(account, at);"
    // Attachment files a message named, by file name.
    "CREATE TABLE IF NOT EXISTS namedFiles(name TEXT PRIMARY KEY);";

struct ImHubStatement {
  sqlite3_stmt *st = nullptr;
  ImHubStatement(sqlite3 *db, const char *sql) {
    if (db) sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  }
  ~ImHubStatement() { sqlite3_finalize(st); }
  ImHubStatement &text(int i, const QString &s) {
    const QByteArray b = s.toUtf8();
    sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
    return *this;
  }
  ImHubStatement &integer(int i, qint64 v) {
    sqlite3_bind_int64(st, i, v);
    return *this;
  }
  bool done() { return st && sqlite3_step(st) == SQLITE_DONE; }
  bool row() { return st && sqlite3_step(st) == SQLITE_ROW; }
  QString column(int i) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
  }
};

QString imHubJson(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

SeedData::Group imHubGroupRow(ImHubStatement &q) {
  SeedData::Group g;
  g.groupId = q.column(0);
  g.title = q.column(1);
  g.owner = q.column(2);
  g.isPublic = sqlite3_column_int(q.st, 3) != 0;
  for (const QJsonValue &m : QJsonDocument::fromJson(q.column(4).toUtf8()).array()) g.members.append(m.toString());
  return g;
}
}  // namespace

ImHubStore::ImHubStore(const QString &dataDir) {
  // Private like the rest of the data folder; SQLite gives its -wal and -shm
  // files the mode of the database file.
  PrivateFiles::makePrivateDir(dataDir);
  PrivateFiles::ensurePrivateFile(QDir(dataDir).filePath(QStringLiteral("im.sqlite")));
  const QByteArray path = QDir(dataDir).filePath(QStringLiteral("im.sqlite")).toUtf8();
  if (sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "消息库无法打开\n");
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  sqlite3_busy_timeout(db_, 2000);
  if (!exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") || !exec(kImHubSchema)) {
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  // The group fixture is read once; renames and removals live here afterwards.
  ImHubStatement seeded(db_, "SELECT value FROM meta WHERE key='groupsSeeded'");
  if (!seeded.row()) {
    replaceGroups(SeedData::loadGroups());
    ImHubStatement(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES('groupsSeeded', '1')").done();
  }
  // So is the contacts fixture; requests, answers and removals live here afterwards.
  ImHubStatement contactsSeeded(db_, "SELECT value FROM meta WHERE key='contactsSeeded'");
  if (!contactsSeeded.row()) {
    replaceContacts(loadContacts());
    seedRequests();
    ImHubStatement(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES('contactsSeeded', '1')").done();
  }
}

ImHubStore::~ImHubStore() {
  if (db_) sqlite3_close(db_);
}

bool ImHubStore::exec(const char *sql) {
  char *msg = nullptr;
  if (db_ && sqlite3_exec(db_, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
  std::fprintf(stderr, "消息库错误 %s\n", msg ? msg : "");
  sqlite3_free(msg);
  return false;
}

bool ImHubStore::insertQueued(QList<Queued> &items) {
  for (Queued &item : items) {
    if (!ImHubStatement(db_, "INSERT INTO queue(account, frame) VALUES(?,?)")
             .text(1, item.account)
             .text(2, imHubJson(item.frame))
             .done())
      return false;
    item.qid = sqlite3_last_insert_rowid(db_);
    item.frame.insert(QStringLiteral("qid"), item.qid);
  }
  return true;
}

bool ImHubStore::storeMessage(const QString &sender, const QString &id, const QString &recipient, int chatType,
                              QList<Queued> &items, bool *duplicate) {
  std::lock_guard<std::mutex> lock(mutex_);
  *duplicate = false;
  if (!exec("BEGIN IMMEDIATE")) return false;
  ImHubStatement add(db_, "INSERT OR IGNORE INTO msgs(sender, id, recipient, chatType) VALUES(?,?,?,?)");
  if (!add.text(1, sender).text(2, id).text(3, recipient).integer(4, chatType).done()) {
    exec("ROLLBACK");
    return false;
  }
  if (sqlite3_changes(db_) == 0) {
    *duplicate = true;
    return exec("COMMIT");
  }
  if (!insertQueued(items) || !exec("COMMIT")) {
    exec("ROLLBACK");
    return false;
  }
  return true;
}

std::optional<QJsonObject> ImHubStore::opAnswer(const QString &account, const QString &opId, double now) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(db_, "SELECT answer FROM ops WHERE account=? AND opId=? AND at>=?");
  q.text(1, account).text(2, opId);
  sqlite3_bind_double(q.st, 3, now - kOpSeconds);
  if (!q.row()) return std::nullopt;
  return QJsonDocument::fromJson(q.column(0).toUtf8()).object();
}

bool ImHubStore::keepDone(const Done &done) {
  // The expired go first: an id forgotten may be used again.
  ImHubStatement expired(db_, "DELETE FROM ops WHERE at<?");
  sqlite3_bind_double(expired.st, 1, done.at - kOpSeconds);
  if (!expired.done()) return false;
  // An id kept fails the insert: the operation was done before.
  ImHubStatement add(db_, "INSERT INTO ops(account, opId, answer, at) VALUES(?,?,?,?)");
  add.text(1, done.account).text(2, done.opId).text(3, imHubJson(done.answer));
  sqlite3_bind_double(add.st, 4, done.at);
  if (!add.done()) return false;
  return ImHubStatement(db_,
                        "DELETE FROM ops WHERE rowid IN (SELECT rowid FROM ops WHERE account=?"
                        " ORDER BY at DESC, rowid DESC LIMIT -1 OFFSET ?)")
      .text(1, done.account)
      .integer(2, kOpsKept)
      .done();
}

int ImHubStore::nameFiles(const QStringList &paths) {
  if (paths.isEmpty()) return 1;
  std::lock_guard<std::mutex> lock(mutex_);
  // Looked at under the lock: a file let go meanwhile is gone already.
  for (const QString &path : paths)
    if (!QFileInfo::exists(path)) return 0;
  if (!exec("BEGIN IMMEDIATE")) return -1;
  for (const QString &path : paths) {
    if (!ImHubStatement(db_, "INSERT OR IGNORE INTO namedFiles(name) VALUES(?)").text(1, QFileInfo(path).fileName()).done()) {
      exec("ROLLBACK");
      return -1;
    }
  }
  return exec("COMMIT") ? 1 : -1;
}

bool ImHubStore::removeUnnamedFile(const QString &path) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement named(db_, "SELECT 1 FROM namedFiles WHERE name=?");
  // Kept when the store cannot say.
  if (!named.st || named.text(1, QFileInfo(path).fileName()).row()) return false;
  QFile::remove(path);
  return true;
}

bool ImHubStore::enqueue(QList<Queued> &items) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!exec("BEGIN IMMEDIATE")) return false;
  if (!insertQueued(items) || !exec("COMMIT")) {
    exec("ROLLBACK");
    return false;
  }
  return true;
}

QList<ImHubStore::Queued> ImHubStore::queued(const QString &account, int limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(db_, "SELECT qid, frame FROM queue WHERE account=? ORDER BY qid LIMIT ?");
  q.text(1, account).integer(2, limit);
  QList<Queued> out;
  while (q.row()) {
    Queued item;
    item.account = account;
    item.qid = sqlite3_column_int64(q.st, 0);
    item.frame = QJsonDocument::fromJson(q.column(1).toUtf8()).object();
    item.frame.insert(QStringLiteral("qid"), item.qid);
    out.append(item);
  }
  return out;
}

int ImHubStore::queuedCount(const QString &account) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(db_, "SELECT COUNT(*) FROM queue WHERE account=?");
  q.text(1, account);
  return q.row() ? sqlite3_column_int(q.st, 0) : 0;
}

bool ImHubStore::confirm(const QString &account, const QList<qint64> &qids) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!exec("BEGIN IMMEDIATE")) return false;
  for (qint64 qid : qids) {
    // Only the account's own entries: a confirmation cannot drop another's.
    if (!ImHubStatement(db_, "DELETE FROM queue WHERE qid=? AND account=?").integer(1, qid).text(2, account).done()) {
      exec("ROLLBACK");
      return false;
    }
  }
  return exec("COMMIT");
}

std::optional<QString> ImHubStore::senderFor(const QString &id, const QString &reader) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(db_, "SELECT sender FROM msgs WHERE id=? AND recipient=? AND chatType=0 LIMIT 1");
  q.text(1, id).text(2, reader);
  if (!q.row()) return std::nullopt;
  return q.column(0);
}

bool ImHubStore::takeReceipts(const QString &reader, const QStringList &ids, const ReceiptFrame &frameFor,
                              QList<Queued> &items, int *unknown) {
  std::lock_guard<std::mutex> lock(mutex_);
  *unknown = 0;
  if (!exec("BEGIN IMMEDIATE")) return false;
  for (const QString &id : ids) {
    ImHubStatement q(db_, "SELECT sender FROM msgs WHERE id=? AND recipient=? AND chatType=0 LIMIT 1");
    q.text(1, id).text(2, reader);
    if (!q.row()) {
      ++*unknown;
      continue;
    }
    const QString sender = q.column(0);
    if (!ImHubStatement(db_, "INSERT OR IGNORE INTO receipts(sender, id) VALUES(?,?)").text(1, sender).text(2, id).done()) {
      exec("ROLLBACK");
      return false;
    }
    if (sqlite3_changes(db_) == 0) continue;  // read before: told once
    if (std::optional<Queued> item = frameFor(sender, id)) items.append(*item);
  }
  if (!insertQueued(items) || !exec("COMMIT")) {
    exec("ROLLBACK");
    return false;
  }
  return true;
}

QList<SeedData::Group> ImHubStore::groups() {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(db_, "SELECT groupId, title, owner, isPublic, members FROM groups ORDER BY rowid");
  QList<SeedData::Group> out;
  while (q.row()) out.append(imHubGroupRow(q));
  return out;
}

std::optional<SeedData::Group> ImHubStore::group(const QString &groupId) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(db_, "SELECT groupId, title, owner, isPublic, members FROM groups WHERE groupId=?");
  q.text(1, groupId);
  if (!q.row()) return std::nullopt;
  return imHubGroupRow(q);
}

bool ImHubStore::saveGroup(const SeedData::Group &g) {
  std::lock_guard<std::mutex> lock(mutex_);
  return writeGroup(g);
}

bool ImHubStore::writeGroup(const SeedData::Group &g) {
  QJsonArray members;
  for (const QString &m : g.members) members.append(m);
  return ImHubStatement(db_, "INSERT OR REPLACE INTO groups(groupId, title, owner, isPublic, members) VALUES(?,?,?,?,?)")
      .text(1, g.groupId)
      .text(2, g.title)
      .text(3, g.owner)
      .integer(4, g.isPublic)
      .text(5, QString::fromUtf8(QJsonDocument(members).toJson(QJsonDocument::Compact)))
      .done();
}

bool ImHubStore::createGroup(const SeedData::Group &g, int maxMembers, QList<Queued> &items, const Done *done) {
  return inTransaction(
             [&]() {
               return writeGroup(g) && ImHubStatement(db_, "INSERT OR REPLACE INTO groupLimits(groupId, maxMembers) VALUES(?,?)")
                                           .text(1, g.groupId)
                                           .integer(2, maxMembers)
                                           .done()
                          ? 1
                          : -1;
             },
             items, done) == 1;
}

bool ImHubStore::changeGroup(const SeedData::Group &g, QList<Queued> &items, const Done *done) {
  return inTransaction([&]() { return writeGroup(g) ? 1 : -1; }, items, done) == 1;
}

bool ImHubStore::dropGroup(const QString &groupId, QList<Queued> &items, const Done *done) {
  return inTransaction(
             [&]() {
               for (const char *sql : {"DELETE FROM groups WHERE groupId=?", "DELETE FROM mutes WHERE groupId=?",
                                       "DELETE FROM groupLimits WHERE groupId=?"})
                 if (!ImHubStatement(db_, sql).text(1, groupId).done()) return -1;
               return 1;
             },
             items, done) == 1;
}

int ImHubStore::maxMembers(const QString &groupId) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(db_, "SELECT maxMembers FROM groupLimits WHERE groupId=?");
  q.text(1, groupId);
  return q.row() ? sqlite3_column_int(q.st, 0) : 500;
}

void ImHubStore::replaceGroups(const QList<SeedData::Group> &groups) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    exec("DELETE FROM groups; DELETE FROM groupLimits;");
  }
  for (const SeedData::Group &g : groups) saveGroup(g);
}

bool ImHubStore::isMuted(const QString &groupId, const QString &account) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(db_, "SELECT 1 FROM mutes WHERE groupId=? AND account=?");
  q.text(1, groupId).text(2, account);
  return q.row();
}

bool ImHubStore::setMuted(const QString &groupId, const QString &account, bool muted, const Done *done) {
  QList<Queued> none;
  return inTransaction(
             [&]() {
               ImHubStatement q(db_, muted ? "INSERT OR IGNORE INTO mutes(groupId, account) VALUES(?,?)"
                                           : "DELETE FROM mutes WHERE groupId=? AND account=?");
               return q.text(1, groupId).text(2, account).done() ? 1 : -1;
             },
             none, done) == 1;
}

bool ImHubStore::keepGreeting(const QString &robot, const QString &account, const QJsonObject &frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(db_, "INSERT OR IGNORE INTO robotGreetingFrames(robot, account, frame) VALUES(?,?,?)");
  q.text(1, robot).text(2, account).text(3, QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
  return q.done() && sqlite3_changes(db_) == 1;
}

QList<QJsonObject> ImHubStore::greetingsFor(const QString &account) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(db_, "SELECT frame FROM robotGreetingFrames WHERE account=? ORDER BY robot");
  q.text(1, account);
  QList<QJsonObject> out;
  while (q.row()) out.append(QJsonDocument::fromJson(q.column(0).toUtf8()).object());
  return out;
}

ImHubStore::ContactPairs ImHubStore::loadContacts() {
  ContactPairs out;
  // A test's fixture folder without its own contacts file keeps the seed's.
  QFile f(QDir(SeedData::fixtureDir()).filePath(QStringLiteral("contacts.json")));
  if (!f.exists()) f.setFileName(QDir(QString::fromUtf8(STANDIN_FIXTURE_DIR)).filePath(QStringLiteral("contacts.json")));
  if (!f.open(QIODevice::ReadOnly)) return out;
  const QJsonObject all = QJsonDocument::fromJson(f.readAll()).object();
  for (auto it = all.begin(); it != all.end(); ++it) {
    if (!ImAccountBook::isValidAccount(it.key())) continue;
    QStringList others;
    for (const QJsonValue &c : it.value().toArray())
      if (ImAccountBook::isValidAccount(c.toString()) && c.toString() != it.key()) others.append(c.toString());
    out.append({it.key(), others});
  }
  return out;
}

void ImHubStore::seedRequests() {
  QFile f(QDir(SeedData::fixtureDir()).filePath(QStringLiteral("contact-requests.json")));
  if (!f.open(QIODevice::ReadOnly)) return;
  for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).array()) {
    const QString from = v.toObject().value("from").toString(), to = v.toObject().value("to").toString();
    const QString message = v.toObject().value("message").toString();
    if (from.isEmpty() || to.isEmpty() || from == to) continue;
    QList<Queued> items{{to, {{"op", "contactRequest"}, {"from", from}, {"message", message}}, 0}};
    addRequest(from, to, message, items);
  }
}

void ImHubStore::replaceContacts(const ContactPairs &pairs) {
  std::lock_guard<std::mutex> lock(mutex_);
  exec("BEGIN IMMEDIATE; DELETE FROM contacts; DELETE FROM contactRequests;");
  for (const auto &[account, others] : pairs) {
    for (const QString &other : others) {
      // A pair is mutual: a fixture line for one side makes both.
      for (const auto &[a, b] : {std::pair{account, other}, std::pair{other, account}})
        ImHubStatement(db_, "INSERT OR IGNORE INTO contacts(account, other) VALUES(?,?)").text(1, a).text(2, b).done();
    }
  }
  exec("COMMIT");
}

QStringList ImHubStore::contactsOf(const QString &account) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(db_, "SELECT other FROM contacts WHERE account=? ORDER BY rowid");
  q.text(1, account);
  QStringList out;
  while (q.row()) out.append(q.column(0));
  return out;
}

QList<QPair<QString, QString>> ImHubStore::requestsFor(const QString &addressee) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(db_, "SELECT sender, message FROM contactRequests WHERE addressee=? ORDER BY rowid");
  q.text(1, addressee);
  QList<QPair<QString, QString>> out;
  while (q.row()) out.append({q.column(0), q.column(1)});
  return out;
}

bool ImHubStore::areContacts(const QString &a, const QString &b) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(db_, "SELECT 1 FROM contacts WHERE account=? AND other=?");
  q.text(1, a).text(2, b);
  return q.row();
}

int ImHubStore::inTransaction(const std::function<int()> &change, QList<Queued> &items, const Done *done) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!exec("BEGIN IMMEDIATE")) return -1;
  const int outcome = change();
  if (outcome <= 0) {
    exec("ROLLBACK");
    return outcome;
  }
  if (!insertQueued(items) || (done && !keepDone(*done)) || !exec("COMMIT")) {
    exec("ROLLBACK");
    return -1;
  }
  return outcome;
}

bool ImHubStore::addRequest(const QString &from, const QString &to, const QString &message, QList<Queued> &items,
                            const Done *done) {
  return inTransaction(
             [&]() {
               return ImHubStatement(db_, "INSERT OR REPLACE INTO contactRequests(sender, addressee, message) VALUES(?,?,?)")
                              .text(1, from)
                              .text(2, to)
                              .text(3, message)
                              .done()
                          ? 1
                          : -1;
             },
             items, done) == 1;
}

int ImHubStore::answerRequest(const QString &from, const QString &to, bool accept, QList<Queued> &items,
                              const Done *done) {
  return inTransaction(
      [&]() {
        if (!ImHubStatement(db_, "DELETE FROM contactRequests WHERE sender=? AND addressee=?").text(1, from).text(2, to).done())
          return -1;
        if (sqlite3_changes(db_) == 0) return 0;
        if (!accept) return 1;
        for (const auto &[a, b] : {std::pair{from, to}, std::pair{to, from}})
          if (!ImHubStatement(db_, "INSERT OR IGNORE INTO contacts(account, other) VALUES(?,?)").text(1, a).text(2, b).done())
            return -1;
        return 1;
      },
      items, done);
}

int ImHubStore::removePair(const QString &a, const QString &b, QList<Queued> &items, const Done *done) {
  return inTransaction(
      [&]() {
        if (!ImHubStatement(db_, "DELETE FROM contacts WHERE (account=? AND other=?) OR (account=? AND other=?)")
                 .text(1, a)
                 .text(2, b)
                 .text(3, b)
                 .text(4, a)
                 .done())
          return -1;
        return sqlite3_changes(db_) > 0 ? 1 : 0;
      },
      items, done);
}
