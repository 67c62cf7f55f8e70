// Which of the messaging host's connections give way when a bound is reached,
// and which are closed for not signing in in time (ImHubGate, without
// sockets: the host's own tests are in ImHubConnectionsTest.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>
#include <sys/resource.h>

#include "ImHubGate.h"
#include "StandinConnections.h"
#include "StandinLimits.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Id = ImHubGate::Id;

const ImHubGate::Time kGateStart{};

ImHubGate::Time at(int ms) { return kGateStart + milliseconds(ms); }

// Without a time a connection keeps its place, unless one is given.
ImHubGate::Bounds gateBounds(size_t total, size_t perBlock, milliseconds signIn = seconds(10),
                             milliseconds placeKept = milliseconds(0)) {
  ImHubGate::Bounds b;
  b.total = total;
  b.perBlock = perBlock;
  b.signIn = signIn;
  b.placeKept = placeKept;
  return b;
}

using Admission = ImHubGate::Admission;

Admission admission(ImHubGate &gate, Id id, const std::string &from, int ms, std::vector<Id> *evicted = nullptr) {
  std::vector<Id> gone;
  const Admission a = gate.admit(id, from, at(ms), &gone);
  if (evicted) *evicted = gone;
  return a;
}

// Admits and answers what gave way for it (the test fails if it is not let in).
std::vector<Id> admitted(ImHubGate &gate, Id id, const std::string &from, int ms) {
  std::vector<Id> evicted;
  EXPECT_EQ(admission(gate, id, from, ms, &evicted), Admission::In) << "connection " << id << " from " << from;
  return evicted;
}

// What takeParked does at `ms`: let in, gave way, out of time.
struct ParkedTurn {
  std::vector<Id> in, evicted, expired;
  bool operator==(const ParkedTurn &) const = default;
};
ParkedTurn parkedAt(ImHubGate &gate, int ms) {
  ParkedTurn t;
  gate.takeParked(at(ms), &t.in, &t.evicted, &t.expired);
  return t;
}
void PrintTo(const ParkedTurn &t, std::ostream *os) {
  *os << "in " << ::testing::PrintToString(t.in) << ", evicted " << ::testing::PrintToString(t.evicted)
      << ", expired " << ::testing::PrintToString(t.expired);
}

// Within a block the address holding most gives way, its oldest first; a
// newcomer from that very address takes the place of its oldest (the host
// cannot tell a member behind it from a flood), however many come; and a
// member of another address stays whatever comes after him.
TEST(ImHubGate, TheAddressHoldingMostOfABlockGivesWayOldestFirst) {
  ImHubGate gate(gateBounds(1000, 4));
  admitted(gate, 1, "127.0.0.2", 0);
  admitted(gate, 2, "127.0.0.2", 1);
  admitted(gate, 3, "127.0.0.2", 2);
  admitted(gate, 4, "127.0.0.1", 3);  // the member
  gate.heard(1, at(3));               // speaking buys no place
  std::vector<Id> gone;
  for (Id id = 5; id < 30; ++id) {
    const std::vector<Id> evicted = admitted(gate, id, "127.0.0.2", int(id));
    ASSERT_EQ(evicted.size(), 1u) << id;
    gone.push_back(evicted.front());
  }
  std::vector<Id> expected{1, 2, 3};
  for (Id id = 5; id < 27; ++id) expected.push_back(id);
  EXPECT_EQ(gone, expected);
  gate.signedIn(4);
  EXPECT_EQ(admitted(gate, 31, "127.0.0.3", 41), std::vector<Id>{27});
  EXPECT_EQ(admitted(gate, 32, "127.0.0.4", 42), std::vector<Id>{28});
  EXPECT_EQ(gate.size(), 4u);
  // Another block is no part of it.
  EXPECT_TRUE(admitted(gate, 100, "127.0.1.2", 100).empty());
  EXPECT_TRUE(admitted(gate, 101, "10.0.0.7", 101).empty());
}

// One connection from each of many addresses of a block: the oldest gives
// way, whoever spoke last; the member who came last stays.
TEST(ImHubGate, AmongEqualAddressesTheOldestGivesWay) {
  ImHubGate gate(gateBounds(1000, 8));
  for (Id id = 1; id <= 7; ++id) admitted(gate, id, "127.0.0." + std::to_string(10 + id), int(id));
  admitted(gate, 8, "127.0.0.1", 8);
  gate.heard(1, at(20));
  gate.heard(8, at(21));  // the member's handshake
  std::vector<Id> gone;
  for (Id id = 9; id <= 15; ++id) {
    const std::vector<Id> evicted = admitted(gate, id, "127.0.0." + std::to_string(100 + id), int(30 + id));
    ASSERT_EQ(evicted.size(), 1u);
    gone.push_back(evicted.front());
  }
  EXPECT_EQ(gone, (std::vector<Id>{1, 2, 3, 4, 5, 6, 7}));
}

