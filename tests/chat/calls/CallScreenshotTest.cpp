// The call screen calling tools/imclient (Li, answering after a second): the
// outgoing screen, a connected voice call with its clock, and a video call
// with imclient's test frames and the member's own preview.
#include "CallScreenFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>

#include "BuiltProgram.h"
#include "CameraPicker.h"
#include "ImVideoView.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "VideoCapture.h"

#ifdef IMCLIENT_PATH
namespace {

class CallShots : public CallScreenSuite {
 protected:
  void SetUp() override {
    CallScreenSuite::SetUp();
    // Li moves to the tool: the suite's own client for Li signs out first.
    li->chatService().signOut(false);
    QObject::connect(&tool, &QProcess::readyReadStandardOutput, [this] {
      while (tool.canReadLine()) lines << QJsonDocument::fromJson(tool.readLine()).object();
    });
    tool.start(builtProgram(IMCLIENT_PATH), {"--data", toolData.path(), "--phone", imseed::kLi.phone, "--password", imseed::kLi.password,
                               "--account", imseed::kLi.cruID, "--api",
                               QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()), "--im",
                               QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort()), "--calls", "silent"});
    ASSERT_TRUE(waitFor([&] { return !lines.isEmpty() && lines.last().value("event") == "offlineDone"; }))
        << tool.readAllStandardError().toStdString();
  }
  void TearDown() override {
    CameraPicker::setPictureSource(QString());
    tool.write("quit\n");
    tool.closeWriteChannel();
    if (tool.state() != QProcess::NotRunning && !tool.waitForFinished(5000)) tool.kill();
    CallScreenSuite::TearDown();
  }
  // The tool reads its commands beside its link: a mode holds once it says so.
  bool toolInMode(const QString &mode) {
    for (const QJsonObject &o : lines)
      if (o.value("event") == "calls" && o.value("mode") == mode) return true;
    return false;
  }
  bool toolSaw(int phase) {
    for (const QJsonObject &o : lines)
      if (o.value("event") == "call" && o.value("phase").toInt(-1) == phase) return true;
    return false;
  }
  QImage shot() { return window->grab().toImage(); }

  QTemporaryDir toolData;
  QProcess tool;
  QList<QJsonObject> lines;
};

TEST_F(CallShots, VoiceCallToImclientRingsConnectsAndCounts) {
  ImError e;
  const ImCallSession s = zhang->callService().startVoiceCall(imseed::kLi.cruID, 50, &e);
  ASSERT_FALSE(e.isError());
  CallViewController *vc = open(s, false);
  ASSERT_TRUE(waitFor([&] { return toolSaw(5); }));
  flush();
  EXPECT_EQ(vc->statusLabel()->text(), "语音通话连接中...");
  Screenshots::keep(shot(), "call-outgoing.png");

  tool.write("answer\n");
  ASSERT_TRUE(waitFor([&] { return vc->statusLabel()->text() == "语音通话连接成功"; }));
  clock->advance(65.0);
  // imclient's tone arrives.
  ASSERT_TRUE(waitFor([&] { return zhang->callService().counters().audioReceived >= 10; }));
  EXPECT_EQ(vc->timeLabel()->text(), "1:5");
  flush();
  Screenshots::keep(shot(), "call-connected.png");
  vc->hangupAction();
  ASSERT_TRUE(waitFor([&] { return toolSaw(0); }));
  ASSERT_TRUE(closed());
}

TEST_F(CallShots, VideoCallShowsImclientsFramesAndTheOwnPreview) {
  CameraPicker::setPictureSource(TestSupport::sourceRoot() + "/resources/samples/camera-sample.png");
  tool.write("calls answer\n");
  ASSERT_TRUE(waitFor([&] { return toolInMode("answer"); })) << "imclient did not take the answer mode";
  ImError e;
  const ImCallSession s = zhang->callService().startVideoCall(imseed::kLi.cruID, 50, &e);
  ASSERT_FALSE(e.isError());
  CallViewController *vc = open(s, false);
  ASSERT_TRUE(waitFor([&] { return vc->statusLabel()->text() == "视频通话连接成功"; }));
  // Frames both ways: imclient's test frames here, the synthetic camera there.
  ASSERT_NE(vc->captureSession(), nullptr);
  runCamera(vc, 12);
  ASSERT_TRUE(waitFor([&] { return vc->remoteView()->framesShown() >= 5 && vc->framesPushed() >= 3; }))
      << vc->remoteView()->framesShown() << " frames shown, " << vc->framesPushed() << " pushed";
  EXPECT_EQ(vc->remoteView()->lastFrame().size(), QSize(288, 352));
  EXPECT_FALSE(vc->captureSession()->lastPreviewImage().isNull());
  flush();
  const QImage img = shot();
  const QRect preview = vc->smallView()->geometry();
  EXPECT_GT(Screenshots::inkInside(img, preview.adjusted(5, 5, -5, -5)), 100);  // the picture, not a flat box
  Screenshots::keep(img, "call-video.png");
  vc->hangupAction();
  ASSERT_TRUE(waitFor([&] { return toolSaw(0); }));
}

}  // namespace
#endif
