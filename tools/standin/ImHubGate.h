#pragma once
// Which connections the messaging host holds. They are bounded in all and
// per address block (StandinAddress.h); one that has not signed in within its
// time is closed. When a newcomer finds a bound reached, someone gives way:
// - at its block's bound, a connection of the block not signed in: of the
//   address holding most of them, the oldest, the newcomer's own address
//   included (one NAT address is many people's: a member behind it gets in
//   beside a flood from it, which pays an accept a connection);
// - at the bound in all, the block holding most, signed-in or not (those
//   not signed in first, then the signed-in one heard from least recently),
//   when it holds more than the newcomer's; a signed-in connection only where
//   that leaves the blocks more even. Else one of the newcomer's own block
//   not signed in gives way, and with none the newcomer is refused.
// A member whose block holds little is never the one cut. No call walks
// every connection.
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
  };
  // The bounds the host runs with: what the limits set, else a share of the
  // descriptors that the HTTP host leaves at its own bound.
  static Bounds boundsFor(const StandinLimits &limits);

  ImHubGate();
  explicit ImHubGate(Bounds bounds);
  void setBounds(Bounds bounds) { bounds_ = bounds; }
  const Bounds &bounds() const { return bounds_; }

  // A connection taken in from `address` (ids rise with each: the lower, the
  // older). False: it is refused and must be closed; *evict gets those that
  // give way for it, already forgotten here.
  bool admit(Id id, const std::string &address, Time now, std::vector<Id> *evict);
  // Bytes came on a connection.
  void heard(Id id, Time now);
  void signedIn(Id id);
  // Signed out and still open: its time to sign in starts again.
  void signedOut(Id id, Time now);
  void closed(Id id);
  // Connections not signed in whose time has passed, forgotten here.
  std::vector<Id> overdue(Time now);
  std::optional<Time> nextDeadline() const;

  size_t size() const { return conns_.size(); }
  size_t waiting() const { return deadlines_.size(); }  // not signed in

 private:
  struct Conn {
    std::string block, address;
    bool signedIn = false;
    Time heard{};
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
    std::set<std::pair<Time, Id>> signedQuiet;  // signed in, least recently heard first
  };
  // Blocks ordered to give way at the bound in all: most connections first,
  // then most of them not signed in, then the one whose oldest came first.
  using BlockKey = std::tuple<long, long, Id, std::string>;  // (-all, -waiting, oldest waiting, block)
  static BlockKey keyOf(const std::string &name, const Block &b);

  size_t heldIn(const std::string &block) const;
  // Around a change of a block's counts: its key out, then in again.
  void unkey(const std::string &block);
  void rekey(const std::string &block);
  void joinWaiting(Id id, const Conn &c);
  void leaveWaiting(Id id, const Conn &c);
  // The oldest not signed in of the block's address holding most of them.
  std::optional<Id> waitingVictim(const std::string &block) const;
  std::optional<Id> victimInAll(const std::string &block) const;
  void forget(Id id);

  Bounds bounds_;
  std::unordered_map<Id, Conn> conns_;
  std::unordered_map<std::string, Block> blocks_;
  std::set<BlockKey> blockOrder_;
  std::set<std::pair<Time, Id>> deadlines_;
};
