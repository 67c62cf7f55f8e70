#include "ImHubGate.h"

#include "StandinAddress.h"
#include "StandinConnections.h"
#include "StandinLimits.h"

#include <algorithm>
#include <sys/resource.h>

namespace {
// Never more than this, whatever the descriptor limit.
constexpr size_t kMostImConnections = 16384;
constexpr size_t kFewestImConnections = 16;
}  // namespace

ImHubGate::ImHubGate() : bounds_(Bounds()) {}

ImHubGate::ImHubGate(Bounds bounds) : bounds_(bounds) {}

ImHubGate::Bounds ImHubGate::boundsFor(const StandinLimits &limits) {
  Bounds bounds;
  bounds.signIn = limits.messagingSignIn;
  bounds.total = limits.messagingConnections;
  if (bounds.total == 0) {
    rlimit limit{};
    size_t descriptors = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0)
      descriptors = limit.rlim_cur == RLIM_INFINITY ? 4 * kMostImConnections : size_t(limit.rlim_cur);
    // The HTTP host at its bounds holds a descriptor a worker and one a
    // connection; half of the rest, the other half staying for the stored
    // files and the connections not yet taken in.
    const size_t http =
        limits.workers + (limits.connections ? limits.connections
                                             : StandinConnections::connectionsForDescriptorLimit(limits.workers));
    const size_t left = descriptors > http ? descriptors - http : 0;
    bounds.total = std::clamp(left / 2, kFewestImConnections, kMostImConnections);
  }
  bounds.perBlock = limits.messagingConnectionsPerBlock ? limits.messagingConnectionsPerBlock
                                                        : std::max<size_t>(bounds.total / 4, 1);
  return bounds;
}

size_t ImHubGate::heldIn(const std::string &block) const {
  auto it = blocks_.find(block);
  return it == blocks_.end() ? 0 : it->second.all;
}

bool ImHubGate::admit(Id id, const std::string &address, Time now, std::vector<Id> *evict) {
  const std::string block = StandinAddress::block(address);
  const auto giveWay = [&](Id v) {
    evict->push_back(v);
    forget(v);
  };
  // At its block's share, the newcomer's own address gives way too: the host
  // cannot tell a member from a flood behind one address, and the newest is
  // the last to go.
  while (heldIn(block) >= bounds_.perBlock) {
    const std::optional<Id> v = waitingVictim(block);
    if (!v) return false;  // every one of the block signed in
    giveWay(*v);
  }
  while (conns_.size() >= bounds_.total) {
    const std::optional<Id> v = victimInAll(block);
    if (!v) return false;
    giveWay(*v);
  }
  Conn &c = conns_[id];
  c.block = block;
  c.address = address;
  c.heard = now;
  c.deadline = now + bounds_.signIn;
  unkey(block);
  ++blocks_[block].all;
  joinWaiting(id, c);
  rekey(block);
  return true;
}

std::optional<ImHubGate::Id> ImHubGate::victimInAll(const std::string &block) const {
  if (!blockOrder_.empty()) {
    const std::string &most = std::get<3>(*blockOrder_.begin());
    const size_t mine = heldIn(block);
    const Block &b = blocks_.at(most);
    if (most != block && b.all > mine) {
      if (!b.waiting.empty()) return waitingVictim(most);
      // A signed-in link goes only where that leaves the blocks more even:
      // two blocks never take turns closing each other's members.
      if (b.all >= mine + 2) return b.signedQuiet.begin()->second;
    }
  }
  return waitingVictim(block);
}

void ImHubGate::heard(Id id, Time now) {
  auto it = conns_.find(id);
  if (it == conns_.end() || it->second.heard == now) return;
  Conn &c = it->second;
  if (c.signedIn) {
    auto &quiet = blocks_.at(c.block).signedQuiet;
    quiet.erase({c.heard, id});
    quiet.emplace(now, id);
  }
  c.heard = now;
}

void ImHubGate::signedIn(Id id) {
  auto it = conns_.find(id);
  if (it == conns_.end() || it->second.signedIn) return;
  Conn &c = it->second;
  unkey(c.block);
  leaveWaiting(id, c);
  c.signedIn = true;
  blocks_.at(c.block).signedQuiet.emplace(c.heard, id);
  rekey(c.block);
}

void ImHubGate::signedOut(Id id, Time now) {
  auto it = conns_.find(id);
  if (it == conns_.end() || !it->second.signedIn) return;
  Conn &c = it->second;
  unkey(c.block);
  blocks_.at(c.block).signedQuiet.erase({c.heard, id});
  c.signedIn = false;
  c.heard = now;
  c.deadline = now + bounds_.signIn;
  joinWaiting(id, c);
  rekey(c.block);
}

void ImHubGate::closed(Id id) { forget(id); }

std::vector<ImHubGate::Id> ImHubGate::overdue(Time now) {
  std::vector<Id> out;
  while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
    out.push_back(deadlines_.begin()->second);
    forget(out.back());
  }
  return out;
}

std::optional<ImHubGate::Time> ImHubGate::nextDeadline() const {
  if (deadlines_.empty()) return std::nullopt;
  return deadlines_.begin()->first;
}

// Each ordered set is keyed by what a change moves: the old key goes out
// before it, the new one comes in after.
ImHubGate::BlockKey ImHubGate::keyOf(const std::string &name, const Block &b) {
  return {-long(b.all), -long(b.waiting.size()), b.waiting.empty() ? ~Id(0) : *b.waiting.begin(), name};
}

void ImHubGate::unkey(const std::string &block) {
  auto it = blocks_.find(block);
  if (it != blocks_.end()) blockOrder_.erase(keyOf(block, it->second));
}

void ImHubGate::rekey(const std::string &block) {
  auto it = blocks_.find(block);
  if (it == blocks_.end()) return;
  if (it->second.all == 0) {
    blocks_.erase(it);
    return;
  }
  blockOrder_.insert(keyOf(block, it->second));
}

void ImHubGate::joinWaiting(Id id, const Conn &c) {
  Block &b = blocks_[c.block];
  Address &a = b.addresses[c.address];
  if (!a.waiting.empty()) b.order.erase({-long(a.waiting.size()), *a.waiting.begin(), c.address});
  a.waiting.insert(id);
  b.order.emplace(-long(a.waiting.size()), *a.waiting.begin(), c.address);
  b.waiting.insert(id);
  deadlines_.emplace(c.deadline, id);
}

void ImHubGate::leaveWaiting(Id id, const Conn &c) {
  Block &b = blocks_.at(c.block);
  auto at = b.addresses.find(c.address);
  Address &a = at->second;
  b.order.erase({-long(a.waiting.size()), *a.waiting.begin(), c.address});
  a.waiting.erase(id);
  if (a.waiting.empty()) b.addresses.erase(at);
  else b.order.emplace(-long(a.waiting.size()), *a.waiting.begin(), c.address);
  b.waiting.erase(id);
  deadlines_.erase({c.deadline, id});
}

std::optional<ImHubGate::Id> ImHubGate::waitingVictim(const std::string &block) const {
  auto it = blocks_.find(block);
  if (it == blocks_.end() || it->second.order.empty()) return std::nullopt;
  const std::string &address = std::get<2>(*it->second.order.begin());
  return *it->second.addresses.at(address).waiting.begin();
}

void ImHubGate::forget(Id id) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  const Conn c = std::move(it->second);
  conns_.erase(it);
  unkey(c.block);
  Block &b = blocks_.at(c.block);
  if (c.signedIn) b.signedQuiet.erase({c.heard, id});
  else leaveWaiting(id, c);
  --b.all;
  rekey(c.block);
}
