// Recording and playback through the device manager, on a simulated
// microphone and speaker driven by the virtual clock.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <memory>
#include <mutex>

#include "AudioDevices.h"
#include "AudioSession.h"
#include "AudioSessionTestSeam.h"
#include "Clock.h"
#include "EMAudioPlayerUtil.h"
#include "EMCDDeviceManager.h"
#include "EMVoiceConverter.h"
#include "EMVoicePaths.h"
#include "Preferences.h"
#include "SystemSounds.h"
#include "TestSupport.h"
#include "VoiceTestFiles.h"

namespace {

// Records, stops and plays through the shared device manager while SetUp's virtual clock,
// simulated microphone and speaker log stand behind it, so audio time passes only when a test
// advances the clock. A stop may complete at once or later, so stopRecording hands back a shared
// report whose done() is polled under the mutex; playToEnd advances the clock itself until the
// completion arrives. Manager, session, device factories and clock are process-wide, and TearDown
// returns them to rest for the next test.
struct VoiceStopReport {
  std::mutex mutex;
  bool called = false;
  QString path;
  // -1 means nothing was reported, since 0 is a real value: a stop without a recording reports it.
  int duration = -1;
  // Empty means success, which is also the value before any report, so `called` has to be checked
  // first.
  EMVoiceResult error;
  bool done() {
    std::lock_guard<std::mutex> lock(mutex);
    return called;
  }
};

class VoiceDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<VirtualClock>();
    Clock::install(clock_);
    speech_ = VoiceTestFiles::speechSamples(8000 * 6);
    // The factory reads this fixture's speech_ through `this`, so it must not outlive the fixture;
    // TearDown clears it.
    AudioDevices::setMicrophoneFactory([this] { return std::make_unique<SimulatedMicrophone>(speech_); });
    speaker_ = std::make_shared<SimulatedSpeakerLog>();
    // The speaker shares ownership of the log, so samples, starts and stops stay readable after
    // the manager has dropped the speaker.
    AudioDevices::setSpeakerFactory([log = speaker_] { return std::make_unique<SimulatedSpeaker>(log); });
  }
  void TearDown() override {
    // Recording and playback end while the simulated devices and the clock are still installed;
    // those are removed last.
    manager().cancelCurrentRecording();
    manager().stopPlaying();
    AudioSessionTestSeam::setHeldElsewhere(false);
    manager().setupAudioSessionCategory(0, false);
    AudioDevices::setMicrophoneFactory(nullptr);
    AudioDevices::setSpeakerFactory(nullptr);
    Clock::install(nullptr);
  }
  static EMCDDeviceManager &manager() { return EMCDDeviceManager::sharedInstance(); }
  // The session and the manager each keep a category and an active flag, and all four must agree
  // that nothing is in use.
  static bool sessionAtRest() {
    return !AudioSession::sharedInstance().isActive() &&
           AudioSession::sharedInstance().category() == AudioSession::Category::Ambient &&
           manager().currCategory() == AudioSession::Category::Ambient && !manager().currActive();
  }
  EMVoiceResult startRecording(const QString &name) {
    // The completion writes to this local by reference, so it has to run before the start call
    // returns; if it does not, "not called" comes back and the caller's check fails.
    EMVoiceResult result = EMVoiceError{QStringLiteral("not called"), 0};
    manager().asyncStartRecordingWithFileName(name, [&](EMVoiceResult e) { result = e; });
    return result;
  }
  std::shared_ptr<VoiceStopReport> stopRecording() {
    // The completion holds its own share of the report, so it can still write there after this
    // method has returned.
    auto report = std::make_shared<VoiceStopReport>();
    manager().asyncStopRecordingWithCompletion([report](const QString &path, int duration, EMVoiceResult e) {
      std::lock_guard<std::mutex> lock(report->mutex);
      report->called = true;
      report->path = path;
      report->duration = duration;
      report->error = e;
    });
    return report;
  }
  // A received voice message: speech encoded as AMR at dir/name.amr.
  QString amrFile(const QString &name, int samples) {
    const QString dir = Preferences::dataDirectory() + "/received";
    QDir().mkpath(dir);
    // The name ends in .src.wav so that it cannot be taken for name.wav, the file that playback
    // keeps beside the AMR. It is removed after encoding, which leaves only the AMR, as with a
    // message just received.
    const QString wav = dir + "/" + name + ".src.wav";
    VoiceTestFiles::writeFile(wav, VoiceTestFiles::wavBytes(speech_.mid(0, samples)));
    const QString amr = dir + "/" + name + ".amr";
    EMVoiceConverter::wavToAmr(wav, amr);
    QFile::remove(wav);
    return amr;
  }
  // Plays to the end on the virtual clock; returns the completion's error.
  EMVoiceResult playToEnd(const QString &path, double seconds) {
    bool called = false;
    EMVoiceResult result;
    manager().asyncPlayingWithPath(path, [&](EMVoiceResult e) {
      called = true;
      result = e;
    });
    // A tenth of a second a turn, up to a second past the sound's end.
    double played = 0;
    // On a timeout the method returns an empty result, which looks like success; this expectation
    // is what records the failure.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
      // The clock stops moving once the completion has run, so callers see the state right after
      // the sound's end. With seconds = 0, as in the error tests, it advances about one second at
      // most.
      if (!called && played < seconds + 1) {
        clock_->advance(0.1);
        played += 0.1;
      }
      return called;
    })) << "the completion of " << path.toStdString();
    return result;
  }

  std::shared_ptr<VirtualClock> clock_;
  QVector<qint16> speech_;
  std::shared_ptr<SimulatedSpeakerLog> speaker_;
};

