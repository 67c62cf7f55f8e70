/*
 * Decides which connections are held, parked or refused under the bounds, and reports those that
 * give way through the *evict lists. admit tries place first and falls back to park; takeParked
 * later runs place again for those queued. signedIn, signedOut, closed and overdue move a
 * connection through the same shared tables. The keys in waitingOrder_ and apartOrder_ are worked
 * out from a block's counts, so a change of those counts sits between unkey and rekey. No timer
 * runs here: the caller passes the time in, and nextParked and nextDeadline say when takeParked
 * and overdue have work.
 */
#include "ImHubGate.h"

#include "StandinAddress.h"
#include "StandinConnections.h"
#include "StandinLimits.h"

#include <algorithm>
#include <sys/resource.h>

namespace {
// Never more than this, whatever the descriptor limit.
constexpr size_t kMostImConnections = 16384;
// Holds even when the HTTP host's share uses up the descriptors: with nothing left, the bound in
// all is still 16.
constexpr size_t kFewestImConnections = 16;
}  // namespace

ImHubGate::ImHubGate() : bounds_(Bounds()) {}

ImHubGate::ImHubGate(Bounds bounds) : bounds_(bounds) {}

// Leaves apart and apartWait at their defaults, so the room apart follows from the total worked
// out here.
ImHubGate::Bounds ImHubGate::boundsFor(const StandinLimits &limits) {
  Bounds bounds;
  bounds.signIn = limits.messagingSignIn;
  bounds.placeKept = limits.messagingPlaceKept;
  bounds.total = limits.messagingConnections;
  if (bounds.total == 0) {
    rlimit limit{};
    // Stands in when getrlimit fails.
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
    // With 1024 descriptors and 624 for HTTP, 400 are left: the total is 200 and, with no limit
    // set per block, a block gets 50.
    bounds.total = std::clamp(left / 2, kFewestImConnections, kMostImConnections);
  }
  bounds.perBlock = limits.messagingConnectionsPerBlock ? limits.messagingConnectionsPerBlock
                                                        : std::max<size_t>(bounds.total / 4, 1);
  return bounds;
}

size_t ImHubGate::apartBound() const {
  // A total of 1024 gives 64 places apart, and apartPerBlock then allows 16 of them to one block.
  return bounds_.apart ? bounds_.apart : std::max<size_t>(bounds_.total / 16, 1);
}

size_t ImHubGate::apartPerBlock() const { return std::max<size_t>(apartBound() / 4, 1); }

size_t ImHubGate::heldIn(const std::string &block) const {
  auto it = blocks_.find(block);
  return it == blocks_.end() ? 0 : it->second.all;
}

ImHubGate::Admission ImHubGate::admit(Id id, const std::string &address, Time now, std::vector<Id> *evict) {
  const std::string block = StandinAddress::block(address);
  // Behind those of its address already waiting their turn.
  if (parkedAt_.count(address)) return park(id, block, address, now);
  switch (place(id, block, address, now, evict)) {
    case Placing::In:
    case Placing::Apart: return Admission::In;
    case Placing::Wait: return park(id, block, address, now);
    case Placing::No: break;
  }
  return Admission::Refused;
}

