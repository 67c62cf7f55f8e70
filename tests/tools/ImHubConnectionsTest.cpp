// The messaging host's connections: those that do not sign in in time are
// closed, idle ones give way to a member in his own address block, and under
// thousands of idle connections from two addresses the stand-in program
// keeps within its descriptors while a member signs in over HTTP and over
// messaging at once; links that send at once are read in turns, and what one
// sent before it closed is all read. The clients here are plain blocking
// sockets, run off the Qt thread that serves the in-process host (or from it,
// while it does not turn).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ClientsOffThread.h"
#include "AccountRoutes.h"
#include "BuildConfig.h"
#include "HostFlood.h"
#include "HostLoad.h"
#include "HostProbe.h"
#include "ImAccountBook.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "SignedInRoutes.h"
#include "StandinProgram.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Whether the host has closed the connection, waiting up to `limit` for it
// (the connection's own wait for a read is put back after).
bool imHubClosed(int fd, milliseconds limit) {
  timeval before{};
  socklen_t size = sizeof before;
  ::getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &before, &size);
  timeval wait{time_t(limit.count() / 1000), suseconds_t(limit.count() % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) continue;
    const bool closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &before, sizeof before);
    return closed;
  }
}

// The code of the host's close, past every frame before it; -1 when the
// connection ends without one.
int imHubCloseCode(int fd) {
  const auto take = [fd](char *into, size_t size) {
    for (size_t at = 0; at < size;) {
      const ssize_t n = ::recv(fd, into + at, size - at, 0);
      if (n <= 0) return false;
      at += size_t(n);
    }
    return true;
  };
  std::string payload;
  for (;;) {
    unsigned char head[2];
    if (!take(reinterpret_cast<char *>(head), 2)) return -1;
    std::uint64_t length = head[1] & 0x7F;
    if (length >= 126) {
      unsigned char more[8];
      const size_t n = length == 126 ? 2 : 8;
      if (!take(reinterpret_cast<char *>(more), n)) return -1;
      length = 0;
      for (size_t i = 0; i < n; ++i) length = length << 8 | more[i];
    }
    payload.resize(size_t(length));
    if (length && !take(payload.data(), payload.size())) return -1;
    if ((head[0] & 0x0F) == 0x8) return payload.size() >= 2 ? quint8(payload[0]) << 8 | quint8(payload[1]) : -1;
  }
}

// The host's reply to request `seq`, past the events it sends meanwhile.
QJsonObject imHubReplyTo(int fd, int seq) {
  while (const std::optional<std::string> text = hostprobe::readText(fd)) {
    const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
    if (frame.value("op") == "reply" && frame.value("seq").toInt() == seq) return frame;
  }
  return {};
}

bool imHubPings(int fd, int seq) {
  const std::string ping = R"({"op":"ping","seq":)" + std::to_string(seq) + "}";
  return hostprobe::sendText(fd, ping) && imHubReplyTo(fd, seq).value("ok").toBool();
}

// A text to `to`, as the app sends it.
std::string imHubTurnsText(int seq, const std::string &to, int n) {
  return R"({"op":"msg","seq":)" + std::to_string(seq) + R"(,"id":"turns-)" + std::to_string(seq) + R"(","to":")" +
         to + R"(","chatType":0,"body":{"kind":1,"text":"第)" + std::to_string(n) + R"(条"}})";
}

class ImHubConnections : public SignedInRoutes {
 protected:
  void TearDown() override {
    for (int fd : opened) ::close(fd);
  }
  void restart(const StandinLimits &limits) {
    host->stop();
    host->connectionLimits() = limits;
    ASSERT_TRUE(host->start());
  }
  // A connection to the messaging host, closed at the end; -1 on failure.
  int open(const char *from) {
    const int fd = hostprobe::connectFrom(host->wsPort(), from, 30000);
    if (fd >= 0) opened.push_back(fd);
    return fd;
  }
  // A messaging account made by a script, with a live API session; its token.
  std::string madeAccount(const QString &id) {
    EXPECT_EQ(host->accounts().registerAccount(id, QString::fromUtf8(BuildConfig::kImPassword)),
              ImAccountBook::Result::Ok);
    return AccountRoutes::openSession(host->store(), id).toStdString();
  }
  std::vector<int> opened;
};

