/*
 * Decodes an MP3 file to samples, scales them by the volume and hands them to the speaker one pass
 * at a time. play prepares the samples and the speaker itself if that has not been done; each
 * finished pass then decides in its callback whether another starts.
 */
#include "SoundFilePlayer.h"

#include <QFile>
#include <mpg123.h>

#include "AudioDevices.h"

SoundFilePlayer::SoundFilePlayer(const QString &path, QObject *parent) : QObject(parent), path_(path) {}

SoundFilePlayer::~SoundFilePlayer() { stop(); }

QVector<qint16> SoundFilePlayer::decodeMp3(const QByteArray &bytes) {
  QVector<qint16> out;
  int err = MPG123_OK;
  mpg123_handle *mh = mpg123_new(nullptr, &err);
  if (!mh) return out;
  // Mono 16-bit at the file's own rate, brought to 8 kHz below.
  mpg123_param(mh, MPG123_FLAGS, MPG123_FORCE_MONO | MPG123_QUIET, 0);
  // Clears the accepted formats, then allows only mono 16-bit at each rate, so mpg123 has no need
  // to change the file's rate.
  mpg123_format_none(mh);
  const long *rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(mh, rates[i], MPG123_MONO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(mh) == MPG123_OK &&
      mpg123_feed(mh, reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size())) == MPG123_OK) {
    unsigned char buffer[8192];
    for (;;) {
      size_t done = 0;
      const int r = mpg123_read(mh, buffer, sizeof buffer, &done);
      const auto *samples = reinterpret_cast<const qint16 *>(buffer);
      out.append(QVector<qint16>(samples, samples + done / 2));
      // A new format is announced before its samples are read, so it does not end the loop.
      if (r == MPG123_NEW_FORMAT || (r == MPG123_OK && done > 0)) continue;
      break;  // the end of the data, or an error
    }
  }
  long rate = 0;
  int channels = 0, encoding = 0;
  const bool known = mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK && rate > 0;
  mpg123_delete(mh);
  if (!known || rate == 8000 || out.isEmpty()) return known ? out : QVector<qint16>();
  // Linear interpolation to 8 kHz (a ring needs no better).
  const double step = double(rate) / 8000.0;
  // From 44100 Hz the step is 5.5125: output 1 mixes 0.4875 of sample 5 with 0.5125 of sample 6.
  QVector<qint16> resampled(qsizetype(out.size() / step));
  for (qsizetype i = 0; i < resampled.size(); ++i) {
    const double at = i * step;
    const qsizetype k = qsizetype(at);
    const double f = at - double(k);
    const double next = k + 1 < out.size() ? out[k + 1] : out[k];
    resampled[i] = qint16(out[k] * (1 - f) + next * f);
  }
  return resampled;
}

bool SoundFilePlayer::prepareToPlay() {
  if (!samples_.isEmpty() && speaker_) return true;
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return false;
  speaker_ = AudioDevices::makeSpeaker();
  if (!speaker_) return false;
  samples_ = decodeMp3(file.read(4 * 1024 * 1024));
  // The volume goes into the stored samples, so a later change does not reach them. The bounds
  // keep a volume above 1 from overflowing 16 bits.
  for (qint16 &s : samples_) s = qint16(qBound(-32768.0, s * volume_, 32767.0));
  return !samples_.isEmpty();
}

bool SoundFilePlayer::play() {
  if (!prepareToPlay()) return false;
  if (playing_) return true;
  playing_ = true;
  startPass();
  return true;
}

void SoundFilePlayer::startPass() {
  if (!playing_) return;
  speaker_->start(8000, 1, samples_, [this]() {
    ++passes_;
    if (!playing_) return;
    // On a new player, loops_ 0 ends after one pass (1 <= 0 fails), and loops_ 2 gives three.
    if (loops_ < 0 || passes_ <= loops_) startPass();
    else playing_ = false;
  });
}

void SoundFilePlayer::stop() {
  // Cleared first, so a callback run while the speaker stops starts no new pass.
  playing_ = false;
  if (speaker_) speaker_->stop();
}
