/*
 * Keeps three sets of running totals in memory (stored lately, held now, queued per payer and
 * recipient) and mirrors them into three SQLite tables. A caller asks admits() or admitsPair(),
 * which change nothing, then books the storing with charge() or chargePair(), and gives it back
 * later with release() or releasePair(). The booking calls note the old value before they touch a
 * total and mark what changed. undo() replays those old values, while write() saves the marked
 * keys and then forgets both notes and marks. The tables of schema() must exist before load() or
 * write() runs.
 */
#include "MemberLedger.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <sqlite3.h>

#include "SqliteStatements.h"

namespace {
// Guards the bounds alone, which the whole process shares; the totals of a ledger have no lock in
// this class.
std::mutex memberLedgerBoundsMutex;
// Hands out a reference to the shared value, so the caller must hold the mutex for as long as it
// uses it.
MemberLedger::Bounds &memberLedgerBoundsInForce() {
  static MemberLedger::Bounds inForce;
  return inForce;
}

// Between a pair's payer and recipient in its key: no account holds it.
constexpr QChar kMemberLedgerPairSeparator(0x1f);

using MemberLedgerStatement = KeptStatement;
}  // namespace

MemberLedger::Bounds MemberLedger::bounds() {
  std::lock_guard<std::mutex> lock(memberLedgerBoundsMutex);
  return memberLedgerBoundsInForce();
}

// Totals already charged stay as they are and are measured against the new bounds from the next
// question on.
void MemberLedger::setBounds(const Bounds &bounds) {
  std::lock_guard<std::mutex> lock(memberLedgerBoundsMutex);
  memberLedgerBoundsInForce() = bounds;
}

// The primary keys are what the INSERT OR REPLACE statements of write() rely on: without them a
// changed total would add a second row instead of replacing the first.
const char *MemberLedger::schema() {
  return "CREATE TABLE IF NOT EXISTS ledgerHeld(member TEXT PRIMARY KEY, count INTEGER NOT NULL,"
         " bytes INTEGER NOT NULL);"
         "CREATE TABLE IF NOT EXISTS ledgerWindow(member TEXT NOT NULL, slot INTEGER NOT NULL,"
         " count INTEGER NOT NULL, bytes INTEGER NOT NULL, PRIMARY KEY(member, slot));"
         "CREATE TABLE IF NOT EXISTS ledgerPairs(payer TEXT NOT NULL, recipient TEXT NOT NULL,"
         " count INTEGER NOT NULL, bytes INTEGER NOT NULL, PRIMARY KEY(payer, recipient));";
}

// With the default 3600 seconds a slot is 300 seconds wide, so now = 7250 falls in slot 24. The
// lower limit of a millisecond keeps a zero window from dividing by zero. Slot numbers can be
// compared only while windowSeconds stays the same, as the width decides them.
qint64 MemberLedger::slotOf(double now, const Bounds &b) {
  return qint64(std::floor(now / std::max(b.windowSeconds / kSlots, 1e-3)));
}

// The separator keeps "a" + "bc" apart from "ab" + "c", and lets write() split the key into its
// two columns again.
QString MemberLedger::pairKey(const QString &payer, const QString &recipient) {
  return payer + kMemberLedgerPairSeparator + recipient;
}

// The change marks and the undo values go too: they describe the memory being dropped, and a later
// write() or undo() would otherwise bring it back.
bool MemberLedger::load(SqliteStatements &statements) {
  held_.clear();
  window_.clear();
  pairs_.clear();
  heldChanged_.clear();
  pairsChanged_.clear();
  windowChanged_.clear();
  windowLeft_.clear();
  befores_.clear();
  MemberLedgerStatement held(statements, "SELECT member, count, bytes FROM ledgerHeld");
  while (held.row()) held_.insert(held.column(0), {sqlite3_column_int(held.st, 1), sqlite3_column_int64(held.st, 2)});
  MemberLedgerStatement window(statements, "SELECT member, slot, count, bytes FROM ledgerWindow ORDER BY member, slot");
  while (window.row())
    window_[window.column(0)].push_back(
        {sqlite3_column_int64(window.st, 1), {sqlite3_column_int(window.st, 2), sqlite3_column_int64(window.st, 3)}});
  MemberLedgerStatement pairs(statements, "SELECT payer, recipient, count, bytes FROM ledgerPairs");
  while (pairs.row())
    pairs_.insert(pairKey(pairs.column(0), pairs.column(1)),
                  {sqlite3_column_int(pairs.st, 2), sqlite3_column_int64(pairs.st, 3)});
  return held.st && window.st && pairs.st;
}

