#pragma once
// The phone's movie player: a player of one file in a video widget, with its
// full-screen controls (play and pause, the position bar, times and "完成"),
// and the page that shows it. When playback finishes (the end of the file, an
// error, or the member leaving with "完成") the player posts
// kPlaybackDidFinishNotification with itself as object and the reason under
// kPlaybackDidFinishReasonKey.
#include <QObject>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QUrl>
#include <memory>

#include "PlaybackEndWatch.h"
#include "ViewController.h"

class QAbstractButton;
class QTimer;
class QMediaPlayer;
class QVideoWidget;
class QWidget;

namespace MultimediaModule {
class MoviePlayback;
}

class MoviePlayerController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char *kPlaybackDidFinishNotification = "MoviePlayerPlaybackDidFinishNotification";
  static constexpr const char *kPlaybackDidFinishReasonKey = "MoviePlayerPlaybackDidFinishReasonUserInfoKey";
  enum class FinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };
  enum class ControlStyle { None, Embedded, Fullscreen };

  explicit MoviePlayerController(const QUrl &contentURL, QObject *parent = nullptr);
  ~MoviePlayerController() override;

  QUrl contentURL() const { return contentURL_; }
  ControlStyle controlStyle() const { return controlStyle_; }
  void setControlStyle(ControlStyle style);
  // The player's widget: the video and, with full-screen controls, the bar.
  QWidget *view();

  void play();
  void pause();
  void stop();
  bool isPlaying() const;
  // What "完成" does.
  void done();

  // Qt Multimedia's own objects (the multimedia module's); null when it
  // cannot be loaded, the video widget also before the view is built.
  QMediaPlayer *mediaPlayer() const;
  QVideoWidget *videoWidget() const;
  QAbstractButton *doneButton() const { return done_; }
  QAbstractButton *playButton() const { return play_; }

 private:
  void buildView();
  void finish(FinishReason reason);
  void showTimes();
  void watchTheEnd();

  QUrl contentURL_;
  ControlStyle controlStyle_ = ControlStyle::Embedded;
  std::unique_ptr<MultimediaModule::MoviePlayback> player_;
  QPointer<QWidget> view_;
  QWidget *video_ = nullptr;
  QWidget *controls_ = nullptr;
  QWidget *bottomControls_ = nullptr;
  QAbstractButton *done_ = nullptr;
  QAbstractButton *play_ = nullptr;
  QPointer<QSlider> bar_;
  QPointer<QLabel> elapsed_;
  QPointer<QLabel> remaining_;
  bool finished_ = false;
  QTimer *endWatchTimer_ = nullptr;
  PlaybackEndWatch endWatch_;
};

// A page that shows one movie player full screen.
class MoviePlayerViewController : public ui::ViewController {
  Q_OBJECT
 public:
  explicit MoviePlayerViewController(QObject *parent = nullptr);
  // The page for a file; its player shows the full-screen controls.
  static MoviePlayerViewController *initWithContentURL(const QUrl &url);
  ~MoviePlayerViewController() override;

  MoviePlayerController *moviePlayer() const { return moviePlayer_.get(); }
  void viewDidLoad() override;

 private:
  std::unique_ptr<MoviePlayerController> moviePlayer_;
};
