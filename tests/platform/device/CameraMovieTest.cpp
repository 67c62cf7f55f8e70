// Camera recordings: with a stand-in movie the shutter records and the
// delegate gets a fresh file's URL; the maximum duration ends a recording on
// the clock; a machine without a camera, or with only a still picture
// standing in for one, records nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "CameraPicker.h"
#include "Clock.h"
#include "MediaInfo.h"

namespace {

struct CameraMovieDelegate : ImagePickerDelegate {
  QList<QVariantMap> results;
  void imagePickerController(QObject *, const QVariant &info) override { results << info.toMap(); }
};

class CameraMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1000);
    // Installed before any picker exists, so a recording is timed by this clock from its start.
    Clock::install(clock);
    source = dir.filePath("camera-roll.mov");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("a recording as the camera leaves it"));
  }
  void TearDown() override {
    // The picker chooses where recordings go; these results are the test's only record of the
    // files to delete.
    for (const QVariantMap &r : delegate.results) QFile::remove(r.value(MediaInfo::kMediaURL).toUrl().toLocalFile());
    CameraPicker::setMovieSource({});
    CameraPicker::setPictureSource({});
    CameraPicker::setCameraAvailableOverride(std::nullopt);
    Clock::install(nullptr);
  }
  // A picker set up as the chat's camera: stills and movies of at most 30 s.
  std::unique_ptr<CameraPicker> chatCamera() {
    auto picker = std::make_unique<CameraPicker>();
    // The picker gets a plain pointer to a fixture member, which outlives the pickers held in the
    // test bodies.
    picker->setDelegate(&delegate);
    picker->setSourceType(CameraPicker::SourceType::Camera);
    picker->setMediaTypes({MediaInfo::kTypeImage, MediaInfo::kTypeMovie});
    picker->setVideoMaximumDuration(30);
    picker->view()->resize(375, 667);
    return picker;
  }
  // Needs result i to exist, so tests assert the count before they call it.
  QString recordedFile(int i) const { return delegate.results.at(i).value(MediaInfo::kMediaURL).toUrl().toLocalFile(); }

  std::shared_ptr<VirtualClock> clock;
  QTemporaryDir dir;
  QString source;
  CameraMovieDelegate delegate;
};

TEST_F(CameraMovieTest, TheShutterRecordsAndTheDelegateGetsAFreshFile) {
  CameraPicker::setMovieSource(source);
  auto picker = chatCamera();
  EXPECT_EQ(picker->cameraCaptureMode(), CameraPicker::CaptureMode::Photo);
  // The view is never shown, so isVisible() would be false here; isVisibleTo() tells whether the
  // button would show along with the view.
  ASSERT_TRUE(picker->modeButton()->isVisibleTo(picker->view()));
  // The button names the mode it switches to, not the current one: "视频" in photo mode, "照片" in
  // video mode.
  EXPECT_EQ(picker->modeButton()->text(), "视频");
  QTest::mouseClick(picker->modeButton(), Qt::LeftButton);
  EXPECT_EQ(picker->cameraCaptureMode(), CameraPicker::CaptureMode::Video);
  EXPECT_EQ(picker->modeButton()->text(), "照片");

  QTest::mouseClick(picker->shutterButton(), Qt::LeftButton);
  ASSERT_TRUE(picker->isRecording());
  EXPECT_FALSE(picker->cancelButton()->isVisibleTo(picker->view()));  // no leaving mid-recording
  EXPECT_FALSE(picker->modeButton()->isVisibleTo(picker->view()));
  // Well under the 30 s limit, so the recording goes on and nothing is delivered until the second
  // click on the shutter.
  clock->advance(12);
  EXPECT_EQ(picker->recordingTimeLabel()->text(), "00:00:12");
  EXPECT_TRUE(delegate.results.isEmpty());
  QTest::mouseClick(picker->shutterButton(), Qt::LeftButton);
  EXPECT_FALSE(picker->isRecording());

  ASSERT_EQ(delegate.results.size(), 1);
  EXPECT_EQ(delegate.results[0].value(MediaInfo::kMediaType).toString(), "public.movie");
  const QString file = recordedFile(0);
  EXPECT_NE(file, source);
  EXPECT_TRUE(file.endsWith(".mov"));
  QFile copy(file);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), QByteArray("a recording as the camera leaves it"));
  EXPECT_TRUE(QFileInfo(source).isFile());  // the stand-in stays for the next recording
  EXPECT_TRUE(picker->cancelButton()->isVisibleTo(picker->view()));

  // A second recording is a file of its own.
  ASSERT_TRUE(picker->startVideoCapture());
  // Stopped with no time passed on the clock: even a recording of no length delivers a file.
  picker->stopVideoCapture();
  ASSERT_EQ(delegate.results.size(), 2);
  EXPECT_NE(recordedFile(1), file);
}

