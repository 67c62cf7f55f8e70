#pragma once
// The watcher's records of an address block and of a connection it holds, shared
// by the files that make up the HTTP host's connections.
#include <unistd.h>

#include "StandinConnections.h"

// An address of a block and its connections held, for the bound on bytes.
struct StandinConnections::Address {
  size_t bytes = 0;
  uint64_t seq = 0;           // when it was taken in, among the block's
  std::list<uint64_t> conns;  // its connections held
  Ranking bytesByPace;        // those holding bytes, when the block's bound was passed
};

struct StandinConnections::Share {
  // Addresses in the order they give way at the bound on bytes: holding most
  // first, of equal ones the one taken in first.
  struct AddressHolding {
    size_t bytes = 0;
    uint64_t seq = 0;
    std::string address;
    bool operator<(const AddressHolding &o) const {
      return bytes != o.bytes ? bytes > o.bytes : seq != o.seq ? seq < o.seq : address < o.address;
    }
  };

  std::string block;
  uint64_t seq = 0;  // when it was taken in, among the blocks held
  size_t connections = 0;
  size_t bytes = 0;
  size_t busy = 0;             // its requests on workers
  std::list<uint64_t> conns;   // its connections held, oldest first
  std::deque<uint64_t> ready;  // its whole requests waiting for a worker, in order (some gone)
  size_t readyCount = 0;
  bool queued = false;  // in runnable_
  Ranking byPace;  // its connections, when a bound was passed
  std::unordered_map<std::string, Address> addresses;  // those holding connections
  std::set<AddressHolding> byAddressBytes;              // those holding bytes
  uint64_t lastAddress = 0;
};

struct StandinConnections::Conn {
  // How long after its request's first byte (or its reply's being ready) the
  // bytes that move are what was queued at once, not the peer's pace.
  static constexpr std::chrono::milliseconds kFirstMoment{250};

  uint64_t id = 0;
  int fd = -1;
  Share *share = nullptr;
  std::string address;
  Phase phase = Phase::Head;
  std::string in;  // the request as read, and any bytes past it
  size_t scanned = 0;
  size_t headEnd = 0;
  size_t end = 0;  // the request's end in `in`, once known
  bool chunked = false;
  enum class Chunk { Size, Data, DataEnd, Last } chunk = Chunk::Size;
  size_t chunkAt = 0;  // the next byte of the chunked framing not yet read
  uint64_t chunkLeft = 0;
  uint64_t bodyBytes = 0;
  bool headOnly = false;  // a body declared above the cap: the head goes on alone
  std::string out;        // a reply not yet taken
  size_t outAt = 0;
  std::deque<StandinReplyPart> later;  // the reply's parts after `out`, read as it is taken
  size_t laterBytes = 0;               // held in them (bytes, not a source's)
  bool closeAfterReply = false;
  size_t served = 0;
  bool heard = false;
  uint32_t events = 0;
  // The wait's start, then its request's first byte; for a reply not taken
  // at once, when it was ready. What moved since: bytes read, or taken; of
  // them, those of its first moment (what its peer had queued, or what the
  // host's own buffers took of a reply at once).
  SteadyClock::time_point since;
  size_t moved = 0;
  size_t opening = 0;
  SteadyClock::time_point lastMoved;
  SteadyClock::time_point wholeAt;  // Ready: since when
  SteadyClock::time_point deadline;
  bool hasDeadline = false;
  size_t weight = 0;
  std::list<uint64_t>::iterator place;
  std::list<uint64_t>::iterator addressPlace;
};

// A whole request on its way to a worker; closed if no worker ever takes it.
struct StandinConnections::Handoff {
  ~Handoff() {
    if (fd >= 0) ::close(fd);
  }
  Share *share = nullptr;
  std::string address;
  int fd = -1;
  std::string request;
  std::string rest;
  size_t served = 0;
  bool headOnly = false;
};
