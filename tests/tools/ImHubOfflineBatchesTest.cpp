// A sign-in's queue goes out a frame at a time as its link takes it: an
// account with a large queue that signs in again and again on links that
// never read holds a frame or two of the host's memory, never the queue (each
// sign-in held all of it, and a kicked link kept it); a link that reads gets
// everything once, in order, the last frame saying so, with what came for it
// meanwhile after the queue. The clients are plain blocking sockets, run off
// the Qt thread that serves the in-process host.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ClientsOffThread.h"
#include "AccountRoutes.h"
#include "BuildConfig.h"
#include "HostProbe.h"
#include "ImAccountBook.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "SignedInRoutes.h"

namespace {

class ImHubOfflineBatches : public SignedInRoutes {
 protected:
  void TearDown() override {
    for (int fd : opened) ::close(fd);
  }
  int open() {
    const int fd = hostprobe::connectFrom(host->wsPort(), "127.0.0.7", 30000);
    if (fd >= 0) opened.push_back(fd);
    return fd;
  }
  std::vector<int> opened;
};

// 40 texts of 900 KB wait for an account (36 MB). It signs in ten times, each
// on a link that takes almost nothing and never reads, each sign-in kicking
// the one before: after every sign-in the host holds at most a few frames'
// bytes unsent over all its links. Before, each sign-in wrote the whole queue
// to its link and a kicked link kept it: hundreds of MB. Then Li's text comes
// while the account signs in once more on a link that reads: it gets the 40
// once each in order, the last frame saying so, and Li's text after them.
TEST_F(ImHubOfflineBatches, ALargeQueueSignedInAgainAndAgainHoldsAFrameOfMemory) {
  const QString deaf = QStringLiteral("1005007");
  ASSERT_EQ(host->accounts().registerAccount(deaf, QString::fromUtf8(BuildConfig::kImPassword)), ImAccountBook::Result::Ok);
  const std::string token = AccountRoutes::openSession(host->store(), deaf).toStdString();
  constexpr int kTexts = 40;
  const QString text(900 * 1024, QLatin1Char('a'));
  QList<ImHubStore::Queued> queued;
  for (int i = 0; i < kTexts; ++i)
    queued.append({deaf,
                   {{"op", "msg"}, {"id", QStringLiteral("big-%1").arg(i)}, {"from", kLi}, {"to", deaf}, {"chatType", 0},
                    {"time", 1000 + i}, {"body", QJsonObject{{"kind", 1}, {"text", text}}}, {"ext", QJsonObject{}}},
                   0});
  ASSERT_TRUE(host->hub().hubStore().enqueue(queued));

  qint64 most = 0;
  for (int round = 0; round < 10; ++round) {
    int link = -1;
    clientsOffThread([&] {
      link = open();
      // What the system takes for it stays small.
      const int small = 16 * 1024;
      ::setsockopt(link, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      EXPECT_TRUE(hostprobe::handshake(link) && hostprobe::signIn(link, deaf.toStdString(), token)) << round;
    });
    ASSERT_FALSE(HasFailure());
    // The sign-in's reply is read: its queue has gone out as far as it goes.
    most = std::max(most, host->hub().unsentInAll());
  }
  EXPECT_LE(most, 3 * ImHub::kOfflineBatchBytes) << "of " << kTexts << " texts of 900 KB, over ten sign-ins";
  EXPECT_EQ(host->hub().hubStore().queuedCount(deaf), kTexts) << "nothing was taken";

  QStringList ids;
  QList<qint64> qids;
  int lastFrames = 0;
  int reader = -1;
  clientsOffThread([&] {
    reader = open();
    ASSERT_TRUE(hostprobe::handshake(reader) && hostprobe::signIn(reader, deaf.toStdString(), token));
    // Li writes while the queue goes out: his text comes after it.
    const int li = open();
    ASSERT_TRUE(hostprobe::handshake(li) && hostprobe::signIn(li, kLi, liToken));
    ASSERT_TRUE(hostprobe::sendText(li, R"({"op":"msg","seq":2,"id":"meanwhile","to":")" + deaf.toStdString() +
                                            R"(","chatType":0,"body":{"kind":1,"text":"在吗"}})"));
    bool sawLast = false;
    for (int seq = 10; const std::optional<std::string> t = hostprobe::readText(reader);) {
      const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(*t)).object();
      const QString op = frame.value("op").toString();
      if (op == "msg") {
        ids << frame.value("id").toString();
        qids << frame.value("qid").toInteger();
        if (frame.value("id") == "meanwhile") break;
        continue;
      }
      if (op != "offline") continue;
      ASSERT_FALSE(sawLast) << "a frame after the last";
      QJsonArray confirmed;
      for (const QJsonValue &item : frame.value("items").toArray()) {
        ids << item.toObject().value("id").toString();
        qids << item.toObject().value("qid").toInteger();
        confirmed.append(item.toObject().value("qid"));
      }
      const QJsonObject ack{{"op", "ack"}, {"seq", ++seq}, {"qids", confirmed}};
      ASSERT_TRUE(hostprobe::sendText(reader, QJsonDocument(ack).toJson(QJsonDocument::Compact).toStdString()));
      if (frame.value("last").toBool()) {
        sawLast = true;
        ++lastFrames;
        if (ids.contains("meanwhile")) break;
      }
    }
    ::close(li);
  });
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(lastFrames, 1);
  ASSERT_EQ(ids.size(), kTexts + 1) << ids.join(',').toStdString();
  for (int i = 0; i < kTexts; ++i) EXPECT_EQ(ids[i], QStringLiteral("big-%1").arg(i));
  EXPECT_EQ(ids.last(), "meanwhile");
  EXPECT_TRUE(std::is_sorted(qids.begin(), qids.end()));
}

