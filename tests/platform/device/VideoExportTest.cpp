// The MPEG-4 export of camera videos: a real short video converted with its
// index at the front and its streams kept, the source left alone, names that
// never overwrite, files that cannot be exported, and the completion on the
// main thread while the main loop keeps running.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include "TestSupport.h"
#include "TestVideos.h"
#include "VideoExportSession.h"

namespace {

// The four-letter names of a file's top-level boxes, in order.
QStringList exportTestBoxes(const QString &path) {
  QFile f(path);
  QStringList names;
  if (!f.open(QIODevice::ReadOnly)) return names;
  qint64 at = 0;
  const qint64 size = f.size();
  while (at + 8 <= size) {
    f.seek(at);
    const QByteArray head = f.read(16);
    quint64 len = (quint64(uchar(head[0])) << 24) | (uchar(head[1]) << 16) | (uchar(head[2]) << 8) | uchar(head[3]);
    names << QString::fromLatin1(head.mid(4, 4));
    if (len == 1 && head.size() >= 16) {
      len = 0;
      for (int i = 8; i < 16; ++i) len = (len << 8) | uchar(head[i]);
    }
    if (len < 8) break;
    at += qint64(len);
  }
  return names;
}

struct ExportProbe {
  QByteArray brand;  // the major brand of the file type box
  QStringList codecs;
  double seconds = 0;
};

ExportProbe exportProbe(const QString &path) {
  ExportProbe p;
  AVFormatContext *ctx = nullptr;
  if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return p;
  avformat_find_stream_info(ctx, nullptr);
  for (unsigned i = 0; i < ctx->nb_streams; ++i)
    p.codecs << QString::fromLatin1(avcodec_get_name(ctx->streams[i]->codecpar->codec_id));
  p.seconds = ctx->duration > 0 ? double(ctx->duration) / AV_TIME_BASE : 0;
  avformat_close_input(&ctx);
  QFile f(path);
  if (f.open(QIODevice::ReadOnly)) {
    const QByteArray head = f.read(12);
    if (head.mid(4, 4) == "ftyp") p.brand = head.mid(8, 4);
  }
  return p;
}

class VideoExportTest : public ::testing::Test {
 protected:
  QString path(const QString &name) const { return dir.filePath(name); }
  QString recording(const QString &name, const TestVideos::Recipe &recipe = {}) {
    const QString p = path(name);
    EXPECT_TRUE(TestVideos::write(p, recipe)) << p.toStdString();
    return p;
  }
  QTemporaryDir dir;
};

TEST_F(VideoExportTest, ConvertsARecordingToMpeg4WithTheIndexFirstAndKeepsTheSource) {
  const QString source = recording("capture.mov");
  const QByteArray before = [&] {
    QFile f(source);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();

  const QString out = VideoExportSession::exportNow(source);
  ASSERT_EQ(out, path("capture.mp4"));
  const ExportProbe p = exportProbe(out);
  EXPECT_EQ(p.brand, QByteArray("isom"));  // MPEG-4, not the source's QuickTime
  EXPECT_EQ(p.codecs, (QStringList{"mpeg4", "aac"}));
  EXPECT_NEAR(p.seconds, 2.0, 0.15);
  const QStringList boxes = exportTestBoxes(out);
  ASSERT_TRUE(boxes.contains("moov") && boxes.contains("mdat")) << boxes.join(',').toStdString();
  EXPECT_LT(boxes.indexOf("moov"), boxes.indexOf("mdat"));  // playable while it downloads

  QFile src(source);
  ASSERT_TRUE(src.open(QIODevice::ReadOnly));
  EXPECT_EQ(src.readAll(), before);
}

TEST_F(VideoExportTest, NeverWritesOverTheSourceOrAnotherFile) {
  // A recording already named .mp4 goes to a new name and stays as it was.
  const QString mp4Source = recording("clip.mp4", {.seconds = 1, .withAudio = false});
  const qint64 sourceSize = QFileInfo(mp4Source).size();
  const QString first = VideoExportSession::exportNow(mp4Source);
  EXPECT_EQ(first, path("clip-1.mp4"));
  EXPECT_EQ(QFileInfo(mp4Source).size(), sourceSize);
  EXPECT_EQ(exportProbe(mp4Source).codecs, QStringList{"mpeg4"});
  // Deleting the source, as the sender does, leaves the export.
  ASSERT_TRUE(QFile::remove(mp4Source));
  EXPECT_TRUE(QFileInfo(first).isFile());

  // A file already under the target name is kept too.
  const QString mov = recording("take.mov", {.seconds = 1, .withAudio = false});
  QFile other(path("take.mp4"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("someone else's file");
  other.close();
  EXPECT_EQ(VideoExportSession::outputPathFor(mov), path("take-1.mp4"));
  EXPECT_EQ(VideoExportSession::exportNow(mov), path("take-1.mp4"));
  ASSERT_TRUE(other.open(QIODevice::ReadOnly));
  EXPECT_EQ(other.readAll(), QByteArray("someone else's file"));
  // Upper-case extensions and names with several dots keep their stem.
  EXPECT_EQ(VideoExportSession::outputPathFor(path("a.b.MOV")), path("a.b.mp4"));
  // A name holding "%1" keeps it as it is.
  EXPECT_EQ(VideoExportSession::outputPathFor(path("clip%1.mp4")), path("clip%1-1.mp4"));
}

TEST_F(VideoExportTest, StreamsMpeg4CannotCarryAreConverted) {
  const struct {
    const char *name;
    TestVideos::Recipe recipe;
    QStringList codecs;
  } cases[] = {
      // A QuickTime recording with uncompressed sound.
      {"capture.mov", {.seconds = 2, .audioCodec = "pcm_s16le"}, {"mpeg4", "aac"}},
      // Lossless pictures in Matroska.
      {"foreign.mkv",
       {.seconds = 2, .withAudio = false, .videoCodec = "ffv1"},
       {avcodec_find_encoder_by_name("libx264") ? "h264" : "mpeg4"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString source = recording(c.name, c.recipe);
    const QString out = VideoExportSession::exportNow(source);
    ASSERT_FALSE(out.isEmpty());
    const ExportProbe p = exportProbe(out);
    EXPECT_EQ(p.brand, QByteArray("isom"));
    EXPECT_EQ(p.codecs, c.codecs);
    EXPECT_NEAR(p.seconds, 2.0, 0.15);
    const QStringList boxes = exportTestBoxes(out);
    EXPECT_LT(boxes.indexOf("moov"), boxes.indexOf("mdat"));
  }
}

TEST_F(VideoExportTest, ExportsThatYieldNoFileAnswerNothingAndLeaveNothing) {
  QFile junk(path("broken.mov"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(4096, 'x'));
  junk.close();
  // Sound alone is no video.
  const QString voice = recording("voice.mov", {.seconds = 1, .withVideo = false});

  const struct {
    QString source;
    const char *why;
  } cases[] = {
      {path("missing.mov"), "no such file"},
      {path("broken.mov"), "cannot open"},
      {voice, "no video stream"},
      {dir.path(), "no such file"},
  };
  for (const auto &c : cases) {
    QString error;
    EXPECT_TRUE(VideoExportSession::exportNow(c.source, &error).isEmpty()) << c.source.toStdString();
    EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
  }
  // No partial or placeholder file stays behind.
  const QStringList left = QDir(dir.path()).entryList({"*.mp4"}, QDir::Files);
  EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
  EXPECT_TRUE(QFileInfo(path("broken.mov")).isFile());
}

TEST_F(VideoExportTest, RunsOffTheMainThreadAndCompletesOnIt) {
  const QString source = recording("long.mov", {.seconds = 8, .fps = 30, .width = 640, .height = 480});
  QThread *completedOn = nullptr;
  QString output;
  bool done = false;
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(0);
  QObject guard;
  VideoExportSession::exportAsynchronously(source, &guard, [&](const QString &out) {
    completedOn = QThread::currentThread();
    output = out;
    done = true;
  });
  EXPECT_FALSE(done);  // the call itself does not wait for the export
  ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }, 20000));
  EXPECT_EQ(completedOn, QCoreApplication::instance()->thread());
  EXPECT_EQ(output, path("long.mp4"));
  EXPECT_GT(ticks, 0);  // the main loop ran meanwhile

  // A failure reaches the completion as an empty path; a completion whose
  // guard is gone is dropped.
  done = false;
  VideoExportSession::exportAsynchronously(path("none.mov"), nullptr, [&](const QString &out) {
    output = out;
    done = true;
  });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }, 5000));
  EXPECT_TRUE(output.isEmpty());

  bool dropped = true;
  auto *shortLived = new QObject;
  VideoExportSession::exportAsynchronously(source, shortLived, [&](const QString &) { dropped = false; });
  delete shortLived;
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(QFileInfo(path("long-1.mp4")).size() > 0);  // written all the same
  EXPECT_TRUE(dropped);
}

}  // namespace
