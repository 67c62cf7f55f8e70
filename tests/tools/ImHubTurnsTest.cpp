// How the messaging host reads its links at the turns of its loop: a link
// whose buffer is full to the bytes it reads ahead and ends in a cut frame is
// read on once the rest is in the system (a member's acknowledgements in a
// burst of texts from many peers are all read), one turn's pings get one
// pong, and a link heard after a quiet spell is read at the next turn, ahead
// of the links that use their whole share. The clients are plain blocking
// sockets; what the Qt thread writes before it turns is in the system when
// the host reads.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <linux/sockios.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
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
#include "TestSupport.h"

namespace {

// Waits, without turning the host's thread, until the host's system has taken
// everything sent on the link (nothing left unacknowledged): on a loaded
// machine the loopback hands a sent frame over later, and the host would
// otherwise turn on before it is there to be read.
bool takenByHost(int fd) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    int unacknowledged = 0;
    if (::ioctl(fd, SIOCOUTQ, &unacknowledged) != 0) return false;
    if (unacknowledged == 0) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// The host's next frame on the link, its opcode and payload; none when the
// link ends or the wait for it times out.
std::optional<std::pair<int, std::string>> turnsNextFrame(int fd) {
  const auto take = [fd](char *into, size_t size) {
    for (size_t at = 0; at < size;) {
      const ssize_t n = ::recv(fd, into + at, size - at, 0);
      if (n <= 0) return false;
      at += size_t(n);
    }
    return true;
  };
  unsigned char head[2];
  if (!take(reinterpret_cast<char *>(head), 2)) return std::nullopt;
  std::uint64_t length = head[1] & 0x7F;
  if (length >= 126) {
    unsigned char more[8];
    const size_t n = length == 126 ? 2 : 8;
    if (!take(reinterpret_cast<char *>(more), n)) return std::nullopt;
    length = 0;
    for (size_t i = 0; i < n; ++i) length = length << 8 | more[i];
  }
  std::string payload(size_t(length), '\0');
  if (length && !take(payload.data(), payload.size())) return std::nullopt;
  return std::make_pair(head[0] & 0x0F, payload);
}

// A JSON object's text padded with spaces before its end to `bytes`.
std::string turnsPadded(std::string json, size_t bytes) {
  EXPECT_LE(json.size(), bytes) << json;
  json.insert(json.size() - 1, bytes - std::min(bytes, json.size()), ' ');
  return json;
}

// A text from the app to `to`, its id made of `tag` and seq.
std::string turnsText(const std::string &tag, int seq, const std::string &to) {
  return R"({"op":"msg","seq":)" + std::to_string(seq) + R"(,"id":")" + tag + "-" + std::to_string(seq) +
         R"(","to":")" + to + R"(","chatType":0,"body":{"kind":1,"text":"第)" + std::to_string(seq) + R"(条"}})";
}

// A reply's seq, or -1 for any other frame.
int turnsReplySeq(const std::string &text) {
  const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
  return frame.value("op") == "reply" && frame.value("ok").toBool() ? frame.value("seq").toInt() : -1;
}

class ImHubTurns : public SignedInRoutes {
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
  int open(const std::string &from) {
    const int fd = hostprobe::connectFrom(host->wsPort(), from, 30000);
    if (fd >= 0) opened.push_back(fd);
    return fd;
  }
  // Messaging accounts made by a script, `first` on, each with a live API
  // session: their ids and tokens.
  std::vector<std::pair<std::string, std::string>> madeAccounts(int first, int count) {
    std::vector<std::pair<std::string, std::string>> made;
    for (int i = 0; i < count; ++i) {
      const QString id = QString::number(first + i);
      EXPECT_EQ(host->accounts().registerAccount(id, QString::fromUtf8(BuildConfig::kImPassword)),
                ImAccountBook::Result::Ok);
      made.emplace_back(id.toStdString(), AccountRoutes::openSession(host->store(), id).toStdString());
    }
    return made;
  }
  // A signed-in link of each account, from addresses 127.0.<block>.1 on;
  // -1 for one that did not sign in.
  std::vector<int> signedIn(const std::vector<std::pair<std::string, std::string>> &accounts, int block) {
    std::vector<int> links;
    clientsOffThread([&] {
      for (size_t i = 0; i < accounts.size(); ++i) {
        const int fd = open("127.0." + std::to_string(block) + "." + std::to_string(1 + i));
        const bool in = fd >= 0 && hostprobe::handshake(fd) && hostprobe::signIn(fd, accounts[i].first, accounts[i].second);
        links.push_back(in ? fd : -1);
      }
    });
    for (size_t i = 0; i < links.size(); ++i) EXPECT_GE(links[i], 0) << accounts[i].first << "'s link";
    return links;
  }
  std::vector<int> opened;
};

