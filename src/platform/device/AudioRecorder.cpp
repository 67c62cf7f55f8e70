/*
 * Records 16-bit mono samples from a microphone into a WAV file and keeps a peak level for a
 * meter. create() opens the file with a header for zero bytes, record() appends samples as they
 * arrive, and stop() rewrites the header with the real sizes, so a recording needs stop() to be
 * complete. Impl is shared, with a mutex around the state that the sample callback changes;
 * callbacks hold it weakly and so do not keep a dropped recorder alive.
 */
#include "AudioRecorder.h"

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "AudioDevices.h"
#include "Dispatch.h"

namespace audioRecorderFile {
QByteArray wavHeader(const AudioRecorder::Settings &s, quint32 dataBytes) {
  QByteArray h(44, '\0');
  char *p = h.data();
  const quint32 blockAlign = quint32(s.channels * s.bitDepth / 8);
  memcpy(p, "RIFF", 4);
  // The RIFF size leaves out the first 8 bytes, hence 44 - 8 = 36 plus the data. One second at
  // 8000 Hz has 16000 data bytes, so 16036 is written here.
  qToLittleEndian<quint32>(36 + dataBytes, p + 4);
  memcpy(p + 8, "WAVEfmt ", 8);
  qToLittleEndian<quint32>(16, p + 16);
  qToLittleEndian<quint16>(1, p + 20);
  qToLittleEndian<quint16>(quint16(s.channels), p + 22);
  qToLittleEndian<quint32>(quint32(s.sampleRate), p + 24);
  qToLittleEndian<quint32>(quint32(s.sampleRate) * blockAlign, p + 28);
  qToLittleEndian<quint16>(quint16(blockAlign), p + 32);
  qToLittleEndian<quint16>(quint16(s.bitDepth), p + 34);
  memcpy(p + 36, "data", 4);
  qToLittleEndian<quint32>(dataBytes, p + 40);
  return h;
}
}  // namespace audioRecorderFile

struct AudioRecorder::Impl {
  mutable std::mutex mutex;
  Settings settings;
  QFile file;
  quint32 dataBytes = 0;
  bool recording = false;
  bool stopped = false;
  int peakSinceUpdate = 0;
  // -160 stands for silence, whose logarithm has no finite value.
  float peakDb = -160.f;
  std::unique_ptr<AudioInputDevice> microphone;
  std::function<void(bool)> finished;
};

std::shared_ptr<AudioRecorder> AudioRecorder::create(const QString &wavPath, const Settings &settings, QString *error) {
  auto fail = [error](const char *why) {
    if (error) *error = QString::fromLatin1(why);
    return std::shared_ptr<AudioRecorder>();
  };
  if (settings.bitDepth != 16 || settings.channels != 1 || settings.sampleRate <= 0) return fail("unsupported format");
  // Made before the file is opened: opening truncates, and a recorder refused for lack of a
  // microphone leaves an earlier recording as it was.
  auto microphone = AudioDevices::makeMicrophone();
  if (!microphone) return fail("no microphone");
  std::shared_ptr<AudioRecorder> r(new AudioRecorder);
  r->d = std::make_shared<Impl>();
  r->d->settings = settings;
  r->d->microphone = std::move(microphone);
  r->path_ = wavPath;
  r->d->file.setFileName(wavPath);
  if (!r->d->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail("file cannot be created");
  r->d->file.write(audioRecorderFile::wavHeader(settings, 0));
  if (error) error->clear();
  return r;
}

AudioRecorder::~AudioRecorder() {
  if (!d) return;
  std::unique_ptr<AudioInputDevice> mic;
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    mic = std::move(d->microphone);
  }
  // The device lives on the main thread; the last owner may not.
  if (mic) Dispatch::mainAsync([m = std::shared_ptr<AudioInputDevice>(std::move(mic))] { m->stop(); });
}

bool AudioRecorder::record() {
  std::weak_ptr<Impl> weak = d;
  // Started without the mutex, because the callback locks it too and a device that delivers during
  // start() would deadlock. Samples that come before recording is set below are dropped.
  const bool ok = d->microphone->start(d->settings.sampleRate, [weak](const qint16 *samples, int count) {
    auto impl = weak.lock();
    if (!impl) return;
    std::lock_guard<std::mutex> lock(impl->mutex);
    if (!impl->recording || impl->stopped) return;
    QByteArray bytes(count * 2, '\0');
    for (int i = 0; i < count; ++i) {
      qToLittleEndian<qint16>(samples[i], bytes.data() + 2 * i);
      // Widened to int first: the magnitude of -32768 does not fit in 16 bits.
      impl->peakSinceUpdate = std::max(impl->peakSinceUpdate, std::abs(int(samples[i])));
    }
    if (impl->file.write(bytes) == bytes.size()) impl->dataBytes += quint32(bytes.size());
  });
  std::lock_guard<std::mutex> lock(d->mutex);
  d->recording = ok;
  return ok;
}

bool AudioRecorder::isRecording() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->recording;
}

void AudioRecorder::setFinishHandler(std::function<void(bool)> handler) {
  std::lock_guard<std::mutex> lock(d->mutex);
  d->finished = std::move(handler);
}

void AudioRecorder::stop() {
  std::function<void(bool)> finished;
  bool ok = false;
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    // A second stop() does nothing, so the header is written and the handler called once.
    if (d->stopped) return;
    d->stopped = true;
    d->recording = false;
    if (d->file.isOpen()) {
      ok = d->file.seek(0) && d->file.write(audioRecorderFile::wavHeader(d->settings, d->dataBytes)) == 44;
      d->file.close();
      // Asked after close(), which flushes buffered samples and can still fail.
      ok = ok && d->file.error() == QFileDevice::NoError;
    }
    // Taken out under the lock but called after it is released, so the handler can use the
    // recorder without deadlocking. It runs on the thread that called stop().
    finished = std::move(d->finished);
    d->finished = nullptr;
  }
  std::weak_ptr<Impl> weak = d;
  Dispatch::mainAsync([weak] {
    // If the recorder is gone by then, its destructor has already taken the microphone and queued
    // the stop.
    if (auto impl = weak.lock()) {
      std::lock_guard<std::mutex> lock(impl->mutex);
      if (impl->microphone) impl->microphone->stop();
    }
  });
  if (finished) finished(ok);
}

void AudioRecorder::updateMeters() {
  if (!metering_) return;
  std::lock_guard<std::mutex> lock(d->mutex);
  // Decibels relative to full scale: a peak of 32768 gives 0, 16384 about -6. The peak is then
  // cleared, so a reading covers the samples since the update before it.
  d->peakDb = d->peakSinceUpdate > 0 ? float(20.0 * std::log10(d->peakSinceUpdate / 32768.0)) : -160.f;
  d->peakSinceUpdate = 0;
}

float AudioRecorder::peakPowerForChannel(int channel) const {
  // The recording is mono, so channel 0 is the one that has a level.
  if (!metering_ || channel != 0) return -160.f;
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->peakDb;
}