TEST_F(CameraMovieTest, TheMaximumDurationEndsARecording) {
  CameraPicker::setMovieSource(source);
  auto picker = chatCamera();
  picker->setCameraCaptureMode(CameraPicker::CaptureMode::Video);
  ASSERT_TRUE(picker->startVideoCapture());
  EXPECT_FALSE(picker->startVideoCapture());  // one at a time
  // 29.9 s is just short of the limit; the next 0.1 s reaches 30, which ends the recording and
  // delivers it without a call to stop.
  clock->advance(29.9);
  EXPECT_TRUE(picker->isRecording());
  EXPECT_TRUE(delegate.results.isEmpty());
  clock->advance(0.1);
  EXPECT_FALSE(picker->isRecording());
  EXPECT_EQ(delegate.results.size(), 1);
  // Neither more time nor a late stop may deliver the ended recording a second time.
  clock->advance(60);
  picker->stopVideoCapture();  // nothing left to stop
  EXPECT_EQ(delegate.results.size(), 1);
}

TEST_F(CameraMovieTest, NoCameraOrOnlyAStillPictureRecordsNothing) {
  struct Case {
    const char *name;
    // False rules the camera out even with a movie source set; nullopt sets no override, so the
    // sources can stand in for a camera.
    std::optional<bool> cameraAvailable;
    bool pictureSource;
    bool movieSource;
    QStringList mediaTypes;
  };
  const QString picture = dir.filePath("still.png");
  QImage(8, 8, QImage::Format_RGB32).save(picture);
  const Case cases[] = {
      {"no camera", false, false, true, {MediaInfo::kTypeImage, MediaInfo::kTypeMovie}},
      {"a still picture stands in", std::nullopt, true, false, {MediaInfo::kTypeImage, MediaInfo::kTypeMovie}},
      {"movies not asked for", std::nullopt, false, true, {MediaInfo::kTypeImage}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CameraPicker::setCameraAvailableOverride(c.cameraAvailable);
    CameraPicker::setPictureSource(c.pictureSource ? picture : QString());
    CameraPicker::setMovieSource(c.movieSource ? source : QString());
    auto picker = chatCamera();
    // Replaces the types chatCamera() set. In the last case a movie source is there, but movies
    // were not asked for.
    picker->setMediaTypes(c.mediaTypes);
    // Refused without an error: the mode stays Photo, which the next line checks.
    picker->setCameraCaptureMode(CameraPicker::CaptureMode::Video);
    EXPECT_EQ(picker->cameraCaptureMode(), CameraPicker::CaptureMode::Photo);
    EXPECT_FALSE(picker->modeButton()->isVisibleTo(picker->view()));
    EXPECT_FALSE(picker->startVideoCapture());
    // Past the 30 s limit, so a recording started by mistake would have ended by now and shown up
    // in the results.
    clock->advance(40);
    EXPECT_TRUE(delegate.results.isEmpty());
  }
  // The last case left its movie source set, so the empty list shows that the override wins over a
  // source.
  CameraPicker::setCameraAvailableOverride(false);
  EXPECT_TRUE(CameraPicker::availableMediaTypesForSourceType(CameraPicker::SourceType::Camera).isEmpty());
  CameraPicker::setCameraAvailableOverride(std::nullopt);
  CameraPicker::setPictureSource({});
  // A movie source alone is enough for both types, stills included.
  CameraPicker::setMovieSource(source);
  EXPECT_EQ(CameraPicker::availableMediaTypesForSourceType(CameraPicker::SourceType::Camera),
            (QStringList{"public.image", "public.movie"}));
}

}  // namespace