// Li's link sends pings of the protocol, all of one length, 32 more than the
// bytes the host reads ahead hold, beside 16 links each sending thousands of
// WebSocket pings, whose turns come between his: his buffer is full to the
// bound when the system tells of more, so his socket stops taking it, and the
// bound's edge cuts one of his frames, the same way each time (the length is
// chosen for it). Every one of his pings is answered. Before, a buffer full to
// the bound that ended in one byte of a frame, or in its head and part of its
// text, was never read again, and nothing after it was answered.
TEST_F(ImHubTurns, AFrameCutAtTheReadAheadBoundIsReadOnceItsRestComes) {
  struct Case {
    const char *cut;
    qint64 frameBytes;  // its head (8 bytes) and text
    qint64 kept;        // of the cut frame, what the bound holds
  };
  const Case cases[] = {
      {"one byte of it", 255, 1},
      {"part of its head", 923, 3},
      {"its head and part of its text", 200, 136},
  };
  const auto busy = madeAccounts(900100, 16);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cut);
    ASSERT_EQ(ImHub::kReadAheadBytes % c.frameBytes, c.kept) << "the bound's edge no longer cuts as the case says";
    const std::vector<int> pingers = signedIn(busy, 1);
    ASSERT_EQ(std::count(pingers.begin(), pingers.end(), -1), 0);
    int li = -1;
    bool liIn = false;
    clientsOffThread([&] {
      li = open("127.0.0.1");
      liIn = li >= 0 && hostprobe::handshake(li) && hostprobe::signIn(li, kLi, liToken);
    });
    ASSERT_TRUE(liIn) << "Li's sign-in";
    // Written while the host's thread is here: each holds more than his
    // whole burst takes turns for.
    std::string pings;
    for (int i = 0; i < 2000; ++i) pings += hostprobe::frame(0x9, "");
    for (int fd : pingers) ASSERT_EQ(::send(fd, pings.data(), pings.size(), MSG_NOSIGNAL), ssize_t(pings.size()));

    const int count = int(ImHub::kReadAheadBytes / c.frameBytes) + 32;
    int answered = 0;
    clientsOffThread([&] {
      for (int seq = 2; seq < 2 + count; ++seq) {
        const std::string frame =
            hostprobe::frame(0x1, turnsPadded(R"({"op":"ping","seq":)" + std::to_string(seq) + "}", size_t(c.frameBytes) - 8));
        ASSERT_EQ(qint64(frame.size()), c.frameBytes);
        ASSERT_EQ(::send(li, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size())) << "ping " << seq;
      }
      while (answered < count) {
        const std::optional<std::string> text = hostprobe::readText(li);
        if (!text) break;
        answered += turnsReplySeq(*text) == 2 + answered;
      }
    });
    EXPECT_EQ(answered, count) << "Li's pings answered";
    for (int fd : pingers) ::shutdown(fd, SHUT_RDWR);
    ::shutdown(li, SHUT_RDWR);
  }
}

