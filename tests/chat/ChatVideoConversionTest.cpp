// The chat's convert2Mp4: a camera recording becomes an MPEG-4 file beside
// it and stays itself; what cannot be exported answers an empty URL; the
// answer always arrives on the main thread after the call returned.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "ChatVideoConversion.h"
#include "TestSupport.h"
#include "TestVideos.h"

namespace {

TEST(ChatVideoConversionTest, ConvertsBesideTheRecordingAndReportsFailuresAsNoFile) {
  QTemporaryDir dir;
  const QString mov = dir.filePath("capture.mov");
  const QString mp4 = dir.filePath("capture2.mp4");
  ASSERT_TRUE(TestVideos::write(mov, {.seconds = 1}));
  ASSERT_TRUE(TestVideos::write(mp4, {.seconds = 1, .withAudio = false}));

  const struct {
    QUrl in;
    QUrl out;
  } cases[] = {
      {QUrl::fromLocalFile(mov), QUrl::fromLocalFile(dir.filePath("capture.mp4"))},
      {QUrl::fromLocalFile(mp4), QUrl::fromLocalFile(dir.filePath("capture2-1.mp4"))},  // not over itself
      {QUrl::fromLocalFile(dir.filePath("gone.mov")), QUrl()},
      {QUrl("http://127.0.0.1/remote.mov"), QUrl()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.in.toString().toStdString());
    bool done = false;
    QUrl answer(QStringLiteral("http://not-answered"));
    QThread *answeredOn = nullptr;
    QObject guard;
    ChatVideoConversion::convert2Mp4(c.in, &guard, [&](const QUrl &url) {
      answer = url;
      answeredOn = QThread::currentThread();
      done = true;
    });
    EXPECT_FALSE(done);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }, 10000));
    EXPECT_EQ(answer, c.out);
    EXPECT_EQ(answeredOn, QCoreApplication::instance()->thread());
    if (c.in.isLocalFile() && c.out.isValid()) {
      EXPECT_TRUE(QFileInfo(c.in.toLocalFile()).isFile());
      EXPECT_GT(QFileInfo(c.out.toLocalFile()).size(), 0);
    }
  }
}

}  // namespace
