// tools/imclient has no GUI side of Qt: a video it sends that a decoder can
// read goes out without a thumbnail (making one needs the GUI side), and the
// tool neither crashes nor hangs.
#include "BuiltProgram.h"
#include "ImSeedSession.h"
#include "Standin.h"
#include "TestVideos.h"
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#ifdef IMCLIENT_PATH
namespace {

TEST(ImClientVideo, ADecodableVideoGoesOutWithoutAThumbnail) {
  QTemporaryDir state, toolData, files;
  const QString clip = files.filePath("clip.mp4");
  // Asserted so that a clip that could not be written stops the test here, not later as a failure
  // of the tool.
  ASSERT_TRUE(TestVideos::write(clip, {.seconds = 1, .withAudio = false}));
  Standin host(state.path());
  ASSERT_TRUE(host.start());
  QProcess tool;
  QList<QJsonObject> lines;
  QObject::connect(&tool, &QProcess::readyReadStandardOutput, [&] {
    while (tool.canReadLine()) lines << QJsonDocument::fromJson(tool.readLine()).object();
  });
  tool.start(builtProgram(IMCLIENT_PATH), {"--data", toolData.path(), "--phone", imseed::kLi.phone, "--password", imseed::kLi.password,
                             "--account", imseed::kLi.cruID, "--api", QStringLiteral("http://127.0.0.1:%1/").arg(host.httpPort()),
                             "--im", QStringLiteral("ws://127.0.0.1:%1/").arg(host.wsPort())});
  // Gives the first sent line of kind 3, or an empty object while there is none, which the wait
  // below takes as not yet.
  auto sent = [&]() -> QJsonObject {
    for (const QJsonObject &o : lines)
      if (o.value("event") == "sent" && o.value("kind").toInt() == 3) return o;
    return {};
  };
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const QJsonObject &o : lines)
      if (o.value("event") == "offlineDone") return true;
    return false;
  }, 10000)) << tool.readAllStandardError().toStdString();
  tool.write(("video 100231 " + clip + "\n").toUtf8());
  // Also ends when the tool stops running, so a crash is reported at once with its exit code
  // instead of after 10 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sent().isEmpty() || tool.state() == QProcess::NotRunning; }, 10000));
  ASSERT_EQ(tool.state(), QProcess::Running) << "exit " << tool.exitCode();
  const QJsonObject out = sent();
  EXPECT_EQ(out.value("state").toInt(), 2);
  // toString gives an empty string for a missing key as well, so the field may be empty or absent.
  EXPECT_EQ(out.value("thumbnail").toString(), "");
  // A missing size would read as 0 and fail, since the clip has content.
  EXPECT_EQ(out.value("bytes").toInteger(), QFileInfo(clip).size());
  tool.write("quit\n");
  tool.closeWriteChannel();
  ASSERT_TRUE(tool.waitForFinished(10000));
  // Checked beside the exit code because that code means something only after a normal exit, not
  // after a crash.
  EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tool.exitCode(), 0);
}

}  // namespace
#endif