// Every shape of a connection that has not signed in is closed once its time
// is up: one that never sends a byte, a handshake that never ends, one that
// finished it, one whose sign-in failed, and a member who signed out; the
// member who signed in stays and is answered. Before, only the first two went
// (Qt's own handshake time); the others were kept for good.
TEST_F(ImHubConnections, ConnectionsThatDoNotSignInInTimeAreClosed) {
  StandinLimits limits;
  limits.messagingSignIn = milliseconds(500);
  restart(limits);
  std::vector<std::pair<const char *, int>> notSignedIn;
  int member = -1;
  clientsOffThread([&] {
    notSignedIn.emplace_back("silent", open("127.0.0.2"));
    const int half = open("127.0.0.2");
    ::send(half, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n", 33, MSG_NOSIGNAL);
    notSignedIn.emplace_back("half a handshake", half);
    const int idle = open("127.0.0.3");
    EXPECT_TRUE(hostprobe::handshake(idle));
    notSignedIn.emplace_back("handshake only", idle);
    const int wrong = open("127.0.0.3");
    EXPECT_TRUE(hostprobe::handshake(wrong));
    EXPECT_FALSE(hostprobe::signIn(wrong, kZhang, "0123456789abcdef"));
    notSignedIn.emplace_back("failed sign-in", wrong);
    const int leaver = open("127.0.0.1");
    EXPECT_TRUE(hostprobe::handshake(leaver) && hostprobe::signIn(leaver, kLi, liToken));
    EXPECT_TRUE(hostprobe::sendText(leaver, R"({"op":"logout","seq":2})"));
    EXPECT_TRUE(imHubReplyTo(leaver, 2).value("ok").toBool());
    notSignedIn.emplace_back("signed out", leaver);
    member = open("127.0.0.1");
    EXPECT_TRUE(hostprobe::handshake(member) && hostprobe::signIn(member, kZhang, zhangToken));
    for (const auto &[name, fd] : notSignedIn) {
      ASSERT_GE(fd, 0) << name;
      EXPECT_TRUE(imHubClosed(fd, seconds(30))) << name << " was still open after 30 s";
    }
    EXPECT_TRUE(imHubPings(member, 3)) << "the member's own connection";
  });
  EXPECT_EQ(host->hub().heldConnections(), 1u);
  EXPECT_EQ(host->hub().connectionsNotSignedIn(), 0u);

}

// Idle connections from another address of the member's own block fill its
// share: each newcomer from that address takes the place of its oldest once
// that one has kept it a while, the member's connection takes the place of
// the oldest of them at once, signs in and stays signed in as more come.
// Before, every one was kept, without a bound.
TEST_F(ImHubConnections, IdleConnectionsInAMembersBlockGiveWayToHisSignIn) {
  StandinLimits limits;
  limits.messagingConnections = 200;
  limits.messagingConnectionsPerBlock = 20;
  limits.messagingPlaceKept = milliseconds(200);
  restart(limits);
  std::vector<int> idle;
  clientsOffThread([&] {
    const auto more = [&](int n) {
      for (int i = 0; i < n; ++i) {
        idle.push_back(open("127.0.0.2"));
        ASSERT_TRUE(hostprobe::handshake(idle.back())) << "idle " << idle.size() - 1;
      }
    };
    more(30);
    for (size_t i = 0; i < idle.size(); ++i) EXPECT_EQ(imHubClosed(idle[i], milliseconds(i < 10 ? 30000 : 1)), i < 10) << i;
    const int member = open("127.0.0.1");
    ASSERT_TRUE(hostprobe::handshake(member));
    EXPECT_TRUE(hostprobe::signIn(member, kZhang, zhangToken));
    EXPECT_TRUE(imHubClosed(idle[10], seconds(30))) << "the oldest";
    more(25);
    EXPECT_TRUE(imHubPings(member, 2));
    for (size_t i = 0; i < idle.size(); ++i) EXPECT_EQ(imHubClosed(idle[i], milliseconds(i < 36 ? 30000 : 1)), i < 36) << i;
  });
  EXPECT_EQ(host->hub().heldConnections(), 20u);
}

// Members of one block signed in and quiet (a carrier NAT, an office), and a
// script's accounts, one quiet link each from blocks of their own, filling
// the bound in all; 20 more of its accounts sign in from further blocks, then
// go on signing in again as each is refused. Every sign-in of theirs is
// refused (`hostBusy`, above) and closes no other link: the members' links stay
// open and answered, and so do the script's first links; 张伟 of the
// members' block signs in again 5 of 5, each time on a new link that takes
// the place of his last. Both with the members' block below its own bound
// and at it. Before, each of those sign-ins closed the quietest link of the
// members' block (the bound over 29 blocks gave it a share of one), and at
// its own bound 张伟's new link was refused at once.
TEST_F(ImHubConnections, AtTheBoundInAllNoSignInClosesAMembersLink) {
  constexpr int kTotal = 40, kMembers = 12, kScript = kTotal - kMembers - 1, kMore = 20;
  std::vector<std::pair<std::string, std::string>> members, script, more;  // account, token
  const auto made = [&](std::vector<std::pair<std::string, std::string>> &into, int n, int from) {
    for (int i = 0; i < n; ++i) {
      const QString id = QString::number(from + i);
      into.emplace_back(id.toStdString(), madeAccount(id));
    }
  };
  made(members, kMembers, 900100);
  made(script, kScript, 900200);
  made(more, kMore, 900300);
  for (const size_t perBlock : {size_t(20), size_t(kMembers + 1)}) {
    SCOPED_TRACE("the block's bound " + std::to_string(perBlock));
    for (int fd : opened) ::close(fd);
    opened.clear();
    StandinLimits limits;
    limits.messagingConnections = kTotal;
    limits.messagingConnectionsPerBlock = perBlock;
    restart(limits);
    int zhang = -1;
    std::vector<int> memberLinks, scriptLinks;
    bool full = false;
    clientsOffThread([&] {
      const auto signedIn = [&](const std::string &from, const std::pair<std::string, std::string> &who) {
        const int fd = open(from.c_str());
        EXPECT_TRUE(fd >= 0 && hostprobe::handshake(fd) && hostprobe::signIn(fd, who.first, who.second)) << who.first;
        return fd;
      };
      zhang = signedIn("127.0.0.1", {kZhang, zhangToken});
      for (int i = 0; i < kMembers; ++i)
        memberLinks.push_back(signedIn("127.0.0." + std::to_string(2 + i), members[size_t(i)]));
      for (int i = 0; i < kScript; ++i)
        scriptLinks.push_back(signedIn("127.0." + std::to_string(1 + i) + ".2", script[size_t(i)]));
      for (int i = 0; i < kMore; ++i) {
        const int fd = open(("127.0." + std::to_string(100 + i) + ".2").c_str());
        ASSERT_TRUE(fd >= 0 && hostprobe::handshake(fd)) << "it waits apart for its sign-in";
        EXPECT_FALSE(hostprobe::signIn(fd, more[size_t(i)].first, more[size_t(i)].second)) << more[size_t(i)].first;
        EXPECT_TRUE(imHubClosed(fd, seconds(30)));
      }
      full = true;
    });
    ASSERT_TRUE(full);
    EXPECT_EQ(host->hub().heldConnections(), size_t(kTotal));
    // The script goes on, each refused account signing in again at once.
    hostflood::Flood again(host->wsPort(), hostflood::Frames::Quiet, "", false);
    for (int i = 0; i < kMore; ++i)
      again.add(more[size_t(i)].first, more[size_t(i)].second, "127.0." + std::to_string(100 + i) + ".2");
    std::atomic<bool> stop{false};
    std::thread flood([&] { again.run(stop); });
    int in = 0;
    clientsOffThread([&] {
      for (int i = 0; i < 5; ++i) {
        const int fd = open("127.0.0.1");
        if (fd < 0 || !hostprobe::handshake(fd) || !hostprobe::signIn(fd, kZhang, zhangToken) || !imHubPings(fd, 2))
          continue;
        ++in;
        EXPECT_EQ(imHubCloseCode(zhang), 1000) << "his last link, closed as signed in elsewhere";
        zhang = fd;
      }
      for (size_t i = 0; i < memberLinks.size(); ++i) EXPECT_TRUE(imHubPings(memberLinks[i], 2)) << "member " << i;
      for (size_t i = 0; i < scriptLinks.size(); ++i) EXPECT_TRUE(imHubPings(scriptLinks[i], 2)) << "script " << i;
    });
    stop = true;
    clientsOffThread([&] { flood.join(); });  // its last tries answered meanwhile
    EXPECT_EQ(in, 5) << "张伟's sign-ins from the members' block";
    EXPECT_EQ(again.counts().signedIn, 0u) << "sign-ins beyond the bound in all";
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->hub().heldConnections() == size_t(kTotal); }, 30000))
        << "held " << host->hub().heldConnections();
  }
}

