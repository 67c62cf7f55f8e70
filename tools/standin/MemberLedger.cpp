#include "MemberLedger.h"

#include <cmath>
#include <mutex>
#include <sqlite3.h>

namespace {
std::mutex memberLedgerBoundsMutex;
MemberLedger::Bounds &memberLedgerBoundsInForce() {
  static MemberLedger::Bounds inForce;
  return inForce;
}

constexpr int kMemberLedgerSlots = 12;

struct MemberLedgerStatement {
  sqlite3_stmt *st = nullptr;
  MemberLedgerStatement(sqlite3 *db, const char *sql) {
    if (db) sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  }
  ~MemberLedgerStatement() { sqlite3_finalize(st); }
  MemberLedgerStatement &text(int i, const QString &s) {
    const QByteArray b = s.toUtf8();
    sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
    return *this;
  }
  MemberLedgerStatement &integer(int i, qint64 v) {
    sqlite3_bind_int64(st, i, v);
    return *this;
  }
  bool done() { return st && sqlite3_step(st) == SQLITE_DONE; }
  bool row() { return st && sqlite3_step(st) == SQLITE_ROW; }
  MemberLedger::Totals totals() {
    if (!row()) return {};
    return {sqlite3_column_int(st, 0), sqlite3_column_int64(st, 1)};
  }
};
}  // namespace

MemberLedger::Bounds MemberLedger::bounds() {
  std::lock_guard<std::mutex> lock(memberLedgerBoundsMutex);
  return memberLedgerBoundsInForce();
}

void MemberLedger::setBounds(const Bounds &bounds) {
  std::lock_guard<std::mutex> lock(memberLedgerBoundsMutex);
  memberLedgerBoundsInForce() = bounds;
}

const char *MemberLedger::schema() {
  return "CREATE TABLE IF NOT EXISTS ledgerHeld(member TEXT PRIMARY KEY, count INTEGER NOT NULL,"
         " bytes INTEGER NOT NULL);"
         "CREATE TABLE IF NOT EXISTS ledgerWindow(member TEXT NOT NULL, slot INTEGER NOT NULL,"
         " count INTEGER NOT NULL, bytes INTEGER NOT NULL, PRIMARY KEY(member, slot));"
         "CREATE TABLE IF NOT EXISTS ledgerPairs(payer TEXT NOT NULL, recipient TEXT NOT NULL,"
         " count INTEGER NOT NULL, bytes INTEGER NOT NULL, PRIMARY KEY(payer, recipient));";
}

qint64 MemberLedger::slotOf(double now, const Bounds &b) {
  return qint64(std::floor(now / std::max(b.windowSeconds / kMemberLedgerSlots, 1e-3)));
}

MemberLedger::Totals MemberLedger::held(const QString &member) const {
  return MemberLedgerStatement(db_, "SELECT count, bytes FROM ledgerHeld WHERE member=?").text(1, member).totals();
}

MemberLedger::Totals MemberLedger::window(const QString &member, double now) const {
  MemberLedgerStatement q(db_,
                          "SELECT COALESCE(SUM(count), 0), COALESCE(SUM(bytes), 0) FROM ledgerWindow"
                          " WHERE member=? AND slot>?");
  return q.text(1, member).integer(2, slotOf(now, bounds()) - kMemberLedgerSlots).totals();
}

MemberLedger::Totals MemberLedger::pair(const QString &payer, const QString &recipient) const {
  return MemberLedgerStatement(db_, "SELECT count, bytes FROM ledgerPairs WHERE payer=? AND recipient=?")
      .text(1, payer)
      .text(2, recipient)
      .totals();
}

