// Films on Qt Multimedia: the movie player and the first frame of a video.
#include <QAudioOutput>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include "MultimediaParts.h"

namespace multimediaMovieFile {

// Wraps one QMediaPlayer: calls go straight to it, and its signals come back through report() as
// the owner's events. Everything is connected before the source is set, so an early failure is
// reported too.
class QtMoviePlayback : public MultimediaModule::MoviePlayback {
 public:
  QtMoviePlayback(const QUrl &url, bool withSound, Events events) : events_(std::move(events)) {
    // Has to come before the player is made, since Qt chooses its back end with the first one.
    multimediaParts::preferFfmpegBackEnd();
    player_ = std::make_unique<QMediaPlayer>();
    // Without a speaker this Qt's FFmpeg back end crashes writing a film's
    // sound; such a film then plays silent.
    if (withSound) player_->setAudioOutput(new QAudioOutput(player_.get()));
    QMediaPlayer *p = player_.get();
    QObject::connect(p, &QMediaPlayer::mediaStatusChanged, p, [this](QMediaPlayer::MediaStatus status) {
      // A handler may destroy this object, yet the next line stays valid: status is the lambda's
      // own parameter, and after EndOfMedia its test fails before events_ is touched.
      if (status == QMediaPlayer::EndOfMedia) report(events_.ended);
      if (status == QMediaPlayer::InvalidMedia) report(events_.failed);
    });
    QObject::connect(p, &QMediaPlayer::errorOccurred, p, [this](QMediaPlayer::Error error) {
      // A file that cannot be played may raise both this signal and InvalidMedia, so the owner has
      // to accept failed more than once.
      if (error != QMediaPlayer::NoError) report(events_.failed);
    });
    QObject::connect(p, &QMediaPlayer::positionChanged, p, [this]() { report(events_.timesChanged); });
    QObject::connect(p, &QMediaPlayer::durationChanged, p, [this]() { report(events_.timesChanged); });
    QObject::connect(p, &QMediaPlayer::playbackStateChanged, p, [this](QMediaPlayer::PlaybackState s) {
      // Paused and stopped both arrive as false; the end of the film is told apart by ended.
      report(events_.playingChanged, s == QMediaPlayer::PlayingState);
    });
    player_->setSource(url);
  }

  ~QtMoviePlayback() override {
    // Stopping reports to nobody: the owner is going.
    player_->disconnect();
    player_->stop();
  }

  QWidget *makeVideoWidget(QWidget *parent) override {
    // The parent owns the widget. The QPointer turns null when the parent deletes it, so
    // videoWidget() never returns a dangling pointer.
    video_ = new QVideoWidget(parent);
    player_->setVideoOutput(video_.data());
    return video_;
  }
  void play() override { player_->play(); }
  void pause() override { player_->pause(); }
  void stop() override { player_->stop(); }
  bool isPlaying() const override { return player_->playbackState() == QMediaPlayer::PlayingState; }
  qint64 position() const override { return player_->position(); }
  qint64 duration() const override { return player_->duration(); }
  void setPosition(qint64 ms) override { player_->setPosition(ms); }
  QMediaPlayer *mediaPlayer() const override { return player_.get(); }
  QVideoWidget *videoWidget() const override { return video_; }

 private:
  // The owner may destroy this playback from its own event: the handler
  // runs from a copy.
  template <typename F, typename... A>
  static void report(const F &handler, const A &...args) {
    if (!handler) return;
    const F copy = handler;
    copy(args...);
  }

  Events events_;
  std::unique_ptr<QMediaPlayer> player_;
  QPointer<QVideoWidget> video_;
};

}  // namespace multimediaMovieFile

namespace multimediaParts {

void preferFfmpegBackEnd() {
  // A value already set in the environment wins; unset and empty both give way to ffmpeg.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

std::unique_ptr<MultimediaModule::MoviePlayback> openMovie(const QUrl &url, bool withSound,
                                                           MultimediaModule::MoviePlayback::Events events) {
  return std::make_unique<multimediaMovieFile::QtMoviePlayback>(url, withSound, std::move(events));
}

// Plays the file without sound until one picture has been converted, waiting in a local event
// loop. The image returned is null if the file fails, ends without a picture or takes more than 3
// seconds.
QImage firstFrame(const QString &path) {
  preferFfmpegBackEnd();
  QMediaPlayer player;
  QVideoSink sink;
  player.setVideoSink(&sink);
  QImage frame;
  // Declared after frame and so destroyed before it. As the loop is the context of the
  // connections, no lambda can run once the image it refers to is gone.
  QEventLoop loop;
  QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame &f) {
    // Frames may keep coming until the player stops; only the first that converts is kept.
    if (!frame.isNull() || !f.isValid()) return;
    frame = f.toImage();
    if (!frame.isNull()) loop.quit();
  });
  QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&]() { loop.quit(); });
  QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus s) {
    if (s == QMediaPlayer::InvalidMedia || s == QMediaPlayer::EndOfMedia) loop.quit();
  });
  // Real time on purpose: a decoder that never answers must not hold the send.
  QTimer::singleShot(3000, &loop, &QEventLoop::quit);
  player.setSource(QUrl::fromLocalFile(path));
  player.play();
  // The frame may already have come during play(). A quit() before exec() has no effect, so
  // entering the loop then would wait for a later event or the timer.
  if (frame.isNull()) loop.exec();
  player.stop();
  return frame;
}

}  // namespace multimediaParts
