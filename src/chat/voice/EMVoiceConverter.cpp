/*
 * Converts voice notes between WAV and AMR narrowband files with opencore-amrnb, and recognises
 * AMR and MP3 files by their first bytes. Sound moves in blocks of 160 samples, 20 ms at 8000 Hz,
 * each matching one AMR frame. The file functions return the number of frames done, with 0 for
 * failure; the class methods turn that into 0 for success and 1 for failure. The WAV written is
 * mono with 16-bit samples, and multi-byte values are little-endian whatever the machine.
 */
#include "EMVoiceConverter.h"

#include <QFile>
#include <QtEndian>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" {
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
}

namespace voiceConverterFile {

constexpr char kAmrMagic[] = "#!AMR\n";
constexpr int kAmrMagicSize = 6;
constexpr int kSamplesPerFrame = 160;
constexpr int kMaxFrameBytes = 32;
constexpr int kWavHeaderSize = 48;
// Keeps the data size inside the 32-bit header fields.
constexpr int64_t kMaxWavFrames = (int64_t(0xFFFFFFFFu) - kWavHeaderSize) / (kSamplesPerFrame * 2);

constexpr int roundHalfUp(double x) { return int(x + 0.5); }
// Fifty frames a second and eight bits a byte; the second rounding, of n + 0.5, adds one byte for
// the frame's header. 12200 gives 30.5, then 31, then 32; 4750 gives 11.875, then 12, then 13.
constexpr int frameSizeFor(int bitRate) { return roundHalfUp(roundHalfUp(bitRate / 50.0 / 8.0) + 0.5); }
constexpr std::array<int, 8> kFrameBitRates = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
constexpr std::array<int, 8> kFrameSizes = {
    frameSizeFor(kFrameBitRates[0]), frameSizeFor(kFrameBitRates[1]), frameSizeFor(kFrameBitRates[2]),
    frameSizeFor(kFrameBitRates[3]), frameSizeFor(kFrameBitRates[4]), frameSizeFor(kFrameBitRates[5]),
    frameSizeFor(kFrameBitRates[6]), frameSizeFor(kFrameBitRates[7])};
static_assert(kFrameSizes[0] == 13 && kFrameSizes[6] == 27 && kFrameSizes[7] == 32);

struct FileCloser {
  void operator()(std::FILE *f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

void putLe32(unsigned char *p, uint32_t v) { qToLittleEndian<quint32>(v, p); }
void putLe16(unsigned char *p, uint16_t v) { qToLittleEndian<quint16>(v, p); }

// Goes back to the position it found, so a caller can measure in the middle of reading; -1 when a
// seek fails.
int64_t fileSize(std::FILE *f) {
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(f);
  if (std::fseek(f, here, SEEK_SET) != 0) return -1;
  return end;
}

// Skips `count` bytes without going past the end of the file.
bool skipWithin(std::FILE *f, int64_t count, int64_t size) {
  // fseek can move past the end of a file without an error, so the target is checked against the
  // size first: a chunk length that is too large ends here.
  const long here = std::ftell(f);
  if (here < 0 || count < 0 || int64_t(here) + count > size) return false;
  return std::fseek(f, long(here + count), SEEK_SET) == 0;
}

// Leaves the file at the first sample of the "data" chunk.
bool seekToSamples(std::FILE *f) {
  const int64_t size = fileSize(f);
  if (size < 0 || !skipWithin(f, 12, size)) return false;
  unsigned char chunk[8];
  if (std::fread(chunk, 1, 8, f) != 8) return false;
  // The format chunk, by its declared size (chunks are word aligned).
  const int64_t fmtSize = qFromLittleEndian<quint32>(chunk + 4);
  if (!skipWithin(f, fmtSize + (fmtSize & 1), size)) return false;
  for (;;) {
    if (std::fread(chunk, 1, 8, f) != 8) return false;
    if (std::memcmp(chunk, "data", 4) == 0) return true;
    // Other chunks before "data" are stepped over; an odd length has a pad byte after it, so 17
    // skips 18.
    const int64_t chunkSize = qFromLittleEndian<quint32>(chunk + 4);
    if (!skipWithin(f, chunkSize + (chunkSize & 1), size)) return false;
  }
}

bool writeSamples(std::FILE *f, const short *samples) {
  unsigned char bytes[kSamplesPerFrame * 2];
  for (int i = 0; i < kSamplesPerFrame; ++i) qToLittleEndian<qint16>(samples[i], bytes + 2 * i);
  return std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
}

}  // namespace voiceConverterFile

bool writeWavHeader(std::FILE *file, int frames) {
  namespace v = voiceConverterFile;
  unsigned char h[v::kWavHeaderSize] = {};
  const uint32_t dataSize = uint32_t(frames) * v::kSamplesPerFrame * 2;
  std::memcpy(h, "RIFF", 4);
  // RIFF counts what follows its first 8 bytes: 48 - 8 = 40 for the header, plus the samples.
  // Fifty frames make 16000 sample bytes, so 16040 stands here.
  v::putLe32(h + 4, dataSize + 40);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  // The format chunk is 20 bytes, four more than plain PCM needs; the extra four are the zeros at
  // offset 36, which is why the header takes 48 bytes and not 44.
  v::putLe32(h + 16, 20);
  v::putLe16(h + 20, 1);
  v::putLe16(h + 22, 1);
  v::putLe32(h + 24, 8000);
  v::putLe32(h + 28, 16000);
  v::putLe16(h + 32, 2);
  v::putLe16(h + 34, 16);
  v::putLe32(h + 36, 0);
  std::memcpy(h + 40, "data", 4);
  v::putLe32(h + 44, dataSize);
  return std::fwrite(h, 1, sizeof h, file) == sizeof h;
}

int wavFileToAmrFile(const char *wavPath, const char *amrPath, int channels, int bitsPerSample) {
  namespace v = voiceConverterFile;
  if (channels != 1 || bitsPerSample != 16) return 0;
  v::FilePtr wav(std::fopen(wavPath, "rb"));
  if (!wav) return 0;
  v::FilePtr amr(std::fopen(amrPath, "wb"));
  if (!amr) return 0;
  // Whatever goes wrong from here leaves no AMR behind.
  const auto failed = [&amr, amrPath] {
    amr.reset();
    std::remove(amrPath);
    return 0;
  };
  if (std::fwrite(v::kAmrMagic, 1, v::kAmrMagicSize, amr.get()) != size_t(v::kAmrMagicSize)) return failed();
  if (!v::seekToSamples(wav.get())) return failed();

  void *encoder = Encoder_Interface_init(0);
  if (!encoder) return failed();
  int frames = 0;
  bool writeFailed = false;
  unsigned char raw[v::kSamplesPerFrame * 2];
  short speech[v::kSamplesPerFrame];
  unsigned char out[v::kMaxFrameBytes];
  // Only whole blocks are encoded: 1000 samples give 6 frames, and the last 40 samples are
  // dropped.
  while (std::fread(raw, 1, sizeof raw, wav.get()) == sizeof raw) {
    for (int i = 0; i < v::kSamplesPerFrame; ++i) speech[i] = qFromLittleEndian<qint16>(raw + 2 * i);
    const int n = Encoder_Interface_Encode(encoder, MR122, speech, out, 0);
    if (n <= 0 || n > v::kMaxFrameBytes) break;
    if (std::fwrite(out, 1, size_t(n), amr.get()) != size_t(n)) {
      writeFailed = true;
      break;
    }
    ++frames;
  }
  Encoder_Interface_exit(encoder);
  // A full disk shows only when the buffer goes out.
  if (frames == 0 || writeFailed || std::fclose(amr.release()) != 0) return failed();
  return frames;
}

int amrFileToWavFile(const char *amrPath, const char *wavPath) {
  namespace v = voiceConverterFile;
  v::FilePtr amr(std::fopen(amrPath, "rb"));
  if (!amr) return 0;
  char magic[v::kAmrMagicSize];
  if (std::fread(magic, 1, sizeof magic, amr.get()) != sizeof magic ||
      std::memcmp(magic, v::kAmrMagic, v::kAmrMagicSize) != 0)
    return 0;

  unsigned char frame[v::kMaxFrameBytes] = {};
  const int first = std::fgetc(amr.get());
  int frameSize = 0;
  if (first != EOF) {
    // The type sits in bits 3 to 6 of the header byte: 0x3C >> 3 is 7, the 12200 rate with 32-byte
    // frames.
    const int type = (first >> 3) & 15;
    // Comfort-noise and no-data frames have no size: such a file is not ours.
    if (type > 7) return 0;
    frameSize = v::kFrameSizes[size_t(type)];
    frame[0] = static_cast<unsigned char>(first);
    // A short first frame is decoded as far as it came.
    (void)std::fread(frame + 1, 1, size_t(frameSize - 1), amr.get());
  }

  v::FilePtr wav(std::fopen(wavPath, "wb"));
  if (!wav) return 0;
  // Whatever goes wrong from here leaves no WAV behind.
  const auto failed = [&wav, wavPath] {
    wav.reset();
    std::remove(wavPath);
    return 0;
  };
  if (!writeWavHeader(wav.get(), 0)) return failed();
  void *decoder = Decoder_Interface_init();
  if (!decoder) return failed();
  short samples[v::kSamplesPerFrame] = {};
  // The first frame is decoded apart from the loop. A file with nothing after the magic gets one
  // block from a zeroed frame, and so still counts as converted.
  Decoder_Interface_Decode(decoder, frame, samples, 0);
  bool writeFailed = !v::writeSamples(wav.get(), samples);
  int frames = writeFailed ? 0 : 1;

  while (first != EOF && frames > 0 && frames < v::kMaxWavFrames) {
    std::memset(frame, 0, sizeof frame);
    std::memset(samples, 0, sizeof samples);
    int c;
    // The first frame's header byte marks the start of each later frame. Bytes before the next
    // match are skipped, so frameSize, worked out from that same header, fits every frame read
    // below.
    while ((c = std::fgetc(amr.get())) != EOF && c != first) {
    }
    if (c == EOF) break;
    frame[0] = static_cast<unsigned char>(c);
    // Unlike the first frame, a later one that is cut short is dropped, and the frames before it
    // are kept.
    if (std::fread(frame + 1, 1, size_t(frameSize - 1), amr.get()) != size_t(frameSize - 1)) break;
    Decoder_Interface_Decode(decoder, frame, samples, 0);
    if (!v::writeSamples(wav.get(), samples)) {
      writeFailed = true;
      break;
    }
    ++frames;
  }
  Decoder_Interface_exit(decoder);
  if (frames == 0 || writeFailed) return failed();
  // The header again, now with the length; a full disk shows at the close.
  if (std::fseek(wav.get(), 0, SEEK_SET) != 0 || !writeWavHeader(wav.get(), frames) ||
      std::fclose(wav.release()) != 0)
    return failed();
  return frames;
}

int EMVoiceConverter::amrToWav(const QString &amrPath, const QString &wavSavePath) {
  return amrFileToWavFile(QFile::encodeName(amrPath).constData(), QFile::encodeName(wavSavePath).constData()) > 0 ? 0
                                                                                                                 : 1;
}

int EMVoiceConverter::wavToAmr(const QString &wavPath, const QString &amrSavePath) {
  return wavFileToAmrFile(QFile::encodeName(wavPath).constData(), QFile::encodeName(amrSavePath).constData(), 1, 16) >
                 0
             ? 0
             : 1;
}

namespace voiceConverterFile {
int startsWith(const QString &path, const char *prefix, int n) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  // read() returns fewer bytes for a shorter file, so the comparison fails and the answer is 0, as
  // for a file that can't be opened.
  return f.read(n) == QByteArray(prefix, n) ? 1 : 0;
}
}  // namespace voiceConverterFile

int EMVoiceConverter::isAMRFile(const QString &path) { return voiceConverterFile::startsWith(path, "#!AMR\n", 6); }
int EMVoiceConverter::isMP3File(const QString &path) { return voiceConverterFile::startsWith(path, "ID3", 3); }