// The burst's shape, scaled down: 20 peers' links each send 张伟 100 texts,
// all in the system before the host's thread turns, and his link acknowledges
// each text as it comes, every acknowledgement of one length (so the bound's
// edge cuts one the same way each time). The host reads his link a share at a
// time between the peers' shares, so his acknowledgements wait beyond the
// bytes it reads ahead; all are read, and his queue ends empty. Before, once
// his buffer was full to the bound and ended in a cut acknowledgement, his
// link was never read again: the burst never ended (the app's burst of 20,000
// from 200 peers stopped so, every round).
TEST_F(ImHubTurns, AMembersAcknowledgementsInABurstFromManyPeersAreAllRead) {
  constexpr int kPeers = 20, kEach = 100, kTexts = kPeers * kEach;
  constexpr size_t kAckBytes = 48;  // its head (6 bytes) and text
  ASSERT_GE(ImHub::kReadAheadBytes % qint64(kAckBytes), 14) << "the bound's edge no longer cuts an acknowledgement's text";
  const auto peers = madeAccounts(900200, kPeers);
  const std::vector<int> links = signedIn(peers, 2);
  int zhang = -1;
  clientsOffThread([&] {
    zhang = open("127.0.0.1");
    EXPECT_TRUE(zhang >= 0 && hostprobe::handshake(zhang) && hostprobe::signIn(zhang, kZhang, zhangToken));
  });
  ASSERT_FALSE(HasFailure());

  // His app: one thread takes what comes, another sends the acknowledgements.
  std::atomic<int> received{0};
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<qint64> toAck;
  bool readerDone = false;
  std::thread reader([&] {
    while (received < kTexts) {
      const std::optional<std::string> text = hostprobe::readText(zhang);
      if (!text) break;
      const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
      if (frame.value("op") != "msg") continue;
      ++received;
      std::lock_guard<std::mutex> lock(mutex);
      toAck.push_back(frame.value("qid").toInteger());
      wake.notify_one();
    }
    std::lock_guard<std::mutex> lock(mutex);
    readerDone = true;
    wake.notify_one();
  });
  std::thread writer([&] {
    for (int seq = 2;; ++seq) {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [&] { return readerDone || !toAck.empty(); });
      if (toAck.empty()) return;
      const qint64 qid = toAck.front();
      toAck.pop_front();
      lock.unlock();
      const std::string ack = turnsPadded(
          R"({"op":"ack","seq":)" + std::to_string(seq) + R"(,"qids":[)" + std::to_string(qid) + "]}", kAckBytes - 6);
      if (!hostprobe::sendText(zhang, ack)) return;
    }
  });
  // Written while the host's thread is here.
  for (int p = 0; p < kPeers; ++p)
    for (int i = 0; i < kEach; ++i)
      ASSERT_TRUE(hostprobe::sendText(links[size_t(p)], turnsText("burst" + std::to_string(p), 2 + i, kZhang)));

  qint64 mostWaiting = 0;
  const bool done = TestSupport::waitUntil(
      [&] {
        mostWaiting = std::max(mostWaiting, host->hub().waitingBytes(QString::fromLatin1(kZhang)));
        return received == kTexts && host->hub().hubStore().queuedCount(QString::fromLatin1(kZhang)) == 0;
      },
      90000);
  ::shutdown(zhang, SHUT_RDWR);
  reader.join();
  writer.join();
  EXPECT_TRUE(done) << "texts received " << received << " of " << kTexts << ", left unacknowledged at the host "
                    << host->hub().hubStore().queuedCount(QString::fromLatin1(kZhang));
  EXPECT_GT(mostWaiting, ImHub::kReadAheadBytes) << "his link's bytes waiting to be read, at the most";
}

// Li's link sends 320 WebSocket pings, each with its number, then a ping of
// the protocol, all before the host's thread turns. His link reads 32
// control frames a turn, and a turn's pings get one pong, the latest's: at
// most 10 pongs, the last for the last ping. Before, every ping had a pong
// of its own: a link's pings made the host write as much as they sent.
TEST_F(ImHubTurns, ATurnsPingsGetOnePong) {
  int li = -1;
  clientsOffThread([&] {
    li = open("127.0.0.1");
    EXPECT_TRUE(li >= 0 && hostprobe::handshake(li) && hostprobe::signIn(li, kLi, liToken));
  });
  ASSERT_FALSE(HasFailure());
  constexpr int kPings = 320;
  std::string frames;
  for (int i = 0; i < kPings; ++i) frames += hostprobe::frame(0x9, "p" + std::to_string(i));
  frames += hostprobe::frame(0x1, R"({"op":"ping","seq":2})");
  ASSERT_EQ(::send(li, frames.data(), frames.size(), MSG_NOSIGNAL), ssize_t(frames.size()));

  std::vector<std::string> pongs;
  bool answered = false;
  clientsOffThread([&] {
    while (const auto frame = turnsNextFrame(li)) {
      if (frame->first == 0xA) pongs.push_back(frame->second);
      if (frame->first == 0x1 && turnsReplySeq(frame->second) == 2) {
        answered = true;
        break;
      }
    }
  });
  ASSERT_TRUE(answered) << "the reply to the protocol's ping";
  ASSERT_FALSE(pongs.empty());
  EXPECT_LE(pongs.size(), size_t(kPings / 32)) << "pongs for " << kPings << " pings";
  EXPECT_EQ(pongs.back(), "p" + std::to_string(kPings - 1)) << "the last pong answers the latest ping";
}