// Evictions come before the newcomer is entered, so it can never be picked as its own victim.
// Those already put in *evict stay forgotten whatever is returned.
ImHubGate::Placing ImHubGate::place(Id id, const std::string &block, const std::string &address, Time now,
                                    std::vector<Id> *evict) {
  // The one to give way, unless it is of the newcomer's own address and has
  // not kept its place long enough: the host cannot tell a member from a
  // flood behind one address, and each gets that long to sign in.
  const auto giveWay = [&](std::optional<Id> v) {
    if (!v) return Placing::No;
    // This reference dies in forget below, so nothing may read it after that.
    const Conn &c = conns_.at(*v);
    if (!c.signedIn && c.address == address && now - c.admitted < bounds_.placeKept) return Placing::Wait;
    evict->push_back(*v);
    forget(*v);
    return Placing::In;
  };
  // Every one of the block, or of all, held signed in: none of them gives
  // way to a handshake, which waits apart for its sign-in.
  bool apart = false;
  // Block::all leaves out those apart. Each eviction lowers it by one, so the loop ends either
  // under the bound or with no victim left. It takes more than one pass when setBounds has lowered
  // the bound below what is held.
  while (!apart && heldIn(block) >= bounds_.perBlock) {
    const std::optional<Id> victim = waitingVictim(block);
    apart = !victim;
    if (victim)
      if (const Placing p = giveWay(victim); p != Placing::In) return p;
  }
  while (!apart && held() >= bounds_.total) {
    const std::optional<Id> victim = victimInAll();
    apart = !victim;
    if (victim)
      if (const Placing p = giveWay(victim); p != Placing::In) return p;
  }
  if (apart && !roomApart(block, evict)) return Placing::No;
  Conn &c = conns_[id];
  c.block = block;
  c.address = address;
  c.admitted = now;
  if (apart) {
    c.apart = true;
    ++apart_;
    // The new id may become the block's first apart and so part of its key, which is why the old
    // key goes out first. For a block not yet known this does nothing, and the next line creates
    // it.
    unkey(block);
    blocks_[block].apart.insert(id);
    rekey(block);
    // With the default bounds this is 3 seconds, not the 10 a connection within the bounds gets.
    c.deadline = now + std::min(bounds_.apartWait, bounds_.signIn);
    deadlines_.emplace(c.deadline, id);
    return Placing::Apart;
  }
  c.deadline = now + bounds_.signIn;
  unkey(block);
  // Raised together with the waiting set in joinWaiting, so the signed-in count, all less waiting,
  // comes out unchanged.
  ++blocks_[block].all;
  joinWaiting(id, c);
  rekey(block);
  return Placing::In;
}

ImHubGate::Admission ImHubGate::park(Id id, const std::string &block, const std::string &address, Time now) {
  Block &b = blocks_[block];  // a block holding only parked connections is kept too
  // With 256 per block and 1024 in all, 128 may be parked from one block and 256 altogether.
  const size_t inBlock = std::max<size_t>(bounds_.perBlock / 2, 1), inAll = std::max<size_t>(bounds_.total / 4, 1);
  if (b.parked >= inBlock || parked_.size() >= inAll) {
    // The lookup above may have just created the block; a refusal must not leave an empty one
    // behind.
    if (b.all == 0 && b.parked == 0 && b.apart.empty()) blocks_.erase(block);
    return Admission::Refused;
  }
  parked_[id] = ParkedConn{block, address, now};
  std::set<Id> &queue = parkedAt_[address];
  queue.insert(id);
  ++b.parked;
  b.parkedAddresses.insert(address);
  // One turn serves the whole queue of an address, so those joining behind the first need none of
  // their own.
  if (queue.size() == 1) schedule(address, parkedTurn(address, now));
  return Admission::Parked;
}

void ImHubGate::unpark(Id id) {
  auto it = parked_.find(id);
  if (it == parked_.end()) return;
  // Moved out first, since the block and address are needed after the entry is gone.
  const ParkedConn p = std::move(it->second);
  parked_.erase(it);
  auto q = parkedAt_.find(p.address);
  q->second.erase(id);
  Block &b = blocks_.at(p.block);
  --b.parked;
  // While others of the address remain, its turn stands, and takeParked works out the next one
  // when it comes. With the last one gone the turn must go too, or takeParked would wake for an
  // empty queue.
  if (q->second.empty()) {
    parkedAt_.erase(q);
    b.parkedAddresses.erase(p.address);
    if (auto t = turnOf_.find(p.address); t != turnOf_.end()) {
      turns_.erase({t->second, p.address});
      turnOf_.erase(t);
    }
  }
  if (b.all == 0 && b.parked == 0 && b.apart.empty()) blocks_.erase(p.block);
}

// The address must have at least one parked. If its oldest held was admitted at 0 ms and placeKept
// is 1000, a newcomer parked at 300 ms is looked at again at 1000 ms.
ImHubGate::Time ImHubGate::parkedTurn(const std::string &address, Time now) const {
  const ParkedConn &first = parked_.at(*parkedAt_.at(address).begin());
  Time turn = first.since + bounds_.signIn;  // its wait runs out
  const Address *own = nullptr;
  if (auto b = blocks_.find(first.block); b != blocks_.end())
    if (auto a = b->second.addresses.find(address); a != b->second.addresses.end()) own = &a->second;
  // When its own oldest has kept its place long enough; with none of its own
  // to give way (room, or another's), at once.
  if (own) turn = std::min(turn, conns_.at(*own->waiting.begin()).admitted + bounds_.placeKept);
  else turn = now;
  return std::max(turn, now);
}

