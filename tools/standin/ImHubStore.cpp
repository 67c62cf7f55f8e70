/*
 * Keeps the messaging host's lasting state in SQLite: frames waiting for each account, messages
 * taken, groups, mutes, contacts, requests and the answers of finished operations. A change and
 * the frames that announce it go through insertQueued in one Step, and nothing counts as stored
 * until step.keep() succeeds. Frames wait in the queue until confirm deletes them, and releaseRow
 * then gives back what insertQueued charged to the payer in the ledger. The public methods take
 * mutex_, which is not recursive, so code already under the lock must use releaseRow,
 * insertQueued, writeGroup and keepDone, which expect the lock and an open Step.
 */
#include "ImHubStore.h"
#include "ImAccountBook.h"
#include "PrivateFiles.h"
#include "Clock.h"
#include "UnnamedUploads.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <sqlite3.h>

namespace {
using ImHubStatement = KeptStatement;

// The compact text is both what is stored and what is measured for the ledger, so the two must be
// made in the same way.
QString imHubJson(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// Reads columns by position, so the queries in groups() and group() must keep the order groupId,
// title, owner, isPublic, members. The members are a JSON array, whose order is kept.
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

namespace {
// A group change for a member that one still queued for him replaces: he
// hears the group as it is now, once. One that told him he joined keeps
// saying so; his leaving or joining again says that instead.
QString imHubMergedGroupOp(const QString &queued, const QString &now) {
  // Only the op is merged; the rest of the frame is the new one. A queued groupJoined followed by
  // groupUpdated stays groupJoined, with the newer group in it, while groupJoined followed by
  // groupLeft becomes groupLeft.
  if (queued == QLatin1String("groupJoined") && now == QLatin1String("groupUpdated")) return queued;
  return now;
}
}  // namespace

// Undoes, for one row already deleted from the queue, what insertQueued charged for it. The
// amounts must mirror those in insertQueued, or the payer's held total drifts. False means a
// statement failed and the caller must give up its Step.
bool ImHubStore::releaseRow(const QString &account, const QString &payer, qint64 bytes, qint64 body) {
  // A row queued without a payer and with its own frame was never charged.
  if (payer.isEmpty() && body <= 0) return true;
  ledger_.releasePair(payer, account, bytes);
  if (body <= 0) {
    ledger_.release(payer, 1, bytes);
    return true;
  }
  ledger_.release(payer, 0, kRefBytes);
  // The group message's one copy goes with its last member's row.
  if (!ImHubStatement(statements_, "UPDATE bodies SET refs=refs-1 WHERE ref=?").integer(1, body).done()) return false;
  // A message to three members starts with refs 3. The first two rows to go leave 2 and 1 and stop
  // here; the third brings it to 0, and the copy is deleted and released.
  ImHubStatement left(statements_, "SELECT refs, payer, bytes FROM bodies WHERE ref=?");
  left.integer(1, body);
  if (!left.row() || sqlite3_column_int64(left.st, 0) > 0) return true;
  // Copied out before finish(), since a column cannot be read once its statement has been reset.
  const QString bodyPayer = left.column(1);
  const qint64 bodyBytes = sqlite3_column_int64(left.st, 2);
  left.finish();
  if (!ImHubStatement(statements_, "DELETE FROM bodies WHERE ref=?").integer(1, body).done()) return false;
  ledger_.release(bodyPayer, 1, bodyBytes);
  return true;
}

// Puts items in the queue and writes each one's new qid back into it. With body above 0 the rows
// only point to that shared copy in bodies; otherwise each row stores its own frame. An empty
// payer means nobody is charged. The caller holds the lock and an open Step, as a failure halfway
// leaves earlier rows written.
bool ImHubStore::insertQueued(QList<Queued> &items, const QString &payer, qint64 body) {
  qint64 bodyBytes = 0;
  if (body > 0) {
    ImHubStatement b(statements_, "SELECT bytes FROM bodies WHERE ref=?");
    if (!b.integer(1, body).row()) return false;
    bodyBytes = sqlite3_column_int64(b.st, 0);
  }
  for (Queued &item : items) {
    if (!item.replaces.isEmpty()) {
      // Each insert removes the row it replaces, so at most one waits for an account under a key.
      // The new row gets a new qid and thus moves to the end of the account's queue.
      ImHubStatement old(statements_, "SELECT qid, frame, payer, bytes, body FROM queue WHERE account=? AND replaces=?");
      old.text(1, item.account).text(2, item.replaces);
      if (old.row()) {
        const qint64 qid = sqlite3_column_int64(old.st, 0);
        const QString op = QJsonDocument::fromJson(old.column(1).toUtf8()).object().value(QStringLiteral("op")).toString();
        // The old row may have been paid for by someone else, so its charge goes back to the payer
        // stored with it, not to the present one.
        const QString oldPayer = old.column(2);
        const qint64 oldBytes = sqlite3_column_int64(old.st, 3), oldBody = sqlite3_column_int64(old.st, 4);
        old.finish();
        // Changed in the caller's item too, so the frame sent at once and the one stored say the
        // same.
        item.frame.insert(QStringLiteral("op"),
                          imHubMergedGroupOp(op, item.frame.value(QStringLiteral("op")).toString()));
        if (!ImHubStatement(statements_, "DELETE FROM queue WHERE qid=?").integer(1, qid).done() ||
            !releaseRow(item.account, oldPayer, oldBytes, oldBody))
          return false;
      }
    }
    // Measured before the qid goes into the frame; the stored text is without it, and queuedAfter
    // adds it when reading.
    const QString json = body > 0 ? QString() : imHubJson(item.frame);
    const qint64 bytes = body > 0 ? bodyBytes : json.toUtf8().size();
    ImHubStatement add(statements_, "INSERT INTO queue(account, frame, payer, bytes, body, replaces) VALUES(?,?,?,?,?,?)");
    add.text(1, item.account).text(2, json).integer(4, bytes);
    if (!payer.isEmpty()) add.text(3, payer);
    // Left NULL for a row with its own frame, as queuedAfter tells the two kinds apart by that.
    if (body > 0) add.integer(5, body);
    if (!item.replaces.isEmpty()) add.text(6, item.replaces);
    if (!add.done()) return false;
    // Must be read before anything else is inserted on this connection, since SQLite reports only
    // the latest row id.
    item.qid = sqlite3_last_insert_rowid(db_);
    item.frame.insert(QStringLiteral("qid"), item.qid);
    if (payer.isEmpty()) continue;
    // Held until the recipient takes it: a group message's row costs its
    // name of the one copy, the copy itself charged once.
    const MemberLedger::Charge held{payer, body > 0 ? 0 : 1, body > 0 ? kRefBytes : bytes, false, true, false};
    ledger_.charge(held, 0);
    // The pair is charged the full size even when the row only points to a shared copy; releaseRow
    // returns the same figure.
    ledger_.chargePair(payer, item.account, bytes);
  }
  return true;
}

// Takes a message once: claims its id, checks its files, judges the ledger's bounds, and only then
// writes the files' names, the shared copy and the queue rows. Duplicate, Gone, Refused and Failed
// tell the caller why nothing new was queued. The order lets a resend succeed even when the sender
// has since reached a bound.
ImHubStore::Stored ImHubStore::storeMessage(const QString &payer, const QString &sender, const QString &id,
                                             const QString &recipient, int chatType, QList<Queued> &items,
                                             const QStringList &files) {
  std::lock_guard<std::mutex> lock(mutex_);
  Step step(*this);
  if (!step.began()) return Stored::Failed;
  const double now = Clock::instance().now();
  // An id already taken is ignored rather than failing, and sqlite3_changes below tells the two
  // cases apart. It must be asked before any other write.
  ImHubStatement add(statements_, "INSERT OR IGNORE INTO msgs(sender, id, recipient, chatType, at) VALUES(?,?,?,?,?)");
  if (!add.text(1, sender).text(2, id).text(3, recipient).integer(4, chatType).real(5, now).done()) return Stored::Failed;
  add.finish();
  // A resend of a message taken is answered as the first was, bounds or not.
  if (sqlite3_changes(db_) == 0) return step.keep() ? Stored::Duplicate : Stored::Failed;
  idKept(sender);
  // Its attachments are kept for good from now, charged to whoever named
  // them first; one let go meanwhile is gone (looked at under the lock).
  QList<std::pair<QString, qint64>> named;
  qint64 filesBytes = 0;
  for (const QString &path : files) {
    const QFileInfo file(path);
    // One missing file turns down the whole message, so no recipient gets a link to nothing.
    if (!file.exists()) return Stored::Gone;
    // A file named by an earlier message is already charged to whoever named it, so it adds
    // nothing here.
    ImHubStatement known(statements_, "SELECT 1 FROM namedFiles WHERE name=?");
    if (known.text(1, file.fileName()).row()) continue;
    named.append({file.fileName(), unnameduploads::fileBytes(file.size())});
    filesBytes += named.last().second;
  }
  // One copy of a group message, each member's row naming it.
  const bool shared = chatType == 1 && !items.isEmpty();
  // The first frame stands for all of them, so the items of one message must carry frames of equal
  // size.
  const qint64 frameBytes = items.isEmpty() ? 0 : imHubJson(items.first().frame).toUtf8().size();
  // For a frame of 400 bytes to three members this is 400 plus three times kRefBytes, instead of
  // the 1200 that separate copies would take.
  const qint64 stored = shared ? frameBytes + kRefBytes * items.size() : frameBytes * items.size();
  // The window counts the message (its files counted as they came); what
  // is held counts it and the files it names.
  const MemberLedger::Charge window{payer, 1, stored, true, false};
  const MemberLedger::Charge held{payer, 1 + int(named.size()), stored + filesBytes, false, true};
  // Everything is judged before anything is charged, so a refusal needs no charge taken back.
  bool fits = ledger_.admits(window, now) && ledger_.admits(held, now);
  for (const Queued &item : items) fits = fits && ledger_.admitsPair(payer, item.account, frameBytes);
  // Leaves without step.keep(), so the id inserted above is not kept and a later try is not
  // mistaken for a duplicate.
  if (!fits) return Stored::Refused;
  // From here on removeUnnamedFile finds the name and leaves the file alone.
  for (const auto &[name, bytes] : named) {
    ImHubStatement keep(statements_, "INSERT INTO namedFiles(name, payer, bytes) VALUES(?,?,?)");
    keep.text(1, name).integer(3, bytes);
    if (!payer.isEmpty()) keep.text(2, payer);
    if (!keep.done()) return Stored::Failed;
  }
  // The copy is written before the rows that point to it. Its refs must equal the number of rows,
  // because releaseRow counts it down once for each.
  qint64 body = 0;
  if (shared) {
    ImHubStatement copy(statements_, "INSERT INTO bodies(frame, refs, payer, bytes) VALUES(?,?,?,?)");
    copy.text(1, imHubJson(items.first().frame)).integer(2, items.size()).integer(4, frameBytes);
    if (!payer.isEmpty()) copy.text(3, payer);
    if (!copy.done()) return Stored::Failed;
    body = sqlite3_last_insert_rowid(db_);
  }
  // The rows charge themselves; the copy and the files here.
  const MemberLedger::Charge rest{payer, (shared ? 1 : 0) + int(named.size()), (shared ? frameBytes : 0) + filesBytes,
                                  false, true, false};
  // Together with rest, the rows make up what held was judged for. A group message with two files
  // counts 0 for each row and 3 in rest; a message to one member with two files counts 1 for its
  // row and 2 in rest.
  if (!insertQueued(items, payer, body)) return Stored::Failed;
  ledger_.charge(window, now);
  ledger_.charge(rest, now);
  return step.keep() ? Stored::Done : Stored::Failed;
}

// Gives the answer kept for an operation, if it is still within kOpSeconds. The age is tested here
// as well, since expired rows stay until the next keepDone.
std::optional<QJsonObject> ImHubStore::opAnswer(const QString &account, const QString &opId, double now) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(statements_, "SELECT answer FROM ops WHERE account=? AND opId=? AND at>=?");
  q.text(1, account).text(2, opId);
  sqlite3_bind_double(q.st, 3, now - kOpSeconds);
  if (!q.row()) return std::nullopt;
  return QJsonDocument::fromJson(q.column(0).toUtf8()).object();
}

// Remembers an operation's answer inside the transaction that carries it out. When it fails,
// inTransaction fails too, so an operation whose id is already stored is not applied twice.
bool ImHubStore::keepDone(const Done &done) {
  // The expired go first: an id forgotten may be used again.
  ImHubStatement expired(statements_, "DELETE FROM ops WHERE at<?");
  sqlite3_bind_double(expired.st, 1, done.at - kOpSeconds);
  if (!expired.done()) return false;
  // An id kept fails the insert: the operation was done before.
  ImHubStatement add(statements_, "INSERT INTO ops(account, opId, answer, at) VALUES(?,?,?,?)");
  add.text(1, done.account).text(2, done.opId).text(3, imHubJson(done.answer));
  sqlite3_bind_double(add.st, 4, done.at);
  if (!add.done()) return false;
  // Keeps the account's newest kOpsKept answers: the inner query sorts them newest first, skips
  // that many, and LIMIT -1 takes all the rest for deletion. The rowid decides between answers of
  // the same time.
  return ImHubStatement(statements_,
                        "DELETE FROM ops WHERE rowid IN (SELECT rowid FROM ops WHERE account=?"
                        " ORDER BY at DESC, rowid DESC LIMIT -1 OFFSET ?)")
      .text(1, done.account)
      .integer(2, kOpsKept)
      .done();
}

// Deletes an upload unless a message has named it. Holding the same lock as storeMessage keeps the
// file from vanishing between that method's look at it and its naming. False means the file was
// left in place.
bool ImHubStore::removeUnnamedFile(const QString &path) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement named(statements_, "SELECT 1 FROM namedFiles WHERE name=?");
  // Kept when the store cannot say.
  if (!named.st || named.text(1, QFileInfo(path).fileName()).row()) return false;
  QFile::remove(path);
  return true;
}