// 24 links each have 60 texts for a member who is away, all in the system
// before the host's thread turns. Once each has had its turns and waits
// behind the others, Li, quiet until then, sends one text: it is handled at
// the next turn of the loop once the host hears of it, so a few turns' worth
// of theirs at most come before it (two in a quiet process; on a loaded
// machine the host turned up to twice more before its socket told it, so
// the bound is four turns, 128). Before, a link heard after a quiet spell
// queued behind every busy one, and his text waited for a share of each
// (192).
TEST_F(ImHubTurns, ALinkHeardAfterAQuietSpellIsReadAtTheNextTurn) {
  constexpr int kBusy = 24, kEach = 60;
  const auto busy = madeAccounts(900300, kBusy);
  const std::string away = "900400", otherAway = "900401";
  madeAccounts(900400, 2);
  const std::vector<int> links = signedIn(busy, 3);
  int li = -1;
  clientsOffThread([&] {
    li = open("127.0.0.1");
    EXPECT_TRUE(li >= 0 && hostprobe::handshake(li) && hostprobe::signIn(li, kLi, liToken));
  });
  ASSERT_FALSE(HasFailure());
  for (int b = 0; b < kBusy; ++b)
    for (int i = 0; i < kEach; ++i)
      ASSERT_TRUE(hostprobe::sendText(links[size_t(b)], turnsText("busy" + std::to_string(b), 2 + i, away)));

  ImHubStore &store = host->hub().hubStore();
  const QString awayId = QString::fromStdString(away), otherId = QString::fromStdString(otherAway);
  // Every link has had two shares: each waits its turn behind the others.
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.queuedCount(awayId) >= 2 * kBusy * 8; }, 60000))
      << "handled " << store.queuedCount(awayId);
  const int before = store.queuedCount(awayId);
  ASSERT_LE(before, kBusy * kEach - kBusy * 8) << "the busy links have too little left";
  ASSERT_TRUE(hostprobe::sendText(li, turnsText("quiet", 2, otherAway)));
  ASSERT_TRUE(takenByHost(li)) << "Li's text never reached the host's system";
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.queuedCount(otherId) == 1; }, 60000)) << "Li's text";
  const qint64 liQid = store.queued(otherId).front().qid;
  const QList<ImHubStore::Queued> theirs = store.queued(awayId);
  const auto ahead = std::count_if(theirs.begin() + before, theirs.end(),
                                   [&](const ImHubStore::Queued &q) { return q.qid < liQid; });
  EXPECT_LE(ahead, 128) << "the busy links' texts handled after Li sent his and before it";
}