// Keeps turnOf_ and turns_ in step, one turn per address: the old entry can be found in turns_
// only by the time stored in turnOf_.
void ImHubGate::schedule(const std::string &address, Time at) {
  if (auto t = turnOf_.find(address); t != turnOf_.end()) turns_.erase({t->second, address});
  turnOf_[address] = at;
  turns_.emplace(at, address);
}

void ImHubGate::takeParked(Time now, std::vector<Id> *in, std::vector<Id> *evict, std::vector<Id> *expired) {
  while (!turns_.empty() && turns_.begin()->first <= now) {
    const std::string address = turns_.begin()->second;
    turns_.erase(turns_.begin());
    turnOf_.erase(address);
    std::optional<Time> next;
    // The first of the address in turn, while they get in.
    while (parkedAt_.count(address)) {
      const Id id = *parkedAt_.at(address).begin();
      // A copy, because unpark erases the entry while its fields are still in use.
      const ParkedConn p = parked_.at(id);
      if (now >= p.since + bounds_.signIn) {
        unpark(id);
        expired->push_back(id);
        continue;
      }
      // It stays parked while place runs, so on Wait or No it keeps its position in the queue, and
      // its block cannot be dropped as empty by an eviction.
      const Placing r = place(id, p.block, address, now, evict);
      if (r == Placing::In || r == Placing::Apart) {
        unpark(id);
        in->push_back(id);
        continue;
      }
      // After No there is no known moment for room, so it tries again after placeKept or when its
      // wait runs out, whichever is sooner.
      next = r == Placing::Wait ? parkedTurn(address, now) : std::min(p.since + bounds_.signIn, now + bounds_.placeKept);
      break;
    }
    // Strictly later than now, or the outer loop would pick the same address again without end.
    if (next) schedule(address, std::max(*next, now + std::chrono::milliseconds(1)));
  }
}

std::optional<ImHubGate::Time> ImHubGate::nextParked() const {
  if (turns_.empty()) return std::nullopt;
  return turns_.begin()->first;
}

void ImHubGate::roomIn(const std::string &block) {
  auto b = blocks_.find(block);
  if (b == blocks_.end() || b->second.parkedAddresses.empty() || b->second.all >= bounds_.perBlock) return;
  // The earliest time puts these addresses at the front of turns_; nobody is let in until
  // takeParked is called.
  for (const std::string &address : b->second.parkedAddresses) schedule(address, Time{});
}

std::optional<ImHubGate::Id> ImHubGate::victimInAll() const {
  if (waitingOrder_.empty()) return std::nullopt;
  return waitingVictim(std::get<2>(*waitingOrder_.begin()));
}

bool ImHubGate::roomApart(const std::string &block, std::vector<Id> *evict) {
  const auto own = blocks_.find(block);
  // A block at its own share is turned down even when there is room apart in all.
  if (own != blocks_.end() && own->second.apart.size() >= apartPerBlock()) return false;
  if (apart_ < apartBound()) return true;
  const size_t mine = own == blocks_.end() ? 0 : signedCount(own->second);
  // Equal counts do not displace each other. A newcomer whose block has 5 signed in takes the
  // place of one from a block with 2, but not from another with 5.
  if (apartOrder_.empty() || std::get<0>(*apartOrder_.begin()) >= mine) return false;
  evictOne(std::get<1>(*apartOrder_.begin()), evict);
  return true;
}

void ImHubGate::evictOne(Id id, std::vector<Id> *evict) {
  evict->push_back(id);
  forget(id);
}

// The connection signing in is apart, so it is in neither count nor among the victims, and c stays
// valid throughout. Victims already evicted stay so even if the result is false.
bool ImHubGate::roomForSignIn(const Conn &c, std::vector<Id> *evict) {
  // A sign-in takes the place of a connection not signed in, of its own
  // block at the block's bound, of any block at the bound in all; never of
  // a signed-in link (its account's own older one has gone before it).
  while (heldIn(c.block) >= bounds_.perBlock) {
    const std::optional<Id> victim = waitingVictim(c.block);
    if (!victim) return false;
    evictOne(*victim, evict);
  }
  while (held() >= bounds_.total) {
    const std::optional<Id> victim = victimInAll();
    if (!victim) return false;
    evictOne(*victim, evict);
  }
  return true;
}