// A first sign-in that finds a bound held wholly by other accounts' signed-in
// links, in all or in its own block, has nobody to give way for it: it is
// answered `hostBusy` and closed with the host's busy code, so the app can
// say why, and the links held stay answered. Before, it was closed at once
// without a word, as if the network had dropped it.
TEST_F(ImHubConnections, AFirstSignInAtAFullBoundHearsTheHostIsBusy) {
  struct Case {
    const char *bound;
    std::vector<std::string> held;  // signed-in links, each of an account of its own
  };
  const Case cases[] = {
      {"in all, over four other blocks",
       {"127.0.1.2", "127.0.1.3", "127.0.2.2", "127.0.2.3", "127.0.3.2", "127.0.3.3", "127.0.4.2", "127.0.4.3"}},
      {"of its own block", {"127.0.0.2", "127.0.0.3", "127.0.1.2"}},
  };
  std::vector<std::pair<std::string, std::string>> accounts;  // account, token
  for (int i = 0; i < 8; ++i) {
    const QString id = QString::number(900400 + i);
    accounts.emplace_back(id.toStdString(), madeAccount(id));
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bound);
    for (int fd : opened) ::close(fd);
    opened.clear();
    StandinLimits limits;
    limits.messagingConnections = 8;
    limits.messagingConnectionsPerBlock = 2;
    restart(limits);
    clientsOffThread([&] {
      std::vector<int> held;
      for (size_t i = 0; i < c.held.size(); ++i) {
        const int fd = open(c.held[i].c_str());
        ASSERT_TRUE(fd >= 0 && hostprobe::handshake(fd) && hostprobe::signIn(fd, accounts[i].first, accounts[i].second))
            << c.held[i];
        held.push_back(fd);
      }
      // 张伟 holds no link: a phone back after its link was closed.
      const int zhang = open("127.0.0.1");
      ASSERT_TRUE(zhang >= 0 && hostprobe::handshake(zhang)) << "it waits apart for its sign-in";
      const std::string login = R"({"op":"login","seq":1,"account":")" + std::string(kZhang) + R"(","password":")" +
                                BuildConfig::kImPassword + R"(","appKey":")" + BuildConfig::kImAppKey +
                                R"(","token":")" + zhangToken + R"("})";
      ASSERT_TRUE(hostprobe::sendText(zhang, login));
      const QJsonObject reply = imHubReplyTo(zhang, 1);
      EXPECT_FALSE(reply.value("ok").toBool(true));
      EXPECT_EQ(reply.value("code").toString(), "hostBusy");
      EXPECT_EQ(imHubCloseCode(zhang), ImHub::kHostBusyCloseCode);
      for (size_t i = 0; i < held.size(); ++i) EXPECT_TRUE(imHubPings(held[i], 2)) << c.held[i];
    });
    EXPECT_EQ(host->hub().heldConnections(), c.held.size());
  }
}

