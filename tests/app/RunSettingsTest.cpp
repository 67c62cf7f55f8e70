// The run settings that stand in for a camera, a microphone and a position
// on a machine without them: the camera "takes" the configured picture, the
// microphone hears the configured sound, the location service reports the
// fixed point; bad values are named and left off.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "AlertView.h"
#include "AudioDevices.h"
#include "CameraOpener.h"
#include "CameraPicker.h"
#include "ImageView.h"
#include <optional>

#include "GeoLocator.h"
#include "GeoLocatorListener.h"
#include "LocationManager.h"
#include "TestSupport.h"
#include "LocationViewController.h"
#include "MapView.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "MediaInfo.h"
#include "RunSettings.h"
#include "ShownAlerts.h"
#include "TestVideos.h"
#include "WindowFixture.h"

namespace {
// Keeps whatever the picker delivers, in order, so a test can check both that the shutter gave a
// result and that it gave just one. It does nothing to the picker itself.
struct Taken : ImagePickerDelegate {
  QList<QVariant> results;
  void imagePickerController(QObject *, const QVariant &info) override { results << info; }
};

// Starts from an empty environment instead of the machine's own, so a setting present on the
// machine cannot leak into a test. A null string leaves its setting out; a non-null one goes in
// even when it is empty.
QProcessEnvironment settings(const QString &picture, const QString &position) {
  QProcessEnvironment env;
  if (!picture.isNull()) env.insert(RunSettings::kCameraPicture, picture);
  if (!position.isNull()) env.insert(RunSettings::kFixedPosition, position);
  return env;
}
}  // namespace

// The settings are applied to static sources (camera, microphone, both location services), which
// outlive a test. Each test therefore applies its own environment and then looks at what the app's
// classes report.
class RunSettingsTest : public WindowFixture {
 protected:
  // Every source a test may have set goes back to its default here. The temporary directory is a
  // member and is removed only after this has run, so no source is left pointing at a deleted
  // file.
  void TearDown() override {
    ShownAlerts::dismissAll();
    CameraPicker::setPictureSource(QString());
    CameraPicker::setMovieSource(QString());
    AudioDevices::setMicrophoneFactory({});
    LocationManager::useDeviceSource();
    GeoLocator::useDeviceSource();
    WindowFixture::TearDown();
  }
  QTemporaryDir dir;
};

TEST_F(RunSettingsTest, TheCameraTakesTheConfiguredPicture) {
  // The odd size of 300 by 200 serves as the mark by which the picture is recognised, first in the
  // preview and then in the result.
  QImage card(300, 200, QImage::Format_RGB32);
  card.fill(QColor(210, 230, 250));
  const QString file = dir.filePath("card.png");
  ASSERT_TRUE(card.save(file));
  EXPECT_TRUE(RunSettings::apply(settings(file, QString())).isEmpty());
  EXPECT_TRUE(CameraPicker::isSourceTypeAvailable(CameraPicker::SourceType::Camera));

  Taken taken;
  // The camera is opened through the same opener the last camera test expects null from, so a
  // configured picture must be enough for the opener to treat the machine as having a camera.
  CameraPicker *camera = CameraOpener::open(root, &taken, {});
  ASSERT_NE(camera, nullptr);
  clock->advance(1.0);  // the presentation has ended: the camera has appeared
  QCoreApplication::processEvents();
  // It shows the picture as its preview, and the shutter takes it.
  ASSERT_NE(camera->view()->findChild<ui::ImageView *>(), nullptr);
  EXPECT_EQ(camera->view()->findChild<ui::ImageView *>()->image().size(), card.size());
  QTest::mouseClick(qobject_cast<QPushButton *>(camera->shutterButton()), Qt::LeftButton);
  ASSERT_EQ(taken.results.size(), 1);
  EXPECT_EQ(MediaInfo::originalImage(taken.results.first().toMap()).size(), card.size());
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
}