// An id not held, parked ones included, gives false; a repeated sign-in gives true and changes
// nothing.
bool ImHubGate::signedIn(Id id, std::vector<Id> *evict) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return false;
  if (it->second.signedIn) return true;
  if (it->second.apart) {
    if (!roomForSignIn(it->second, evict)) {
      forget(id);
      return false;
    }
    Conn &c = conns_.at(id);
    deadlines_.erase({c.deadline, id});
    c.apart = false;
    --apart_;
    unkey(c.block);
    Block &b = blocks_.at(c.block);
    b.apart.erase(id);
    // From here it counts within the bounds; roomForSignIn has made the place.
    ++b.all;
  } else {
    unkey(it->second.block);
    // Leaves Block::all alone: the connection keeps its place and merely stops being one that may
    // give way. Its deadline goes as well.
    leaveWaiting(id, it->second);
  }
  Conn &c = conns_.at(id);
  c.signedIn = true;
  rekey(c.block);
  return true;
}

void ImHubGate::signedOut(Id id, Time now) {
  auto it = conns_.find(id);
  if (it == conns_.end() || !it->second.signedIn) return;
  Conn &c = it->second;
  unkey(c.block);
  c.signedIn = false;
  // Restarts placeKept too. The id is unchanged, though, so an old link signing out ranks as old
  // among those of its address waiting.
  c.admitted = now;
  c.deadline = now + bounds_.signIn;
  joinWaiting(id, c);
  rekey(c.block);
}

void ImHubGate::closed(Id id) {
  if (parked_.count(id)) return unpark(id);
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  // Copied because forget destroys the entry, and roomIn needs the block afterwards.
  const std::string block = it->second.block;
  forget(id);
  roomIn(block);
}

// Covers those held, apart included; parked ones run out in takeParked. forget removes the front
// deadline, which is what moves the loop on.
std::vector<ImHubGate::Id> ImHubGate::overdue(Time now) {
  std::vector<Id> out;
  while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
    const Id id = deadlines_.begin()->second;
    const std::string block = conns_.at(id).block;
    out.push_back(id);
    forget(id);
    roomIn(block);
  }
  return out;
}

std::optional<ImHubGate::Time> ImHubGate::nextDeadline() const {
  if (deadlines_.empty()) return std::nullopt;
  return deadlines_.begin()->first;
}

// Each ordered set is keyed by what a change moves: the old key goes out
// before it, the new one comes in after.
void ImHubGate::unkey(const std::string &block) {
  auto it = blocks_.find(block);
  if (it == blocks_.end()) return;
  const Block &b = it->second;
  // The key is rebuilt from the current counts, so this must run before they change; afterwards it
  // would miss the stored entry and leave it stale. Counts are negated to sort the largest first:
  // 9 waiting gives -9, ahead of -5.
  if (!b.waiting.empty()) waitingOrder_.erase({-long(b.waiting.size()), *b.waiting.begin(), block});
  if (!b.apart.empty()) apartOrder_.erase({signedCount(b), *b.apart.begin(), block});
}

void ImHubGate::rekey(const std::string &block) {
  auto it = blocks_.find(block);
  if (it == blocks_.end()) return;
  const Block &b = it->second;
  if (b.all == 0 && b.parked == 0 && b.apart.empty()) {
    // Drops a block once nothing is held, apart or parked in it, so a Block reference taken
    // earlier may be dead after this call.
    blocks_.erase(it);
    return;
  }
  if (!b.waiting.empty()) waitingOrder_.emplace(-long(b.waiting.size()), *b.waiting.begin(), block);
  if (!b.apart.empty()) apartOrder_.emplace(signedCount(b), *b.apart.begin(), block);
}

// The caller sets the deadline first and wraps the call in unkey and rekey. Within the block, the
// address is keyed anew here: ids 4 and 7 waiting give (-2, 4), and once 9 joins, (-3, 4).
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
  // Must come before the id is taken out, as the key holds the old count and the old first id.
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

// Undoes whichever state the connection was in: apart, waiting or signed in. It does not wake
// parked ones; closed and overdue do that through roomIn, while a place freed by eviction goes to
// the one it was made for.
void ImHubGate::forget(Id id) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  const Conn c = std::move(it->second);
  conns_.erase(it);
  if (c.apart) {
    deadlines_.erase({c.deadline, id});
    // Lowered along with conns_, so held() comes out the same: one apart took up no place within
    // the bounds.
    --apart_;
    unkey(c.block);
    blocks_.at(c.block).apart.erase(id);
    rekey(c.block);
    return;
  }
  unkey(c.block);
  Block &b = blocks_.at(c.block);
  if (!c.signedIn) leaveWaiting(id, c);
  --b.all;
  rekey(c.block);
}
