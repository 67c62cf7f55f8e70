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
  // The whole request, head and body, within whole of the wait's start, and a
  // second more for every minBytesPerSecond it declares; the same for a
  // reply the peer does not take at once, from when it is ready.
  std::chrono::milliseconds whole{10000};
  size_t minBytesPerSecond = 256 * 1024;
  size_t requestsPerConnection = 100;
  // No route takes more (the uploads' cap); a body declared longer reaches
  // the route without its bytes, one found longer is refused (413).
  size_t maxBodyBytes = 64u * 1024 * 1024;
  // Worker threads, and how many of them the requests of one address hold.
  size_t workers = 256;
  size_t workersPerAddress = 64;
  // Connections held without a worker, in all and per address; 0 in all: a
  // share of the process's descriptor limit (StandinConnections).
  size_t connections = 0;
  size_t connectionsPerAddress = 1024;
  // Bytes of requests not yet whole and of replies not yet taken.
  size_t bytes = 256u * 1024 * 1024;
  size_t bytesPerAddress = 96u * 1024 * 1024;

  // The messaging host's connections (ImHubGate): in all (0: half the
  // descriptors the HTTP host leaves at its bounds), per address block (0: a
  // quarter of those), and how long one stays open without signing in.
  size_t messagingConnections = 0;
  size_t messagingConnectionsPerBlock = 0;
  std::chrono::milliseconds messagingSignIn{10000};
};

// What the HTTP host holds now (StandinConnections), for tests and figures.
struct StandinLoad {
  size_t connections = 0;  // held without a worker
  size_t bytes = 0;        // of requests not yet whole and replies not yet taken
  size_t busy = 0;         // requests on workers
};
