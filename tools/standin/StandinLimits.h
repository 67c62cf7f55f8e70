#pragma once
// Deadlines and bounds of the HTTP host's connections (StandinConnections)
// and of the messaging host's (ImHubGate).
// The defaults are the host's; a test shortens a deadline or narrows a bound
// to reach the state it checks quickly.
#include <chrono>
#include <cstddef>

struct StandinLimits {
  // A request's first byte within keepAlive of the wait's start (a new
  // connection's too), its whole head within head.
  std::chrono::milliseconds keepAlive{2000};
  std::chrono::milliseconds head{4000};
  // A request's body, and a reply the peer does not take at once, go on
  // while bytes move: they end when none has moved for stall, or when fewer
  // have moved since the wait's start than floorBytesPerSecond for every
  // second past the first grace. A phone on a slow link (16 KB/s, or nine
  // pictures sharing 128 KB/s) passes; a byte every few seconds does not.
  std::chrono::milliseconds stall{30000};
  std::chrono::milliseconds grace{30000};
  size_t floorBytesPerSecond = 4 * 1024;
  size_t requestsPerConnection = 100;
  // No route takes more (the uploads' cap); a body declared longer reaches
  // the route without its bytes, one found longer is refused (413).
  size_t maxBodyBytes = 64u * 1024 * 1024;
  // Worker threads, and how many of them the requests of one address block
  // hold. A block is an IPv4 /24 or an IPv6 /64: one client holds the
  // addresses of a block as easily as one of them.
  size_t workers = 256;
  size_t workersPerBlock = 64;
  // Connections held without a worker, in all and per block; 0 in all: a
  // share of the process's descriptor limit (StandinConnections).
  size_t connections = 0;
  size_t connectionsPerBlock = 1024;
  // Bytes of requests not yet whole and of replies not yet taken.
  size_t bytes = 256u * 1024 * 1024;
  size_t bytesPerBlock = 96u * 1024 * 1024;

  // The messaging host's connections (ImHubGate): in all (0: half the
  // descriptors the HTTP host leaves at its bounds), per address block (0: a
  // quarter of those), how long one stays open without signing in, and how
  // long one not signed in keeps its place before a newcomer of its own
  // address takes it.
  size_t messagingConnections = 0;
  size_t messagingConnectionsPerBlock = 0;
  std::chrono::milliseconds messagingSignIn{10000};
  std::chrono::milliseconds messagingPlaceKept{1000};
};

// What the HTTP host holds now (StandinConnections), for tests and figures.
struct StandinLoad {
  size_t connections = 0;  // held without a worker
  size_t bytes = 0;        // of requests not yet whole and replies not yet taken
  size_t busy = 0;         // requests on workers
};
