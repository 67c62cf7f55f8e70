#include "AudioDevices.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>

#include "Dispatch.h"

namespace audioDevicesFile {

std::mutex &factoryMutex() {
  static std::mutex m;
  return m;
}
AudioDevices::MicrophoneFactory &microphoneFactory() {
  static AudioDevices::MicrophoneFactory f;
  return f;
}
AudioDevices::SpeakerFactory &speakerFactory() {
  static AudioDevices::SpeakerFactory f;
  return f;
}

QAudioFormat monoFormat(int sampleRate, int channels) {
  QAudioFormat format;
  format.setSampleRate(sampleRate);
  format.setChannelCount(channels);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

class SystemMicrophone : public AudioInputDevice {
 public:
  explicit SystemMicrophone(QAudioDevice device) : device_(std::move(device)) {}
  ~SystemMicrophone() override { stop(); }
  bool start(int sampleRate, std::function<void(const qint16 *, int)> onSamples) override {
    const QAudioFormat format = monoFormat(sampleRate, 1);
    if (!device_.isFormatSupported(format)) return false;
    source_ = std::make_unique<QAudioSource>(device_, format);
    QIODevice *io = source_->start();
    if (!io) return false;
    QObject::connect(io, &QIODevice::readyRead, io, [io, onSamples, this] {
      pending_.append(io->readAll());
      const int n = int(pending_.size() / 2);
      if (n > 0) onSamples(reinterpret_cast<const qint16 *>(pending_.constData()), n);
      pending_.remove(0, n * 2);
    });
    return true;
  }
  void stop() override {
    if (source_) source_->stop();
    source_.reset();
  }

 private:
  QAudioDevice device_;
  std::unique_ptr<QAudioSource> source_;
  QByteArray pending_;
};

class SystemSpeaker : public AudioOutputDevice {
 public:
  explicit SystemSpeaker(QAudioDevice device) : device_(std::move(device)) {}
  ~SystemSpeaker() override { stop(); }
  bool start(int sampleRate, int channels, const QVector<qint16> &samples, std::function<void()> onFinished) override {
    const QAudioFormat format = monoFormat(sampleRate, channels);
    if (!device_.isFormatSupported(format)) return false;
    bytes_ = QByteArray(reinterpret_cast<const char *>(samples.constData()), samples.size() * 2);
    buffer_.setData(bytes_);
    buffer_.open(QIODevice::ReadOnly);
    sink_ = std::make_unique<QAudioSink>(device_, format);
    QObject::connect(sink_.get(), &QAudioSink::stateChanged, sink_.get(), [this, onFinished](QAudio::State s) {
      if (s == QAudio::IdleState && buffer_.atEnd()) {
        sink_->stop();
        if (onFinished) onFinished();
      }
    });
    sink_->start(&buffer_);
    return sink_->error() == QAudio::NoError;
  }
  void stop() override {
    if (sink_) {
      sink_->disconnect();
      sink_->stop();
    }
    sink_.reset();
    buffer_.close();
  }

 private:
  QAudioDevice device_;
  QByteArray bytes_;
  QBuffer buffer_;
  std::unique_ptr<QAudioSink> sink_;
};

constexpr double kSimulatedTick = 0.02;

}  // namespace audioDevicesFile

std::unique_ptr<AudioInputDevice> AudioDevices::makeMicrophone() {
  {
    std::lock_guard<std::mutex> lock(audioDevicesFile::factoryMutex());
    if (audioDevicesFile::microphoneFactory()) return audioDevicesFile::microphoneFactory()();
  }
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) return nullptr;
  return std::make_unique<audioDevicesFile::SystemMicrophone>(device);
}

std::unique_ptr<AudioOutputDevice> AudioDevices::makeSpeaker() {
  {
    std::lock_guard<std::mutex> lock(audioDevicesFile::factoryMutex());
    if (audioDevicesFile::speakerFactory()) return audioDevicesFile::speakerFactory()();
  }
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return nullptr;
  return std::make_unique<audioDevicesFile::SystemSpeaker>(device);
}

