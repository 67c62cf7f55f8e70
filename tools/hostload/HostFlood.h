#pragma once
// Signed-in links on the stand-in's messaging host, one thread a link, each
// sending frames as fast as the host takes them: WebSocket pings, pongs or
// texts to one account, or nothing (quiet members who read what comes).
// A link the host closes signs in again at once, as a script would. Used by
// tools/hostload and by the hosts' tests.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostflood {

enum class Frames { Quiet, Ping, Pong, Text };

struct Counts {
  size_t signedIn = 0;      // sign-ins the host took, renewals included
  size_t open = 0;          // links signed in now
  size_t closedByHost = 0;  // links that ended while signed in
  size_t frames = 0;        // frames sent whole
};

class Flood {
 public:
  // Texts go to `textTo`. A link that `reads` takes everything the host
  // sends; one that does not never reads after its sign-in.
  Flood(std::uint16_t wsPort, Frames frames, std::string textTo, bool reads);
  Flood(const Flood &) = delete;
  Flood &operator=(const Flood &) = delete;

  // A link of the account, from the loopback address `from`.
  void add(const std::string &account, const std::string &token, const std::string &from);
  // Runs every link until `stop`.
  void run(const std::atomic<bool> &stop);
  Counts counts() const;
  size_t size() const { return links_.size(); }

 private:
  struct Link {
    std::string account, token, from;
  };
  void keep(const Link &link, const std::atomic<bool> &stop);

  const std::uint16_t port_;
  const Frames frames_;
  const std::string textTo_;
  const bool reads_;
  std::vector<Link> links_;
  std::atomic<size_t> signedIn_{0}, open_{0}, closedByHost_{0}, framesSent_{0};
};

}  // namespace hostflood