// Queues frames at nobody's cost. The qids in items may be used only when this returns true.
bool ImHubStore::enqueue(QList<Queued> &items) {
  std::lock_guard<std::mutex> lock(mutex_);
  Step step(*this);
  return step.began() && insertQueued(items, QString()) && step.keep();
}

// The first entries of an account's queue, without a bound on bytes; a negative limit returns all
// of them.
QList<ImHubStore::Queued> ImHubStore::queued(const QString &account, int limit) {
  return queuedAfter(account, 0, limit, -1);
}

// Reads one page of an account's queue, oldest first, starting behind the qid given as after. A
// negative limit or bytes lifts that bound. Rows stay queued until confirm, so the next page is
// asked for with the last qid of this one.
QList<ImHubStore::Queued> ImHubStore::queuedAfter(const QString &account, qint64 after, int limit, qint64 bytes,
                                                  bool *more) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(statements_,
                   "SELECT q.qid, CASE WHEN q.body IS NULL THEN q.frame ELSE b.frame END FROM queue q"
                   " LEFT JOIN bodies b ON b.ref=q.body WHERE q.account=? AND q.qid>? ORDER BY q.qid LIMIT ?");
  // One more than asked tells whether more are left.
  q.text(1, account).integer(2, after).integer(3, limit < 0 ? -1 : qint64(limit) + 1);
  QList<Queued> out;
  qint64 taken = 0;
  if (more) *more = false;
  while (q.row()) {
    // With bytes 1000 and frames of 600, 300 and 200, the first two make 900; the third would
    // reach 1100, so the page ends there and more becomes true.
    const qint64 size = sqlite3_column_bytes(q.st, 1);
    // The first always comes, however large.
    if ((limit >= 0 && out.size() >= limit) || (bytes >= 0 && !out.isEmpty() && taken + size > bytes)) {
      if (more) *more = true;
      break;
    }
    taken += size;
    Queued item;
    item.account = account;
    item.qid = sqlite3_column_int64(q.st, 0);
    item.frame = QJsonDocument::fromJson(q.column(1).toUtf8()).object();
    // The stored text has no qid, and the reader needs it to confirm the frame.
    item.frame.insert(QStringLiteral("qid"), item.qid);
    out.append(item);
  }
  return out;
}

