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

ImHubGate::Id firstOf(const std::set<std::pair<ImHubGate::Time, ImHubGate::Id>> &quiet) { return quiet.begin()->second; }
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

bool ImHubGate::admit(Id id, const std::string &address, Time now, std::vector<Id> *evict) {
  const std::string block = StandinAddress::block(address);
  const auto heldInBlock = [&] {
    auto it = blocks_.find(block);
    return it == blocks_.end() ? size_t(0) : it->second.all;
  };
  // A newcomer from the holder that would give way is itself refused: it
  // costs the host nothing to hold, and the holder keeps what it has until
  // its time is up.
  while (heldInBlock() >= bounds_.perBlock) {
    const std::optional<Id> v = victim(block);
    if (!v || conns_.at(*v).address == address) return false;
    evict->push_back(*v);
    forget(*v);
  }
  while (conns_.size() >= bounds_.total) {
    if (blockOrder_.empty() || std::get<2>(*blockOrder_.begin()) == block) return false;
    const std::optional<Id> v = victim(std::get<2>(*blockOrder_.begin()));
    if (!v) return false;
    evict->push_back(*v);
    forget(*v);
  }
  Conn &c = conns_[id];
  c.block = block;
  c.address = address;
  c.heard = now;
  c.deadline = now + bounds_.signIn;
  ++blocks_[block].all;
  join(id, c);
  return true;
}

void ImHubGate::heard(Id id, Time now) {
  auto it = conns_.find(id);
  if (it == conns_.end() || it->second.signedIn || it->second.heard == now) return;
  leave(id, it->second);
  it->second.heard = now;
  join(id, it->second);
}

void ImHubGate::signedIn(Id id) {
  auto it = conns_.find(id);
  if (it == conns_.end() || it->second.signedIn) return;
  leave(id, it->second);
  it->second.signedIn = true;
}

void ImHubGate::signedOut(Id id, Time now) {
  auto it = conns_.find(id);
  if (it == conns_.end() || !it->second.signedIn) return;
  Conn &c = it->second;
  c.signedIn = false;
  c.heard = now;
  c.deadline = now + bounds_.signIn;
  join(id, c);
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

// Each ordered set is keyed by what the change moves: the old key goes out
// before it, the new one comes in after.
void ImHubGate::join(Id id, const Conn &c) {
  Block &b = blocks_[c.block];
  Address &a = b.addresses[c.address];
  if (!b.quiet.empty()) blockOrder_.erase({-long(b.quiet.size()), b.quiet.begin()->first, c.block});
  if (!a.quiet.empty()) b.order.erase({-long(a.quiet.size()), a.quiet.begin()->first, c.address});
  a.quiet.emplace(c.heard, id);
  b.quiet.emplace(c.heard, id);
  b.order.emplace(-long(a.quiet.size()), a.quiet.begin()->first, c.address);
  blockOrder_.emplace(-long(b.quiet.size()), b.quiet.begin()->first, c.block);
  deadlines_.emplace(c.deadline, id);
}

void ImHubGate::leave(Id id, const Conn &c) {
  Block &b = blocks_.at(c.block);
  auto at = b.addresses.find(c.address);
  Address &a = at->second;
  blockOrder_.erase({-long(b.quiet.size()), b.quiet.begin()->first, c.block});
  b.order.erase({-long(a.quiet.size()), a.quiet.begin()->first, c.address});
  a.quiet.erase({c.heard, id});
  b.quiet.erase({c.heard, id});
  if (a.quiet.empty()) b.addresses.erase(at);
  else b.order.emplace(-long(a.quiet.size()), a.quiet.begin()->first, c.address);
  if (!b.quiet.empty()) blockOrder_.emplace(-long(b.quiet.size()), b.quiet.begin()->first, c.block);
  deadlines_.erase({c.deadline, id});
}

std::optional<ImHubGate::Id> ImHubGate::victim(const std::string &block) const {
  auto it = blocks_.find(block);
  if (it == blocks_.end() || it->second.order.empty()) return std::nullopt;
  const std::string &address = std::get<2>(*it->second.order.begin());
  return firstOf(it->second.addresses.at(address).quiet);
}

void ImHubGate::forget(Id id) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  const Conn c = std::move(it->second);
  conns_.erase(it);
  if (!c.signedIn) leave(id, c);
  auto b = blocks_.find(c.block);
  if (b != blocks_.end() && --b->second.all == 0) blocks_.erase(b);
}