// Saves the present total of a marked key, not the difference, so several charges to one member
// cost one row. A marked key that is no longer in memory has its row deleted. On failure the marks
// stay, so the changes still count as unsaved.
bool MemberLedger::write(SqliteStatements &statements) {
  for (const QString &member : std::as_const(heldChanged_)) {
    const auto it = held_.constFind(member);
    const bool ok = it == held_.constEnd()
                        ? MemberLedgerStatement(statements, "DELETE FROM ledgerHeld WHERE member=?").text(1, member).done()
                        : MemberLedgerStatement(statements,
                                                "INSERT OR REPLACE INTO ledgerHeld(member, count, bytes) VALUES(?,?,?)")
                              .text(1, member)
                              .integer(2, it->count)
                              .integer(3, it->bytes)
                              .done();
    if (!ok) return false;
  }
  // Deletes come before the inserts below: if the clock was set back, a fresh slot can lie at or
  // below the remembered mark, and the other order would delete it again.
  for (auto left = windowLeft_.cbegin(); left != windowLeft_.cend(); ++left)
    if (!MemberLedgerStatement(statements, "DELETE FROM ledgerWindow WHERE member=? AND slot<=?")
             .text(1, left.key())
             .integer(2, left.value())
             .done())
      return false;
  for (auto changed = windowChanged_.cbegin(); changed != windowChanged_.cend(); ++changed) {
    const Slots kept = window_.value(changed.key());
    for (const Slot &s : kept) {
      // Slots nobody charged since the last write already have their row. A marked slot that
      // undo() took away is not in the list and so is not written.
      if (!changed->contains(s.slot)) continue;
      if (!MemberLedgerStatement(statements,
                                 "INSERT OR REPLACE INTO ledgerWindow(member, slot, count, bytes) VALUES(?,?,?,?)")
               .text(1, changed.key())
               .integer(2, s.slot)
               .integer(3, s.totals.count)
               .integer(4, s.totals.bytes)
               .done())
        return false;
    }
  }
  for (const QString &key : std::as_const(pairsChanged_)) {
    const QString payer = key.section(kMemberLedgerPairSeparator, 0, 0);
    const QString recipient = key.section(kMemberLedgerPairSeparator, 1);
    const auto it = pairs_.constFind(key);
    const bool ok =
        it == pairs_.constEnd()
            ? MemberLedgerStatement(statements, "DELETE FROM ledgerPairs WHERE payer=? AND recipient=?")
                  .text(1, payer)
                  .text(2, recipient)
                  .done()
            : MemberLedgerStatement(statements,
                                    "INSERT OR REPLACE INTO ledgerPairs(payer, recipient, count, bytes) VALUES(?,?,?,?)")
                  .text(1, payer)
                  .text(2, recipient)
                  .integer(3, it->count)
                  .integer(4, it->bytes)
                  .done();
    if (!ok) return false;
  }
  heldChanged_.clear();
  pairsChanged_.clear();
  windowChanged_.clear();
  windowLeft_.clear();
  // With the old values gone, undo() cannot reach back past a successful write.
  befores_.clear();
  return true;
}

void MemberLedger::mark() { befores_.clear(); }

// The change marks stay set, which is harmless: write() then saves the restored value, or deletes
// a row for a key that is gone. For a count charged from 5 to 6 to 7 the notes hold 5 and 6, and
// going backwards sets 6, then 5.
void MemberLedger::undo() {
  // Latest first: the first change of a key holds its value before the step.
  for (auto it = befores_.rbegin(); it != befores_.rend(); ++it) {
    switch (it->kind) {
      case Before::Held:
        if (it->totals) held_.insert(it->key, *it->totals);
        else held_.remove(it->key);
        break;
      case Before::Pair:
        if (it->totals) pairs_.insert(it->key, *it->totals);
        else pairs_.remove(it->key);
        break;
      case Before::Window:
        if (it->windowSlots) window_.insert(it->key, *it->windowSlots);
        else window_.remove(it->key);
        break;
    }
  }
  befores_.clear();
}

// Must run before the total changes. An empty optional records that the member had no entry, so
// undo() removes the entry instead of leaving a zero one.
void MemberLedger::rememberHeld(const QString &member) {
  const auto it = held_.constFind(member);
  befores_.push_back({Before::Held, member, it == held_.constEnd() ? std::nullopt : std::optional(*it), std::nullopt});
  heldChanged_.insert(member);
}

void MemberLedger::rememberPair(const QString &key) {
  const auto it = pairs_.constFind(key);
  befores_.push_back({Before::Pair, key, it == pairs_.constEnd() ? std::nullopt : std::optional(*it), std::nullopt});
  pairsChanged_.insert(key);
}