// A failed query also counts as 0.
int ImHubStore::queuedCount(const QString &account) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(statements_, "SELECT COUNT(*) FROM queue WHERE account=?");
  q.text(1, account);
  return q.row() ? sqlite3_column_int(q.st, 0) : 0;
}

// Deletes the entries an account has received and releases their charges, all in one step. Entries
// already gone are passed over, so a repeated confirmation succeeds; a database error keeps the
// whole list queued.
bool ImHubStore::confirm(const QString &account, const QList<qint64> &qids) {
  std::lock_guard<std::mutex> lock(mutex_);
  Step step(*this);
  if (!step.began()) return false;
  for (qint64 qid : qids) {
    // Only the account's own entries: a confirmation cannot drop another's.
    ImHubStatement gone(statements_, "DELETE FROM queue WHERE qid=? AND account=? RETURNING payer, bytes, body");
    gone.integer(1, qid).text(2, account);
    // This step is SQLite's result code and hides the transaction's Step inside the loop; the
    // step.keep() after the loop is the transaction's again.
    const int step = gone.st ? sqlite3_step(gone.st) : SQLITE_ERROR;
    if (step == SQLITE_DONE) continue;  // not his, or taken before
    bool taken = step == SQLITE_ROW;
    // The returned columns are copied now, because stepping the statement again ends the row.
    const QString payer = taken ? gone.column(0) : QString();
    const qint64 bytes = taken ? sqlite3_column_int64(gone.st, 1) : 0;
    const qint64 body = taken ? sqlite3_column_int64(gone.st, 2) : 0;
    // The statement has to run to its end before the delete counts as done, and a second row would
    // be treated as a failure.
    taken = taken && sqlite3_step(gone.st) == SQLITE_DONE;
    gone.finish();
    if (!taken || !releaseRow(account, payer, bytes, body)) return false;
  }
  return step.keep();
}

