// The messaging host shares its turns between connections: what one link
// sent at once is handled a part a turn, so another link's frames, sent at
// the same moment, are handled between those parts. Before, the host handled
// every frame one link had buffered before it heard anyone else: a burst from
// many senders held its thread for seconds, each link's batch whole. What a
// link sent before it closed is still all handled.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "AccountRoutes.h"
#include "BuildConfig.h"
#include "HostProbe.h"
#include "ImAccountBook.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "SignedInRoutes.h"

namespace {

// Runs `work` on a thread of its own while the Qt thread serves the host.
void imHubTurnsOffThread(const std::function<void()> &work) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    work();
    done = true;
  });
  const bool ended = QTest::qWaitFor([&] { return done.load(); }, 120000);
  if (!ended) ADD_FAILURE() << "the clients did not end within two minutes";
  t.join();
}

std::string imHubTurnsText(int seq, const std::string &to, int n) {
  return R"({"op":"msg","seq":)" + std::to_string(seq) + R"(,"id":"turns-)" + std::to_string(seq) + R"(","to":")" +
         to + R"(","chatType":0,"body":{"kind":1,"text":"第)" + std::to_string(n) + R"(条"}})";
}

class ImHubTurns : public SignedInRoutes {
 protected:
  void TearDown() override {
    for (int fd : opened) ::close(fd);
  }
  int open() {
    const int fd = hostprobe::connectFrom(host->wsPort(), "127.0.0.1", 30000);
    if (fd >= 0) opened.push_back(fd);
    return fd;
  }
  std::vector<int> opened;
};

// Two members each send 300 texts to a third who is away, all of them in the
// system's buffers before the host takes a turn. The away member's queue is
// the order the host handled them in: the two links' texts take turns in it,
// each link's in the order it sent them.
TEST_F(ImHubTurns, TwoLinksSendingAtOnceAreHandledInTurns) {
  const QString away = QStringLiteral("1005001");
  ASSERT_EQ(host->accounts().registerAccount(away, QString::fromUtf8(BuildConfig::kImPassword)),
            ImAccountBook::Result::Ok);
  int zhang = -1, li = -1;
  imHubTurnsOffThread([&] {
    zhang = open();
    li = open();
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

// Li's link sends 500 pings, then the acknowledgement of the three texts
// queued for him, and closes its side, all before the host takes a turn: the
// host reads the rest of what it sent before it lets the link go, so the three
// are confirmed and not sent again.
TEST_F(ImHubTurns, WhatALinkSentBeforeItClosedIsAllHandled) {
  int zhang = -1, li = -1;
  imHubTurnsOffThread([&] {
    zhang = open();
    ASSERT_TRUE(hostprobe::handshake(zhang) && hostprobe::signIn(zhang, kZhang, zhangToken));
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(hostprobe::sendText(zhang, imHubTurnsText(2 + i, kLi, i)));
      bool answered = false;
      while (!answered) {
        const std::optional<std::string> text = hostprobe::readText(zhang);
        ASSERT_TRUE(text.has_value()) << "the reply to text " << i;
        const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
        answered = frame.value("op") == "reply" && frame.value("seq").toInt() == 2 + i;
      }
    }
    li = open();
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
