// tools/imclient against a running stand-in: it signs in as a seed member,
// prints what arrives as JSON lines and sends what it is told on its input.
#include "BuildConfig.h"
#include "BuiltProgram.h"
#include "ImCallListener.h"
#include "ImCallService.h"
#include "ImVideoView.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImSeedSession.h"
#include "Standin.h"
#include "TestSupport.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <QTest>
#include <gtest/gtest.h>

#ifdef IMCLIENT_PATH
namespace {

// Keeps the messages that reach the peer client in arrival order; the test reads them by position
// and by exact count.
struct Heard : ImChatListener {
  ImMessageList received;
  void onMessageReceived(const ImMessagePtr &m) override { received << m; }
};

TEST(ImClientTool, ExchangesMessagesWithAnotherClientThroughTheHosts) {
  QTemporaryDir state, toolData;
  Standin host(state.path());
  ASSERT_TRUE(host.start());
  QProcess tool;
  QList<QJsonObject> lines;
  // Runs while the test waits. canReadLine leaves a half-printed line in the buffer until its end
  // arrives, so each entry comes from one whole line; a line that is not a JSON object becomes an
  // empty object.
  QObject::connect(&tool, &QProcess::readyReadStandardOutput, [&] {
    while (tool.canReadLine()) lines << QJsonDocument::fromJson(tool.readLine()).object();
  });
  tool.start(builtProgram(IMCLIENT_PATH), {"--data", toolData.path(), "--phone", imseed::kLi.phone, "--password", imseed::kLi.password,
                             "--account", imseed::kLi.cruID, "--api", QStringLiteral("http://127.0.0.1:%1/").arg(host.httpPort()),
                             "--im", QStringLiteral("ws://127.0.0.1:%1/").arg(host.wsPort())});
  // Searches everything printed since the start, so an event stays seen once it came; a key tells
  // one from another. Values are compared as strings, and toString gives an empty string for a
  // number, so a numeric field cannot be matched by its digits.
  auto seen = [&](const QString &event, const QString &key = {}, const QString &value = {}) {
    for (const QJsonObject &o : lines)
      if (o.value("event") == event && (key.isEmpty() || o.value(key).toString() == value)) return true;
    return false;
  };
  // qWaitFor turns the event loop, which the in-process host needs as much as the tool's output
  // does; a blocking sleep here would stall both.
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen("offlineDone"); }, 10000)) << tool.readAllStandardError().toStdString();

  ImClient me(QStringLiteral("toolPeer"));
  me.setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host.wsPort())));
  me.startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
  me.chatService().setSessionToken(imseed::apiToken(host.httpPort(), imseed::kZhang));
  Heard heard;
  me.chatService().attachListener(&heard);
  bool in = false;
  // Only success sets the flag, so a refused sign-in shows as the wait below running out after 5
  // seconds.
  me.chatService().signIn("100231", QString::fromUtf8(BuildConfig::kImPassword), [&](const QVariantMap &, const ImError &e) {
    in = !e.isError();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return in; }, 5000));
  ImMessagePtr m = ImMessage::create("1002417", {ImMessageBody::createWith(ImLocationContent::create(31.2, 121.5, "上海"))});
  me.chatService().sendMessageAsync(m);
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen("received", "id", m->msgId()); }, 5000));

  // Four commands in one write, order mattering: burn on has to precede the text it marks, and the
  // unreadable third line must not keep the fourth from being read.
  tool.write("burn on\ntext 100231 收到了\nfapiao\ntext 100231 代开发票\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.received.isEmpty() && seen("refused"); }, 5000));
  EXPECT_EQ(heard.received.first()->firstBody().text, "收到了");
  EXPECT_EQ(heard.received.first()->customFields().value("isYHJF").toString(), "1");
  EXPECT_TRUE(seen("error", "line", "fapiao"));  // a line it cannot read is said, not fatal
  // No wait follows this command; its answer is looked for after the tool has exited, by the line
  // it echoes.
  tool.write("receipt " + heard.received.first()->msgId().toUtf8() + "\n");  // not its own message to acknowledge
  // A picture sent and one fetched: both kept in the tool's store.
  QImage picture(64, 48, QImage::Format_RGB32);
  // A new QImage has uninitialised pixels, so it is filled before it is saved.
  picture.fill(Qt::green);
  const QString png = QDir(state.path()).filePath("picture.png");
  ASSERT_TRUE(picture.save(png));
  tool.write("image 100231 " + png.toUtf8() + "\n");
  ImMessagePtr incoming = ImMessage::create(
      "1002417", {ImMessageBody::createWithImage(ImImageContent::fromImage(picture, "image"))});
  me.chatService().sendMessageAsync(incoming);
  // Two means the first text and the picture. Had the refused text been delivered as well, the
  // picture would make it 3.
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard.received.size() == 2 && seen("received", "id", incoming->msgId()); }, 10000));
  // Whatever line is printed next ends the wait; what the download left on disk is checked by the
  // file count at the end.
  const int before = int(lines.size());
  tool.write("download " + incoming->msgId().toUtf8() + "\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return lines.size() > before; }, 10000));
  // This receipt names a message the tool did receive. closeWriteChannel closes the input only
  // once pending bytes are written, so quit is not cut off.
  tool.write("receipt " + m->msgId().toUtf8() + "\nquit\n");
  tool.closeWriteChannel();
  ASSERT_TRUE(tool.waitForFinished(10000));
  EXPECT_EQ(tool.exitCode(), 0);
  EXPECT_TRUE(seen("error", "line", "receipt " + heard.received.first()->msgId()));
  // Everything the tool keeps is its user's alone: 0700 folders, 0600 files.
  int files = 0;
  // Hidden brings dot files into the check. The walk covers what lies below the folder, not the
  // folder itself.
  QDirIterator it(toolData.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so a folder with mode
    // 01700 would fail too.
    EXPECT_EQ(int(st.st_mode & 07777), it.fileInfo().isDir() ? 0700 : 0600) << path.toStdString();
    // Adds 0 or 1: chat.sqlite gives 1 and three .jpg files give 3, hence the 4 below. A side file
    // such as chat.sqlite-wal is not counted, though its mode is still checked.
    files += path.endsWith(".jpg") || path.endsWith("chat.sqlite");
  }
  EXPECT_GE(files, 4);  // the store, a picture sent, a picture and its thumbnail fetched
}

