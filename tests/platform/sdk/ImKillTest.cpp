// Nothing lost, nothing twice: a client killed right after a send or right
// after a receive or while it writes a picture, and the host restarted on its
// folder mid-traffic.
#include "BuiltProgram.h"
#include "ImChatStore.h"
#include "ImHub.h"
#include "ImMessagingFixture.h"
#include "TestSupport.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <unistd.h>

namespace {

// Waits with the event loop running: the in-process host serves the child meanwhile.
[[nodiscard]] bool killChildFinished(QProcess &child) {
  // A child that could not be started also reads NotRunning, so true here means only that nothing
  // runs any more; false means 20 seconds went by.
  return QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 20000);
}

// Runs the child to its end; answers the JSON lines it printed.
QList<QJsonObject> runKillChild(const QStringList &args, bool expectKill) {
  QProcess child;
  child.start(builtProgram(IM_KILL_CHILD_PATH), args);
  EXPECT_TRUE(killChildFinished(child));
  // QProcess reports a death by signal as CrashExit, so this fails both when an expected kill
  // never came and when a normal run died.
  EXPECT_EQ(child.exitStatus() == QProcess::CrashExit, expectKill) << child.readAllStandardError().toStdString();
  QList<QJsonObject> out;
  // The output's closing newline leaves an empty last piece, skipped here. A line that is not JSON
  // still counts, as an empty object.
  for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
    if (!line.isEmpty()) out << QJsonDocument::fromJson(line).object();
  return out;
}

class ImKill : public ImMessagingSuite {
 protected:
  QStringList childArgs(const QString &mode, const imseed::Member &m, const QString &peer) {
    return {mode, childData.path(), QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort()),
            imseed::apiToken(standin->httpPort(), m), m.cruID, peer};
  }
  // Every child a test starts gets this same folder, so a later run finds the store an earlier,
  // killed one left behind.
  QTemporaryDir childData;
};

TEST_F(ImKill, ASenderKilledRightAfterASendResendsUnderItsIdAndItArrivesOnce) {
  ImEventLog *log = nullptr;
  signedIn(imseed::kLiu, &log);
  const QList<QJsonObject> sent = runKillChild(childArgs("send", imseed::kWang, "100264"), true);
  ASSERT_FALSE(sent.isEmpty());
  const QString id = sent.last().value("id").toString();
  ASSERT_FALSE(id.isEmpty());
  // The id is not among the arguments: the second child can print the same one only by having read
  // it from the folder.
  const QList<QJsonObject> resent = runKillChild(childArgs("resend", imseed::kWang, "100264"), false);
  ASSERT_EQ(resent.size(), 2);  // ready, then the one message
  EXPECT_EQ(resent[1].value("id").toString(), id);
  EXPECT_EQ(resent[1].value("state").toInt(), int(ImSendState::Delivered));
  ASSERT_TRUE(waitFor([&] { return log->has("received:" + id); }));
  TestSupport::pauseThenCheckNothing(100);
  int copies = 0;
  // A copy may come live or as an offline message, so both lists are counted together; one in each
  // would make two.
  for (const ImMessagePtr &m : log->received + log->offline) copies += m->msgId() == id;
  EXPECT_EQ(copies, 1);
}

TEST_F(ImKill, AReceiverKilledRightAfterAReceiveHasItOnceAndTheHostNoLonger) {
  ImClient &a = signedIn(imseed::kWang);
  QProcess child;
  child.start(builtProgram(IM_KILL_CHILD_PATH), childArgs("receive", imseed::kLiu, "10025839"));
  // The child's first line comes before the send, so the message does not go out while the child
  // is still starting.
  ASSERT_TRUE(waitFor([&] { return child.canReadLine(); }));
  ImMessagePtr m = sendAndWait(a, "100264", ImMessageBody::createWith(ImTextContent::create("接住")));
  ASSERT_EQ(m->sendPhase(), ImSendState::Delivered);
  ASSERT_TRUE(killChildFinished(child));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

  const QList<QJsonObject> stored = runKillChild(childArgs("count", imseed::kLiu, "10025839"), false);
  int copies = 0;
  for (const QJsonObject &o : stored) copies += o.value("id").toString() == m->msgId();
  EXPECT_EQ(copies, 1);
  // An entry still queued here would be handed to the receiver again at a later sign-in, although
  // its store already has the message.
  EXPECT_EQ(standin->hub().hubStore().queuedCount("100264"), 0);
}

// Names in an attachment folder other than a message's own files: temporaries.
QStringList killLeftovers(const QString &dir) {
  // The pattern is anchored at both ends: "m1-thumb.jpg" is a message's own file, while
  // "m1.jpg.tmp" or ".m1.jpg" counts as left over.
  static const QRegularExpression own(QStringLiteral("^[A-Za-z0-9_-]+(-thumb)?\\.(jpg|amr|mp4|bin)$"));
  QStringList out;
  // Without QDir::Hidden a temporary starting with a dot would go unseen. A folder not made yet
  // lists as empty, so polling may begin before the child creates it.
  for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
    if (!own.match(name).hasMatch()) out << name;
  return out;
}