// Members of one block signed in and quiet (a carrier NAT, an office), and a
// stranger's finished handshakes over twelve other blocks, more than the
// bound in all leaves room for, each opened again as soon as the host closes
// it: the handshakes give way to each other, the members' links stay open
// and answered, and a member of that block signs in again, 5 of 5. Before,
// the members' block, the one holding most, gave way with its quietest
// links, and the member's sign-in was reset.
TEST_F(ImHubConnections, AStrangersHandshakesCloseNoMembersLink) {
  StandinLimits limits;
  limits.messagingConnections = 40;
  limits.messagingConnectionsPerBlock = 30;
  restart(limits);
  constexpr int kMembers = 12;
  std::vector<std::pair<std::string, std::string>> members;  // account, token
  for (int i = 0; i < kMembers; ++i) {
    const QString id = QStringLiteral("9001%1").arg(i, 2, 10, QLatin1Char('0'));
    members.emplace_back(id.toStdString(), madeAccount(id));
  }
  std::vector<int> links;
  clientsOffThread([&] {
    for (int i = 0; i < kMembers; ++i) {
      links.push_back(open(("127.0.0." + std::to_string(2 + i)).c_str()));
      ASSERT_TRUE(hostprobe::handshake(links.back()) &&
                  hostprobe::signIn(links.back(), members[size_t(i)].first, members[size_t(i)].second))
          << "member " << i;
    }
  });
  ASSERT_FALSE(HasFailure());
  hostload::Load load(host->httpPort(), host->wsPort(), seconds(1), milliseconds(0));
  for (int i = 0; i < 60; ++i)
    load.add(hostload::Kind::WsIdle, "127.0." + std::to_string(1 + i % 12) + "." + std::to_string(1 + i / 12), 1);
  std::atomic<bool> stop{false};
  std::thread flood([&] { load.run(stop); });
  // The bound in all is full, and the host closes handshakes as others come.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return host->hub().heldConnections() >= 40 && load.counts().closedByHost >= 100; }, 60000))
      << "held " << host->hub().heldConnections() << ", closed " << load.counts().closedByHost;
  int in = 0;
  clientsOffThread([&] {
    for (int i = 0; i < 5; ++i) {
      const int fd = open("127.0.0.1");
      in += fd >= 0 && hostprobe::handshake(fd) && hostprobe::signIn(fd, kZhang, zhangToken) && imHubPings(fd, 2);
    }
    for (size_t i = 0; i < links.size(); ++i) EXPECT_TRUE(imHubPings(links[i], 2)) << "member " << i;
  });
  EXPECT_EQ(in, 5) << "张伟's sign-ins from the members' block";
  stop = true;
  flood.join();
}