// Records that reader has read the given messages and queues one receipt to the sender of each.
// Ids of messages not sent to reader directly are counted in unknown and do not stop the others.
// items is filled before the step is kept, so it may be sent only when this returns true.
bool ImHubStore::takeReceipts(const QString &reader, const QStringList &ids, const ReceiptFrame &frameFor,
                              QList<Queued> &items, int *unknown) {
  std::lock_guard<std::mutex> lock(mutex_);
  *unknown = 0;
  Step step(*this);
  if (!step.began()) return false;
  for (const QString &id : ids) {
    // chatType 0 leaves out group messages, and the recipient test keeps an account from reporting
    // someone else's message as read.
    ImHubStatement q(statements_, "SELECT sender FROM msgs WHERE id=? AND recipient=? AND chatType=0 LIMIT 1");
    q.text(1, id).text(2, reader);
    if (!q.row()) {
      ++*unknown;
      continue;
    }
    const QString sender = q.column(0);
    q.finish();
    if (!ImHubStatement(statements_, "INSERT OR IGNORE INTO receipts(sender, id) VALUES(?,?)").text(1, sender).text(2, id).done())
      return false;
    if (sqlite3_changes(db_) == 0) continue;  // read before: told once
    // frameFor runs while mutex_ is held, so it must not call a method of this store that locks.
    // It may return nothing, in which case the receipt is recorded without a frame.
    if (std::optional<Queued> item = frameFor(sender, id)) items.append(*item);
  }
  return insertQueued(items, QString()) && step.keep();
}

