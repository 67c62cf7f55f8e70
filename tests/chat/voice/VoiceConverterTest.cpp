// Conversion between the recorder's WAV and the AMR-NB files that travel.
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <signal.h>
#include <sys/resource.h>

#include "EMVoiceConverter.h"
#include "VoiceTestFiles.h"

namespace {

// Converts small files in a temporary directory and compares results, sizes and bytes. The two
// free functions return the number of frames converted, with 0 for failure, whereas
// EMVoiceConverter's wavToAmr and amrToWav return 0 for success and 1 for failure. The expected
// sizes rest on one frame being 160 samples: 32 bytes of AMR after a 6-byte magic, or 320 bytes of
// samples after a 48-byte WAV header. Each test has its own directory, so file names can repeat
// between tests.
class VoiceConverterTest : public ::testing::Test {
 protected:
  QString path(const QString &name) const { return dir_.filePath(name); }
  // Returns the bytes by value; when passed straight into a converter call, the temporary lives
  // until that call has returned.
  static QByteArray enc(const QString &p) { return QFile::encodeName(p); }
  QTemporaryDir dir_;
};

// Root mean square, used as a measure of loudness. The sum is a double because one squared 16-bit
// sample can reach 2^30, so an int would overflow after a few; an empty vector gives 0 instead of
// a division by zero.
double voiceConverterRms(const QVector<qint16> &s) {
  double sum = 0;
  for (qint16 v : s) sum += double(v) * v;
  return s.isEmpty() ? 0 : std::sqrt(sum / s.size());
}

TEST_F(VoiceConverterTest, RecordingBecomesAmrAndBackWithTheExpectedSizes) {
  // 29650 samples are 185 whole frames (29600) and 50 samples over; the remainder is dropped,
  // which the counts below depend on.
  const auto speech = VoiceTestFiles::speechSamples(29650);
  ASSERT_TRUE(VoiceTestFiles::writeFile(path("a.wav"), VoiceTestFiles::wavBytes(speech)));

  EXPECT_EQ(wavFileToAmrFile(enc(path("a.wav")), enc(path("a.amr")), 1, 16), 185);
  const QByteArray amr = VoiceTestFiles::readFile(path("a.amr"));
  // 6 bytes of magic + 185 frames of 32 bytes = 5926.
  ASSERT_EQ(amr.size(), 5926);
  EXPECT_EQ(amr.left(6), QByteArray("#!AMR\n"));
  // Frame i starts at 6 + 32 * i, so a frame of another size would shift every later header byte
  // and fail here.
  for (int i = 0; i < 185; ++i) ASSERT_EQ(quint8(amr[6 + 32 * i]), 0x3C) << "frame " << i << " is not 12.2 kbit/s";
  EXPECT_EQ(EMVoiceConverter::wavToAmr(path("a.wav"), path("b.amr")), 0);
  EXPECT_EQ(VoiceTestFiles::readFile(path("b.amr")), amr);

  EXPECT_EQ(amrFileToWavFile(enc(path("a.amr")), enc(path("back.wav"))), 185);
  const QByteArray wav = VoiceTestFiles::readFile(path("back.wav"));
  // 48 bytes of header + 185 * 320 bytes of samples = 59248.
  ASSERT_EQ(wav.size(), 59248);
  // The fmt chunk is 20 bytes long, not the common 16, so the header takes 12 + 8 + 20 + 8 = 48
  // bytes. The RIFF size leaves out its own first 8 bytes: 59248 - 8 = 59240.
  const QByteArray header = QByteArray("RIFF") + VoiceTestFiles::le32(59240) + "WAVEfmt " + VoiceTestFiles::le32(20) +
                            VoiceTestFiles::le16(1) + VoiceTestFiles::le16(1) + VoiceTestFiles::le32(8000) +
                            VoiceTestFiles::le32(16000) + VoiceTestFiles::le16(2) + VoiceTestFiles::le16(16) +
                            VoiceTestFiles::le32(0) + "data" + VoiceTestFiles::le32(59200);
  EXPECT_EQ(wav.left(48).toHex(), header.toHex());
  EXPECT_EQ(EMVoiceConverter::amrToWav(path("a.amr"), path("back2.wav")), 0);

  // The codec keeps the loudness of the voice.
  const double ratio = voiceConverterRms(VoiceTestFiles::wavSamples(wav)) / voiceConverterRms(speech.mid(0, 29600));
  // AMR is lossy, so samples cannot be compared one by one; only a wide band around equal loudness
  // is required.
  EXPECT_GT(ratio, 0.6);
  EXPECT_LT(ratio, 1.5);
}

// The same speech behind four other headers must give the very bytes that the plain header gives,
// so a start that is off by even one sample would show.
TEST_F(VoiceConverterTest, HeaderVariantsBeforeTheSamplesAreSkipped) {
  const auto speech = VoiceTestFiles::speechSamples(1600);
  ASSERT_TRUE(VoiceTestFiles::writeFile(path("plain.wav"), VoiceTestFiles::wavBytes(speech)));
  ASSERT_EQ(wavFileToAmrFile(enc(path("plain.wav")), enc(path("plain.amr")), 1, 16), 10);
  const QByteArray expected = VoiceTestFiles::readFile(path("plain.amr"));
  // The chunk declares 5 bytes, an odd size, so a pad byte follows that the size does not count. A
  // reader that forgot it would look for the next chunk one byte too early.
  const QByteArray list = QByteArray("LIST") + VoiceTestFiles::le32(5) + "abcde" + '\0';
  struct Case {
    const char *name;
    quint32 fmtSize;
    QByteArray extra;
  };
  const Case cases[] = {{"fmt20", 20, {}}, {"fmt18", 18, {}}, {"list", 16, list}, {"fmt20list", 20, list}};
  for (const Case &c : cases) {
    const QString wav = path(QString::fromLatin1(c.name) + ".wav");
    ASSERT_TRUE(VoiceTestFiles::writeFile(wav, VoiceTestFiles::wavBytes(speech, c.fmtSize, c.extra)));
    EXPECT_EQ(wavFileToAmrFile(enc(wav), enc(wav + ".amr"), 1, 16), 10) << c.name;
    EXPECT_EQ(VoiceTestFiles::readFile(wav + ".amr"), expected) << c.name;
  }
}

// A file that ends right after the magic still counts as one frame: 48 + 320 = 368 bytes, holding
// 160 samples.
TEST_F(VoiceConverterTest, MagicAloneGivesOneSilentFrame) {
  ASSERT_TRUE(VoiceTestFiles::writeFile(path("m.amr"), "#!AMR\n"));
  EXPECT_EQ(amrFileToWavFile(enc(path("m.amr")), enc(path("m.wav"))), 1);
  const QByteArray wav = VoiceTestFiles::readFile(path("m.wav"));
  EXPECT_EQ(wav.size(), 368);
  EXPECT_EQ(VoiceTestFiles::wavSamples(wav).size(), 160);
  EXPECT_EQ(EMVoiceConverter::amrToWav(path("m.amr"), path("m2.wav")), 0);
}

TEST_F(VoiceConverterTest, FailuresLeaveNoDestination) {
  // The wrong magic shares its first five characters with the right one and is followed by bytes
  // that would pass as frame headers, so only the sixth character, the newline, tells them apart.
  ASSERT_TRUE(VoiceTestFiles::writeFile(path("wrong.amr"), QByteArray("#!AMR-WB\n") + QByteArray(64, '\x3C')));
  EXPECT_EQ(amrFileToWavFile(enc(path("wrong.amr")), enc(path("wrong.wav"))), 0);
  EXPECT_FALSE(QFile::exists(path("wrong.wav")));
  EXPECT_EQ(EMVoiceConverter::amrToWav(path("wrong.amr"), path("wrong.wav")), 1);
  EXPECT_FALSE(QFile::exists(path("wrong.wav")));

  EXPECT_EQ(amrFileToWavFile(enc(path("missing.amr")), enc(path("x.wav"))), 0);
  EXPECT_FALSE(QFile::exists(path("x.wav")));
  EXPECT_EQ(wavFileToAmrFile(enc(path("missing.wav")), enc(path("x.amr")), 1, 16), 0);
  EXPECT_FALSE(QFile::exists(path("x.amr")));

  ASSERT_TRUE(VoiceTestFiles::writeFile(path("m.amr"), "#!AMR\n"));
  // Here the source is good and the destination's folder is missing, so the failure comes from the
  // output side.
  EXPECT_EQ(amrFileToWavFile(enc(path("m.amr")), enc(path("no/such/dir/x.wav"))), 0);
}

TEST_F(VoiceConverterTest, StrayBytesBetweenFramesAreSkipped) {
  ASSERT_TRUE(VoiceTestFiles::writeFile(path("s.wav"), VoiceTestFiles::wavBytes(VoiceTestFiles::speechSamples(480))));
  ASSERT_EQ(wavFileToAmrFile(enc(path("s.wav")), enc(path("clean.amr")), 1, 16), 3);
  const QByteArray clean = VoiceTestFiles::readFile(path("clean.amr"));
  // Offsets 38 and 70 are the ends of the first and second frames (6 + 32, then + 32). The junk
  // includes 0x3D, one bit away from the header 0x3C, which must not start a frame. The explicit
  // length 5 is needed because the bytes contain a zero.
  QByteArray stray = clean.left(6 + 32) + QByteArray("\x01\x02\xFF\x00\x3D", 5) + clean.mid(38, 32) + "zz" +
                     clean.mid(70) + QByteArray("\x3C\x11", 2);  // a trailing partial frame is dropped
  ASSERT_TRUE(VoiceTestFiles::writeFile(path("stray.amr"), stray));
  EXPECT_EQ(amrFileToWavFile(enc(path("clean.amr")), enc(path("clean.wav"))), 3);
  EXPECT_EQ(amrFileToWavFile(enc(path("stray.amr")), enc(path("stray.wav"))), 3);
  EXPECT_EQ(VoiceTestFiles::readFile(path("stray.wav")), VoiceTestFiles::readFile(path("clean.wav")));
}

// No frame is no clip: nothing is left that could go out as an empty voice.
TEST_F(VoiceConverterTest, WavWithoutACompleteFrameLeavesNoAmr) {
  // 159 samples are one short of a frame.
  ASSERT_TRUE(VoiceTestFiles::writeFile(path("short.wav"), VoiceTestFiles::wavBytes(VoiceTestFiles::speechSamples(159))));
  EXPECT_EQ(wavFileToAmrFile(enc(path("short.wav")), enc(path("short.amr")), 1, 16), 0);
  EXPECT_FALSE(QFile::exists(path("short.amr")));
  EXPECT_EQ(EMVoiceConverter::wavToAmr(path("short.wav"), path("short2.amr")), 1);
  EXPECT_FALSE(QFile::exists(path("short2.amr")));
  // Unreadable: no samples found.
  ASSERT_TRUE(VoiceTestFiles::writeFile(path("junk.wav"), "RIFF\x10\x00junk"));
  EXPECT_EQ(EMVoiceConverter::wavToAmr(path("junk.wav"), path("junk.amr")), 1);
  EXPECT_FALSE(QFile::exists(path("junk.amr")));
}

// A write that fails half-way (the file size limit stands in for a full
// disk) fails the conversion and leaves no file, in both directions.
TEST_F(VoiceConverterTest, AFailedWriteFailsTheConversionAndLeavesNoFile) {
  // Four seconds make 200 frames, so the AMR is 6 + 200 * 32 = 6406 bytes and the WAV is larger
  // still; both run well past the 1,000-byte limit set below.
  const auto speech = VoiceTestFiles::speechSamples(8000 * 4);
  ASSERT_TRUE(VoiceTestFiles::writeFile(path("long.wav"), VoiceTestFiles::wavBytes(speech)));
  ASSERT_EQ(EMVoiceConverter::wavToAmr(path("long.wav"), path("long.amr")), 0);
  ASSERT_GT(QFileInfo(path("long.amr")).size(), 4000);

  struct Case {
    const char *what;
    // Held as a function so that the conversion runs inside the loop, while the limit is in force.
    std::function<int()> convert;
    QString out;
  };
  const Case cases[] = {
      {"wav to amr", [&] { return EMVoiceConverter::wavToAmr(path("long.wav"), path("cut.amr")); }, path("cut.amr")},
      {"amr to wav", [&] { return EMVoiceConverter::amrToWav(path("long.amr"), path("cut.wav")); }, path("cut.wav")},
  };
  for (const Case &c : cases) {
    // Past 1,000 bytes a write fails (EFBIG) instead of ending the process.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // Starts from a copy so that only the soft limit changes; with the hard limit kept, the old
    // value can be restored without special rights.
    rlimit small = before;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const int result = c.convert();
    // The limit goes back before the signal action, since a write past the limit under the default
    // action would end the process. Both are restored before the checks, so test output is not cut
    // off either.
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(result, 1) << c.what;
    EXPECT_FALSE(QFile::exists(c.out)) << c.what;
  }
}

TEST_F(VoiceConverterTest, FileKindsByTheirFirstBytes) {
  struct Case {
    QByteArray bytes;
    int amr;
    int mp3;
  };
  // "#!AMR" without its newline and "ID" without the 3 are one byte short of a match, so a partial
  // magic must not count.
  const Case cases[] = {{"#!AMR\nxyz", 1, 0}, {"#!AMR", 0, 0}, {"ID3\x03", 0, 1}, {"ID", 0, 0}, {"", 0, 0}, {"RIFF", 0, 0}};
  int i = 0;
  for (const Case &c : cases) {
    const QString p = path(QString::number(i++));
    ASSERT_TRUE(VoiceTestFiles::writeFile(p, c.bytes));
    EXPECT_EQ(EMVoiceConverter::isAMRFile(p), c.amr) << c.bytes.constData();
    EXPECT_EQ(EMVoiceConverter::isMP3File(p), c.mp3) << c.bytes.constData();
  }
  // A file that does not exist is neither kind: the answer is 0, not an error value.
  EXPECT_EQ(EMVoiceConverter::isAMRFile(path("none")), 0);
  EXPECT_EQ(EMVoiceConverter::isMP3File(path("none")), 0);
}

}  // namespace
