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
// Signs the connection in: it is in, and nobody gave way for it.
void signIn(ImHubGate &gate, Id id) {
  std::vector<Id> evicted;
  EXPECT_TRUE(gate.signedIn(id, &evicted)) << "connection " << id;
  EXPECT_TRUE(evicted.empty()) << "connection " << id;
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
  signIn(gate, 4);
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
  signIn(gate, 1);
  signIn(gate, 2);
  std::vector<Id> evicted;
  EXPECT_EQ(gate.admit(3, "127.0.0.9", at(2), &evicted), Admission::Refused);
  EXPECT_EQ(gate.admit(4, "127.0.0.1", at(3), &evicted), Admission::Refused);
  EXPECT_TRUE(evicted.empty());
  // A member who signs out is one not signed in again.
  gate.signedOut(2, at(5));
  EXPECT_EQ(admitted(gate, 5, "127.0.0.9", 6), std::vector<Id>{2});
}

// At the bound in all a connection not signed in gives way, from the block
// holding most of them (of its address holding most, the oldest), wherever
// it is, the newcomer's own block included; a block holding more in all,
// signed-in links, gives none of them.
TEST(ImHubGate, AtTheBoundInAllTheBlockHoldingMostNotSignedInGivesWay) {
  ImHubGate gate(gateBounds(8, 8));
  for (Id id = 1; id <= 4; ++id) admitted(gate, id, "10.0.1." + std::to_string(id), int(id));
  for (Id id = 1; id <= 4; ++id) signIn(gate, id);
  admitted(gate, 5, "10.0.1.9", 5);
  admitted(gate, 6, "10.0.2.1", 6);
  admitted(gate, 7, "10.0.2.1", 7);
  admitted(gate, 8, "10.0.2.2", 8);
  EXPECT_EQ(admitted(gate, 9, "10.0.3.1", 9), std::vector<Id>{6});
  EXPECT_EQ(admitted(gate, 10, "10.0.1.20", 10), std::vector<Id>{7});
  // 10.0.1 holds two not signed in now, the others one each.
  EXPECT_EQ(admitted(gate, 11, "10.0.4.1", 11), std::vector<Id>{5});
  EXPECT_EQ(admitted(gate, 12, "10.0.1.21", 12), std::vector<Id>{8});
  EXPECT_EQ(gate.size(), 8u);
  EXPECT_EQ(gate.waiting(), 4u);
}

// Members of one block signed in, quiet (a carrier NAT, an office); a
// stranger's handshakes over twelve other blocks, renewed as they give way,
// fill the bound in all: they give way to each other, never a member's
// link, and a member of that block gets in beside them. Before, the
// members' block, the one holding most, gave way with its quietest link.
TEST(ImHubGate, ASignedInLinkNeverGivesWayToAHandshake) {
  ImHubGate gate(gateBounds(30, 30));
  for (Id id = 1; id <= 10; ++id) admitted(gate, id, "10.0.0." + std::to_string(id), int(id));
  for (Id id = 1; id <= 10; ++id) signIn(gate, id);
  for (Id id = 11; id < 300; ++id) {
    const std::vector<Id> evicted =
        admitted(gate, id, "10.0." + std::to_string(1 + id % 12) + "." + std::to_string(id % 7), int(id));
    for (Id gone : evicted) ASSERT_GT(gone, 10u) << "a member's link gave way to connection " << id;
  }
  EXPECT_EQ(gate.size(), 30u);
  EXPECT_EQ(gate.waiting(), 20u);
  const std::vector<Id> evicted = admitted(gate, 300, "10.0.0.99", 300);
  ASSERT_EQ(evicted.size(), 1u);
  EXPECT_GT(evicted.front(), 10u);
  signIn(gate, 300);
  EXPECT_EQ(gate.waiting(), 19u);
}

// With every connection held signed in, a newcomer waits apart, beyond the
// bound, for its sign-in: a bounded number of them, each briefly, and beyond
// that it is refused. A sign-in from apart takes the place of the quietest
// link of the block holding most signed-in links, where that block holds
// more than its share of the bound and two more than the newcomer's own;
// otherwise it is refused.
TEST(ImHubGate, WithNobodyToGiveWayANewcomerWaitsApartForItsSignIn) {
  ImHubGate::Bounds bounds = gateBounds(4, 4);
  bounds.apart = 2;
  bounds.apartWait = milliseconds(500);
  ImHubGate gate(bounds);
  for (Id id = 1; id <= 3; ++id) admitted(gate, id, "10.0.1." + std::to_string(id), int(id));
  admitted(gate, 4, "10.0.2.1", 4);
  for (Id id = 1; id <= 4; ++id) signIn(gate, id);
  EXPECT_TRUE(admitted(gate, 5, "10.0.3.1", 10).empty());
  EXPECT_TRUE(admitted(gate, 6, "10.0.1.9", 11).empty());
  EXPECT_EQ(gate.apart(), 2u);
  EXPECT_EQ(gate.waiting(), 2u);
  EXPECT_EQ(admission(gate, 7, "10.0.4.1", 12), Admission::Refused);

  // 10.0.1 holds 3, above its share (4 over three blocks) and two more than 10.0.3.
  gate.heard(1, at(20));
  std::vector<Id> evicted;
  EXPECT_TRUE(gate.signedIn(5, &evicted));
  EXPECT_EQ(evicted, std::vector<Id>{2});
  // Now 10.0.1 holds 2, the others one each: no block holds two more than it.
  evicted.clear();
  EXPECT_FALSE(gate.signedIn(6, &evicted));
  EXPECT_TRUE(evicted.empty());
  EXPECT_EQ(gate.apart(), 0u);
  EXPECT_EQ(gate.size(), 4u);

  // One that does not sign in within its wait is due.
  EXPECT_TRUE(admitted(gate, 8, "10.0.5.1", 30).empty());
  EXPECT_TRUE(gate.overdue(at(529)).empty());
  EXPECT_EQ(gate.overdue(at(530)), std::vector<Id>{8});
  // A member who signs out is one not signed in: he gives way, not apart.
  gate.signedOut(4, at(40));
  EXPECT_EQ(admitted(gate, 9, "10.0.6.1", 41), std::vector<Id>{4});
  EXPECT_EQ(gate.apart(), 0u);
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
  signIn(gate, 3);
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