TEST_F(VoiceDeviceTest, TooShortRecordingIsRefusedAndStoppedASecondLater) {
  ASSERT_EQ(startRecording("short.wav"), std::nullopt);
  EXPECT_EQ(AudioSession::sharedInstance().category(), AudioSession::Category::Record);
  EXPECT_TRUE(AudioSession::sharedInstance().isActive());
  clock_->advance(0.6);
  auto report = stopRecording();
  // The refusal is reported during the stop call itself, so no waiting is needed, yet the recorder
  // is still running afterwards.
  ASSERT_TRUE(report->done());
  EXPECT_EQ(report->error, EMVoiceErrors::tooShort());
  EXPECT_TRUE(report->path.isEmpty());
  EXPECT_TRUE(manager().isRecording());

  // 0.99 and then 0.02 more put the checks on either side of one second after the stop: still
  // recording at 0.99, finished by 1.01.
  clock_->advance(0.99);
  EXPECT_TRUE(manager().isRecording());
  clock_->advance(0.02);
  EXPECT_TRUE(TestSupport::waitUntil([] { return !manager().isRecording() && sessionAtRest(); }));
  // The refused recording's file stays on disk.
  EXPECT_TRUE(QFile::exists(EMVoicePaths::recordingPath("short.wav")));
}

TEST_F(VoiceDeviceTest, RecordingBecomesAnAmrFileWithItsWholeSeconds) {
  ASSERT_EQ(startRecording("voice.tmp"), std::nullopt);
  clock_->advance(1.0);
  // The meter needs sound that has been recorded, hence the second advanced before it is read.
  const double level = manager().emPeekRecorderVoiceMeter();
  EXPECT_GT(level, 0.1);
  EXPECT_LE(level, 1.0);
  clock_->advance(2.7);
  auto report = stopRecording();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return report->done(); }));
  EXPECT_EQ(report->error, std::nullopt);
  // The given extension does not matter: voice.tmp ends up as voice.amr, and the WAV in between is
  // removed.
  EXPECT_EQ(report->path, EMVoicePaths::recordingPath("voice.amr"));
  // 1.0 + 2.7 = 3.7 seconds, cut down to whole seconds and not rounded to 4.
  EXPECT_EQ(report->duration, 3);
  EXPECT_FALSE(QFile::exists(EMVoicePaths::recordingPath("voice.wav")));
  const QByteArray amr = VoiceTestFiles::readFile(report->path);
  EXPECT_TRUE(amr.startsWith("#!AMR\n"));
  // 3.7 seconds are 29600 samples or 185 frames; one frame fewer is allowed for where the stop
  // falls.
  EXPECT_GE(amr.size(), 6 + 184 * 32);
  EXPECT_LE(amr.size(), 6 + 185 * 32);
  EXPECT_TRUE(TestSupport::waitUntil([] { return sessionAtRest(); }));
  EXPECT_FALSE(manager().isRecording());
  EXPECT_EQ(manager().emPeekRecorderVoiceMeter(), 0.0);
}