bool MemberLedger::admits(const Charge &charge, double now) const {
  if (charge.member.isEmpty() || !charge.judged) return true;
  const Bounds b = bounds();
  if (charge.window) {
    const Totals w = window(charge.member, now);
    if (w.count + charge.count > b.windowCount || w.bytes + charge.bytes > b.windowBytes) return false;
  }
  if (charge.held) {
    const Totals h = held(charge.member);
    if (h.count + charge.count > b.heldCount || h.bytes + charge.bytes > b.heldBytes) return false;
  }
  return true;
}

bool MemberLedger::admitsPair(const QString &payer, const QString &recipient, qint64 bytes) const {
  if (payer.isEmpty()) return true;
  const Bounds b = bounds();
  const Totals p = pair(payer, recipient);
  return p.count + 1 <= b.pairCount && p.bytes + bytes <= b.pairBytes;
}

bool MemberLedger::charge(const Charge &charge, double now) {
  if (charge.member.isEmpty()) return true;
  if (charge.window) {
    const qint64 slot = slotOf(now, bounds());
    // What left the window goes as the member stores again: his rows stay a
    // window's slots.
    if (!MemberLedgerStatement(db_, "DELETE FROM ledgerWindow WHERE member=? AND slot<=?")
             .text(1, charge.member)
             .integer(2, slot - kMemberLedgerSlots)
             .done())
      return false;
    if (!MemberLedgerStatement(db_,
                               "INSERT INTO ledgerWindow(member, slot, count, bytes) VALUES(?,?,?,?)"
                               " ON CONFLICT(member, slot) DO UPDATE SET count=count+excluded.count,"
                               " bytes=bytes+excluded.bytes")
             .text(1, charge.member)
             .integer(2, slot)
             .integer(3, charge.count)
             .integer(4, charge.bytes)
             .done())
      return false;
  }
  if (!charge.held) return true;
  return MemberLedgerStatement(db_,
                               "INSERT INTO ledgerHeld(member, count, bytes) VALUES(?,?,?)"
                               " ON CONFLICT(member) DO UPDATE SET count=count+excluded.count,"
                               " bytes=bytes+excluded.bytes")
      .text(1, charge.member)
      .integer(2, charge.count)
      .integer(3, charge.bytes)
      .done();
}

bool MemberLedger::chargePair(const QString &payer, const QString &recipient, qint64 bytes) {
  if (payer.isEmpty()) return true;
  return MemberLedgerStatement(db_,
                               "INSERT INTO ledgerPairs(payer, recipient, count, bytes) VALUES(?,?,1,?)"
                               " ON CONFLICT(payer, recipient) DO UPDATE SET count=count+1, bytes=bytes+excluded.bytes")
      .text(1, payer)
      .text(2, recipient)
      .integer(3, bytes)
      .done();
}

bool MemberLedger::release(const QString &member, int count, qint64 bytes) {
  if (member.isEmpty() || (count == 0 && bytes == 0)) return true;
  // Never below nothing: what a host before the ledger stored was never charged.
  if (!MemberLedgerStatement(db_,
                             "UPDATE ledgerHeld SET count=MAX(count-?, 0), bytes=MAX(bytes-?, 0) WHERE member=?")
           .integer(1, count)
           .integer(2, bytes)
           .text(3, member)
           .done())
    return false;
  return MemberLedgerStatement(db_, "DELETE FROM ledgerHeld WHERE member=? AND count=0 AND bytes=0")
      .text(1, member)
      .done();
}

bool MemberLedger::releasePair(const QString &payer, const QString &recipient, qint64 bytes) {
  if (payer.isEmpty()) return true;
  if (!MemberLedgerStatement(db_,
                             "UPDATE ledgerPairs SET count=MAX(count-1, 0), bytes=MAX(bytes-?, 0)"
                             " WHERE payer=? AND recipient=?")
           .integer(1, bytes)
           .text(2, payer)
           .text(3, recipient)
           .done())
    return false;
  return MemberLedgerStatement(db_, "DELETE FROM ledgerPairs WHERE payer=? AND recipient=? AND count=0")
      .text(1, payer)
      .text(2, recipient)
      .done();
}