// The share of the member's block (617, as the program runs under 20,000
// descriptors) taken by finished handshakes that never sign in, 700 of them
// from the member's own address (one NAT address is many people's), each
// opened again as soon as the host closes it. Each newcomer waits its turn
// behind the others of the address and then takes the place of its oldest,
// so the member's sign-ins from that address get in, 5 of 5, and his link
// signed in before the flood stays. Before, a newcomer from the address
// holding most of the block was refused at once, the member with it.
TEST_F(ImHubConnections, AMembersSignInGetsInBesideAFloodFromHisOwnAddress) {
  constexpr int kShare = 617, kFlood = 700;
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  ASSERT_GE(files.rlim_cur, rlim_t(2 * kFlood + 500)) << "this process may open too few descriptors";
  StandinLimits limits;
  limits.messagingConnections = 4 * kShare;
  limits.messagingConnectionsPerBlock = kShare;
  restart(limits);
  int first = -1;
  clientsOffThread([&] {
    first = open("127.0.0.1");
    ASSERT_TRUE(hostprobe::handshake(first) && hostprobe::signIn(first, kZhang, zhangToken));
  });
  hostload::Load load(host->httpPort(), host->wsPort(), seconds(1), milliseconds(0));
  load.add(hostload::Kind::WsIdle, "127.0.0.1", kFlood);
  std::atomic<bool> stop{false};
  std::thread flood([&] { load.run(stop); });
  // The share is full of them, more wait their turn, and the host closes
  // them as those get in.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return host->hub().connectionsNotSignedIn() + 1 >= size_t(kShare) && host->hub().connectionsParked() > 0 &&
               load.counts().closedByHost >= size_t(kFlood);
      },
      60000))
      << "held " << host->hub().connectionsNotSignedIn() << ", waiting " << host->hub().connectionsParked()
      << ", closed " << load.counts().closedByHost;
  int in = 0;
  clientsOffThread([&] {
    for (int i = 0; i < 5; ++i) {
      const int fd = open("127.0.0.1");
      in += fd >= 0 && hostprobe::handshake(fd) && hostprobe::signIn(fd, kLi, liToken) && imHubPings(fd, 2);
    }
    EXPECT_TRUE(imHubPings(first, 2)) << "his link signed in before the flood";
  });
  EXPECT_EQ(in, 5);
  stop = true;
  flood.join();
}

// Open descriptors of a process.
int imHubDescriptorsOf(qint64 pid) {
  DIR *dir = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (!dir) return -1;
  int n = 0;
  while (::readdir(dir)) ++n;
  ::closedir(dir);
  return n - 2;  // "." and ".."
}