// First come the files that must be refused, then a real clip that is recorded through the
// picker's shutter.
TEST_F(RunSettingsTest, TheCameraRecordsTheConfiguredMovie) {
  const QString clip = dir.filePath("clip.mov");
  ASSERT_TRUE(TestVideos::write(clip, {.seconds = 0.5, .fps = 10, .width = 64, .height = 48}));
  const QString notAMovie = dir.filePath("notes.mov");
  QFile notes(notAMovie);
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("not a movie");
  // Closing writes the buffered text to disk, so the settings check meets a file with content and
  // not an empty one.
  notes.close();
  const QString sound = dir.filePath("sound.m4a");
  ASSERT_TRUE(TestVideos::write(sound, {.seconds = 0.5, .withVideo = false}));
  // Three ways to be no movie: text under a movie's file name, a media file with sound but no
  // picture, and a path that does not exist. Each must give exactly one problem naming the setting
  // and leave the source unset, so neither the name nor the mere existence of a file is enough.
  for (const QString &bad : {notAMovie, sound, QStringLiteral("/nonexistent/clip.mov")}) {
    SCOPED_TRACE(bad.toStdString());
    QProcessEnvironment env;
    env.insert(RunSettings::kCameraMovie, bad);
    const QStringList problems = RunSettings::apply(env);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.first().contains(RunSettings::kCameraMovie));
    EXPECT_EQ(CameraPicker::movieSource(), QString());
  }

  QProcessEnvironment env;
  env.insert(RunSettings::kCameraPicture, TestSupport::sourceRoot() + "/resources/samples/camera-sample.png");
  env.insert(RunSettings::kCameraMovie, clip);
  EXPECT_TRUE(RunSettings::apply(env).isEmpty());
  EXPECT_TRUE(CameraPicker::availableMediaTypesForSourceType(CameraPicker::SourceType::Camera)
                  .contains(QString::fromLatin1(MediaInfo::kTypeMovie)));
  // The chat's camera: "视频", then the shutter starts and stops a recording.
  Taken taken;
  // Declared after its delegate, the camera is destroyed first, so its pointer to the delegate
  // stays valid for its whole life.
  CameraPicker camera;
  camera.setDelegate(&taken);
  camera.setSourceType(CameraPicker::SourceType::Camera);
  camera.setMediaTypes({MediaInfo::kTypeImage, MediaInfo::kTypeMovie});
  // This picker is not presented in a window, so nothing else gives its view a size.
  camera.view()->resize(375, 667);
  // The mode is set after the camera source and a media type list that includes movies, and is
  // read back to make sure the picker accepted it.
  camera.setCameraCaptureMode(CameraPicker::CaptureMode::Video);
  ASSERT_EQ(camera.cameraCaptureMode(), CameraPicker::CaptureMode::Video);
  // The same button starts and stops. The first click must put the camera into recording, the
  // clock then gives the recording two seconds, and the second click ends it and delivers the
  // single result.
  QTest::mouseClick(qobject_cast<QPushButton *>(camera.shutterButton()), Qt::LeftButton);
  ASSERT_TRUE(camera.isRecording());
  clock->advance(2.0);
  QTest::mouseClick(qobject_cast<QPushButton *>(camera.shutterButton()), Qt::LeftButton);
  ASSERT_EQ(taken.results.size(), 1);
  const QString recorded = taken.results.first().toMap().value(MediaInfo::kMediaURL).toUrl().toLocalFile();
  // The result must be a file of its own: the test deletes it at the end, and a real recording is
  // likewise the receiver's to remove, while the configured clip has to remain for the next one.
  EXPECT_NE(recorded, clip);
  EXPECT_TRUE(RunSettings::isReadableMovie(recorded));
  QFile::remove(recorded);
}

TEST_F(RunSettingsTest, TheShippedSampleMovieIsASmallReadableClip) {
  const QString sample = TestSupport::sourceRoot() + "/resources/samples/camera-movie.mov";
  EXPECT_TRUE(RunSettings::isReadableMovie(sample));
  // The limit is 409600 bytes, and the sample must stay below it.
  EXPECT_LT(QFileInfo(sample).size(), 400 * 1024);
}

TEST_F(RunSettingsTest, WithoutAPictureThereIsNoCameraAsOnAPhoneWithoutOne) {
  // A real camera would make the source available without any setting, so the expectations below
  // hold only on a machine that has none.
  if (!QMediaDevices::videoInputs().isEmpty()) GTEST_SKIP() << "this machine has a camera";
  struct Case {
    const char *name;
    QString picture;
    int problems;
  };
  // The number is how many problems the settings report. Leaving the picture out is no mistake,
  // whereas naming a file that isn't there is, yet all three cases end the same way for the
  // member: no camera and an alert.
  const Case cases[] = {{"not set", QString(), 0},
                        {"empty", QStringLiteral(""), 0},
                        {"missing file", QStringLiteral("/nonexistent/card.png"), 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunSettings::apply(settings(c.picture, QString())).size(), c.problems);
    EXPECT_FALSE(CameraPicker::isSourceTypeAvailable(CameraPicker::SourceType::Camera));
    Taken taken;
    EXPECT_EQ(CameraOpener::open(root, &taken, {}), nullptr);
    EXPECT_EQ(ShownAlerts::messages(), QStringList{QStringLiteral("您的设备不支持照相功能")});
    // The alerts are compared as a whole list, so one left over from this pass would make the next
    // one fail.
    ShownAlerts::dismissAll();
  }
}

