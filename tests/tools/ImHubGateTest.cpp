// Which of the messaging host's connections give way when a bound is reached,
// and which are closed for not signing in in time (ImHubGate, without
// sockets: the host's own tests are in ImHubConnectionsTest.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <set>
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
// way; the member who came last stays.
TEST(ImHubGate, AmongEqualAddressesTheOldestGivesWay) {
  ImHubGate gate(gateBounds(1000, 8));
  for (Id id = 1; id <= 7; ++id) admitted(gate, id, "127.0.0." + std::to_string(10 + id), int(id));
  admitted(gate, 8, "127.0.0.1", 8);  // the member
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

// At its block's bound a signed-in link never gives way: a newcomer of a
// block whose every connection is signed in waits apart for its sign-in (a
// quarter of the places apart from one block), which gets in only where one
// of the block's links has gone first: its account's own older link, which
// the host closes at the new sign-in. Before, such a newcomer was refused at
// once, and a member of a full block could not sign in again.
TEST(ImHubGate, AtABlocksBoundSignedInLinksStayAndAReconnectTakesItsOwnPlace) {
  ImHubGate gate(gateBounds(100, 2));  // apart: 6 in all, one a block
  admitted(gate, 1, "127.0.0.1", 0);
  admitted(gate, 2, "127.0.0.3", 1);
  signIn(gate, 1);
  signIn(gate, 2);
  EXPECT_TRUE(admitted(gate, 3, "127.0.0.9", 2).empty());
  EXPECT_EQ(gate.apart(), 1u);
  EXPECT_EQ(admission(gate, 4, "127.0.0.1", 3), Admission::Refused) << "the block's place apart is taken";
  // Nobody's link went: the sign-in is refused, and nobody gives way.
  std::vector<Id> evicted;
  EXPECT_FALSE(gate.signedIn(3, &evicted));
  EXPECT_TRUE(evicted.empty());
  EXPECT_EQ(gate.apart(), 0u);
  EXPECT_EQ(gate.size(), 2u);
  // 1's account signs in again: its older link goes first.
  EXPECT_TRUE(admitted(gate, 5, "127.0.0.1", 5).empty());
  EXPECT_EQ(gate.apart(), 1u);
  gate.closed(1);
  signIn(gate, 5);
  EXPECT_EQ(gate.size(), 2u);
  EXPECT_EQ(gate.apart(), 0u);
  // A member who signs out is one not signed in again.
  gate.signedOut(2, at(6));
  EXPECT_EQ(admitted(gate, 6, "127.0.0.9", 7), std::vector<Id>{2});
  EXPECT_EQ(gate.apart(), 0u);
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
// first beside connections not signed in, then with every place held signed
// in: they give way to each other or wait apart, never does a signed-in link
// give way to one, and a member of that block signs in again beside them,
// his block going ahead of theirs apart. A gate where the block holding most
// gave way, signed in or not, once no handshake was left to give way, closed
// a signed-in link here.
TEST(ImHubGate, ASignedInLinkNeverGivesWayToAHandshake) {
  ImHubGate::Bounds bounds = gateBounds(30, 30);
  bounds.apart = 8;  // two a block
  bounds.apartWait = milliseconds(500);
  ImHubGate gate(bounds);
  for (Id id = 1; id <= 10; ++id) admitted(gate, id, "10.0.0." + std::to_string(id), int(id));
  for (Id id = 1; id <= 10; ++id) signIn(gate, id);
  const auto handshake = [](Id id) { return "10.0." + std::to_string(1 + id % 12) + "." + std::to_string(id % 7); };
  std::set<Id> held;
  for (Id id = 11; id < 300; ++id) {
    held.insert(id);
    for (Id gone : admitted(gate, id, handshake(id), int(id))) {
      ASSERT_GT(gone, 10u) << "a member's link gave way to connection " << id;
      held.erase(gone);
    }
  }
  EXPECT_EQ(gate.size(), 30u);
  EXPECT_EQ(gate.waiting(), 20u);
  // The script signs in those left: every place is held signed in.
  ASSERT_EQ(held.size(), 20u);
  for (Id id : held) signIn(gate, id);
  ASSERT_EQ(gate.waiting(), 0u);
  size_t apart = 0, refused = 0;
  for (Id id = 300; id < 600; ++id) {
    std::vector<Id> evicted;
    const Admission a = admission(gate, id, handshake(id), int(id), &evicted);
    for (Id gone : evicted) ASSERT_GE(gone, 300u) << "signed-in link " << gone << " gave way to connection " << id;
    ASSERT_NE(a, Admission::Parked);
    (a == Admission::In ? apart : refused)++;
    if (id % 50 == 0) gate.overdue(at(int(id) + 500));  // the ones apart wait briefly
  }
  EXPECT_GT(apart, 8u);
  EXPECT_GT(refused, 0u);
  EXPECT_EQ(gate.size() - gate.apart(), 30u);
  // A member of the block signs in again beside them: his block holds more
  // signed-in links than any of theirs, so one of them waiting apart gives
  // way, and his older link goes at his sign-in.
  ASSERT_EQ(gate.apart(), 8u);
  const std::vector<Id> gone = admitted(gate, 600, "10.0.0.99", 600);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_GE(gone.front(), 300u);
  gate.closed(3);
  signIn(gate, 600);
  EXPECT_EQ(gate.size() - gate.apart(), 30u);
  EXPECT_EQ(gate.apart(), 7u);
}

// With every connection held signed in, a newcomer waits apart, beyond the
// bound, for its sign-in: a bounded number of them, in all and a block, each
// briefly, and beyond that it is refused. A sign-in from apart takes the
// place of a connection not signed in; a signed-in link gives way to none,
// whatever the blocks hold; else the sign-in is refused.
TEST(ImHubGate, WithNobodyToGiveWayANewcomerWaitsApartForItsSignIn) {
  ImHubGate::Bounds bounds = gateBounds(4, 4);
  bounds.apart = 3;  // one a block
  bounds.apartWait = milliseconds(500);
  ImHubGate gate(bounds);
  for (Id id = 1; id <= 3; ++id) admitted(gate, id, "10.0.1." + std::to_string(id), int(id));
  admitted(gate, 4, "10.0.2.1", 4);
  for (Id id = 1; id <= 4; ++id) signIn(gate, id);
  EXPECT_TRUE(admitted(gate, 5, "10.0.3.1", 10).empty());
  EXPECT_TRUE(admitted(gate, 6, "10.0.1.9", 11).empty());
  EXPECT_EQ(admission(gate, 7, "10.0.3.2", 12), Admission::Refused) << "10.0.3's place apart is taken";
  EXPECT_TRUE(admitted(gate, 8, "10.0.4.1", 13).empty());
  EXPECT_EQ(gate.apart(), 3u);
  EXPECT_EQ(gate.waiting(), 3u);
  EXPECT_EQ(admission(gate, 9, "10.0.5.1", 14), Admission::Refused) << "no room apart";

  // 10.0.1 holds 3 of the 4, far above its share: its links stay all the same.
  std::vector<Id> evicted;
  EXPECT_FALSE(gate.signedIn(5, &evicted));
  EXPECT_FALSE(gate.signedIn(6, &evicted));
  EXPECT_TRUE(evicted.empty());
  EXPECT_EQ(gate.apart(), 1u);
  EXPECT_EQ(gate.size(), 5u);

  // A member who signs out is one not signed in: he gives way, to a newcomer
  // apart as to one that comes.
  gate.signedOut(4, at(20));
  EXPECT_TRUE(gate.signedIn(8, &evicted));
  EXPECT_EQ(evicted, std::vector<Id>{4});
  EXPECT_EQ(gate.apart(), 0u);
  gate.signedOut(1, at(21));
  EXPECT_EQ(admitted(gate, 10, "10.0.6.1", 22), std::vector<Id>{1});
  EXPECT_EQ(gate.apart(), 0u);
  EXPECT_EQ(gate.size(), 4u);

  // One that does not sign in within its wait is due.
  signIn(gate, 10);
  EXPECT_TRUE(admitted(gate, 11, "10.0.5.1", 30).empty());
  EXPECT_TRUE(gate.overdue(at(529)).empty());
  EXPECT_EQ(gate.overdue(at(530)), std::vector<Id>{11});
  EXPECT_EQ(gate.apart(), 0u);
}

// Members of one block signed in (a carrier NAT, an office) beside a
// script's accounts, one link each from blocks of their own, filling the
// bound in all; more of the script's accounts sign in from further blocks.
// Each of those sign-ins is refused and closes no link, however small the
// share of the bound the members' block is due; a member of that block, and
// an account of any, signs in again (his older link goes at his new sign-in),
// going ahead of strangers' handshakes waiting apart; an account signing in
// anew waits for a place to come. Before, each of the
// script's sign-ins closed the quietest link of the members' block, which
// held most above its share (the bound over 25 blocks), and a new sign-in
// from that block was refused.
TEST(ImHubGate, AtTheBoundInAllNoSignInClosesAnotherAccountsLink) {
  ImHubGate::Bounds bounds = gateBounds(40, 20);
  bounds.apart = 8;  // two a block
  ImHubGate gate(bounds);
  for (Id id = 1; id <= 16; ++id) admitted(gate, id, "10.0.0." + std::to_string(id), int(id));
  for (Id id = 17; id <= 40; ++id) admitted(gate, id, "10.1." + std::to_string(id) + ".1", int(id));
  for (Id id = 1; id <= 40; ++id) signIn(gate, id);
  for (Id id = 100; id < 300; ++id) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(admitted(gate, id, "10.2." + std::to_string(id - 100) + ".1", int(id)).empty());
    std::vector<Id> evicted;
    EXPECT_FALSE(gate.signedIn(id, &evicted));
    ASSERT_TRUE(evicted.empty()) << "connection " << evicted.front() << " gave way";
  }
  EXPECT_EQ(gate.size(), 40u);
  EXPECT_EQ(gate.waiting(), 0u);

  // Strangers' handshakes take every place apart, two a block: beyond, a
  // block holding no signed-in link is refused; one holding some goes ahead,
  // of the blocks holding fewest the oldest giving way.
  for (Id id = 400; id < 408; ++id)
    EXPECT_TRUE(admitted(gate, id, "10.3." + std::to_string(id % 4) + "." + std::to_string(id % 100), int(id)).empty());
  EXPECT_EQ(gate.apart(), 8u);
  EXPECT_EQ(admission(gate, 408, "10.3.9.1", 408), Admission::Refused);
  // A member of the block, and an account of another, sign in again.
  EXPECT_EQ(admitted(gate, 300, "10.0.0.1", 409), std::vector<Id>{400});
  EXPECT_EQ(admitted(gate, 301, "10.1.21.1", 410), std::vector<Id>{401});
  EXPECT_EQ(gate.apart(), 8u);
  gate.closed(1);
  signIn(gate, 300);
  gate.closed(21);
  signIn(gate, 301);
  EXPECT_EQ(gate.overdue(at(10000)), (std::vector<Id>{402, 403, 404, 405, 406, 407}));
  // A member who holds no link here waits for a place.
  EXPECT_TRUE(admitted(gate, 302, "10.0.0.50", 10001).empty());
  std::vector<Id> evicted;
  EXPECT_FALSE(gate.signedIn(302, &evicted));
  EXPECT_TRUE(evicted.empty());
  gate.closed(30);
  EXPECT_TRUE(admitted(gate, 303, "10.0.0.50", 10002).empty());
  EXPECT_EQ(gate.apart(), 0u) << "held in the place that came";
  signIn(gate, 303);
  EXPECT_EQ(gate.size(), 40u);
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