// Sets no change mark, unlike its two siblings: charge() marks the single slot it touched.
void MemberLedger::rememberWindow(const QString &member) {
  const auto it = window_.constFind(member);
  befores_.push_back({Before::Window, member, std::nullopt, it == window_.constEnd() ? std::nullopt : std::optional(*it)});
}

MemberLedger::Totals MemberLedger::held(const QString &member) const { return held_.value(member); }

// Old slots stay in memory until the member's next charge, so they are skipped here. At slot 24
// the limit is 12, and slots 13 to 24 count.
MemberLedger::Totals MemberLedger::window(const QString &member, double now) const {
  const auto it = window_.constFind(member);
  if (it == window_.constEnd()) return {};
  const qint64 after = slotOf(now, bounds()) - kSlots;
  Totals sum;
  for (const Slot &s : *it) {
    if (s.slot <= after) continue;
    sum.count += s.totals.count;
    sum.bytes += s.totals.bytes;
  }
  return sum;
}

MemberLedger::Totals MemberLedger::pair(const QString &payer, const QString &recipient) const {
  return pairs_.value(pairKey(payer, recipient));
}

// A total may reach its bound but not pass it: with windowCount 20000 and 19999 stored, one more
// fits and two do not. Nothing is reserved, so the charge must follow before another question is
// asked.
bool MemberLedger::admits(const Charge &charge, double now) const {
  if (charge.member.isEmpty() || !charge.judged) return true;
  // This is a copy, and the mutex is free again when window() asks for the bounds itself; holding
  // it across that call would deadlock.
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

// Books without judging. The window part is never given back by release(), which lowers the held
// total alone.
void MemberLedger::charge(const Charge &charge, double now) {
  if (charge.member.isEmpty()) return;
  if (charge.window) {
    const qint64 slot = slotOf(now, bounds());
    // Noted before operator[] below creates an empty entry, or undo() could not tell that there
    // was none.
    rememberWindow(charge.member);
    Slots &kept = window_[charge.member];
    // What left the window goes as the member stores again: his slots stay
    // a window's.
    const qint64 left = slot - kSlots;
    std::erase_if(kept, [left](const Slot &s) { return s.slot <= left; });
    // The highest mark wins, so a clock set back between two charges does not shorten the delete
    // that write() will run.
    windowLeft_.insert(charge.member, std::max(windowLeft_.value(charge.member, left), left));
    auto at = std::find_if(kept.begin(), kept.end(), [slot](const Slot &s) { return s.slot == slot; });
    if (at == kept.end()) at = kept.insert(kept.end(), Slot{slot, {}});
    at->totals.count += charge.count;
    at->totals.bytes += charge.bytes;
    windowChanged_[charge.member].insert(slot);
  }
  if (!charge.held || (charge.count == 0 && charge.bytes == 0)) return;
  rememberHeld(charge.member);
  Totals &h = held_[charge.member];
  h.count += charge.count;
  h.bytes += charge.bytes;
  // Dropping the empty entry makes write() delete the row.
  if (h.count == 0 && h.bytes == 0) held_.remove(charge.member);
}

void MemberLedger::chargePair(const QString &payer, const QString &recipient, qint64 bytes) {
  if (payer.isEmpty()) return;
  const QString key = pairKey(payer, recipient);
  rememberPair(key);
  Totals &p = pairs_[key];
  p.count += 1;
  p.bytes += bytes;
}

void MemberLedger::release(const QString &member, int count, qint64 bytes) {
  if (member.isEmpty() || (count == 0 && bytes == 0)) return;
  const auto it = held_.find(member);
  if (it == held_.end()) return;
  // Reads held_ without changing it, so the iterator found above stays valid.
  rememberHeld(member);
  // Never below nothing: what a host before the ledger stored was never charged.
  it->count = std::max(it->count - count, 0);
  it->bytes = std::max<qint64>(it->bytes - bytes, 0);
  if (it->count == 0 && it->bytes == 0) held_.erase(it);
}

void MemberLedger::releasePair(const QString &payer, const QString &recipient, qint64 bytes) {
  if (payer.isEmpty()) return;
  const QString key = pairKey(payer, recipient);
  const auto it = pairs_.find(key);
  if (it == pairs_.end()) return;
  rememberPair(key);
  it->count = std::max(it->count - 1, 0);
  it->bytes = std::max<qint64>(it->bytes - bytes, 0);
  // The count alone decides here, since an item of a pair always counts one; bytes left over go
  // with the entry.
  if (it->count == 0) pairs_.erase(it);
}
