#pragma once
// Which connections the messaging host holds. They are bounded in all and
// per address block (StandinAddress.h); one that has not signed in within its
// time is closed. When a newcomer finds a bound reached, a connection that
// has not signed in gives way: in the block holding most of them, from its
// address holding most, the one heard from least recently (a member's
// connection, which signs in as soon as it is open, is the last of them);
// a newcomer from that very address (or, at the bound in all, that block)
// is refused instead. A signed-in connection never gives way: with nothing
// else to close, the newcomer is refused. No call walks every connection.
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

  // A connection taken in from `address` (ids rise with each). False: it is
  // refused and must be closed; *evict gets those that give way for it,
  // already forgotten here.
  bool admit(Id id, const std::string &address, Time now, std::vector<Id> *evict);
  // Bytes came on a connection not yet signed in.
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
  // An address's connections not signed in, the least recently heard first.
  struct Address {
    std::set<std::pair<Time, Id>> quiet;
  };
  // Addresses ordered to give way: most connections first, then the one whose
  // quietest was heard longest ago.
  using AddressKey = std::tuple<long, Time, std::string>;  // (-count, quietest heard, address)
  struct Block {
    size_t all = 0;
    std::set<std::pair<Time, Id>> quiet;  // all its connections not signed in
    std::unordered_map<std::string, Address> addresses;
    std::set<AddressKey> order;
  };
  // Blocks ordered the same way.
  using BlockKey = std::tuple<long, Time, std::string>;  // (-count, quietest heard, block)

  void join(Id id, const Conn &c);   // into the waiting connections
  void leave(Id id, const Conn &c);  // out of them
  std::optional<Id> victim(const std::string &block) const;
  void forget(Id id);

  Bounds bounds_;
  std::unordered_map<Id, Conn> conns_;
  std::unordered_map<std::string, Block> blocks_;
  std::set<BlockKey> blockOrder_;
  std::set<std::pair<Time, Id>> deadlines_;
};
