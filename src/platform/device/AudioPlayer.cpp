/*
 * Loads a WAV file, decodes it to 16-bit samples and plays them through a speaker from
 * AudioDevices. create() checks just the file's first 12 bytes and that a speaker exists; decoding
 * waits for prepareToPlay, which play() calls itself. A file that fails there is reported through
 * the decode error handler, not by play()'s result. Callbacks hold a weak reference to alive_ to
 * notice that the player is gone.
 */
#include "AudioPlayer.h"

#include <QFile>
#include <QVector>
#include <QtEndian>

#include "AudioDevices.h"
#include "Dispatch.h"

namespace audioPlayerFile {

struct DecodedWav {
  bool ok = false;
  int sampleRate = 0;
  int channels = 0;
  QVector<qint16> samples;
};

// PCM 16-bit WAV, every chunk bounded by the file.
DecodedWav decodeWav(const QByteArray &bytes) {
  DecodedWav out;
  if (bytes.size() < 12) return out;
  qint64 at = 12;
  bool haveFormat = false;
  while (at + 8 <= bytes.size()) {
    const char *p = bytes.constData() + at;
    // Held in 64 bits, so adding a chunk size near 4 GB to the offset can't overflow.
    const qint64 size = qFromLittleEndian<quint32>(p + 4);
    const qint64 body = at + 8;
    if (memcmp(p, "fmt ", 4) == 0) {
      if (size < 16 || body + size > bytes.size()) return out;
      const char *f = bytes.constData() + body;
      // Format tag 1 is plain PCM; the bits per sample stand 14 bytes into the chunk.
      if (qFromLittleEndian<quint16>(f) != 1 || qFromLittleEndian<quint16>(f + 14) != 16) return out;
      out.channels = qFromLittleEndian<quint16>(f + 2);
      out.sampleRate = int(qFromLittleEndian<quint32>(f + 4));
      if (out.channels < 1 || out.channels > 2 || out.sampleRate < 1000 || out.sampleRate > 192000) return out;
      haveFormat = true;
    } else if (memcmp(p, "data", 4) == 0) {
      if (!haveFormat) return out;
      // A data chunk that claims more than the file holds is cut to what is there: 1000 bytes
      // claimed with 600 left give 300 samples. An odd last byte is dropped.
      const qint64 n = qMin(size, qint64(bytes.size()) - body) / 2;
      out.samples.resize(n);
      for (qint64 i = 0; i < n; ++i) out.samples[i] = qFromLittleEndian<qint16>(bytes.constData() + body + 2 * i);
      out.ok = true;
      return out;
    }
    // Chunks are padded to an even length: one of 5 bytes takes up 6.
    at = body + size + (size & 1);
  }
  return out;
}

}  // namespace audioPlayerFile

struct AudioPlayer::Impl {
  QByteArray bytes;
  std::unique_ptr<AudioOutputDevice> speaker;
  audioPlayerFile::DecodedWav wav;
  bool prepared = false;
};

std::unique_ptr<AudioPlayer> AudioPlayer::create(const QString &path, QString *error) {
  auto fail = [error](const char *why) {
    if (error) *error = QString::fromLatin1(why);
    return std::unique_ptr<AudioPlayer>();
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fail("file cannot be opened");
  // peek() leaves the read position at the start, so readAll() below still gets the header that
  // decodeWav expects.
  const QByteArray head = file.peek(12);
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return fail("not a WAV file");
  auto speaker = AudioDevices::makeSpeaker();
  if (!speaker) return fail("no speaker");
  std::unique_ptr<AudioPlayer> p(new AudioPlayer);
  p->d = std::make_unique<Impl>();
  p->d->bytes = file.readAll();
  p->d->speaker = std::move(speaker);
  p->path_ = path;
  if (error) error->clear();
  return p;
}

AudioPlayer::~AudioPlayer() {
  if (d && d->speaker) d->speaker->stop();
}

bool AudioPlayer::prepareToPlay() {
  if (!d->prepared) {
    d->wav = audioPlayerFile::decodeWav(d->bytes);
    // The file's bytes are no longer needed; later calls return the kept result without decoding
    // again.
    d->bytes.clear();
    d->prepared = true;
  }
  return d->wav.ok;
}

bool AudioPlayer::play() {
  prepareToPlay();
  std::weak_ptr<int> alive = alive_;
  if (!d->wav.ok) {
    // Reported like a decoder failing on the file, after play() returns.
    Dispatch::mainAsync([this, alive] {
      if (alive.expired() || !decodeError_) return;
      // A copy is called, since the handler may replace itself or destroy the player while it
      // runs.
      auto handler = decodeError_;
      handler(QStringLiteral("undecodable WAV"));
    });
    playing_ = true;
    return true;
  }
  playing_ = d->speaker->start(d->wav.sampleRate, d->wav.channels, d->wav.samples, [this, alive] {
    // alive_ dies with the player, so an end reported late touches no destroyed member.
    if (alive.expired()) return;
    playing_ = false;
    auto handler = finished_;
    if (handler) handler(true);
  });
  return playing_;
}

void AudioPlayer::stop() {
  playing_ = false;
  d->speaker->stop();
}
