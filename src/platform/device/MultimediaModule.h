#pragma once
// Qt Multimedia (cameras, the microphone and the speaker, alert sounds, the
// movie player, the first frame of a video) lives in a module of its own,
// loaded the first time one of these is needed: linked with the program, Qt
// Multimedia and the sound libraries it pulls in (PulseAudio, libsndfile and
// its codecs) loaded before main() at every start, and most runs never touch
// a camera or a film.
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "AudioDevices.h"
#include "VideoCapture.h"

class QMediaPlayer;
class QVideoWidget;
class QWidget;

namespace MultimediaModule {

// One movie file played into a video widget. Events come on the main thread
// until the playback is destroyed.
class MoviePlayback {
 public:
  struct Events {
    std::function<void()> ended;   // the end of the file
    std::function<void()> failed;  // a file that cannot be played, or an error while playing
    std::function<void()> timesChanged;
    std::function<void(bool playing)> playingChanged;
  };
  virtual ~MoviePlayback() = default;
  // The video widget, made in parent; the picture goes there from then on.
  virtual QWidget *makeVideoWidget(QWidget *parent) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;
  virtual bool isPlaying() const = 0;
  virtual qint64 position() const = 0;
  virtual qint64 duration() const = 0;
  virtual void setPosition(qint64 ms) = 0;
  virtual QMediaPlayer *mediaPlayer() const = 0;
  virtual QVideoWidget *videoWidget() const = 0;
};

// A running camera with its live picture, stills and, when asked for,
// recordings. Events come on the main thread until it is destroyed, which
// stops the camera and drops a recording in progress without a report.
class CameraCapture {
 public:
  struct Events {
    std::function<void(const QImage &)> frame;
    std::function<void(const QImage &)> still;
    std::function<void(qint64 ms)> recordedDuration;
    // The recording has stopped; its file (empty or missing when nothing was written).
    std::function<void(const QString &file)> recordingStopped;
    std::function<void(const QString &text)> error;
  };
  virtual ~CameraCapture() = default;
  virtual bool isActive() const = 0;
  virtual bool canRecord() const = 0;
  // A still when the camera is ready for one; it arrives as a still event.
  virtual void capture() = 0;
  // Records into path: QuickTime with H.264 and AAC where this system can
  // write them, else the nearest it can.
  virtual void record(const QString &path) = 0;
  virtual void stopRecording() = 0;
};

struct Functions {
  bool (*hasCamera)();
  bool (*hasMicrophone)();
  bool (*hasSpeaker)();
  // The system's default devices; null when there is none.
  std::unique_ptr<AudioInputDevice> (*makeMicrophone)();
  std::unique_ptr<AudioOutputDevice> (*makeSpeaker)();
  QList<std::shared_ptr<VideoCaptureDevice>> (*cameras)();
  // The front (or back) camera, else the default one, started; with
  // recording, a recorder and the microphone where there is one. Null when
  // the machine has no camera.
  std::unique_ptr<CameraCapture> (*openCamera)(bool front, bool recording, CameraCapture::Events events);
  // Plays a short sound file; done runs on the main thread once it has
  // played or could not be played.
  void (*playSound)(const QUrl &file, std::function<void()> done);
  // A player of url; without sound, the film plays silent.
  std::unique_ptr<MoviePlayback> (*openMovie)(const QUrl &url, bool withSound, MoviePlayback::Events events);
  // The first frame of a video file; a null image when it cannot be decoded
  // within a few seconds.
  QImage (*firstFrame)(const QString &path);
};

// The module's functions; null when it cannot be loaded. Safe on any thread.
const Functions *functions();

// Whether the module is loaded in this process (for tests of its laziness).
bool isLoaded();

}  // namespace MultimediaModule

// The module's one entry.
using CreditCircleMultimediaEntry = const MultimediaModule::Functions *(*)();