// The server's frames in `bytes` as the peer got them (text messages and the
// close), up to where they end or are cut off.
std::vector<std::string> offlineBatchesFrames(const std::string &bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  while (bytes.size() - at >= 2) {
    const auto b0 = static_cast<unsigned char>(bytes[at]), b1 = static_cast<unsigned char>(bytes[at + 1]);
    uint64_t length = b1 & 0x7F;
    size_t head = 2;
    if (length >= 126) {
      const size_t n = length == 126 ? 2 : 8;
      if (bytes.size() - at < 2 + n) break;
      length = 0;
      for (size_t i = 0; i < n; ++i) length = length << 8 | static_cast<unsigned char>(bytes[at + 2 + i]);
      head += n;
    }
    if (bytes.size() - at - head < length) break;
    if ((b0 & 0x0F) == 0x8) out.emplace_back("close");
    else out.push_back(bytes.substr(at + head, size_t(length)));
    at += head + size_t(length);
  }
  return out;
}

// A link behind with its sign-in's frames when the account signs in
// elsewhere is closed after what it holds, "kicked" last: a member's old
// copy on a slow link hears why and stays signed out (reset, it would sign in
// again over his new copy).
TEST_F(ImHubOfflineBatches, AKickedLinkBehindHearsWhyAfterWhatItHolds) {
  const QString account = QStringLiteral("1005008");
  ASSERT_EQ(host->accounts().registerAccount(account, QString::fromUtf8(BuildConfig::kImPassword)),
            ImAccountBook::Result::Ok);
  const std::string token = AccountRoutes::openSession(host->store(), account).toStdString();
  // More than the system takes in for a link: the host itself holds the rest.
  const QString text(900 * 1024, QLatin1Char('k'));
  QList<ImHubStore::Queued> queued;
  for (int i = 0; i < 16; ++i)
    queued.append({account,
                   {{"op", "msg"}, {"id", QStringLiteral("kick-%1").arg(i)}, {"from", kLi}, {"to", account},
                    {"chatType", 0}, {"time", 1000 + i}, {"body", QJsonObject{{"kind", 1}, {"text", text}}},
                    {"ext", QJsonObject{}}},
                   0});
  ASSERT_TRUE(host->hub().hubStore().enqueue(queued));
  const auto signIn = [&](int &fd) {
    clientsOffThread([&] {
      fd = open();
      const int small = 16 * 1024;
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      EXPECT_TRUE(hostprobe::handshake(fd) && hostprobe::signIn(fd, account.toStdString(), token));
    });
  };

  int old = -1;
  signIn(old);
  ASSERT_FALSE(HasFailure()) << "the first sign-in";
  // Behind: the system takes no more for the link, and the host itself
  // holds the rest of a frame.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host->hub().unsentTo(account) >= 256 * 1024; }, 30000))
      << "the first link behind";

  int fresh = -1;
  signIn(fresh);
  ASSERT_FALSE(HasFailure()) << "the second sign-in";
  std::string got;
  clientsOffThread([&] {
    char buffer[65536];
    for (ssize_t n; (n = ::recv(old, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, size_t(n));
  });

  const std::vector<std::string> frames = offlineBatchesFrames(got);
  ASSERT_GE(frames.size(), 2u) << got.size() << " bytes";
  EXPECT_EQ(frames.back(), "close") << "the old copy's link closed after what it held";
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(frames[frames.size() - 2])).object().value("op"),
            "kicked")
      << "the old copy's last frame";
  ::close(fresh);
}

}  // namespace
