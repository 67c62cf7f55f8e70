// The messaging store's file, its transactions and what it keeps in memory:
// the schema and its migrations, the steps a write runs in (a savepoint of
// the host's open batch, or a transaction of their own), the commit that
// writes the ledger's changed counts and lets the message ids go whose retry
// can no longer come, and the log worker.
#include "Clock.h"
#include "ImHubStore.h"
#include "PrivateFiles.h"
#include <QDir>
#include <cstdio>
#include <sqlite3.h>
#include <string>

namespace {
const char *const kImHubSchema =
    "CREATE TABLE IF NOT EXISTS msgs(sender TEXT NOT NULL, id TEXT NOT NULL, recipient TEXT NOT NULL,"
    " chatType INTEGER NOT NULL, PRIMARY KEY(sender, id));"
    "CREATE INDEX IF NOT EXISTS msgs_id ON msgs(id, recipient);"
    // A sender's ids in the order taken (the rowid), his oldest going first.
    "CREATE INDEX IF NOT EXISTS msgs_sender ON msgs(sender);"
    "CREATE TABLE IF NOT EXISTS queue(qid INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT NOT NULL, frame TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS queue_account ON queue(account, qid);"
    "CREATE TABLE IF NOT EXISTS groups(groupId TEXT PRIMARY KEY, title TEXT, owner TEXT, isPublic INTEGER,"
    " members TEXT);"
    "CREATE INDEX IF NOT EXISTS groups_owner ON groups(owner);"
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
    // A message's read receipt goes with its id.
    "CREATE TRIGGER IF NOT EXISTS msgs_gone AFTER DELETE ON msgs BEGIN"
    " DELETE FROM receipts WHERE sender=old.sender AND id=old.id; END;"
    // Group and contact operations done, by the member's client's id.
    "CREATE TABLE IF NOT EXISTS ops(account TEXT NOT NULL, opId TEXT NOT NULL, answer TEXT NOT NULL, at REAL NOT NULL,"
    " PRIMARY KEY(account, opId));"
    "CREATE INDEX IF NOT EXISTS ops_at ON ops(at);"
    "CREATE INDEX IF NOT EXISTS ops_account ON ops(account, at);"
    // Attachment files a message named, by file name.
    "CREATE TABLE IF NOT EXISTS namedFiles(name TEXT PRIMARY KEY);";

// What a folder of an older host lacks (user_version 1): who pays for each
// queued frame and what it costs him (the pair's bytes; a group message's
// frame is stored once, in `bodies`, and each member's row names it), the
// key a later frame of the same kind replaces it by, and who named each
// file. Rows of before pay nothing.
const char *const kImHubLedgerColumns =
    "ALTER TABLE queue ADD COLUMN payer TEXT;"
    "ALTER TABLE queue ADD COLUMN bytes INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE queue ADD COLUMN body INTEGER;"
    "ALTER TABLE queue ADD COLUMN replaces TEXT;"
    "CREATE INDEX IF NOT EXISTS queue_replaces ON queue(account, replaces) WHERE replaces IS NOT NULL;"
    "CREATE TABLE IF NOT EXISTS bodies(ref INTEGER PRIMARY KEY AUTOINCREMENT, frame TEXT NOT NULL,"
    " refs INTEGER NOT NULL, payer TEXT, bytes INTEGER NOT NULL);"
    "ALTER TABLE namedFiles ADD COLUMN payer TEXT;"
    "ALTER TABLE namedFiles ADD COLUMN bytes INTEGER NOT NULL DEFAULT 0;";
// And (user_version 2) when each message id was taken; the ids kept before
// count from the first start that has this.
const char *const kImHubIdTimes = "ALTER TABLE msgs ADD COLUMN at REAL NOT NULL DEFAULT 0;";
constexpr int kImHubSchemaVersion = 2;
// Expired ids let go at one commit, at most.
constexpr int kImHubIdsExpiredPerCommit = 64;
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
  statements_.use(db_);
  // A step's savepoint keeps the pages it changes in memory; the log's file
  // is cut back when the log starts over. The pages read stay in the
  // connection's own cache (32 MB, not 2): the system's can have let them go
  // under other processes' writes, and a read from the disk then held the
  // host's thread for a third of a second.
  const std::string pragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY;"
                              " PRAGMA cache_size=-32768; PRAGMA journal_size_limit=" +
                              std::to_string(kLogFileBytes) + ";";
  if (!exec(pragmas.c_str()) || !exec(kImHubSchema) || !migrate() || !ledger_.load(statements_) || !loadIdCounts()) {
    statements_.use(nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  // The log is copied back by a worker of its own: a commit on the host's
  // thread never waits for the disk.
  logWorker_ = std::make_unique<SqliteLogWorker>(db_, kLogPages, false);
  if (!logWorker_->running()) logWorker_.reset();
  // The group fixture is read once; renames and removals live here afterwards.
  KeptStatement seeded(statements_, "SELECT value FROM meta WHERE key='groupsSeeded'");
  if (!seeded.row()) {
    seeded.finish();
    replaceGroups(SeedData::loadGroups());
    KeptStatement(statements_, "INSERT OR REPLACE INTO meta(key, value) VALUES('groupsSeeded', '1')").done();
  }
  seeded.finish();
  // So is the contacts fixture; requests, answers and removals live here afterwards.
  KeptStatement contactsSeeded(statements_, "SELECT value FROM meta WHERE key='contactsSeeded'");
  if (!contactsSeeded.row()) {
    contactsSeeded.finish();
    replaceContacts(loadContacts());
    seedRequests();
    KeptStatement(statements_, "INSERT OR REPLACE INTO meta(key, value) VALUES('contactsSeeded', '1')").done();
  }
}

ImHubStore::~ImHubStore() {
  // The worker finishes its pass and lets go of the file first; the last
  // connection closing then folds the log back in.
  logWorker_.reset();
  statements_.use(nullptr);  // a connection with statements left does not close
  if (db_) sqlite3_close(db_);
}

bool ImHubStore::exec(const char *sql) {
  char *msg = nullptr;
  if (db_ && sqlite3_exec(db_, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
  std::fprintf(stderr, "消息库错误 %s\n", msg ? msg : "");
  sqlite3_free(msg);
  return false;
}

bool ImHubStore::run(const char *sql) { return KeptStatement(statements_, sql).done(); }

bool ImHubStore::migrate() {
  KeptStatement version(statements_, "PRAGMA user_version");
  const int was = version.row() ? sqlite3_column_int(version.st, 0) : 0;
  version.finish();
  if (was >= kImHubSchemaVersion) return exec(MemberLedger::schema());
  if (!exec("BEGIN IMMEDIATE")) return false;
  const std::string bump = "PRAGMA user_version=" + std::to_string(kImHubSchemaVersion);
  bool done = (was >= 1 || exec(kImHubLedgerColumns)) && exec(MemberLedger::schema());
  if (done && was < 2)
    done = exec(kImHubIdTimes) &&
           KeptStatement(statements_, "UPDATE msgs SET at=?").real(1, Clock::instance().now()).done();
  if (!done || !exec(bump.c_str()) || !exec("COMMIT")) {
    exec("ROLLBACK");
    return false;
  }
  return true;
}

ImHubStore::Step::Step(ImHubStore &store) : store_(store) {
  if (store_.batchBegun_) {
    began_ = store_.run("SAVEPOINT step");
  } else if (store_.batchOpen_ && std::this_thread::get_id() == store_.batchThread_) {
    store_.batchBegun_ = store_.run("BEGIN IMMEDIATE");
    began_ = store_.batchBegun_ && store_.run("SAVEPOINT step");
  } else {
    own_ = true;
    began_ = store_.run("BEGIN IMMEDIATE");
  }
  if (!began_) return;
  store_.ledger_.mark();
  store_.stepIds_.clear();
}

bool ImHubStore::Step::keep() {
  if (!began_ || settled_) return false;
  settled_ = true;
  if (!own_) {
    if (store_.run("RELEASE step")) return true;
    store_.run("ROLLBACK TO step");
    store_.run("RELEASE step");
  } else {
    if (store_.beforeCommit() && store_.run("COMMIT")) {
      ++store_.commits_;
      return true;
    }
    store_.run("ROLLBACK");
    store_.reload();
    return false;
  }
  store_.ledger_.undo();
  for (const QString &sender : std::exchange(store_.stepIds_, {}))
    if (--store_.idsOf_[sender] <= 0) store_.idsOf_.remove(sender);
  return false;
}

ImHubStore::Step::~Step() {
  if (!began_ || settled_) return;
  if (own_) {
    store_.run("ROLLBACK");
  } else {
    store_.run("ROLLBACK TO step");
    store_.run("RELEASE step");
  }
  store_.ledger_.undo();
  for (const QString &sender : std::exchange(store_.stepIds_, {}))
    if (--store_.idsOf_[sender] <= 0) store_.idsOf_.remove(sender);
}

void ImHubStore::openBatch() {
  std::lock_guard<std::mutex> lock(mutex_);
  batchOpen_ = true;
  batchThread_ = std::this_thread::get_id();
}

bool ImHubStore::commitBatch() {
  std::lock_guard<std::mutex> lock(mutex_);
  batchOpen_ = false;
  if (!std::exchange(batchBegun_, false)) return true;
  if (beforeCommit() && run("COMMIT")) {
    ++commits_;
    return true;
  }
  std::fprintf(stderr, "消息库: 一批写入未能提交\n");
  run("ROLLBACK");
  reload();
  return false;
}

bool ImHubStore::beforeCommit() { return ledger_.write(statements_) && dropIds(); }

void ImHubStore::reload() {
  ledger_.load(statements_);
  loadIdCounts();
  stepIds_.clear();
  idsGrown_.clear();
}

bool ImHubStore::loadIdCounts() {
  idsOf_.clear();
  KeptStatement q(statements_, "SELECT sender, COUNT(*) FROM msgs GROUP BY sender");
  while (q.row()) idsOf_.insert(q.column(0), sqlite3_column_int(q.st, 1));
  return q.st != nullptr;
}

void ImHubStore::idKept(const QString &sender) {
  ++idsOf_[sender];
  stepIds_.append(sender);
  idsGrown_.insert(sender);
}

bool ImHubStore::dropIds() {
  // The expired, oldest first: ids are taken in the order of their rowids,
  // so the first rows are the oldest and the walk stops at the first kept.
  const double expired = Clock::instance().now() - kIdSeconds;
  QList<std::pair<qint64, QString>> gone;
  KeptStatement oldest(statements_, "SELECT rowid, sender, at FROM msgs ORDER BY rowid LIMIT ?");
  oldest.integer(1, kImHubIdsExpiredPerCommit);
  while (oldest.row() && sqlite3_column_double(oldest.st, 2) < expired)
    gone.append({sqlite3_column_int64(oldest.st, 0), oldest.column(1)});
  oldest.finish();
  for (const auto &[rowid, sender] : gone) {
    if (!KeptStatement(statements_, "DELETE FROM msgs WHERE rowid=?").integer(1, rowid).done()) return false;
    if (--idsOf_[sender] <= 0) idsOf_.remove(sender);
  }
  // Each sender who sent since the last commit keeps his newest kIdsKept.
  for (const QString &sender : std::as_const(idsGrown_)) {
    const int over = idsOf_.value(sender) - kIdsKept;
    if (over <= 0) continue;
    KeptStatement drop(statements_,
                       "DELETE FROM msgs WHERE rowid IN (SELECT rowid FROM msgs WHERE sender=? ORDER BY rowid LIMIT ?)");
    if (!drop.text(1, sender).integer(2, over).done()) return false;
    idsOf_[sender] -= sqlite3_changes(db_);
  }
  idsGrown_.clear();
  return true;
}

bool ImHubStore::logBeyondBound() const {
  return logWorker_ && logWorker_->logPages() >= kLogBoundPages && !logWorker_->caughtUp();
}

void ImHubStore::catchUpLog(std::function<void()> then) {
  if (!logWorker_) return then();
  logWorker_->passThen([then = std::move(then)](bool) { then(); });
}

int ImHubStore::charge(const MemberLedger::Charge &charge) {
  std::lock_guard<std::mutex> lock(mutex_);
  Step step(*this);
  if (!step.began()) return -1;
  const double now = Clock::instance().now();
  if (!ledger_.admits(charge, now)) return 0;
  ledger_.charge(charge, now);
  return step.keep() ? 1 : -1;
}

void ImHubStore::release(const QString &member, int count, qint64 bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  Step step(*this);
  if (!step.began()) return;
  ledger_.release(member, count, bytes);
  step.keep();
}

MemberLedger::Totals ImHubStore::heldBy(const QString &member) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ledger_.held(member);
}

MemberLedger::Totals ImHubStore::windowOf(const QString &member) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ledger_.window(member, Clock::instance().now());
}

MemberLedger::Totals ImHubStore::pairOf(const QString &payer, const QString &recipient) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ledger_.pair(payer, recipient);
}