TEST_F(VoiceDeviceTest, FailedConversionSendsNoPath) {
  // A folder in the AMR file's place: the conversion cannot write.
  QDir().mkpath(EMVoicePaths::recordingPath("blocked.amr"));
  ASSERT_EQ(startRecording("blocked.wav"), std::nullopt);
  // Long enough not to be refused as too short, so the stop gets as far as the conversion.
  clock_->advance(1.5);
  auto report = stopRecording();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return report->done(); }));
  EXPECT_EQ(report->error, EMVoiceErrors::conversionFailed());
  EXPECT_TRUE(report->path.isEmpty());
  // Unlike after a success, the WAV is kept, so the recording itself is not lost.
  EXPECT_TRUE(QFile::exists(EMVoicePaths::recordingPath("blocked.wav")));
  EXPECT_TRUE(TestSupport::waitUntil([] { return sessionAtRest(); }));
}

TEST_F(VoiceDeviceTest, RecordingErrors) {
  EXPECT_EQ(startRecording(""), EMVoiceErrors::noFileName());
  auto none = stopRecording();
  ASSERT_TRUE(none->done());
  EXPECT_EQ(none->error, EMVoiceErrors::notRecording());
  EXPECT_EQ(none->duration, 0);

  ASSERT_EQ(startRecording("first.wav"), std::nullopt);
  // The second start is refused before it creates a file, and the first recording goes on
  // undisturbed.
  EXPECT_EQ(startRecording("second.wav"), EMVoiceErrors::stillRecording());
  EXPECT_TRUE(manager().isRecording());
  EXPECT_FALSE(QFile::exists(EMVoicePaths::recordingPath("second.wav")));
  manager().cancelCurrentRecording();
  EXPECT_FALSE(manager().isRecording());
  // Cancelling ends the recording but does not delete what was recorded.
  EXPECT_TRUE(QFile::exists(EMVoicePaths::recordingPath("first.wav")));

  // A factory that returns null stands for a microphone that cannot be had.
  AudioDevices::setMicrophoneFactory([] { return std::unique_ptr<AudioInputDevice>(); });
  EXPECT_EQ(startRecording("nomic.wav"), EMVoiceErrors::deviceFailed());
  EXPECT_FALSE(manager().isRecording());

  AudioSessionTestSeam::setHeldElsewhere(true);
  manager().setupAudioSessionCategory(0, false);
  // A failed activation must not leave the requested category behind: the manager still reports
  // Ambient.
  EXPECT_EQ(manager().setupAudioSessionCategory(1, true), EMVoiceErrors::deviceFailed());
  EXPECT_EQ(manager().currCategory(), AudioSession::Category::Ambient);
}

TEST_F(VoiceDeviceTest, ReceivedVoicePlaysThroughTheSpeakerAndKeepsItsWav) {
  const QString amr = amrFile("in1", 8000 * 2);
  EXPECT_EQ(playToEnd(amr, 2.5), std::nullopt);
  const QString wav = EMVoicePaths::withExtension(amr, "wav");
  ASSERT_TRUE(QFile::exists(wav));
  const auto decoded = VoiceTestFiles::wavSamples(VoiceTestFiles::readFile(wav));
  // Two seconds are 16000 samples, which is 100 frames of 160 with none left over.
  EXPECT_EQ(decoded.size(), 100 * 160);
  EXPECT_EQ(speaker_->samples(), decoded);
  EXPECT_TRUE(sessionAtRest());
  EXPECT_FALSE(manager().isPlaying());

  // The second play uses the kept WAV: the AMR is not read again.
  QFile::remove(amr);
  EXPECT_EQ(playToEnd(amr, 2.5), std::nullopt);
  // The log keeps adding up over plays, so the second one appends the same samples again.
  EXPECT_EQ(speaker_->samples(), decoded + decoded);
}

