/*
 * Plays a small generated WAV file and the vibration through SystemSounds and counts the
 * completion callbacks. Three requests go out back to back, then a fourth once the module has
 * loaded, and the play log must show all four in the order asked.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include "MultimediaModule.h"
#include "SystemSounds.h"
#include "TestSupport.h"

namespace {

// 20 ms of silence, 8 kHz mono 16-bit PCM.
bool writeSilence(const QString &path) {
  const quint32 samples = 160, dataBytes = samples * 2;
  QByteArray wav("RIFF");
  // The value is put into little-endian order before its bytes are copied, as WAV requires on any
  // host.
  auto u32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 4); };
  auto u16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char *>(&(v = qToLittleEndian(v))), 2); };
  // The RIFF size leaves out the first eight bytes: 36 + 320 = 356 for a file of 364.
  u32(36 + dataBytes);
  wav.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(16000);
  u16(2);
  u16(16);
  wav.append("data");
  u32(dataBytes);
  wav.append(QByteArray(int(dataBytes), '\0'));
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
}

// Sounds asked for while the multimedia module is still loading (the first
// alerts of a run) and after it each report done once, on the main thread.
TEST(SystemSoundsTest, EverySoundReportsDoneOnTheMainThreadWhileAndAfterTheModuleLoads) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("alert.wav"));
  ASSERT_TRUE(writeSilence(path));
  const SystemSounds::SoundId id = SystemSounds::createSound(QUrl::fromLocalFile(path));
  ASSERT_NE(id, 0u);
  QThread *const mainThread = QThread::currentThread();
  int done = 0, offMain = 0;
  auto report = [&] {
    ++done;
    if (QThread::currentThread() != mainThread) ++offMain;
  };
  // The log is shared by the whole process, so earlier entries must go before it is compared.
  SystemSounds::clearPlayed();
  SystemSounds::play(id, report);
  SystemSounds::play(id, report);
  SystemSounds::play(SystemSounds::kVibrate, report);
  EXPECT_TRUE(TestSupport::waitUntil([&] { return done >= 3; }, 10000)) << "three sounds reported done";
  // The wait ends at three or more, so only this check catches a surplus callback.
  EXPECT_EQ(done, 3);
  EXPECT_TRUE(MultimediaModule::isLoaded());
  SystemSounds::play(id, report);
  EXPECT_TRUE(TestSupport::waitUntil([&] { return done >= 4; }, 10000)) << "the fourth sound reported done";
  EXPECT_EQ(done, 4);
  EXPECT_EQ(offMain, 0);
  EXPECT_EQ(SystemSounds::played(), (QList<SystemSounds::SoundId>{id, id, SystemSounds::kVibrate, id}));
  // No done is reported twice.
  TestSupport::pauseThenCheckNothing(200);
  EXPECT_EQ(done, 4);
  SystemSounds::dispose(id);
}

}  // namespace