QList<SeedData::Group> ImHubStore::groups() {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(statements_, "SELECT groupId, title, owner, isPublic, members FROM groups ORDER BY rowid");
  QList<SeedData::Group> out;
  while (q.row()) out.append(imHubGroupRow(q));
  return out;
}

// A failed read gives the same empty result as an unknown id.
std::optional<SeedData::Group> ImHubStore::group(const QString &groupId) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(statements_, "SELECT groupId, title, owner, isPublic, members FROM groups WHERE groupId=?");
  q.text(1, groupId);
  if (!q.row()) return std::nullopt;
  return imHubGroupRow(q);
}

// Stores a group alone, without frames or a member limit. It locks by itself, so inside
// inTransaction writeGroup must be used instead.
bool ImHubStore::saveGroup(const SeedData::Group &g) {
  std::lock_guard<std::mutex> lock(mutex_);
  Step step(*this);
  return step.began() && writeGroup(g) && step.keep();
}

// Replaces the whole row, so g has to carry every field, not just the changed ones.
bool ImHubStore::writeGroup(const SeedData::Group &g) {
  QJsonArray members;
  for (const QString &m : g.members) members.append(m);
  return ImHubStatement(statements_, "INSERT OR REPLACE INTO groups(groupId, title, owner, isPublic, members) VALUES(?,?,?,?,?)")
      .text(1, g.groupId)
      .text(2, g.title)
      .text(3, g.owner)
      .integer(4, g.isPublic)
      .text(5, QString::fromUtf8(QJsonDocument(members).toJson(QJsonDocument::Compact)))
      .done();
}

