#include "MoviePlayerViewController.h"

#include "AudioDevices.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QVideoWidget>

#include "NotificationCenter.h"

namespace {
QString moviePlayerTime(qint64 ms) {
  const qint64 s = std::max<qint64>(0, ms / 1000);
  return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QPushButton *moviePlayerButton(const QString &text, QWidget *parent) {
  auto *b = new QPushButton(text, parent);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton{color:white;font-size:16px;border:none;padding:4px 10px;}"));
  return b;
}
}  // namespace

MoviePlayerController::MoviePlayerController(const QUrl &contentURL, QObject *parent)
    : QObject(parent), contentURL_(contentURL) {
  // The GStreamer back end of this Qt crashes on files it cannot read; the
  // FFmpeg one reports an error. Only takes effect before the first player.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  player_ = std::make_unique<QMediaPlayer>();
  // Without a speaker this Qt's FFmpeg back end crashes writing a film's
  // sound; such a film then plays silent.
  if (AudioDevices::hasSystemSpeaker()) player_->setAudioOutput(new QAudioOutput(player_.get()));
  connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::EndOfMedia) finish(FinishReason::PlaybackEnded);
    if (status == QMediaPlayer::InvalidMedia) finish(FinishReason::PlaybackError);
  });
  connect(player_.get(), &QMediaPlayer::errorOccurred, this,
          [this](QMediaPlayer::Error error) {
            if (error != QMediaPlayer::NoError) finish(FinishReason::PlaybackError);
          });
  connect(player_.get(), &QMediaPlayer::positionChanged, this, [this]() { showTimes(); });
  connect(player_.get(), &QMediaPlayer::durationChanged, this, [this]() { showTimes(); });
  connect(player_.get(), &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
    if (play_) play_->setText(s == QMediaPlayer::PlayingState ? QStringLiteral("暂停") : QStringLiteral("播放"));
  });
  player_->setSource(contentURL_);
}

MoviePlayerController::~MoviePlayerController() {
  // The controls may be gone already; stopping must not reach them.
  player_->disconnect(this);
  player_->stop();
  delete view_.data();
}

void MoviePlayerController::setControlStyle(ControlStyle style) {
  controlStyle_ = style;
  if (controls_) controls_->setVisible(style != ControlStyle::None);
  if (bottomControls_) bottomControls_->setVisible(style != ControlStyle::None);
}

QWidget *MoviePlayerController::view() {
  if (!view_) buildView();
  return view_;
}

void MoviePlayerController::buildView() {
  auto *root = new QWidget;
  root->setAutoFillBackground(true);
  QPalette pal = root->palette();
  pal.setColor(QPalette::Window, Qt::black);
  root->setPalette(pal);
  auto *column = new QVBoxLayout(root);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto *top = new QWidget(root);
  top->setStyleSheet(QStringLiteral("background:rgba(30,30,30,220);"));
  auto *topRow = new QHBoxLayout(top);
  topRow->setContentsMargins(6, 20, 6, 4);
  auto *doneButton = moviePlayerButton(QStringLiteral("完成"), top);
  connect(doneButton, &QPushButton::clicked, this, [this]() { done(); });
  done_ = doneButton;
  elapsed_ = new QLabel(moviePlayerTime(0), top);
  remaining_ = new QLabel(QStringLiteral("-") + moviePlayerTime(0), top);
  bar_ = new QSlider(Qt::Horizontal, top);
  for (QLabel *l : {elapsed_, remaining_}) l->setStyleSheet(QStringLiteral("color:white;font-size:12px;"));
  connect(bar_, &QSlider::sliderMoved, this, [this](int ms) { player_->setPosition(ms); });
  topRow->addWidget(doneButton);
  topRow->addWidget(elapsed_);
  topRow->addWidget(bar_, 1);
  topRow->addWidget(remaining_);

  video_ = new QVideoWidget(root);
  player_->setVideoOutput(video_);

  auto *bottom = new QWidget(root);
  bottom->setStyleSheet(QStringLiteral("background:rgba(30,30,30,220);"));
  auto *bottomRow = new QHBoxLayout(bottom);
  bottomRow->setContentsMargins(6, 4, 6, 10);
  auto *playButton = moviePlayerButton(QStringLiteral("播放"), bottom);
  connect(playButton, &QPushButton::clicked, this, [this]() { isPlaying() ? pause() : play(); });
  play_ = playButton;
  bottomRow->addStretch(1);
  bottomRow->addWidget(playButton);
  bottomRow->addStretch(1);

  column->addWidget(top);
  column->addWidget(video_, 1);
  column->addWidget(bottom);
  controls_ = top;
  bottomControls_ = bottom;
  setControlStyle(controlStyle_);
  view_ = root;
  showTimes();
}

void MoviePlayerController::showTimes() {
  if (!view_ || !bar_) return;
  const qint64 duration = player_->duration(), position = player_->position();
  bar_->setRange(0, int(std::max<qint64>(0, duration)));
  if (!bar_->isSliderDown()) bar_->setValue(int(position));
  elapsed_->setText(moviePlayerTime(position));
  remaining_->setText(QStringLiteral("-") + moviePlayerTime(duration - position));
}

void MoviePlayerController::play() {
  finished_ = false;
  player_->play();
}

void MoviePlayerController::pause() { player_->pause(); }

void MoviePlayerController::stop() { player_->stop(); }

bool MoviePlayerController::isPlaying() const { return player_->playbackState() == QMediaPlayer::PlayingState; }

void MoviePlayerController::done() { finish(FinishReason::UserExited); }

void MoviePlayerController::finish(FinishReason reason) {
  // One finish per playback: an error after the end is the same ending.
  if (finished_) return;
  finished_ = true;
  NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kPlaybackDidFinishNotification), this,
                                                           {{kPlaybackDidFinishReasonKey, int(reason)}});
}

MoviePlayerViewController::MoviePlayerViewController(QObject *parent) : ui::ViewController(parent) {}

MoviePlayerViewController *MoviePlayerViewController::initWithContentURL(const QUrl &url) {
  auto *page = new MoviePlayerViewController;
  page->moviePlayer_ = std::make_unique<MoviePlayerController>(url);
  page->moviePlayer_->setControlStyle(MoviePlayerController::ControlStyle::Fullscreen);
  return page;
}

MoviePlayerViewController::~MoviePlayerViewController() = default;

void MoviePlayerViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  if (!moviePlayer_) return;
  auto *fill = new QVBoxLayout(view());
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(moviePlayer_->view());
}