TEST_F(ImKill, APictureWriteKilledMidwayLeavesNoHalfFileAndNoTemporaryAfterTheNextStart) {
  const QString store = QDir(childData.path()).filePath(QStringLiteral("killchild/") + imseed::kWang.cruID);
  const QString files = QDir(store).filePath(QStringLiteral("files"));
  // Killed the moment a temporary shows; tried again until the kill caught one.
  QStringList caught;
  for (int attempt = 0; attempt < 6 && caught.isEmpty(); ++attempt) {
    QProcess child;
    child.start(builtProgram(IM_KILL_CHILD_PATH), childArgs("pictures", imseed::kWang, "100264"));
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      // Output can arrive in pieces, so it is gathered until the whole word is there.
      said += child.readAllStandardOutput();
      return child.state() == QProcess::NotRunning || said.contains("\"pictures\"");
    }, 20000));
    // The wait above also ends when the child exits early; this line tells the two cases apart.
    ASSERT_EQ(child.state(), QProcess::Running);
    // No event loop from here: the child writes without the host.
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 20000 && killLeftovers(files).isEmpty()) ::usleep(200);
    ::kill(pid_t(child.processId()), SIGKILL);
    // The folder is listed again only once the child is gone and can write no more.
    ASSERT_TRUE(child.waitForFinished(5000));
    // The temporary seen while polling may have got its final name before the signal landed. The
    // list is then empty and the loop makes another attempt.
    caught = killLeftovers(files);
  }
  ASSERT_FALSE(caught.isEmpty()) << "no kill landed during a write";
  // Every file under a message's own name is whole: a JPEG to its end marker.
  int whole = 0;
  for (const QString &name : QDir(files).entryList(QDir::Files)) {
    if (!killLeftovers(files).contains(name)) {
      QFile f(QDir(files).filePath(name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QByteArray bytes = f.readAll();
      // A decoder may accept a JPEG that was cut short, so the end marker FF D9 is checked as well
      // as the decoding.
      EXPECT_TRUE(bytes.endsWith("\xff\xd9")) << name.toStdString();
      EXPECT_FALSE(QImage::fromData(bytes).isNull()) << name.toStdString();
      ++whole;
    }
  }
  // With no finished picture in the folder the loop above would have checked nothing and still
  // passed.
  EXPECT_GT(whole, 0);
  // The next start opens the store and sweeps what the kill left.
  QString error;
  ASSERT_NE(ImChatStore::open(store, &error), nullptr) << error.toStdString();
  EXPECT_EQ(killLeftovers(files), QStringList()) << caught.join(' ').toStdString();
}

TEST(ImHostRestart, MessagesAcrossARestartOfTheHostArriveOnceEach) {
  auto clock = std::make_shared<VirtualClock>();
  Clock::install(clock);
  QTemporaryDir state;
  auto host = std::make_unique<Standin>(state.path());
  ASSERT_TRUE(host->start());
  // The clients keep the address they were given, so the second host has to listen on the ports of
  // the first.
  const quint16 httpPort = host->httpPort(), wsPort = host->wsPort();
  auto makeClient = [&](const QString &name, const imseed::Member &m) {
    auto c = std::make_unique<ImClient>(name);
    c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(wsPort)));
    c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    c->chatService().setSessionToken(imseed::apiToken(httpPort, m));
    ImMessagingSuite::signIn(*c, m.cruID);
    return c;
  };
  auto a = makeClient("restartA", imseed::kZhang);
  auto b = makeClient("restartB", imseed::kLi);
  ImEventLog log;
  b->chatService().attachListener(&log);
  ImMessageList all;
  auto send = [&](int i) {
    ImMessagePtr m = ImMessage::create("1002417", {ImMessageBody::createWith(ImTextContent::create(QString::number(i)))});
    a->chatService().sendMessageAsync(m);
    all << m;
  };
  for (int i = 0; i < 10; ++i) send(i);
  host.reset();  // gone mid-traffic
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const ImMessagePtr &m : all)
      if (m->sendPhase() == ImSendState::Sending) return false;
    return true;
  }, 30000));
  // The same state folder gives the new host what the first one had saved.
  host = std::make_unique<Standin>(state.path());
  ASSERT_TRUE(host->start(httpPort, wsPort));
  // The retry runs on the virtual clock, which waiting in real time does not move.
  clock->advance(ImChatService::kFirstRetrySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return a->chatService().state() == ImChatService::State::LoggedIn &&
           b->chatService().state() == ImChatService::State::LoggedIn;
  }, 30000));
  // Messages already delivered count at once and failed ones when their resend is answered: with 3
  // delivered, 7 answers bring it to 10. An answer with an error counts too; the send states are
  // checked further down.
  int done = 0;
  for (const ImMessagePtr &m : all)
    if (m->sendPhase() == ImSendState::Failed) a->chatService().resendMessageAsync(m, {}, [&](const ImMessagePtr &, const ImError &) { ++done; });
    else ++done;
  ASSERT_TRUE(QTest::qWaitFor([&] { return done == all.size(); }, 30000));
  for (int i = 10; i < 20; ++i) send(i);
  auto arrived = [&]() {
    QStringList ids;
    for (const ImMessagePtr &m : log.received + log.offline) ids << m->msgId();
    return ids;
  };
  // The receiver's copies and the sender's answers come over two links.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const ImMessagePtr &m : all)
      if (m->sendPhase() == ImSendState::Sending) return false;
    // At least 20 rather than exactly 20, so that a duplicate ends the wait and is reported by the
    // size check below.
    return arrived().size() >= 20;
  }, 30000)) << arrived().size() << " arrived";
  TestSupport::pauseThenCheckNothing(100);
  QStringList expected;
  for (const ImMessagePtr &m : all) {
    EXPECT_EQ(m->sendPhase(), ImSendState::Delivered);
    expected << m->msgId();
  }
  QStringList got = arrived();
  EXPECT_EQ(got.size(), 20);
  // Sorting leaves the order of arrival out of the comparison, yet one id twice and another
  // missing still differs.
  got.sort();
  expected.sort();
  EXPECT_EQ(got, expected);
  // The clients go while the log that one of them reports to still exists, since locals declared
  // later are destroyed first. The clock is taken out last, after everything that was started
  // under it.
  a.reset();
  b.reset();
  host.reset();
  Clock::install(nullptr);
}

}  // namespace