// Twelve links each have 100 texts for a member who is away, and a hundred
// links that did not sign in yet each send the first byte of a frame, all in
// the system before the host's thread turns; then Li, quiet until then,
// sends one text. The hundred are heard at once and have nothing whole to
// read: they take no turn from the busy links, and Li's text is handled at
// the next turn once the host hears of it, with a few turns' worth of theirs
// at most before it (four turns, 128, as above).
// Before, each of them handed the turn to a busy link's share (8 texts), as
// did each new link of a thousand handshakes made at once: Li's text waited
// for 800, and a member's sign-in beside a flood waited past its time.
TEST_F(ImHubTurns, LinksWithNothingWholeToReadTakeNoTurnFromBusyOnes) {
  StandinLimits limits;
  limits.messagingConnections = 400;
  limits.messagingConnectionsPerBlock = 200;
  limits.messagingSignIn = std::chrono::seconds(60);
  restart(limits);
  constexpr int kBusy = 12, kEach = 100, kNew = 100;
  const auto busy = madeAccounts(900500, kBusy);
  const std::string away = "900600", otherAway = "900601";
  madeAccounts(900600, 2);
  const std::vector<int> links = signedIn(busy, 4);
  ASSERT_EQ(std::count(links.begin(), links.end(), -1), 0);
  std::vector<int> fresh;
  int li = -1;
  bool liIn = false;
  clientsOffThread([&] {
    for (int i = 0; i < kNew; ++i) {
      const int fd = open("127.0.5." + std::to_string(1 + i));
      if (fd >= 0 && hostprobe::handshake(fd)) fresh.push_back(fd);
    }
    // His link is made after theirs: the system tells of it after them.
    li = open("127.0.0.1");
    liIn = li >= 0 && hostprobe::handshake(li) && hostprobe::signIn(li, kLi, liToken);
  });
  ASSERT_EQ(fresh.size(), size_t(kNew)) << "handshakes";
  ASSERT_TRUE(liIn) << "Li's sign-in";
  for (int b = 0; b < kBusy; ++b)
    for (int i = 0; i < kEach; ++i)
      ASSERT_TRUE(hostprobe::sendText(links[size_t(b)], turnsText("busy" + std::to_string(b), 2 + i, away)));

  ImHubStore &store = host->hub().hubStore();
  const QString awayId = QString::fromStdString(away), otherId = QString::fromStdString(otherAway);
  // Every busy link has had two shares: each waits its turn behind the others.
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.queuedCount(awayId) >= 2 * kBusy * 8; }, 60000))
      << "handled " << store.queuedCount(awayId);
  const int before = store.queuedCount(awayId);
  ASSERT_LE(before, kBusy * kEach - 8 * kNew) << "the busy links have too little left";
  const std::string firstByte(1, char(0x81));
  for (int fd : fresh) ASSERT_EQ(::send(fd, firstByte.data(), 1, MSG_NOSIGNAL), 1);
  for (int fd : fresh) ASSERT_TRUE(takenByHost(fd));
  ASSERT_TRUE(hostprobe::sendText(li, turnsText("quiet", 2, otherAway)));
  ASSERT_TRUE(takenByHost(li)) << "Li's text never reached the host's system";
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.queuedCount(otherId) == 1; }, 60000)) << "Li's text";
  const qint64 liQid = store.queued(otherId).front().qid;
  const QList<ImHubStore::Queued> theirs = store.queued(awayId);
  const auto ahead = std::count_if(theirs.begin() + before, theirs.end(),
                                   [&](const ImHubStore::Queued &q) { return q.qid < liQid; });
  EXPECT_LE(ahead, 128) << "the busy links' texts handled after Li sent his and before it";
}

// Li's sign-in comes within his time to sign in (two seconds here), but the
// host's thread does not turn until that time has passed (here it sleeps):
// at the deadline his sign-in waits to be read, and it is read then, not
// closed unanswered; his link stays and is answered. Before, the deadline
// closed every link not signed in, whatever it had sent.
TEST_F(ImHubTurns, ASignInThatCameInTimeIsReadAtTheDeadlineNotClosed) {
  StandinLimits limits;
  limits.messagingSignIn = std::chrono::seconds(2);
  restart(limits);
  const auto connected = std::chrono::steady_clock::now();
  int li = -1;
  bool upgraded = false;
  clientsOffThread([&] {
    li = open("127.0.0.1");
    upgraded = li >= 0 && hostprobe::handshake(li);
  });
  ASSERT_TRUE(upgraded) << "Li's handshake";
  ASSERT_LT(std::chrono::steady_clock::now() - connected, limits.messagingSignIn)
      << "the handshake took the whole time to sign in";
  const QJsonObject login{{"op", "login"},
                          {"seq", 1},
                          {"account", kLi},
                          {"password", QString::fromUtf8(BuildConfig::kImPassword)},
                          {"appKey", QString::fromUtf8(BuildConfig::kImAppKey)},
                          {"token", QString::fromStdString(liToken)}};
  ASSERT_TRUE(hostprobe::sendText(li, QJsonDocument(login).toJson(QJsonDocument::Compact).toStdString()));
  // The host's thread is here: nothing is read until the deadline has passed.
  std::this_thread::sleep_until(connected + limits.messagingSignIn + milliseconds(500));

  bool signedIn = false, answered = false;
  clientsOffThread([&] {
    while (const std::optional<std::string> text = hostprobe::readText(li)) {
      if (turnsReplySeq(*text) == 1) {
        signedIn = true;
        break;
      }
    }
    answered = signedIn && hostprobe::sendText(li, R"({"op":"ping","seq":2})") && [&] {
      while (const std::optional<std::string> text = hostprobe::readText(li))
        if (turnsReplySeq(*text) == 2) return true;
      return false;
    }();
  });
  EXPECT_TRUE(signedIn) << "Li's sign-in, read at the deadline";
  EXPECT_TRUE(answered) << "his link after it";
  EXPECT_TRUE(host->hub().isOnline(QString::fromLatin1(kLi)));
}

