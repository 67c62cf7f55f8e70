#pragma once
// A benchmark that measures the messaging host's throughput sends far more
// from one account within an hour than the member ledger lets a member store
// (20,000 texts a window; tools/standin/MemberLedger.h): past that every text
// is refused and the run measures refusals. Such a benchmark lifts the
// ledger's bounds for its process, before its hosts start, and says so in
// its first comment; the ledger still judges and charges every message, so
// its work stays in the figures. The ledger's own benchmarks keep its bounds.
#include <limits>

#include "MemberLedger.h"

inline void benchLiftLedgerBounds() {
  MemberLedger::Bounds b = MemberLedger::bounds();
  constexpr int kCount = std::numeric_limits<int>::max() / 2;
  constexpr qint64 kBytes = std::numeric_limits<qint64>::max() / 4;
  b.windowCount = b.heldCount = b.pairCount = kCount;
  b.windowBytes = b.heldBytes = b.pairBytes = kBytes;
  MemberLedger::setBounds(b);
}