int ImHubStore::createGroup(const SeedData::Group &g, int maxMembers, QList<Queued> &items, const Done *done,
                            int maxOwned) {
  return inTransaction(
             [&]() {
               // Counted in the same transaction as the insert, so two creations cannot both take
               // the last place. With maxOwned 20, an owner of 19 groups gets one more and an
               // owner of 20 is turned down. A negative maxOwned skips the count.
               if (maxOwned >= 0) {
                 ImHubStatement owned(statements_, "SELECT COUNT(*) FROM groups WHERE owner=?");
                 if (!owned.text(1, g.owner).row()) return -1;
                 if (sqlite3_column_int(owned.st, 0) >= maxOwned) return kTooMany;
               }
               // The limit is stored with the group, since maxMembers would otherwise answer 500
               // for it.
               return writeGroup(g) && ImHubStatement(statements_, "INSERT OR REPLACE INTO groupLimits(groupId, maxMembers) VALUES(?,?)")
                                           .text(1, g.groupId)
                                           .integer(2, maxMembers)
                                           .done()
                          ? 1
                          : -1;
             },
             items, done);
}

// Writes the group's row only; its limit and its members' mutes stay as they were.
int ImHubStore::changeGroup(const SeedData::Group &g, QList<Queued> &items, const Done *done) {
  return inTransaction([&]() { return writeGroup(g) ? 1 : -1; }, items, done);
}

int ImHubStore::dropGroup(const QString &groupId, QList<Queued> &items, const Done *done) {
  return inTransaction(
             [&]() {
               // The limit and the mutes go with the group, so a later group under the same id
               // starts without them.
               for (const char *sql : {"DELETE FROM groups WHERE groupId=?", "DELETE FROM mutes WHERE groupId=?",
                                       "DELETE FROM groupLimits WHERE groupId=?"})
                 if (!ImHubStatement(statements_, sql).text(1, groupId).done()) return -1;
               return 1;
             },
             items, done);
}

int ImHubStore::maxMembers(const QString &groupId) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(statements_, "SELECT maxMembers FROM groupLimits WHERE groupId=?");
  q.text(1, groupId);
  // Groups stored through saveGroup or replaceGroups have no limit row and get 500.
  return q.row() ? sqlite3_column_int(q.st, 0) : 500;
}

void ImHubStore::replaceGroups(const QList<SeedData::Group> &groups) {
  {
    // The inner block frees the lock before saveGroup takes it again; with the lock still held,
    // the loop below would block on itself. If the clearing fails, no group is written.
    std::lock_guard<std::mutex> lock(mutex_);
    Step step(*this);
    if (!step.began() || !exec("DELETE FROM groups; DELETE FROM groupLimits;") || !step.keep()) return;
  }
  for (const SeedData::Group &g : groups) saveGroup(g);
}

bool ImHubStore::isMuted(const QString &groupId, const QString &account) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(statements_, "SELECT 1 FROM mutes WHERE groupId=? AND account=?");
  q.text(1, groupId).text(2, account);
  return q.row();
}