// Records each change as phase:reason, so phase 0 with reason 4 reads "0:4". The test compares
// these strings, mostly the last one.
struct HeardCalls : ImCallListener {
  QStringList events;
  void onCallStateChanged(const ImCallSession &s, int reason, const ImError &) override {
    events << QStringLiteral("%1:%2").arg(s.callPhase).arg(reason);
  }
};

// The tool as the callee: it answers, rejects or stays silent as told, and in
// a call says its tone and shows its test frames.
TEST(ImClientTool, TakesCallsAsToldAndSendsToneAndTestFrames) {
  QTemporaryDir state, toolData;
  Standin host(state.path());
  ASSERT_TRUE(host.start());
  QProcess tool;
  QList<QJsonObject> lines;
  QObject::connect(&tool, &QProcess::readyReadStandardOutput, [&] {
    while (tool.canReadLine()) lines << QJsonDocument::fromJson(tool.readLine()).object();
  });
  tool.start(builtProgram(IMCLIENT_PATH), {"--data", toolData.path(), "--phone", imseed::kLi.phone, "--password", imseed::kLi.password,
                             "--account", imseed::kLi.cruID, "--api", QStringLiteral("http://127.0.0.1:%1/").arg(host.httpPort()),
                             "--im", QStringLiteral("ws://127.0.0.1:%1/").arg(host.wsPort()), "--calls", "reject",
                             "--answer-after", "0.2"});
  // The default of -1 keeps a line without a phase from counting as phase 0, which is the phase of
  // an ended call.
  auto count = [&](const QString &event, int phase) {
    int n = 0;
    for (const QJsonObject &o : lines)
      if (o.value("event") == event && o.value("phase").toInt(-1) == phase) ++n;
    return n;
  };
  // The tool reads its commands off the network's path: a mode holds once it says so.
  auto modeSaid = [&](const QString &mode) {
    int n = 0;
    for (const QJsonObject &o : lines) n += o.value("event") == "calls" && o.value("mode") == mode;
    return n;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lines.isEmpty() && lines.last().value("event") == "offlineDone"; }, 10000))
      << tool.readAllStandardError().toStdString();

  ImClient me(QStringLiteral("toolCaller"));
  me.setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host.wsPort())));
  me.startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
  me.chatService().setSessionToken(imseed::apiToken(host.httpPort(), imseed::kZhang));
  HeardCalls heard;
  me.callService().attachListener(&heard);
  bool in = false;
  me.chatService().signIn("100231", QString::fromUtf8(BuildConfig::kImPassword),
                          [&](const QVariantMap &, const ImError &e) { in = !e.isError(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return in; }, 5000));

  // Rejected.
  me.callService().startVoiceCall("1002417", 50);
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard.events.contains("0:4"); }, 5000));
  // Silent: it rings until the caller cancels.
  tool.write("calls silent\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return modeSaid("silent") == 1; }, 5000));
  // Counts run over the whole test: the rejected call already rang once in the tool, so this one
  // brings phase 5 to 2.
  me.callService().startVoiceCall("1002417", 50);
  // Both phones ring (the caller hears it over its own link), and stay so
  // past the tool's answering delay.
  ASSERT_TRUE(QTest::qWaitFor([&] { return count("call", 5) == 2 && heard.events.last() == "5:0"; }, 5000))
      << heard.events.join(',').toStdString();
  // 400 ms is twice the 0.2 s given as --answer-after, so a tool that still answered would have
  // done so by now.
  TestSupport::pauseThenCheckNothing(400);
  EXPECT_EQ(heard.events.last(), "5:0");
  me.callService().endCall(me.callService().currentSession().callId, ImCallEndReason::Hangup);
  // One end from the rejected call and one from this cancel. Waiting for the tool's side too means
  // it has left the call before the next one starts.
  ASSERT_TRUE(QTest::qWaitFor([&] { return count("call", 0) == 2; }, 5000));
  // Answered: its tone and its frames arrive.
  tool.write("calls answer\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return modeSaid("answer") == 1; }, 5000));
  ImVideoView view;
  const ImCallSession s = me.callService().startVideoCall("1002417", 50);
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard.events.last() == "6:0"; }, 5000));
  me.callService().currentSession().setRemoteVideoView(&view);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Waiting for both kinds of media ensures a frame has arrived before its size is read, and
    // gives the loss check at least 10 audio packets to judge.
    return me.callService().counters().audioReceived >= 10 && me.callService().counters().videoReceived >= 3;
  }, 5000));
  EXPECT_EQ(view.lastFrame().size(), QSize(288, 352));
  EXPECT_EQ(me.callService().counters().audioLost, 0);
  tool.write("hangup\nquit\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard.events.last() == "0:3"; }, 5000));
  tool.closeWriteChannel();
  // The tool may already have exited while the wait above turned the event loop, and
  // waitForFinished returns false for a process that is no longer running; hence the state is
  // checked first.
  ASSERT_TRUE(tool.state() == QProcess::NotRunning || tool.waitForFinished(10000));
  EXPECT_EQ(tool.exitCode(), 0);
}

}  // namespace
#endif