TEST_F(VoiceDeviceTest, PlayWhilePlayingStopsTheFirstWithoutItsCompletion) {
  const QString first = amrFile("a", 8000 * 3);
  const QString second = amrFile("b", 8000);
  bool firstCalled = false;
  manager().asyncPlayingWithPath(first, [&](EMVoiceResult) { firstCalled = true; });
  EXPECT_TRUE(manager().isPlaying());
  EXPECT_EQ(AudioSession::sharedInstance().category(), AudioSession::Category::Playback);
  clock_->advance(0.5);
  EXPECT_EQ(playToEnd(second, 1.5), std::nullopt);
  // Runs well past the three seconds at which the first clip would have ended, so a completion
  // still pending for it would show.
  clock_->advance(5);
  TestSupport::pauseThenCheckNothing(20);
  EXPECT_FALSE(firstCalled);
  // Only the interruption counts as a stop; the second sound ends by itself and adds none.
  EXPECT_EQ(speaker_->stops, 1);
  EXPECT_EQ(speaker_->starts, 2);
}

TEST_F(VoiceDeviceTest, PlaybackErrors) {
  const QString dir = Preferences::dataDirectory() + "/bad";
  QDir().mkpath(dir);
  // With neither an AMR nor a kept WAV there is nothing to decode, so a missing file shows up as a
  // failed conversion.
  EXPECT_EQ(playToEnd(dir + "/missing.amr", 0), EMVoiceErrors::conversionFailed());
  VoiceTestFiles::writeFile(dir + "/text.amr", "hello");
  EXPECT_EQ(playToEnd(dir + "/text.amr", 0), EMVoiceErrors::conversionFailed());

  bool called = false;
  EMVoiceResult result;
  // Asks the player directly, without the manager's conversion step, and so gets the error for a
  // missing file, before the call returns.
  EMAudioPlayerUtil::sharedInstance().asyncPlayingWithPath(dir + "/none.wav", [&](EMVoiceResult e) {
    called = true;
    result = e;
  });
  EXPECT_TRUE(called);
  EXPECT_EQ(result, EMVoiceErrors::fileNotFound());

  // A WAV whose samples cannot be read.
  VoiceTestFiles::writeFile(dir + "/broken.wav", QByteArray("RIFF\x10\0\0\0WAVEfmt \x04\0\0\0abcd", 24));
  // The file stops after a four-byte fmt chunk and has no data chunk. As it is already a WAV, the
  // error is one of playback and not of conversion.
  EXPECT_EQ(playToEnd(dir + "/broken.wav", 0), EMVoiceErrors::playbackFailed());
  EXPECT_FALSE(manager().isPlaying());

  AudioDevices::setSpeakerFactory([] { return std::unique_ptr<AudioOutputDevice>(); });
  const QString amr = amrFile("nospeaker", 1600);
  // The AMR is valid, so conversion succeeds and the missing speaker is what fails.
  EXPECT_EQ(playToEnd(amr, 0), EMVoiceErrors::deviceFailed());
}

TEST_F(VoiceDeviceTest, RemindersAndTheMissingProximitySensor) {
  // The list of played sounds is shared by the process, so earlier entries are cleared before the
  // order is compared.
  SystemSounds::clearPlayed();
  EXPECT_EQ(manager().playVibration(), 4095u);
  const quint32 sound = manager().playNewMessageSound();
  EXPECT_NE(sound, 0u);
  EXPECT_EQ(SystemSounds::played(), (QList<quint32>{4095u, sound}));

  EXPECT_FALSE(manager().isSupportProximitySensor());
  EXPECT_FALSE(manager().enableProximitySensor());
  EXPECT_FALSE(manager().disableProximitySensor());
  EXPECT_FALSE(manager().isCloseToUser());
}

}  // namespace