// Asking for the state that already holds succeeds as well. No frames are queued, but the change
// still counts in the member's window when done names him.
int ImHubStore::setMuted(const QString &groupId, const QString &account, bool muted, const Done *done) {
  QList<Queued> none;
  return inTransaction(
             [&]() {
               // Both statements take the group first and the account second, so one pair of
               // bindings serves either.
               ImHubStatement q(statements_, muted ? "INSERT OR IGNORE INTO mutes(groupId, account) VALUES(?,?)"
                                           : "DELETE FROM mutes WHERE groupId=? AND account=?");
               return q.text(1, groupId).text(2, account).done() ? 1 : -1;
             },
             none, done);
}

// Keeps the first greeting of a robot to an account. False means one was there already or the
// write failed, so true comes once for a pair.
bool ImHubStore::keepGreeting(const QString &robot, const QString &account, const QJsonObject &frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  Step step(*this);
  if (!step.began()) return false;
  ImHubStatement q(statements_, "INSERT OR IGNORE INTO robotGreetingFrames(robot, account, frame) VALUES(?,?,?)");
  q.text(1, robot).text(2, account).text(3, QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
  if (!q.done() || sqlite3_changes(db_) != 1) return false;
  q.finish();
  return step.keep();
}

QList<QJsonObject> ImHubStore::greetingsFor(const QString &account) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(statements_, "SELECT frame FROM robotGreetingFrames WHERE account=? ORDER BY robot");
  q.text(1, account);
  QList<QJsonObject> out;
  while (q.row()) out.append(QJsonDocument::fromJson(q.column(0).toUtf8()).object());
  return out;
}

// An unreadable file gives an empty list. Entries come in the sorted order of the JSON keys, which
// becomes the row order that contactsOf later returns.
ImHubStore::ContactPairs ImHubStore::loadContacts() {
  ContactPairs out;
  // A test's fixture folder without its own contacts file keeps the seed's.
  QFile f(QDir(SeedData::fixtureDir()).filePath(QStringLiteral("contacts.json")));
  if (!f.exists()) f.setFileName(QDir(SeedData::sourceFixtureDir()).filePath(QStringLiteral("contacts.json")));
  if (!f.open(QIODevice::ReadOnly)) return out;
  const QJsonObject all = QJsonDocument::fromJson(f.readAll()).object();
  for (auto it = all.begin(); it != all.end(); ++it) {
    // A malformed account drops its whole line; among its contacts only malformed ones and the
    // account itself are left out.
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
    // The addressee gets a queued frame besides the stored request, so he hears of it as of any
    // other. Without a Done, nobody is charged for it.
    QList<Queued> items{{to, {{"op", "contactRequest"}, {"from", from}, {"message", message}}, 0}};
    addRequest(from, to, message, items);
  }
}

// Clears and refills the contacts in one step: a return before keep() leaves the old ones in
// place. Pending requests are cleared as well.
void ImHubStore::replaceContacts(const ContactPairs &pairs) {
  std::lock_guard<std::mutex> lock(mutex_);
  Step step(*this);
  if (!step.began() || !exec("DELETE FROM contacts; DELETE FROM contactRequests;")) return;
  for (const auto &[account, others] : pairs) {
    for (const QString &other : others) {
      // A pair is mutual: a fixture line for one side makes both.
      for (const auto &[a, b] : {std::pair{account, other}, std::pair{other, account}})
        if (!ImHubStatement(statements_, "INSERT OR IGNORE INTO contacts(account, other) VALUES(?,?)").text(1, a).text(2, b).done())
          return;
    }
  }
  step.keep();
}

QStringList ImHubStore::contactsOf(const QString &account) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(statements_, "SELECT other FROM contacts WHERE account=? ORDER BY rowid");
  q.text(1, account);
  QStringList out;
  while (q.row()) out.append(q.column(0));
  return out;
}

QList<QPair<QString, QString>> ImHubStore::requestsFor(const QString &addressee) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(statements_, "SELECT sender, message FROM contactRequests WHERE addressee=? ORDER BY rowid");
  q.text(1, addressee);
  QList<QPair<QString, QString>> out;
  while (q.row()) out.append({q.column(0), q.column(1)});
  return out;
}

