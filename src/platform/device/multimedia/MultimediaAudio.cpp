// The microphone, the speaker and alert sounds on Qt Multimedia.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QIODevice>
#include <QMediaDevices>
#include <QSoundEffect>

#include "MultimediaParts.h"

namespace multimediaAudioFile {

QAudioFormat pcmFormat(int sampleRate, int channels) {
  QAudioFormat format;
  format.setSampleRate(sampleRate);
  format.setChannelCount(channels);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

// Delivers mono 16-bit samples from one input device. Qt signals readyRead whenever bytes arrive,
// the lambda gathers them in pending_, and whole samples go on to onSamples. The source exists
// from start() until stop().
class SystemMicrophone : public AudioInputDevice {
 public:
  explicit SystemMicrophone(QAudioDevice device) : device_(std::move(device)) {}
  ~SystemMicrophone() override { stop(); }
  bool start(int sampleRate, std::function<void(const qint16 *, int)> onSamples) override {
    const QAudioFormat format = pcmFormat(sampleRate, 1);
    // No resampling is done here: a device that cannot give exactly this rate in mono makes
    // start() fail before anything is opened.
    if (!device_.isFormatSupported(format)) return false;
    source_ = std::make_unique<QAudioSource>(device_, format);
    QIODevice *io = source_->start();
    if (!io) return false;
    // The QIODevice belongs to source_ and is also the context of the connection, so resetting
    // source_ in stop() ends the callbacks too.
    QObject::connect(io, &QIODevice::readyRead, io, [io, onSamples, this] {
      pending_.append(io->readAll());
      // A read may end in the middle of a sample. With 5 bytes pending, n is 2, 4 bytes are handed
      // over and removed, and the last one waits for its other half.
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

// Plays one block of samples that is complete before playback starts. The sink pulls from buffer_,
// which reads bytes_, so both have to outlive the sink.
class SystemSpeaker : public AudioOutputDevice {
 public:
  explicit SystemSpeaker(QAudioDevice device) : device_(std::move(device)) {}
  ~SystemSpeaker() override { stop(); }
  bool start(int sampleRate, int channels, const QVector<qint16> &samples, std::function<void()> onFinished) override {
    const QAudioFormat format = pcmFormat(sampleRate, channels);
    if (!device_.isFormatSupported(format)) return false;
    // Copied, so the caller's samples may go once start() returns. Each value is 2 bytes, counted
    // over all channels: 100 stereo frames are 200 values and 400 bytes.
    bytes_ = QByteArray(reinterpret_cast<const char *>(samples.constData()), samples.size() * 2);
    buffer_.setData(bytes_);
    buffer_.open(QIODevice::ReadOnly);
    sink_ = std::make_unique<QAudioSink>(device_, format);
    QObject::connect(sink_.get(), &QAudioSink::stateChanged, sink_.get(), [this, onFinished](QAudio::State s) {
      // The sink also goes idle when it merely runs short of data; only with the buffer read to
      // its end is the sound over. The stop() below changes the state again, but to stopped, which
      // this test ignores.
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
      // Disconnected before stopping, so a sound cut short does not call onFinished.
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

}  // namespace multimediaAudioFile

namespace multimediaParts {

bool hasMicrophone() { return !QMediaDevices::defaultAudioInput().isNull(); }

bool hasSpeaker() { return !QMediaDevices::defaultAudioOutput().isNull(); }

// The default device is looked up at each call and then kept, so a later change of default does
// not move an existing microphone.
std::unique_ptr<AudioInputDevice> makeMicrophone() {
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) return nullptr;
  return std::make_unique<multimediaAudioFile::SystemMicrophone>(device);
}

std::unique_ptr<AudioOutputDevice> makeSpeaker() {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return nullptr;
  return std::make_unique<multimediaAudioFile::SystemSpeaker>(device);
}

void playSound(const QUrl &file, std::function<void()> done) {
  // Each sound keeps itself until it has played, so a second play of the
  // same sound neither cuts the first short nor loses its done.
  auto *effect = new QSoundEffect;
  // Reached from the end of playing or from a load error. Disconnecting first makes done run once,
  // and deleteLater is needed because the effect is still emitting the signal that led here.
  auto finish = [effect, done] {
    effect->disconnect();
    effect->deleteLater();
    if (done) done();
  };
  QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect, finish] {
    if (!effect->isPlaying()) finish();
  });
  QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect, finish] {
    if (effect->status() == QSoundEffect::Error) finish();
  });
  effect->setSource(file);
  effect->play();
}

}  // namespace multimediaParts