// The stand-in program with a descriptor limit of 1,024, and thousands of
// connections to its messaging port from two addresses, opened again as
// soon as it closes them: some never send a byte, some never finish their
// handshake, some finish it and never sign in. A member signs in over HTTP
// and over messaging, again and again, each let in, and the program keeps
// under its limit. Before, it took every connection until
// it had no descriptor left, and the member's sign-ins waited or failed.
TEST(ImHubDescriptors, AMemberSignsInBesideThousandsOfIdleConnections) {
  constexpr int kLimit = 1024;
  rlimit own{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
  own.rlim_cur = own.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &own);
  // 6 × each connections from here, beside what the process holds already.
  const int each = int(std::min<rlim_t>(400, (own.rlim_cur > 700 ? own.rlim_cur - 500 : 0) / 6));
  ASSERT_GE(each, 150) << "this process may open too few descriptors";

  QTemporaryDir data;
  StandinProgram standin;
  ASSERT_TRUE(standin.start(data.filePath("state"), data.filePath("standin.log"), [] {
    const rlimit limit{kLimit, kLimit};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  })) << "the stand-in did not start";
  const quint16 httpPort = standin.httpPort();
  const quint16 wsPort = standin.wsPort();

  std::atomic<bool> stop{false};
  std::atomic<int> mostDescriptors{0};
  std::thread watch([&] {
    while (!stop) {
      mostDescriptors = std::max(mostDescriptors.load(), imHubDescriptorsOf(standin.pid()));
      std::this_thread::sleep_for(milliseconds(20));
    }
  });
  hostload::Load load(httpPort, wsPort, seconds(1), milliseconds(200));
  for (int i = 0; i < each; ++i) {
    for (const char *from : {"127.0.0.2", "127.0.1.2"}) {
      load.add(hostload::Kind::WsSilent, from, 1);
      load.add(hostload::Kind::WsHalf, from, 1);
      load.add(hostload::Kind::WsIdle, from, 1);
    }
  }
  std::thread attack([&] { load.run(stop); });
  // Every connection has been tried once, and the host is turning them away.
  const bool loaded = QTest::qWaitFor(
      [&] {
        const hostload::Counts c = load.counts();
        return c.opened >= size_t(6 * each) && c.closedByHost >= size_t(each) && c.handshakes >= 10;
      },
      60000);
  EXPECT_TRUE(loaded) << "opened " << load.counts().opened << ", closed " << load.counts().closedByHost
                      << ", handshakes " << load.counts().handshakes;

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string token = standinlogin::sessionToken(httpPort, "13800138001", "zhangwei123");
    EXPECT_FALSE(token.empty()) << "the HTTP sign-in";
    const int fd = hostprobe::connectFrom(wsPort, "127.0.0.1", 5000);
    const bool signedIn = fd >= 0 && hostprobe::handshake(fd) && hostprobe::signIn(fd, "100231", token);
    if (fd >= 0) ::close(fd);
    EXPECT_TRUE(signedIn) << "the messaging sign-in";
    std::this_thread::sleep_for(milliseconds(300));
  }
  const hostload::Counts c = load.counts();
  stop = true;
  attack.join();
  watch.join();
  EXPECT_GT(mostDescriptors.load(), 0);
  EXPECT_LT(mostDescriptors.load(), kLimit) << "open " << c.open[size_t(hostload::Kind::WsIdle)] << " idle handshakes";
  EXPECT_TRUE(standin.stop());
}

// Two members each send 300 texts to a third who is away, all of them in the
// system's buffers before the host takes a turn. The away member's queue is
// the order the host handled them in: the two links' texts take turns in it,
// each link's in the order it sent them.
TEST_F(ImHubConnections, TwoLinksSendingAtOnceAreHandledInTurns) {
  const QString away = QStringLiteral("1005001");
  madeAccount(away);
  int zhang = -1, li = -1;
  clientsOffThread([&] {
    zhang = open("127.0.0.1");
    li = open("127.0.0.1");
    EXPECT_TRUE(hostprobe::handshake(zhang) && hostprobe::signIn(zhang, kZhang, zhangToken));
    EXPECT_TRUE(hostprobe::handshake(li) && hostprobe::signIn(li, kLi, liToken));
  });
  ASSERT_FALSE(HasFailure());

  // Written while the host's thread is here: it reads none of it meanwhile.
  constexpr int kEach = 300;
  for (int i = 0; i < kEach; ++i) {
    ASSERT_TRUE(hostprobe::sendText(zhang, imHubTurnsText(100 + i, away.toStdString(), i)));
    ASSERT_TRUE(hostprobe::sendText(li, imHubTurnsText(1000 + i, away.toStdString(), i)));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return host->hub().hubStore().queuedCount(away) == 2 * kEach; }, 60000))
      << "stored: " << host->hub().hubStore().queuedCount(away);

  const QList<ImHubStore::Queued> queue = host->hub().hubStore().queued(away);
  ASSERT_EQ(queue.size(), 2 * kEach);
  QStringList order;  // the senders, one a message, as handled
  QHash<QString, int> next;
  int longestRun = 0, run = 0;
  for (const ImHubStore::Queued &q : queue) {
    const QString from = q.frame.value(QStringLiteral("from")).toString();
    const QString text = q.frame.value(QStringLiteral("body")).toObject().value(QStringLiteral("text")).toString();
    EXPECT_EQ(text, QStringLiteral("第%1条").arg(next[from]++)) << qPrintable(from);
    run = !order.isEmpty() && order.last() == from ? run + 1 : 1;
    longestRun = std::max(longestRun, run);
    order << from;
  }
  EXPECT_EQ(next.value(QString::fromLatin1(kZhang)), kEach);
  EXPECT_EQ(next.value(QString::fromLatin1(kLi)), kEach);
  // Neither link's 300 went in one go.
  EXPECT_LT(longestRun, kEach) << "the texts of one link handled " << longestRun << " in a row";
}