// The combined flood, scaled down: 10 accounts a script made flood texts (to
// one more, never signed in), and then 600 finished handshakes from 60 blocks
// come at once and never sign in. Right after them 张伟 signs in and sends
// 李娜 (signed in before them) a text: he is answered, his text reaches her,
// and between his sending and his text the host handles at most a turn's
// worth of the flood's texts and two shares of each flooding link (one when
// it comes back as a quiet link, one busy share beside it): 192. Before,
// each of the new links, read ahead of the flood, handed the turn to a
// flooding link's share: his sign-in and text waited for thousands of the
// flood's texts (2,000 handshakes beside 50 flooding accounts held a
// member's sign-in past its time).
TEST_F(ImHubTurns, AMemberSignsInAndIsHeardBesideHandshakesAndATextFlood) {
  constexpr int kHandshakes = 600, kFlooders = 10;
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  ASSERT_GE(files.rlim_cur, rlim_t(2 * kHandshakes + 500)) << "this process may open too few descriptors";
  StandinLimits limits;
  limits.messagingConnections = 2000;
  limits.messagingConnectionsPerBlock = 500;
  limits.messagingSignIn = std::chrono::seconds(60);
  restart(limits);
  const auto made = madeAccounts(900700, kFlooders + 1);
  int li = -1;
  bool liIn = false;
  clientsOffThread([&] {
    li = open("127.0.0.1");
    liIn = li >= 0 && hostprobe::handshake(li) && hostprobe::signIn(li, kLi, liToken);
  });
  ASSERT_TRUE(liIn) << "李娜's sign-in";

  hostflood::Flood flood(host->wsPort(), hostflood::Frames::Text, made.back().first, false);
  for (int i = 0; i < kFlooders; ++i)
    flood.add(made[size_t(i)].first, made[size_t(i)].second, "127.0.6." + std::to_string(1 + i));
  std::atomic<bool> stop{false};
  std::thread flooding([&] { flood.run(stop); });
  ImHubStore &store = host->hub().hubStore();
  const QString target = QString::fromStdString(made.back().first);
  // Every flooding link has had its shares and waits its turn behind the others.
  EXPECT_TRUE(QTest::qWaitFor([&] { return store.queuedCount(target) >= 2 * kFlooders * 8; }, 60000))
      << "the flood's texts handled: " << store.queuedCount(target);
  hostload::Load load(host->httpPort(), host->wsPort(), std::chrono::seconds(1), milliseconds(0));
  for (int i = 0; i < kHandshakes; ++i)
    load.add(hostload::Kind::WsIdle, "127.0." + std::to_string(10 + i % 60) + "." + std::to_string(1 + i / 60), 1);
  std::thread handshakes([&] { load.run(stop); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return load.counts().handshakes >= size_t(kHandshakes); }, 60000))
      << "handshakes answered: " << load.counts().handshakes;

  int zhang = -1;
  bool upgraded = false;
  clientsOffThread([&] {
    zhang = open("127.0.0.1");
    upgraded = zhang >= 0 && hostprobe::handshake(zhang);
  });
  ASSERT_TRUE(upgraded) << "张伟's handshake";
  // His sign-in and his text go together, while the host's thread is here.
  const QJsonObject login{{"op", "login"},
                          {"seq", 1},
                          {"account", kZhang},
                          {"password", QString::fromUtf8(BuildConfig::kImPassword)},
                          {"appKey", QString::fromUtf8(BuildConfig::kImAppKey)},
                          {"token", QString::fromStdString(zhangToken)}};
  const int before = store.queuedCount(target);
  ASSERT_TRUE(hostprobe::sendText(zhang, QJsonDocument(login).toJson(QJsonDocument::Compact).toStdString()));
  ASSERT_TRUE(hostprobe::sendText(zhang, turnsText("beside", 2, kLi)));
  bool signedIn = false, heard = false;
  clientsOffThread([&] {
    while (const std::optional<std::string> text = hostprobe::readText(zhang))
      if (turnsReplySeq(*text) == 1) {
        signedIn = true;
        break;
      }
    while (const std::optional<std::string> text = hostprobe::readText(li)) {
      const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
      if (frame.value("op") == "msg" && frame.value("id") == "beside-2") {
        heard = true;
        break;
      }
    }
  });
  stop = true;
  flooding.join();
  handshakes.join();
  EXPECT_TRUE(signedIn) << "张伟's sign-in";
  ASSERT_TRUE(heard) << "his text, at 李娜's link";
  const QList<ImHubStore::Queued> his = store.queued(QString::fromLatin1(kLi));
  ASSERT_EQ(his.size(), 1);
  const QList<ImHubStore::Queued> theirs = store.queued(target);
  const auto ahead = std::count_if(theirs.begin() + before, theirs.end(),
                                   [&](const ImHubStore::Queued &q) { return q.qid < his.front().qid; });
  EXPECT_LE(ahead, 2 * kFlooders * 8 + 32)
      << "the flood's texts handled after he sent his sign-in and text, and before his text";
}

