// Who gives way when the HTTP host's bounds are reached: at a bound in all,
// the block holding most; in a block, the connection that has moved least for
// its age (at the bound on bytes, of the address holding most). A client holds silent, trickling or streaming requests from many
// address blocks (127.1.x.y, 127.2.x.y: the whole of 127.0.0.0/8 reaches the
// host) while a member from 127.0.0.1 signs in and uploads; his requests are
// answered and the others give way.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <httplib.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HostConnectionsFixture.h"
#include "Standin.h"
#include "StandinAddress.h"
#include "StandinToken.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class HostGiveWay : public HostConnectionsFixture {
 protected:
  // Nothing expires while a test runs: only the bounds close connections.
  static StandinLimits lasting() {
    StandinLimits limits;
    limits.keepAlive = limits.head = limits.stall = limits.grace = seconds(120);
    return limits;
  }

  // The host with nothing expiring and its bound on bytes narrowed to
  // `bytes`; the member's session token (empty when he could not sign in).
  std::string startHoldingAtMost(size_t bytes) {
    StandinLimits limits = lasting();
    limits.bytes = bytes;
    start(limits);
    return standinlogin::sessionToken(standin->httpPort(), "13800138001", "zhangwei123");
  }

  // `count` connections, one an address, spread over blocks of `perBlock`
  // addresses (127.<network>.<block>.<n>), each sending the start of a body
  // of `sent` bytes and then nothing. Returns once the host holds them all.
  std::vector<int> silentBodies(int network, int count, int perBlock, size_t sent) {
    const StandinLoad before = standin->http().load();
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
      const std::string from =
          "127." + std::to_string(network) + "." + std::to_string(i / perBlock) + "." + std::to_string(1 + i % perBlock);
      const int fd = connectFrom(from.c_str());
      EXPECT_GE(fd, 0) << from << ": " << std::strerror(errno);
      if (fd < 0) return fds;
      EXPECT_TRUE(sendAll(fd, hostConnectionsBodyStart(sent * 4, sent)));
      fds.push_back(fd);
    }
    const size_t bytes = before.bytes + fds.size() * sent;
    EXPECT_TRUE(hostConnectionsAwait([&] {
      const StandinLoad load = standin->http().load();
      return load.connections >= before.connections + fds.size() && load.bytes >= bytes;
    })) << "the host holding all " << fds.size() << " silent bodies";
    return fds;
  }

  // The uploads of the member's picture, from 127.0.0.1, sent together at
  // `bytesPerSecond` shared (0: as fast as the host takes them).
  void expectUploadsKept(const std::string &token, const std::string &field, int count, size_t bytesPerSecond) {
    std::vector<int> fds;
    std::vector<std::string> requests;
    for (int i = 0; i < count; ++i) {
      const int fd = connectFrom("127.0.0.1");
      ASSERT_GE(fd, 0) << std::strerror(errno);
      fds.push_back(fd);
      requests.push_back(uploadRequest(token, field));
    }
    const std::vector<HostConnectionsAnswer> answers =
        sendPaced(fds, requests, bytesPerSecond ? bytesPerSecond : 1024u * 1024 * 1024);
    for (int i = 0; i < count; ++i)
      EXPECT_TRUE(uploadKept(answers[size_t(i)])) << "upload " << i << ": " << answers[size_t(i)].bytes.substr(0, 300);
  }

  // How many of the connections the host closed, and whether each one that
  // was in the middle of its request was told it gave way (once, when first seen closed).
  int closedAndToldSo(const std::vector<int> &fds) {
    int closed = 0;
    for (int fd : fds) {
      if (gaveWay.count(fd)) {
        ++closed;
        continue;
      }
      char buffer[4096];
      std::string said;
      ssize_t n;
      while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) said.append(buffer, size_t(n));
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        ++closed;
        gaveWay.insert(fd);
        EXPECT_EQ(said.substr(0, 12), "HTTP/1.1 503") << said;
      }
    }
    return closed;
  }

  // Bodies sent at once and then trickled, a byte every half second (never
  // silent), fill the bound on bytes (2 MB here) but a little; right after,
  // the member's picture over a 16 KB/s link passes it and is kept, and
  // trickled bodies give way. `network` and `perBlock` place the bodies as
  // silentBodies does.
  void expectAMembersPictureKeptBesideBurstsThenTrickles(int network, int perBlock) {
    const size_t bound = 2000000;
    const std::string token = startHoldingAtMost(bound);
    ASSERT_FALSE(token.empty());
    const std::string field = pictureField(100 * 1024);
    const std::vector<int> bursts = silentBodies(network, 15, perBlock, 131000);
    ASSERT_EQ(bursts.size(), 15u);
    ASSERT_LT(bound - standin->http().load().bytes, 40000u) << "the room the bodies leave";
    std::atomic<bool> done{false};
    std::thread trickle([&] {
      while (!done) {
        for (int fd : bursts) ::send(fd, "A", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(milliseconds(10));
      }
    });

    expectUploadsKept(token, field, 1, 16 * 1024);
    done = true;
    trickle.join();
    EXPECT_GE(closedAndToldSo(bursts), 1) << "trickled bodies that gave way";
    EXPECT_LE(standin->http().load().bytes, bound);
  }

  // A body of 60 MB from each address, streamed at `rate` bytes a second each
  // (a late turn made up at once, as a link's buffer would) until `done`. One
  // the host closes takes no more, and with `reopen` its address opens
  // another. The streams the host closed are in `cut` once it returns.
  void streamBodies(const std::vector<std::string> &from, double rate, bool reopen, const std::atomic<bool> &done,
                    std::vector<int> *cut) {
    struct Stream {
      std::string from;
      int fd = -1;
      size_t sent = 0;
      std::chrono::steady_clock::time_point began;
    };
    const auto open = [&](Stream &s) {
      s.fd = connectFrom(s.from.c_str());
      EXPECT_GE(s.fd, 0) << s.from << ": " << std::strerror(errno);
      EXPECT_TRUE(s.fd >= 0 && sendAll(s.fd, hostConnectionsBodyStart(60u * 1024 * 1024, 5)));
      s.sent = 0;
      s.began = std::chrono::steady_clock::now();
    };
    std::vector<Stream> streams(from.size());
    for (size_t i = 0; i < from.size(); ++i) {
      streams[i].from = from[i];
      open(streams[i]);
    }
    const std::string bytes(64 * 1024, 'A');
    while (!done) {
      for (Stream &s : streams) {
        if (s.fd < 0) continue;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.began).count();
        while (s.sent < size_t(rate * elapsed)) {
          const size_t due = std::min(bytes.size(), size_t(rate * elapsed) - s.sent);
          const ssize_t n = ::send(s.fd, bytes.data(), due, MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n > 0) {
            s.sent += size_t(n);
            continue;
          }
          if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
          cut->push_back(s.fd);  // closed by the host
          s.fd = -1;
          if (reopen) open(s);
          break;
        }
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
  }

  // Bodies streamed from each address at `rate` as streamBodies sends them
  // fill the bound on bytes (3 MB here) and go on: the member's picture over a
  // 16 KB/s link from 127.0.0.1 is kept, and streams give way, told so.
  void expectAMembersPictureKeptBesideStreams(const std::vector<std::string> &from, double rate, bool reopen) {
    const size_t bound = 3u * 1024 * 1024;
    const std::string token = startHoldingAtMost(bound);
    ASSERT_FALSE(token.empty());
    const std::string field = pictureField(100 * 1024);
    std::atomic<bool> done{false};
    std::vector<int> cut;
    std::thread streaming([&] { streamBodies(from, rate, reopen, done, &cut); });
    const size_t near = std::max<size_t>(64 * 1024, size_t(rate));
    EXPECT_TRUE(hostConnectionsAwait([&] { return standin->http().load().bytes + near >= bound; }))
        << "the streams filling the bound";

    expectUploadsKept(token, field, 1, 16 * 1024);
    done = true;
    streaming.join();
    EXPECT_GE(closedAndToldSo(cut), 1) << "streams that gave way";
    EXPECT_LE(standin->http().load().bytes, bound);
  }

  std::set<int> gaveWay;
};

// The bound on bytes of unfinished bodies (16 MB here, 256 MB the host's),
// nearly filled by 120 addresses in 8 blocks, each holding one silent body of
// 131,000 bytes: the member's 1.6 MB picture, sent at once, is kept, and
// silent bodies give way to it; the bound filled again from 8 more blocks,
// the same picture sent at 1 MB/s is kept too. Before, the address holding
// most gave way: the member's, his upload cut.
TEST_F(HostGiveWay, SilentBodiesFromManyBlocksGiveWayToAMembersUpload) {
  const size_t bound = 16u * 1024 * 1024;
  const std::string token = startHoldingAtMost(bound);
  ASSERT_FALSE(token.empty());
  const std::string field = pictureField(1600 * 1024);
  constexpr size_t kSilentBytes = 131000;
  std::vector<int> silent;
  for (size_t rate : {size_t(0), size_t(1024 * 1024)}) {
    SCOPED_TRACE(rate ? "at 1 MB/s" : "at once");
    // Within a body of the bound.
    const size_t room = bound - standin->http().load().bytes;
    const std::vector<int> more =
        silentBodies(rate ? 5 : 1, int(room / (kSilentBytes + 200)), 15, kSilentBytes);
    ASSERT_GE(more.size(), 1u);
    silent.insert(silent.end(), more.begin(), more.end());
    // A silent body's pace falls as it waits; the member's is that of his link.
    std::this_thread::sleep_for(milliseconds(500));
    const int before = closedAndToldSo(silent);

    expectUploadsKept(token, field, 1, rate);
    EXPECT_GE(closedAndToldSo(silent), before + 1) << "silent bodies that gave way";
    EXPECT_LE(standin->http().load().bytes, bound);
  }
}

// A body sent at once and then held is silent, however fast it came: 15
// such bodies of 131,000 bytes, still for 2.5 s, fill the bound on bytes
// (2 MB here) but a little, and the member's picture over a phone's link of
// 16 KB/s passes it at once. His upload is kept and silent bodies give way.
// Before, a body was judged by its bytes over its whole age (52 KB/s for
// these as his upload began), and his upload was cut.
TEST_F(HostGiveWay, ABodyHeldAfterABurstGivesWayToAMemberOnASlowLink) {
  const size_t bound = 2000000;
  const std::string token = startHoldingAtMost(bound);
  ASSERT_FALSE(token.empty());
  const std::string field = pictureField(100 * 1024);
  const std::vector<int> silent = silentBodies(6, 15, 15, 131000);
  ASSERT_EQ(silent.size(), 15u);
  ASSERT_GT(bound, standin->http().load().bytes);
  ASSERT_LT(bound - standin->http().load().bytes, 40000u) << "the room the bodies leave";
  std::this_thread::sleep_for(milliseconds(2500));

  expectUploadsKept(token, field, 1, 16 * 1024);
  EXPECT_GE(closedAndToldSo(silent), 1) << "silent bodies that gave way";
  EXPECT_LE(standin->http().load().bytes, bound);
}

// Bodies that stream without end from 8 blocks, 4 connections each at
// 24 KB/s (768 KB/s in all, each declaring 60 MB), reach the bound on bytes
// (3 MB here, 256 MB the host's) and go on: the member's picture over a
// 16 KB/s link, from a block holding far less than its share, is kept, and
// streams of the blocks holding most give way, told so. Before, the slowest
// connection gave way whatever its block held: his, answered 503.
TEST_F(HostGiveWay, StreamsFromManyBlocksGiveWayToAMemberOnASlowLink) {
  std::vector<std::string> from;
  for (int b = 0; b < 8; ++b)
    for (int i = 0; i < 4; ++i) from.push_back("127.7." + std::to_string(b) + "." + std::to_string(1 + i));
  expectAMembersPictureKeptBesideStreams(from, 24 * 1024, false);
}

// Four streams from other addresses of the member's own block (127.0.0.2 to
// .5: one carrier's NAT), each at 256 KB/s and opened again as the host
// closes it, fill the bound the same way: his picture from his own address is
// kept, and the streams give way, told so, as each of their addresses holds
// more than his. Before, the slowest connection of the block gave way from
// whatever address: his, answered 503.
TEST_F(HostGiveWay, ASlowMemberAtHisOwnAddressInsideAFastBlockKeepsHisUpload) {
  expectAMembersPictureKeptBesideStreams({address(2), address(3), address(4), address(5)}, 256 * 1024, true);
}

// Right after bodies from three blocks of their own came at once (each ranked
// by its burst as fast as 500 KB/s) and then trickle, the member's picture on
// a slow link is kept: the blocks holding most give way. Before, his upload
// was the slowest connection held, and it was cut.
TEST_F(HostGiveWay, BurstsThenTricklesFromOtherBlocksGiveWayToAMemberOnASlowLink) {
  expectAMembersPictureKeptBesideBurstsThenTrickles(8, 5);
}

// The same bodies from the member's own block (one address many share), which
// thus holds most: in it, a body is ranked by what it moved after its first
// moment, its trickle, and gives way before the member moving at 16 KB/s.
// Before, the young bursts ranked as fast and his upload was cut.
TEST_F(HostGiveWay, InOneBlockABurstThenATrickleRanksByItsTrickle) {
  expectAMembersPictureKeptBesideBurstsThenTrickles(0, 15);
}

// The bound on connections (300 here, most of the descriptors the host's),
// filled by 300 addresses in 25 blocks, each holding one silent body of 300
// bytes: the member signs in and sends nine pictures together at 1 MB/s each,
// and is answered every time; silent bodies give way, one for each of his
// connections. Before, the address holding most gave way: the member's, as
// soon as he held two.
TEST_F(HostGiveWay, SmallSilentBodiesFromManyBlocksGiveWayToAMembersSignInAndUploads) {
  StandinLimits limits = lasting();
  limits.connections = 300;
  start(limits);
  // Who gives way is settled as each connection comes; small pictures keep the test short.
  const std::string field = pictureField(400 * 1024);
  const std::vector<int> silent = silentBodies(2, 300, 12, 300);
  ASSERT_EQ(silent.size(), 300u);
  std::this_thread::sleep_for(milliseconds(500));

  const std::string token = standinlogin::sessionToken(standin->httpPort(), "13800138001", "zhangwei123");
  EXPECT_FALSE(token.empty()) << "the member's sign-in";
  expectUploadsKept(token, field, 9, 9u * 1024 * 1024);
  EXPECT_GE(closedAndToldSo(silent), 9) << "silent bodies that gave way";
  EXPECT_LE(standin->http().load().connections, limits.connections);
}

// At the bound on connections (40 here) the block holding most gives way,
// and in it the one that has said nothing for longest before any that moves:
// 10 idle connections opened first and 30 trickling bodies from one address,
// and the member's request passes the bound. With the idle ones in a block of
// their own (under its share), a trickling body gives way, told so, and no
// idle one closes; with them in the tricklers' block, the first idle one is
// reset and nothing else closes. Before, the longest silent gave way whatever
// its block held: an idle one in both.
TEST_F(HostGiveWay, TheBlockHoldingMostGivesWayItsLongestSilentFirst) {
  struct Case {
    const char *name;
    const char *idleBlock;  // the first three parts of the idle ones' addresses
    bool idleGivesWay;
  };
  const Case cases[] = {
      {"idle ones in a block of their own", "127.3.0.", false},
      {"idle ones in the tricklers' block", "127.3.1.", true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    StandinLimits limits = lasting();
    limits.connections = 40;
    start(limits);
    std::vector<int> idle, trickling;
    for (int i = 0; i < 10; ++i) {
      const int fd = connectFrom((k.idleBlock + std::to_string(2 + i)).c_str());
      ASSERT_GE(fd, 0) << std::strerror(errno);
      idle.push_back(fd);
    }
    for (int i = 0; i < 30; ++i) {
      const int fd = connectFrom("127.3.1.1");
      ASSERT_GE(fd, 0) << std::strerror(errno);
      ASSERT_TRUE(sendAll(fd, hostConnectionsBodyStart(100000, 10)));
      trickling.push_back(fd);
    }
    ASSERT_TRUE(hostConnectionsAwait([&] { return standin->http().load().connections == 40; }));
    std::atomic<bool> done{false};
    std::thread trickle([&] {
      while (!done) {
        for (int fd : trickling) ::send(fd, "A", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        for (int i = 0; i < 5 && !done; ++i) std::this_thread::sleep_for(milliseconds(10));
      }
    });
    auto res = client().Post(kHostConnectionsPath, httplib::Params{});
    EXPECT_TRUE(res) << httplib::to_string(res.error());
    if (res) {
      EXPECT_EQ(res->status, 200);
    }
    // One is closed; it is a lasting state, as nothing else passes the bound.
    int closedIdle = 0;
    EXPECT_TRUE(hostConnectionsAwait(
        [&] { return (k.idleGivesWay ? hostConnectionsClosed(idle.front()) : closedAndToldSo(trickling) >= 1); },
        seconds(20)));
    done = true;
    trickle.join();
    for (size_t i = 0; i < idle.size(); ++i) closedIdle += hostConnectionsClosed(idle[i]) ? 1 : 0;
    EXPECT_EQ(closedIdle, k.idleGivesWay ? 1 : 0);
    EXPECT_EQ(closedAndToldSo(trickling), k.idleGivesWay ? 0 : 1);
    for (int fd : idle) ::close(fd);
    for (int fd : trickling) ::close(fd);
    opened.clear();
    gaveWay.clear();
    standin.reset();
  }
}

// The shares count per block of addresses (an IPv4 /24), not per address:
// 12 idle connections from 12 addresses of one block against a bound of 8 a
// block leave 8, the first 4 closed, while 4 from another block all stay.
// Before, each address held 1 of its own 8, and all 16 stayed.
TEST_F(HostGiveWay, TheAddressesOfOneBlockShareItsBound) {
  StandinLimits limits = lasting();
  limits.connectionsPerBlock = 8;
  start(limits);
  std::vector<int> crowded, other;
  for (int i = 0; i < 12; ++i) {
    const int fd = connectFrom(("127.4.0." + std::to_string(1 + i)).c_str());
    ASSERT_GE(fd, 0) << std::strerror(errno);
    crowded.push_back(fd);
  }
  for (int i = 0; i < 4; ++i) {
    const int fd = connectFrom(("127.4.1." + std::to_string(1 + i)).c_str());
    ASSERT_GE(fd, 0) << std::strerror(errno);
    other.push_back(fd);
  }
  auto closedAmong = [](const std::vector<int> &fds, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from; i < to; ++i) n += hostConnectionsClosed(fds[i]) ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(hostConnectionsAwait([&] { return closedAmong(crowded, 0, 12) == 4; }, seconds(20)))
      << closedAmong(crowded, 0, 12) << " of the crowded block's closed";
  ASSERT_TRUE(hostConnectionsAwait([&] { return standin->http().load().connections == 12; }, seconds(20)));
  EXPECT_EQ(closedAmong(crowded, 0, 4), 4);
  EXPECT_EQ(closedAmong(other, 0, 4), 0);
}

// The block an address shares its bounds with: an IPv4 /24, an IPv6 /64, an
// IPv4 address mapped into IPv6 as the IPv4 address it is.
TEST(StandinAddressBlock, IsTheSlash24OrTheSlash64) {
  struct Case {
    int family;
    const char *address;
    const char *block;
  };
  const Case cases[] = {
      {AF_INET, "192.0.2.77", "192.0.2.0/24"},
      {AF_INET, "127.1.3.254", "127.1.3.0/24"},
      {AF_INET6, "::ffff:192.0.2.77", "192.0.2.0/24"},
      {AF_INET6, "2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {AF_INET6, "2001:db8:1:2::9", "2001:db8:1:2::/64"},
      {AF_INET6, "::1", "::/64"},
  };
  for (const Case &c : cases) {
    sockaddr_storage addr{};
    addr.ss_family = sa_family_t(c.family);
    void *at = c.family == AF_INET ? static_cast<void *>(&reinterpret_cast<sockaddr_in *>(&addr)->sin_addr)
                                   : static_cast<void *>(&reinterpret_cast<sockaddr_in6 *>(&addr)->sin6_addr);
    ASSERT_EQ(::inet_pton(c.family, c.address, at), 1) << c.address;
    EXPECT_EQ(StandinAddress::block(addr), c.block) << c.address;
    EXPECT_EQ(StandinAddress::block(std::string(c.address)), c.block) << c.address;
  }
  EXPECT_EQ(StandinAddress::block(std::string("no address")), "no address");
  sockaddr_storage local{};
  local.ss_family = AF_UNIX;
  EXPECT_EQ(StandinAddress::block(local), "");
}

}  // namespace