// IPv6 addresses count per /64; an IPv4 address written as IPv6 in its IPv4 block.
TEST(ImHubGate, BlocksAreIpv4Slash24AndIpv6Slash64) {
  ImHubGate gate(gateBounds(1000, 2));
  admitted(gate, 1, "2001:db8:1:2::1", 0);
  admitted(gate, 2, "2001:db8:1:2:ffff::9", 1);
  EXPECT_EQ(admitted(gate, 3, "2001:db8:1:2:1:2:3:4", 2), std::vector<Id>{1});
  EXPECT_TRUE(admitted(gate, 4, "2001:db8:1:3::1", 3).empty());
  admitted(gate, 5, "192.168.7.1", 4);
  admitted(gate, 6, "::ffff:192.168.7.200", 5);
  EXPECT_EQ(admitted(gate, 7, "192.168.7.9", 6), std::vector<Id>{5});
  EXPECT_TRUE(admitted(gate, 8, "192.168.8.1", 7).empty());
}

// At its block's bound a signed-in connection never gives way: a newcomer
// of a block whose every connection is signed in is refused.
TEST(ImHubGate, AtABlocksBoundSignedInConnectionsStay) {
  ImHubGate gate(gateBounds(100, 2));
  admitted(gate, 1, "127.0.0.1", 0);
  admitted(gate, 2, "127.0.0.3", 1);
  gate.signedIn(1);
  gate.signedIn(2);
  std::vector<Id> evicted;
  EXPECT_EQ(gate.admit(3, "127.0.0.9", at(2), &evicted), Admission::Refused);
  EXPECT_EQ(gate.admit(4, "127.0.0.1", at(3), &evicted), Admission::Refused);
  EXPECT_TRUE(evicted.empty());
  // A member who signs out is one not signed in again.
  gate.signedOut(2, at(5));
  EXPECT_EQ(admitted(gate, 5, "127.0.0.9", 6), std::vector<Id>{2});
}

// At the bound in all the block holding most gives way, signed-in or not:
// those not signed in first (of its address holding most, the oldest), then
// its signed-in connection heard from least recently, the latter only where
// its going leaves the blocks more even; a newcomer whose own block holds as
// much takes the place of its block's oldest not signed in, or is refused.
TEST(ImHubGate, AtTheBoundInAllTheBlockHoldingMostGivesWay) {
  ImHubGate gate(gateBounds(6, 6));
  admitted(gate, 1, "10.0.1.1", 0);
  admitted(gate, 2, "10.0.2.1", 1);
  admitted(gate, 3, "10.0.2.2", 2);
  admitted(gate, 4, "10.0.2.3", 3);
  admitted(gate, 5, "10.0.2.4", 4);
  admitted(gate, 6, "10.0.3.1", 5);
  gate.signedIn(2);
  gate.signedIn(3);
  EXPECT_EQ(admitted(gate, 7, "10.0.4.1", 6), std::vector<Id>{4});
  EXPECT_EQ(admitted(gate, 8, "10.0.5.1", 7), std::vector<Id>{5});
  // 10.0.2 holds two, both signed in; the others one each.
  gate.heard(2, at(8));  // 3 is now its quietest
  EXPECT_EQ(admitted(gate, 9, "10.0.6.1", 9), std::vector<Id>{3});
  // Every block holds one: a signed-in connection's going would only swap
  // one block for another, so those not signed in go, oldest first.
  EXPECT_EQ(admitted(gate, 10, "10.0.7.1", 10), std::vector<Id>{1});
  EXPECT_EQ(admitted(gate, 11, "10.0.8.1", 11), std::vector<Id>{6});
  for (Id id : {7, 8, 9, 10, 11}) gate.signedIn(id);
  std::vector<Id> evicted;
  EXPECT_EQ(gate.admit(12, "10.0.9.1", at(12), &evicted), Admission::Refused);
  EXPECT_TRUE(evicted.empty());
  // A newcomer of a block holding most takes its own block's oldest not signed in.
  gate.signedOut(10, at(13));
  EXPECT_EQ(admitted(gate, 13, "10.0.7.2", 14), std::vector<Id>{10});
  EXPECT_EQ(gate.size(), 6u);
  EXPECT_EQ(gate.waiting(), 1u);
}