// One direction is enough to ask, because contacts are written and deleted here as two mirrored
// rows.
bool ImHubStore::areContacts(const QString &a, const QString &b) {
  std::lock_guard<std::mutex> lock(mutex_);
  ImHubStatement q(statements_, "SELECT 1 FROM contacts WHERE account=? AND other=?");
  q.text(1, a).text(2, b);
  return q.row();
}

// Runs one change with its frames and its kept answer as a unit. change returns a positive number
// for success, 0 when there was nothing to do, or a negative code; kRefused comes from the ledger,
// and -1 also stands for a failed write. It runs under mutex_, so it may call only helpers that do
// not lock.
int ImHubStore::inTransaction(const std::function<int()> &change, QList<Queued> &items, const Done *done) {
  std::lock_guard<std::mutex> lock(mutex_);
  Step step(*this);
  if (!step.began()) return -1;
  // A member's operation counts toward his window, judged before it changes
  // anything; the frames it queues are held as his until taken.
  const QString payer = done ? done->account : QString();
  qint64 bytes = 0;
  // Every frame is counted in full, so an operation on a large group weighs more than one on a
  // small group.
  for (const Queued &item : items) bytes += imHubJson(item.frame).toUtf8().size();
  const double now = Clock::instance().now();
  const MemberLedger::Charge window{payer, 1, bytes, true, false};
  if (!ledger_.admits(window, now)) return kRefused;
  const int outcome = change();
  // Nothing has been queued or charged yet, so answering a request that no longer exists tells
  // nobody anything.
  if (outcome <= 0) return outcome;
  // A failure here gives up the change as well, so no group or contact changes without its frames
  // and its kept answer.
  if (!insertQueued(items, payer) || (done && !keepDone(*done))) return -1;
  ledger_.charge(window, now);
  return step.keep() ? outcome : -1;
}

// A second request from the same sender to the same addressee takes the place of the first, with
// the new message.
int ImHubStore::addRequest(const QString &from, const QString &to, const QString &message, QList<Queued> &items,
                            const Done *done) {
  return inTransaction(
             [&]() {
               return ImHubStatement(statements_, "INSERT OR REPLACE INTO contactRequests(sender, addressee, message) VALUES(?,?,?)")
                              .text(1, from)
                              .text(2, to)
                              .text(3, message)
                              .done()
                          ? 1
                          : -1;
             },
             items, done);
}

// from is the one who asked and to the one who answers. Returns 0 when no such request is pending,
// so a second answer neither changes anything nor queues frames.
int ImHubStore::answerRequest(const QString &from, const QString &to, bool accept, QList<Queued> &items,
                              const Done *done) {
  return inTransaction(
      [&]() {
        if (!ImHubStatement(statements_, "DELETE FROM contactRequests WHERE sender=? AND addressee=?").text(1, from).text(2, to).done())
          return -1;
        // Must follow the delete directly, as the next statement would overwrite the count.
        if (sqlite3_changes(db_) == 0) return 0;
        if (!accept) return 1;
        // Accepting writes both directions, which areContacts and contactsOf rely on.
        for (const auto &[a, b] : {std::pair{from, to}, std::pair{to, from}})
          if (!ImHubStatement(statements_, "INSERT OR IGNORE INTO contacts(account, other) VALUES(?,?)").text(1, a).text(2, b).done())
            return -1;
        return 1;
      },
      items, done);
}

int ImHubStore::removePair(const QString &a, const QString &b, QList<Queued> &items, const Done *done) {
  return inTransaction(
      [&]() {
        // Deletes both mirrored rows at once, so the names are bound a second time in reverse
        // order.
        if (!ImHubStatement(statements_, "DELETE FROM contacts WHERE (account=? AND other=?) OR (account=? AND other=?)")
                 .text(1, a)
                 .text(2, b)
                 .text(3, b)
                 .text(4, a)
                 .done())
          return -1;
        // Two deleted rows still give 1. When the two were not contacts it gives 0, and
        // inTransaction then queues no frames.
        return sqlite3_changes(db_) > 0 ? 1 : 0;
      },
      items, done);
}