// A member's 50 texts beside a link whose 50 texts each come with 100 more
// frames (pings, pongs, or the text cut into 101 pieces), all in the
// system's buffers before the host takes a turn. Every frame counts toward
// its link's turn, so the member's texts are all handled while the other
// link has handled only a few of its own. Before, those frames were read
// without counting: each of the other link's turns took 8 of its texts and
// every frame between them, and its texts came 8 for 8 with the member's.
TEST_F(ImHubConnections, EveryFrameALinkSendsTakesItsTurn) {
  const std::string busy = "1005002";
  const std::string busyToken = madeAccount(QString::fromStdString(busy));
  const auto withFrames = [](int opcode) {
    return [opcode](const std::string &text) {
      std::string frames;
      for (int i = 0; i < 100; ++i) frames += hostprobe::frame(opcode, "");
      return frames + hostprobe::frame(0x1, text);
    };
  };
  struct Case {
    const char *name;
    std::function<std::string(const std::string &text)> send;
  };
  const Case cases[] = {
      {"pings", withFrames(0x9)},
      {"pongs", withFrames(0xA)},
      {"pieces", [](const std::string &text) {
         std::string frames = hostprobe::frame(0x1, text.substr(0, 1), false);
         for (size_t i = 1; i < 100; ++i) frames += hostprobe::frame(0x0, text.substr(i, 1), false);
         return frames + hostprobe::frame(0x0, text.substr(100));
       }},
  };
  int round = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString away = QStringLiteral("10051%1").arg(round);
    const int seqs = 10000 * ++round;  // the texts' ids, new in each round
    madeAccount(away);
    int member = -1, other = -1;
    bool signedIn = false;
    clientsOffThread([&] {
      member = open("127.0.0.1");
      other = open("127.0.0.2");
      signedIn = hostprobe::handshake(member) && hostprobe::signIn(member, kLi, liToken) &&
                 hostprobe::handshake(other) && hostprobe::signIn(other, busy, busyToken);
    });
    ASSERT_TRUE(signedIn);
    // Written while the host's thread is here: it reads none of it meanwhile.
    constexpr int kEach = 50;
    for (int i = 0; i < kEach; ++i) {
      const std::string text = imHubTurnsText(seqs + i, away.toStdString(), i);
      ASSERT_GT(text.size(), 100u);
      const std::string frames = c.send(text);
      ASSERT_EQ(::send(other, frames.data(), frames.size(), MSG_NOSIGNAL), ssize_t(frames.size()));
      ASSERT_TRUE(hostprobe::sendText(member, imHubTurnsText(seqs + 1000 + i, away.toStdString(), i)));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->hub().hubStore().queuedCount(away) == 2 * kEach; }, 60000))
        << "stored: " << host->hub().hubStore().queuedCount(away);
    int memberTexts = 0, otherTexts = 0;
    for (const ImHubStore::Queued &q : host->hub().hubStore().queued(away)) {
      if (q.frame.value(QStringLiteral("from")).toString() == QLatin1String(kLi)) ++memberTexts;
      else ++otherTexts;
      if (memberTexts == kEach) break;
    }
    EXPECT_LT(otherTexts, 8) << "the other link's texts handled before the member's last";
  }
}

