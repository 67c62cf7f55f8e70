#pragma once
// Which connections the messaging host holds. They are bounded in all and
// per address block (StandinAddress.h); one that has not signed in within its
// time is closed. A signed-in link never gives way to a connection that has
// not signed in, nor to another account's sign-in. When a newcomer finds a
// bound reached:
// - at its block's bound, a connection of the block not signed in gives way:
//   of the address holding most of them, the oldest. The newcomer's own
//   address gives way too (one NAT address is many people's: a member behind
//   it gets in beside a flood from it), once its oldest has kept its place a
//   while (placeKept): until then the newcomer waits its turn, parked, behind
//   the others of its address, so a flood renews no faster than that and
//   each newcomer it lets in has that long to sign in;
// - at the bound in all, a connection not signed in gives way, from the
//   block holding most of them, wherever it is (the newcomer's own address
//   waiting its turn as above).
// With none to give way (every one held, of the block or in all, signed in)
// the newcomer waits apart, beyond the bounds, a bounded number of them per
// block and in all and briefly, for its sign-in. With no room apart, one
// waiting there from a block holding fewer signed-in links than the
// newcomer's gives way (of the block holding fewest, the oldest): a
// reconnect from a block of many members goes ahead of a script's retries
// and of strangers' handshakes; else the newcomer is refused. A sign-in
// from apart takes the place of a connection not signed in, as above; else
// it is refused. So at a full bound only the account's own older link,
// which the host closes at its new sign-in, makes room: a member whose link
// held its place always signs in again, and nobody's sign-in, from whatever
// block, closes another's link. The host cannot tell a member from a
// script's account, and a block is the biggest exactly when many members
// share it.
// Those parked are bounded per block and in all (beyond, a newcomer is
// refused) and wait at most the time to sign in. No call walks every
// connection.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

struct StandinLimits;

class ImHubGate {
 public:
  using Id = unsigned long long;  // quint64
  using Time = std::chrono::steady_clock::time_point;

  struct Bounds {
    size_t total = 1024;
    size_t perBlock = 256;
    std::chrono::milliseconds signIn{10000};
    // How long a connection not signed in keeps its place before a newcomer
    // of its own address takes it.
    std::chrono::milliseconds placeKept{1000};
    // Connections waiting apart for their sign-in (0: a sixteenth of the
    // bound in all, at least one; a quarter of them from one block, at least
    // one), and how long one waits at most (never longer than the time to
    // sign in).
    size_t apart = 0;
    std::chrono::milliseconds apartWait{3000};
  };
  // The bounds the host runs with: what the limits set, else a share of the
  // descriptors that the HTTP host leaves at its own bound.
  static Bounds boundsFor(const StandinLimits &limits);

  ImHubGate();
  explicit ImHubGate(Bounds bounds);
  void setBounds(Bounds bounds) { bounds_ = bounds; }
  const Bounds &bounds() const { return bounds_; }

  enum class Admission { In, Parked, Refused };
  // A connection taken in from `address` (ids rise with each: the lower, the
  // older). In: held (perhaps apart, until its sign-in). Refused: it must be
  // closed. Parked: it waits its turn, to be let in by takeParked. *evict
  // gets those that give way for it, already forgotten here.
  Admission admit(Id id, const std::string &address, Time now, std::vector<Id> *evict);
  // Parked connections whose turn has come: *in are held now, *expired
  // waited their longest and are forgotten; *evict gave way for them.
  void takeParked(Time now, std::vector<Id> *in, std::vector<Id> *evict, std::vector<Id> *expired);
  // When takeParked has something to do, if ever.
  std::optional<Time> nextParked() const;
  // Its sign-in was taken: false when it waits apart and nobody may give way
  // for it (it must be closed, and is forgotten here); *evict as for admit.
  bool signedIn(Id id, std::vector<Id> *evict);
  // Signed out and still open: its time to sign in starts again.
  void signedOut(Id id, Time now);
  // Gone, held or parked.
  void closed(Id id);
  // Connections not signed in whose time has passed, forgotten here.
  std::vector<Id> overdue(Time now);
  std::optional<Time> nextDeadline() const;

