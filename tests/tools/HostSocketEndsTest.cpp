// The stalled-host tests find a held frame in the system's table of
// connections (/proc/net/tcp). On a busy machine (every test program at once,
// and the closed connections they leave) that table runs to thousands of
// lines; a host end listed after the 8,191st socket must count as well.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "HostSocketEnds.h"
#include "TestSupport.h"

namespace {

// Sockets of the test, closed with a reset so they leave nothing behind in
// the table for the programs that run beside it.
struct OpenSockets {
  std::vector<int> fds;
  ~OpenSockets() {
    const linger none{1, 0};
    for (int fd : fds) {
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &none, sizeof none);
      ::close(fd);
    }
  }
};

TEST(HostSocketEndsTest, EveryHostEndCountsHoweverLongTheTableOfConnections) {
  // 4,500 connections list 9,001 sockets of their own, past the 8,191 a
  // line-by-line read of the table stopped at.
  constexpr int kConnections = 4500;
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  const rlim_t needed = 2 * kConnections + 64;
  if (files.rlim_cur < needed) {
    if (files.rlim_max < needed) GTEST_SKIP() << "the descriptor limit is below " << needed;
    rlimit raised = files;
    raised.rlim_cur = needed;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
  }
  struct RestoreLimit {
    rlimit was;
    ~RestoreLimit() { ::setrlimit(RLIMIT_NOFILE, &was); }
  } restore{files};

  OpenSockets sockets;
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockets.fds.push_back(listener);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(listener, 64), 0);
  socklen_t length = sizeof at;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&at), &length), 0);
  const quint16 port = ntohs(at.sin_port);

  // Each connection's client sends one byte its host end never reads.
  for (int i = 0; i < kConnections; ++i) {
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0) << "connection " << i;
    sockets.fds.push_back(client);
    ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr *>(&at), sizeof at), 0) << "connection " << i;
    const int host = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(host, 0) << "connection " << i;
    sockets.fds.push_back(host);
    ASSERT_EQ(::send(client, "x", 1, 0), 1) << "connection " << i;
  }

  // Each once, with its byte (a read may miss one the system moved meanwhile:
  // the next one sees it).
  size_t seen = 0;
  qint64 unread = 0;
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    const std::vector<hostends::HostEnd> ends = hostends::hostEndsOn(port);
    seen = ends.size();
    unread = 0;
    for (const hostends::HostEnd &e : ends) unread += e.unread;
    return seen == size_t(kConnections) && unread == kConnections;
  })) << "host ends seen " << seen << " holding " << unread << " bytes unread, of " << kConnections;
}

}  // namespace