// Li sends 300 texts of 60 KB to a member whose link reads nothing. Li's
// link is read no further ahead than its bound; the member's link, once it
// holds more than its bound of what it did not read, is closed while the
// others go on (Li's and 张伟's links are answered); read at last, it ends
// with the close (1008) after all it held. His texts all wait
// for him: signed in again, he gets every one in his sign-in's batches,
// however much they hold. Before, the host took in all Li sent before it
// read it, and held everything written to the member's link, however much.
TEST_F(ImHubConnections, ALinksUnreadBytesAndRepliesAreBounded) {
  const QString deaf = QStringLiteral("1005003");
  const std::string deafToken = madeAccount(deaf);
  int deafLink = -1, zhang = -1;
  clientsOffThread([&] {
    deafLink = open("127.0.0.5");
    // What the system takes for it stays small.
    const int small = 16 * 1024;
    ::setsockopt(deafLink, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    EXPECT_TRUE(hostprobe::handshake(deafLink) && hostprobe::signIn(deafLink, deaf.toStdString(), deafToken));
    zhang = open("127.0.0.1");
    EXPECT_TRUE(hostprobe::handshake(zhang) && hostprobe::signIn(zhang, kZhang, zhangToken));
  });
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(host->hub().isOnline(deaf));

  constexpr int kTexts = 300;
  const std::string longText(60000, 'a');
  std::atomic<bool> sent{false};
  qint64 mostUnread = 0;
  std::thread li([&] {
    const int fd = open("127.0.0.1");
    EXPECT_TRUE(hostprobe::handshake(fd) && hostprobe::signIn(fd, kLi, liToken));
    for (int i = 0; i < kTexts; ++i) {
      const std::string text = R"({"op":"msg","seq":)" + std::to_string(2 + i) + R"(,"id":"long-)" +
                               std::to_string(i) + R"(","to":")" + deaf.toStdString() +
                               R"(","chatType":0,"body":{"kind":1,"text":")" + longText + R"("}})";
      if (!hostprobe::sendText(fd, text)) break;
    }
    EXPECT_TRUE(imHubReplyTo(fd, 1 + kTexts).value("ok").toBool()) << "Li's last text";
    EXPECT_TRUE(imHubPings(fd, 2 + kTexts)) << "Li's link";
    sent = true;
  });
  const bool done = QTest::qWaitFor(
      [&] {
        mostUnread = std::max(mostUnread, host->hub().unreadBytes(QString::fromLatin1(kLi)));
        return sent && !host->hub().isOnline(deaf);
      },
      120000);
  li.join();
  ASSERT_TRUE(done) << "Li's texts sent: " << sent << ", the member's link still held: " << host->hub().isOnline(deaf);
  EXPECT_LE(mostUnread, ImHub::kReadAheadBytes) << "of Li's link, taken in and not read";
  EXPECT_EQ(host->hub().hubStore().queuedCount(deaf), kTexts);

  int received = 0;
  clientsOffThread([&] {
    EXPECT_EQ(imHubCloseCode(deafLink), 1008) << "the link that read nothing, once it reads";
    EXPECT_TRUE(imHubPings(zhang, 2)) << "张伟's link";
    const int again = open("127.0.0.5");
    ASSERT_TRUE(hostprobe::handshake(again) && hostprobe::signIn(again, deaf.toStdString(), deafToken));
    // The app confirms each batch as it comes.
    for (int seq = 10; const std::optional<std::string> text = hostprobe::readText(again);) {
      const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
      if (frame.value("op") != "offline") continue;
      QJsonArray qids;
      for (const QJsonValue &item : frame.value("items").toArray()) {
        received += item.toObject().value("from") == QLatin1String(kLi);
        qids.append(item.toObject().value("qid"));
      }
      const QJsonObject ack{{"op", "ack"}, {"seq", ++seq}, {"qids", qids}};
      ASSERT_TRUE(hostprobe::sendText(again, QJsonDocument(ack).toJson(QJsonDocument::Compact).toStdString()));
      if (frame.value("last").toBool()) {
        EXPECT_TRUE(imHubReplyTo(again, seq).value("ok").toBool()) << "the last batch's confirmation";
        break;
      }
    }
  });
  EXPECT_EQ(received, kTexts);
  EXPECT_EQ(host->hub().hubStore().queuedCount(deaf), 0);
}

// Li's link sends 500 pings, then the acknowledgement of the three texts
// queued for him, and closes its side, all before the host takes a turn: the
// host reads the rest of what it sent before it lets the link go, so the three
// are confirmed and not sent again.
TEST_F(ImHubConnections, WhatALinkSentBeforeItClosedIsAllHandled) {
  int zhang = -1, li = -1;
  clientsOffThread([&] {
    zhang = open("127.0.0.1");
    ASSERT_TRUE(hostprobe::handshake(zhang) && hostprobe::signIn(zhang, kZhang, zhangToken));
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(hostprobe::sendText(zhang, imHubTurnsText(2 + i, kLi, i)));
      ASSERT_TRUE(imHubReplyTo(zhang, 2 + i).value("ok").toBool()) << "text " << i;
    }
    li = open("127.0.0.1");
    ASSERT_TRUE(hostprobe::handshake(li) && hostprobe::signIn(li, kLi, liToken));
  });
  ASSERT_FALSE(HasFailure());
  const QString me = QString::fromLatin1(kLi);
  QJsonArray qids;
  for (const ImHubStore::Queued &q : host->hub().hubStore().queued(me)) qids.append(q.qid);
  ASSERT_EQ(qids.size(), 3);

  for (int i = 0; i < 500; ++i)
    ASSERT_TRUE(hostprobe::sendText(li, R"({"op":"ping","seq":)" + std::to_string(10 + i) + "}"));
  const QJsonObject ack{{"op", "ack"}, {"seq", 600}, {"qids", qids}};
  ASSERT_TRUE(hostprobe::sendText(li, QJsonDocument(ack).toJson(QJsonDocument::Compact).toStdString()));
  ASSERT_EQ(::shutdown(li, SHUT_WR), 0);

  ASSERT_TRUE(QTest::qWaitFor([&] { return host->hub().heldConnections() == 1; }, 60000)) << "Li's link let go";
  EXPECT_EQ(host->hub().hubStore().queuedCount(me), 0) << "the acknowledged texts are still queued";
}

}  // namespace