// 300 finished handshakes from five blocks never sign in but one, the
// 250th, whose sign-in comes in time while the host's thread does not turn
// until every one's time has passed (here it sleeps). They run out together
// and are closed a few a turn: every one of the others is closed in the
// end, and his sign-in, far past the first turn's closes, is read before his
// link is judged: he is answered, and the host holds his link alone.
TEST_F(ImHubTurns, ConnectionsThatRunOutTogetherAreAllClosedAndASignInAmongThemIsRead) {
  constexpr int kLinks = 300, kHis = 249;
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  ASSERT_GE(files.rlim_cur, rlim_t(2 * kLinks + 200)) << "this process may open too few descriptors";
  StandinLimits limits;
  limits.messagingConnections = 1000;
  limits.messagingConnectionsPerBlock = 500;
  limits.messagingSignIn = std::chrono::seconds(4);
  restart(limits);
  std::vector<int> links;
  std::chrono::steady_clock::time_point hisStart;
  clientsOffThread([&] {
    for (int i = 0; i < kLinks; ++i) {
      if (i == kHis) hisStart = std::chrono::steady_clock::now();
      const int fd = open("127.0." + std::to_string(20 + i % 5) + "." + std::to_string(1 + i / 5));
      if (fd < 0 || !hostprobe::handshake(fd)) return;
      links.push_back(fd);
    }
  });
  ASSERT_EQ(links.size(), size_t(kLinks)) << "handshakes";
  const auto upgraded = std::chrono::steady_clock::now();
  ASSERT_LT(upgraded - hisStart, limits.messagingSignIn) << "his handshake took the whole time to sign in";
  const QJsonObject login{{"op", "login"},
                          {"seq", 1},
                          {"account", kLi},
                          {"password", QString::fromUtf8(BuildConfig::kImPassword)},
                          {"appKey", QString::fromUtf8(BuildConfig::kImAppKey)},
                          {"token", QString::fromStdString(liToken)}};
  const int li = links[size_t(kHis)];
  ASSERT_TRUE(hostprobe::sendText(li, QJsonDocument(login).toJson(QJsonDocument::Compact).toStdString()));
  // The host's thread is here: every link's time runs out before it turns.
  std::this_thread::sleep_until(upgraded + limits.messagingSignIn + milliseconds(500));

  ASSERT_TRUE(TestSupport::waitUntil([&] { return host->hub().heldConnections() == 1; }, 30000))
      << "connections held: " << host->hub().heldConnections();
  EXPECT_EQ(host->hub().connectionsNotSignedIn(), 0u);
  bool signedIn = false, answered = false;
  int closed = 0;
  clientsOffThread([&] {
    while (const std::optional<std::string> text = hostprobe::readText(li))
      if (turnsReplySeq(*text) == 1) {
        signedIn = true;
        break;
      }
    answered = signedIn && hostprobe::sendText(li, R"({"op":"ping","seq":2})") && [&] {
      while (const std::optional<std::string> text = hostprobe::readText(li))
        if (turnsReplySeq(*text) == 2) return true;
      return false;
    }();
    for (int fd : links) {
      if (fd == li) continue;
      pollfd p{fd, POLLIN, 0};
      char byte = 0;
      closed += ::poll(&p, 1, 5000) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
    }
  });
  EXPECT_TRUE(signedIn) << "his sign-in, read when his time ran out";
  EXPECT_TRUE(answered) << "his link after it";
  EXPECT_EQ(closed, kLinks - 1) << "the others closed";
}

}  // namespace