// A newcomer whose own address would give way waits its turn, parked, until
// that address's oldest has kept its place long enough; those of the address
// get in in the order they came, a newcomer of another address at once. The
// parked of a block are bounded (beyond, a newcomer is refused), wait at
// most the time to sign in, and get in at once when room comes.
TEST(ImHubGate, ANewcomerWaitsUntilItsOwnAddresssOldestKeptItsPlace) {
  ImHubGate gate(gateBounds(1000, 4, seconds(10), milliseconds(1000)));
  admitted(gate, 1, "127.0.0.2", 0);
  admitted(gate, 2, "127.0.0.2", 1);
  admitted(gate, 3, "127.0.0.2", 2);
  admitted(gate, 4, "127.0.0.1", 3);  // the member
  std::vector<Id> evicted;
  EXPECT_EQ(admission(gate, 5, "127.0.0.2", 10, &evicted), Admission::Parked);
  EXPECT_EQ(admission(gate, 6, "127.0.0.2", 11, &evicted), Admission::Parked);
  EXPECT_TRUE(evicted.empty());
  EXPECT_EQ(admitted(gate, 7, "127.0.0.3", 12), std::vector<Id>{1});
  EXPECT_EQ(gate.parked(), 2u);
  ASSERT_TRUE(gate.nextParked());
  EXPECT_LE(*gate.nextParked(), at(1001));  // by when 2 has kept its place
  EXPECT_EQ(parkedAt(gate, 1000), ParkedTurn{});
  EXPECT_EQ(parkedAt(gate, 1001), (ParkedTurn{{5}, {2}, {}}));
  EXPECT_EQ(parkedAt(gate, 1002), (ParkedTurn{{6}, {3}, {}}));
  EXPECT_EQ(gate.size(), 4u);
  EXPECT_FALSE(gate.nextParked());

  // At most half the block's share waits.
  EXPECT_EQ(admission(gate, 8, "127.0.0.2", 1003), Admission::Parked);
  EXPECT_EQ(admission(gate, 9, "127.0.0.2", 1004), Admission::Parked);
  EXPECT_EQ(admission(gate, 10, "127.0.0.2", 1005), Admission::Refused);
  // The first waited its longest; the next gets in.
  EXPECT_EQ(parkedAt(gate, 11003), (ParkedTurn{{9}, {5}, {8}}));

  // An oldest that kept its place long since gives way at once.
  EXPECT_EQ(admitted(gate, 11, "127.0.0.2", 11004), std::vector<Id>{6});
  // A connection that goes makes room: the one waiting gets in at once.
  EXPECT_EQ(admission(gate, 12, "127.0.0.2", 11005), Admission::Parked);
  gate.closed(4);
  ASSERT_TRUE(gate.nextParked());
  EXPECT_LE(*gate.nextParked(), at(11006));
  EXPECT_EQ(parkedAt(gate, 11006), (ParkedTurn{{12}, {}, {}}));
  // One that goes while it waits is forgotten.
  EXPECT_EQ(admission(gate, 13, "127.0.0.2", 11007), Admission::Parked);
  gate.closed(13);
  EXPECT_EQ(gate.parked(), 0u);
  EXPECT_FALSE(gate.nextParked());
  EXPECT_EQ(gate.size(), 4u);
}

// A connection that has not signed in within its time is due, in the order
// they came; signing in takes it off, signing out puts it back with a new time.
TEST(ImHubGate, ConnectionsNotSignedInAreDueAfterTheirTime) {
  ImHubGate gate(gateBounds(100, 100, milliseconds(500)));
  admitted(gate, 1, "127.0.0.2", 0);
  admitted(gate, 2, "127.0.0.2", 100);
  admitted(gate, 3, "127.0.0.1", 200);
  admitted(gate, 4, "127.0.0.1", 300);
  gate.signedIn(3);
  gate.heard(2, at(400));  // speaking buys no time
  ASSERT_TRUE(gate.nextDeadline());
  EXPECT_EQ(*gate.nextDeadline(), at(500));
  EXPECT_TRUE(gate.overdue(at(499)).empty());
  EXPECT_EQ(gate.overdue(at(650)), (std::vector<Id>{1, 2}));
  gate.signedOut(3, at(700));
  EXPECT_EQ(gate.overdue(at(900)), std::vector<Id>{4});
  EXPECT_TRUE(gate.overdue(at(1199)).empty());
  EXPECT_EQ(gate.overdue(at(1200)), std::vector<Id>{3});
  EXPECT_EQ(gate.size(), 0u);
  EXPECT_FALSE(gate.nextDeadline());
}

// The bounds the host runs with leave descriptors over: the HTTP host's
// connections and workers and the messaging host's together stay well under
// the process's limit, whatever the limit.
TEST(ImHubGate, TheBoundsLeaveDescriptorsOver) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  for (rlim_t descriptors : {rlim_t(1024), rlim_t(4096), rlim_t(20000)}) {
    if (descriptors > saved.rlim_max) continue;
    rlimit low = saved;
    low.rlim_cur = descriptors;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const StandinLimits limits;
    const ImHubGate::Bounds bounds = ImHubGate::boundsFor(limits);
    const size_t http = StandinConnections::connectionsForDescriptorLimit(limits.workers) + limits.workers;
    ::setrlimit(RLIMIT_NOFILE, &saved);
    SCOPED_TRACE(descriptors);
    EXPECT_GE(bounds.total, 16u);
    EXPECT_LT(http + bounds.total, size_t(descriptors) * 95 / 100);
    EXPECT_GT(bounds.perBlock, 0u);
    EXPECT_LT(bounds.perBlock, bounds.total);
  }
  StandinLimits set;
  set.messagingConnections = 40;
  set.messagingConnectionsPerBlock = 7;
  set.messagingSignIn = milliseconds(250);
  const ImHubGate::Bounds bounds = ImHubGate::boundsFor(set);
  EXPECT_EQ(bounds.total, 40u);
  EXPECT_EQ(bounds.perBlock, 7u);
  EXPECT_EQ(bounds.signIn, milliseconds(250));
}

}  // namespace
