// Voice files from other members are outside data: whatever their bytes, the
// converters end with a result, never a crash or an endless loop.
#include <gtest/gtest.h>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "EMVoiceConverter.h"
#include "VoiceTestFiles.h"

namespace {

// Feeds hand-made and random bytes to both converters and checks the frame count they return
// against the file they leave. Zero frames must leave no file; n frames must leave exactly 48 +
// 320 * n bytes of WAV or 6 + 32 * n bytes of AMR. Rows with -1 skip the exact count but not that
// size check. The random bytes come from fixed seeds, so a failing input can be produced again.
struct HostileAmrCase {
  const char *name;
  QByteArray bytes;
  int frames;  // -1: any count, checked against the WAV's size
};

QByteArray hostileRandomBytes(int n, quint32 seed) {
  QRandomGenerator gen(seed);
  QByteArray b(n, '\0');
  // The bound is exclusive, so every byte value from 0 to 255 can occur.
  for (char &c : b) c = char(gen.bounded(256));
  return b;
}

TEST(VoiceFileHostileTest, AmrReaderTakesAnyBytes) {
  QTemporaryDir dir;
  QList<HostileAmrCase> cases;
  // The frame type sits in bits 3 to 6 of the header byte, so these headers run from 0x40 (8 << 3)
  // to 0x78 (15 << 3).
  for (int type = 8; type <= 15; ++type)
    cases.append({"unsized frame type", QByteArray("#!AMR\n") + char(type << 3) + QByteArray(40, '\x7F'), 0});
  // A first frame that is cut short still counts as one, whereas the next row's cut second frame
  // is dropped.
  cases.append({"cut first frame", QByteArray("#!AMR\n") + '\x3C' + QByteArray(10, '\x55'), 1});
  cases.append({"cut second frame", QByteArray("#!AMR\n") + '\x3C' + QByteArray(31, '\x55') + '\x3C' + "abc", 1});
  // These frames are 13 bytes each, header included, so the reader has to take the length from the
  // frame type and not assume 32.
  cases.append({"small frames", QByteArray("#!AMR\n") + QByteArray("\x04\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 13).repeated(5), 5});
  // Every byte looks like a header, but stepping by whole frames gives 320 / 32 = 10.
  cases.append({"header bytes only", QByteArray("#!AMR\n") + QByteArray(320, '\x3C'), 10});
  cases.append({"magic cut", QByteArray("#!AM"), 0});
  cases.append({"empty", QByteArray(), 0});
  cases.append({"no magic", hostileRandomBytes(4000, 7), 0});
  for (quint32 seed = 1; seed <= 40; ++seed) {
    QByteArray body = hostileRandomBytes(int(seed * 97), seed);
    // Clearing the top two bits limits the type to 0 to 7: 0x7F, type 15, becomes 0x3F, type 7.
    body[0] = char(body[0] & 0x3F);  // a sized first frame type
    cases.append({"random frames", QByteArray("#!AMR\n") + body, -1});
  }
  int i = 0;
  for (const HostileAmrCase &c : cases) {
    const QString in = dir.filePath(QStringLiteral("in%1.amr").arg(i));
    const QString out = dir.filePath(QStringLiteral("out%1.wav").arg(i++));
    ASSERT_TRUE(VoiceTestFiles::writeFile(in, c.bytes));
    const int frames = amrFileToWavFile(QFile::encodeName(in).constData(), QFile::encodeName(out).constData());
    if (c.frames >= 0) {
      EXPECT_EQ(frames, c.frames) << c.name;
    }
    if (frames == 0) {
      EXPECT_FALSE(QFile::exists(out)) << c.name;
    } else {
      const QByteArray wav = VoiceTestFiles::readFile(out);
      EXPECT_EQ(wav.size(), 48 + 320 * frames) << c.name;
      // The data size is the last four bytes of the 48-byte header, at offset 44.
      EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 44), quint32(320 * frames)) << c.name;
    }
  }
}

struct HostileWavCase {
  const char *name;
  QByteArray bytes;
  int frames;
};

TEST(VoiceFileHostileTest, WavReaderTakesAnyBytes) {
  QTemporaryDir dir;
  using VoiceTestFiles::le32;
  // 800 samples are 1600 bytes, which is where the 5 frames expected below come from.
  const QByteArray pcm = VoiceTestFiles::pcmBytes(VoiceTestFiles::speechSamples(800));
  // The fmt fields are all filled with 0x01 bytes, yet rows using them still expect 5 frames, so
  // the reader must not depend on sensible values there.
  const QByteArray fmt16 = QByteArray("fmt ") + le32(16) + QByteArray(16, '\x01');
  // The RIFF size claims far more than any of these files holds, so the reader cannot use it to
  // find the end.
  const QByteArray riff = QByteArray("RIFF") + le32(0xFFFFFFFF) + "WAVE";
  // Declared sizes are tried at their extremes: 0x80000000 is negative as a signed 32-bit number
  // and must not move the reader backwards, while a data size of 0xFFFFFFFF yields only the 5
  // frames really present.
  const QList<HostileWavCase> cases = {
      {"empty", {}, 0},
      {"riff cut", "RIFF\x10\x00", 0},
      {"fmt header cut", riff + "fmt ", 0},
      {"huge fmt size", riff + "fmt " + le32(0xFFFFFFF0) + QByteArray(16, '\0') + "data" + le32(1600) + pcm, 0},
      {"negative chunk size", riff + fmt16 + "LIST" + le32(0x80000000) + "data" + le32(1600) + pcm, 0},
      {"chunk past the end", riff + fmt16 + "LIST" + le32(100) + "xx", 0},
      {"no data chunk", riff + fmt16 + "LIST" + le32(4) + "abcd" + "fact" + le32(4) + "wxyz", 0},
      {"data header cut", riff + fmt16 + "da", 0},
      {"huge data size", riff + fmt16 + "data" + le32(0xFFFFFFFF) + pcm, 5},
      {"odd chunk padded", riff + fmt16 + "odd " + le32(3) + "abc" + '\0' + "data" + le32(1600) + pcm, 5},
      {"random", hostileRandomBytes(5000, 3), -1},
      {"random after riff", riff + hostileRandomBytes(5000, 4), -1},
  };
  int i = 0;
  for (const HostileWavCase &c : cases) {
    const QString in = dir.filePath(QStringLiteral("in%1.wav").arg(i));
    const QString out = dir.filePath(QStringLiteral("out%1.amr").arg(i++));
    ASSERT_TRUE(VoiceTestFiles::writeFile(in, c.bytes));
    const int frames = wavFileToAmrFile(QFile::encodeName(in).constData(), QFile::encodeName(out).constData(), 1, 16);
    if (c.frames >= 0) {
      EXPECT_EQ(frames, c.frames) << c.name;
    }
    // No frame leaves no file; otherwise the magic and whole frames.
    if (frames == 0) {
      EXPECT_FALSE(QFile::exists(out)) << c.name;
    } else {
      EXPECT_EQ(VoiceTestFiles::readFile(out).size(), 6 + 32 * frames) << c.name;
    }
  }
}

}  // namespace