  size_t size() const { return conns_.size(); }
  size_t waiting() const { return deadlines_.size(); }  // held, not signed in (apart too)
  size_t parked() const { return parked_.size(); }
  size_t apart() const { return apart_; }

 private:
  struct Conn {
    std::string block, address;
    bool signedIn = false;
    bool apart = false;  // beyond the bounds, in its block's `apart` only
    Time admitted{};
    Time deadline{};
  };
  // An address's connections not signed in, the oldest first.
  struct Address {
    std::set<Id> waiting;
  };
  // Addresses ordered to give way: most connections not signed in first,
  // then the one whose oldest came first.
  using AddressKey = std::tuple<long, Id, std::string>;  // (-waiting, oldest, address)
  struct Block {
    size_t all = 0;
    std::set<Id> waiting;  // not signed in, the oldest first
    std::unordered_map<std::string, Address> addresses;  // those with any waiting
    std::set<AddressKey> order;
    std::set<Id> apart;  // waiting apart, the oldest first
    size_t parked = 0;
    std::set<std::string> parkedAddresses;
  };
  // Blocks ordered to give way at the bound in all: those holding
  // connections not signed in, most first, then the one whose oldest came
  // first.
  using WaitingKey = std::tuple<long, Id, std::string>;  // (-waiting, oldest waiting, block)
  // Blocks holding connections apart, ordered to give way there: fewest
  // signed-in links first, then the one whose oldest apart came first.
  using ApartKey = std::tuple<size_t, Id, std::string>;  // (signed in, oldest apart, block)
  static size_t signedCount(const Block &b) { return b.all - b.waiting.size(); }

  struct ParkedConn {
    std::string block, address;
    Time since{};
  };
  enum class Placing { In, Apart, Wait, No };
  // Makes room for the connection and holds it; Wait: the one to give way is
  // of its own address and has not kept its place long enough.
  Placing place(Id id, const std::string &block, const std::string &address, Time now, std::vector<Id> *evict);
  Admission park(Id id, const std::string &block, const std::string &address, Time now);
  void unpark(Id id);
  // When the first parked of an address may be looked at again.
  Time parkedTurn(const std::string &address, Time now) const;
  void schedule(const std::string &address, Time at);

  size_t heldIn(const std::string &block) const;
  size_t held() const { return conns_.size() - apart_; }  // within the bound in all
  size_t apartBound() const;
  size_t apartPerBlock() const;
  // Around a change of a block's counts: its key out, then in again.
  void unkey(const std::string &block);
  void rekey(const std::string &block);
  void joinWaiting(Id id, const Conn &c);
  void leaveWaiting(Id id, const Conn &c);
  // The oldest not signed in of the block's address holding most of them.
  std::optional<Id> waitingVictim(const std::string &block) const;
  // Of the block holding most not signed in.
  std::optional<Id> victimInAll() const;
  // Makes room apart for a newcomer of the block; false when nobody there may give way.
  bool roomApart(const std::string &block, std::vector<Id> *evict);
  // Makes room for a sign-in from apart; false when nobody may give way.
  bool roomForSignIn(const Conn &c, std::vector<Id> *evict);
  void evictOne(Id id, std::vector<Id> *evict);
  void forget(Id id);
  // Room came in the block (a connection left): its parked are looked at.
  void roomIn(const std::string &block);

  Bounds bounds_;
  std::unordered_map<Id, Conn> conns_;
  std::unordered_map<std::string, Block> blocks_;
  std::set<WaitingKey> waitingOrder_;
  std::set<ApartKey> apartOrder_;
  size_t apart_ = 0;
  std::set<std::pair<Time, Id>> deadlines_;
  std::unordered_map<Id, ParkedConn> parked_;
  std::unordered_map<std::string, std::set<Id>> parkedAt_;  // by address, in the order they came
  std::unordered_map<std::string, Time> turnOf_;           // an address's key in turns_
  std::set<std::pair<Time, std::string>> turns_;
};