TEST_F(RunSettingsTest, AFixedPositionIsWhatTheLocationServiceReports) {
  struct Case {
    const char *name;
    QString position;
    bool located;
    double latitude = 0, longitude = 0;
  };
  // Latitude reaches from -90 to 90 and longitude from -180 to 180, so 91 and 181 are each just
  // past the end. The cases that must fail leave the coordinates at their default of 0, which are
  // not read for them.
  const Case cases[] = {
      {"Tiananmen", QStringLiteral("39.908700,116.397500"), true, 39.9087, 116.3975},
      {"blank around the comma", QStringLiteral(" -33.86 , 151.2 "), true, -33.86, 151.2},
      {"latitude out of range", QStringLiteral("91,0"), false},
      {"longitude out of range", QStringLiteral("0,181"), false},
      {"not numbers", QStringLiteral("北京"), false},
      {"one number", QStringLiteral("39.9"), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both services are reset in every pass. Otherwise a position accepted in an earlier case
    // could still be reported when a bad one is meant to leave the member without any.
    LocationManager::useDeviceSource();
    GeoLocator::useDeviceSource();
    const QStringList problems = RunSettings::apply(settings(QString(), c.position));
    LocationManager manager;
    // The map SDK's locator hears the same position.
    GeoLocator locator;
    // Keeps the latest position it hears; an empty value means that none has arrived yet.
    struct Heard : GeoLocatorListener {
      std::optional<GeoLocation> fix;
      void onLocationUpdated(GeoLocator *, const GeoLocation &l) override { fix = l; }
    } heard;
    locator.setListener(&heard);
    if (c.located) {
      locator.startUpdates();
      // The position comes through the listener and not as a return value, so the test waits for
      // it before comparing.
      ASSERT_TRUE(TestSupport::waitUntil([&] { return heard.fix.has_value(); }));
      EXPECT_DOUBLE_EQ(heard.fix->coordinate.latitude, c.latitude);
      EXPECT_DOUBLE_EQ(heard.fix->coordinate.longitude, c.longitude);
      // Stopped before the end of the pass, because the listener is declared after the locator and
      // is therefore destroyed before it.
      locator.stopUpdates();
    }
    // A refused position must be reported once, by the setting's name, and leave the manager
    // without a location; the checks for a located member are then skipped.
    if (!c.located) {
      ASSERT_EQ(problems.size(), 1);
      EXPECT_TRUE(problems.first().contains(RunSettings::kFixedPosition));
      EXPECT_FALSE(manager.location().has_value());
      continue;
    }
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_TRUE(LocationManager::locationServicesEnabled());
    ASSERT_TRUE(manager.location().has_value());
    EXPECT_DOUBLE_EQ(manager.location()->latitude, c.latitude);
    EXPECT_DOUBLE_EQ(manager.location()->longitude, c.longitude);
  }
}

// As a simulator's set position does, the run setting is where the chat's
// location page finds the member.
TEST_F(RunSettingsTest, TheChatLocationPageFindsTheFixedPosition) {
  LocationManager::useDeviceSource();
  ASSERT_TRUE(RunSettings::apply(settings(QString(), QStringLiteral("39.915,116.41"))).isEmpty());
  auto *nav = new ui::NavigationController(new ui::ViewController);
  window->setRootViewController(nav);
  LocationViewController *page = LocationViewController::initWithNibName();
  nav->pushViewController(page, false);
  // The position and its address reach the page through the event loop, so several rounds are
  // given for one answer to set off the next step.
  for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(page->addressString().isEmpty());
  ASSERT_NE(page->annotation(), nullptr);
  EXPECT_EQ(page->annotation()->coordinate(), (GeoCoordinate{39.915, 116.41}));
  EXPECT_TRUE(page->navigationItem()->rightBarButtonItem()->isEnabled());
}

namespace {
// A WAV file of 16-bit mono samples at the given rate.
QByteArray runSettingsWav(const QVector<qint16> &samples, quint32 rate) {
  QByteArray out("RIFF");
  // Appends the number's bytes as they lie in memory. RIFF numbers are little-endian, so the
  // helper relies on the machine being so too.
  auto u32 = [&out](quint32 v) { out.append(reinterpret_cast<const char *>(&v), 4); };
  auto u16 = [&out](quint16 v) { out.append(reinterpret_cast<const char *>(&v), 2); };
  // The RIFF size leaves out the first 8 bytes of the file. The 36 are "WAVE" (4), the format
  // chunk (8 + 16) and the data chunk's header (8). For 100 samples this gives 236 in a file of
  // 244 bytes.
  u32(36 + samples.size() * 2);
  out += "WAVEfmt ";
  // In order: the format chunk's length, PCM, one channel, the sample rate, bytes per second,
  // bytes per sample and bits per sample. At 8000 samples a second that is 16000 bytes a second.
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  out += "data";
  u32(samples.size() * 2);
  out.append(reinterpret_cast<const char *>(samples.constData()), samples.size() * 2);
  return out;
}
}  // namespace

TEST_F(RunSettingsTest, TheMicrophoneHearsTheConfiguredSoundOverAndOver) {
  QVector<qint16> tone(100);
  // The samples climb from -5000 to 4900 in steps of 100, so no two are equal and a lost, repeated
  // or shifted sample shows in the comparison.
  for (int i = 0; i < tone.size(); ++i) tone[i] = qint16(i * 100 - 5000);
  const QByteArray raw(reinterpret_cast<const char *>(tone.constData()), tone.size() * 2);
  QByteArray truncated = runSettingsWav(tone, 8000);
  // The format chunk's content runs from byte 20 to 35, after 12 bytes of RIFF header and 8 of
  // chunk header, so only its first 10 bytes are left.
  truncated.truncate(30);  // inside the format chunk
  struct Case {
    const char *name;
    QByteArray bytes;
    bool heard;
  };
  // Raw bytes are taken as samples as they stand, while a WAV file must match the 8000 samples a
  // second used below. The single "-" is a marker for writing no file at all, to keep that case
  // apart from a file that is there but empty.
  const Case cases[] = {{"raw samples", raw, true},
                        {"WAV at 8 kHz", runSettingsWav(tone, 8000), true},
                        {"WAV at 16 kHz", runSettingsWav(tone, 16000), false},
                        {"WAV cut short", truncated, false},
                        {"empty file", QByteArray(), false},
                        {"missing file", QByteArray("-"), false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the microphone that an earlier, accepted case installed, which would otherwise still
    // be there when a bad file is tried.
    AudioDevices::setMicrophoneFactory({});
    const QString file = dir.filePath(QStringLiteral("mic.pcm"));
    // All cases share one file name, so the file of the previous pass has to go for the
    // missing-file case to be true.
    QFile::remove(file);
    if (c.bytes != "-") {
      // The file closes at the end of this block, which puts its bytes on disk before the settings
      // are applied.
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(c.bytes);
    }
    QProcessEnvironment env;
    env.insert(RunSettings::kMicrophonePcm, file);
    const QStringList problems = RunSettings::apply(env);
    if (!c.heard) {
      ASSERT_EQ(problems.size(), 1);
      EXPECT_TRUE(problems.first().contains(RunSettings::kMicrophonePcm));
      // On a machine with a real input a microphone is there whatever the setting says, so its
      // absence is checked only where there is none.
      if (QMediaDevices::defaultAudioInput().isNull()) EXPECT_FALSE(AudioDevices::hasMicrophone());
      continue;
    }
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_TRUE(AudioDevices::hasMicrophone());
    // 20 ms are 160 samples: the 100 of the file, then its start again.
    auto microphone = AudioDevices::makeMicrophone();
    ASSERT_NE(microphone, nullptr);
    QVector<qint16> heard;
    // The callback gets a pointer and a count, and the samples are copied at once. They may come
    // in several pieces, so each is added to the end.
    ASSERT_TRUE(microphone->start(8000, [&](const qint16 *s, int n) { heard += QVector<qint16>(s, s + n); }));
    clock->advance(0.02);
    QCoreApplication::processEvents();
    microphone->stop();
    ASSERT_EQ(heard.size(), 160);
    EXPECT_EQ(heard.mid(0, 100), tone);
    // After the file's 100 samples, the remaining 60 of the 160 must be its first 60 again, with
    // no gap where it starts over.
    EXPECT_EQ(heard.mid(100), tone.mid(0, 60));
  }
}