bool AudioDevices::hasSystemSpeaker() {
  {
    std::lock_guard<std::mutex> lock(audioDevicesFile::factoryMutex());
    if (audioDevicesFile::speakerFactory()) return false;
  }
  return !QMediaDevices::defaultAudioOutput().isNull();
}

bool AudioDevices::hasMicrophone() {
  {
    std::lock_guard<std::mutex> lock(audioDevicesFile::factoryMutex());
    // A simulated one is only made, never started, to see whether there is one.
    if (audioDevicesFile::microphoneFactory()) return audioDevicesFile::microphoneFactory()() != nullptr;
  }
  return !QMediaDevices::defaultAudioInput().isNull();
}

void AudioDevices::setMicrophoneFactory(MicrophoneFactory factory) {
  std::lock_guard<std::mutex> lock(audioDevicesFile::factoryMutex());
  audioDevicesFile::microphoneFactory() = std::move(factory);
}

void AudioDevices::setSpeakerFactory(SpeakerFactory factory) {
  std::lock_guard<std::mutex> lock(audioDevicesFile::factoryMutex());
  audioDevicesFile::speakerFactory() = std::move(factory);
}

struct SimulatedMicrophone::Impl {
  QVector<qint16> heard;
  int position = 0;
  RepeatingTimer timer;
};

SimulatedMicrophone::SimulatedMicrophone(QVector<qint16> heard) : d(std::make_unique<Impl>()) {
  d->heard = std::move(heard);
}
SimulatedMicrophone::~SimulatedMicrophone() = default;

bool SimulatedMicrophone::start(int sampleRate, std::function<void(const qint16 *, int)> onSamples) {
  const int perTick = int(sampleRate * audioDevicesFile::kSimulatedTick);
  d->timer.start(audioDevicesFile::kSimulatedTick, [this, perTick, onSamples] {
    QVector<qint16> chunk(perTick, 0);
    for (int i = 0; i < perTick && d->position < d->heard.size(); ++i) chunk[i] = d->heard[d->position++];
    onSamples(chunk.constData(), perTick);
  });
  return true;
}

void SimulatedMicrophone::stop() { d->timer.stop(); }

struct SimulatedSpeaker::Impl {
  std::shared_ptr<SimulatedSpeakerLog> log;
  QVector<qint16> samples;
  int position = 0;
  RepeatingTimer timer;
};

SimulatedSpeaker::SimulatedSpeaker(std::shared_ptr<SimulatedSpeakerLog> log) : d(std::make_unique<Impl>()) {
  d->log = std::move(log);
}
SimulatedSpeaker::~SimulatedSpeaker() = default;

bool SimulatedSpeaker::start(int sampleRate, int channels, const QVector<qint16> &samples,
                             std::function<void()> onFinished) {
  d->samples = samples;
  d->position = 0;
  {
    std::lock_guard<std::mutex> lock(d->log->mutex);
    ++d->log->starts;
  }
  const int perTick = qMax(1, int(sampleRate * channels * audioDevicesFile::kSimulatedTick));
  d->timer.start(audioDevicesFile::kSimulatedTick, [this, perTick, onFinished] {
    const int n = qMin(perTick, int(d->samples.size()) - d->position);
    {
      std::lock_guard<std::mutex> lock(d->log->mutex);
      d->log->played.append(d->samples.mid(d->position, n));
    }
    d->position += n;
    if (d->position >= d->samples.size()) {
      d->timer.stop();
      if (onFinished) onFinished();
    }
  });
  return true;
}

void SimulatedSpeaker::stop() {
  if (d->timer.isActive()) {
    std::lock_guard<std::mutex> lock(d->log->mutex);
    ++d->log->stops;
  }
  d->timer.stop();
}
