/*
 * Plays one film with its own controls and announces the end of playback as a notification. The
 * multimedia module does the playing and calls back through the events set in the constructor,
 * which refresh the labels or lead to finish(). A timer started by play() also samples the
 * position, so an end or a stall can be noticed without an event. These paths and the exit button
 * meet in finish(), where the finished_ flag lets one through until the next play(). The widgets
 * are built on the first call of view(), so code that touches them checks for null.
 */
#include "MoviePlayerViewController.h"
#include "LiveText.h"

#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "AudioDevices.h"
#include "MultimediaModule.h"
#include "NotificationCenter.h"

namespace {
QString moviePlayerTime(qint64 ms) {
  // Whole seconds, cut off and never negative: 75400 ms gives 75 s and so "1:15", while -500 ms
  // gives "0:00". Minutes are not folded into hours, so an hour reads "60:00".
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
  const MultimediaModule::Functions *media = MultimediaModule::functions();
  if (!media) {
    // Nothing can play here: the film ends at once as a playback error.
    QTimer::singleShot(0, this, [this] { finish(FinishReason::PlaybackError); });
    return;
  }
  MultimediaModule::MoviePlayback::Events events;
  events.ended = [this] { finish(FinishReason::PlaybackEnded); };
  events.failed = [this] { finish(FinishReason::PlaybackError); };
  events.timesChanged = [this] { showTimes(); };
  events.playingChanged = [this](bool playing) {
    // Playback can start before the view is built, when there is no button yet.
    if (play_) play_->setText(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
  };
  endWatchTimer_ = new QTimer(this);
  endWatchTimer_->setInterval(250);
  connect(endWatchTimer_, &QTimer::timeout, this, [this] { watchTheEnd(); });
  // Without a speaker this Qt's FFmpeg back end crashes writing a film's
  // sound; such a film then plays silent.
  player_ = media->openMovie(contentURL_, AudioDevices::hasSystemSpeaker(), std::move(events));
}

MoviePlayerController::~MoviePlayerController() {
  // The player goes first: stopping must not reach the controls.
  player_.reset();
  // The page's widget tree may have deleted the view already; the guarded pointer is then null and
  // this does nothing.
  delete view_.data();
}

QMediaPlayer *MoviePlayerController::mediaPlayer() const { return player_ ? player_->mediaPlayer() : nullptr; }

QVideoWidget *MoviePlayerController::videoWidget() const { return player_ ? player_->videoWidget() : nullptr; }

void MoviePlayerController::setControlStyle(ControlStyle style) {
  // Kept even when no view exists yet, since buildView() applies the stored style at its end.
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
  for (QLabel *l : {elapsed_, remaining_}) {
    l->setStyleSheet(QStringLiteral("color:white;font-size:12px;"));
    ui::markLiveText(l);  // they follow the playing position
  }
  // sliderMoved comes only from the user's drag. The setValue() in showTimes() does not raise it,
  // so following the film never causes a seek.
  connect(bar_, &QSlider::sliderMoved, this, [this](int ms) {
    if (player_) player_->setPosition(ms);
  });
  topRow->addWidget(doneButton);
  topRow->addWidget(elapsed_);
  topRow->addWidget(bar_, 1);
  topRow->addWidget(remaining_);

  // Without a player a plain widget takes the video's place, so the layout and the exit button
  // still work.
  video_ = player_ ? player_->makeVideoWidget(root) : new QWidget(root);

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
  // Set before showTimes(), which returns at once while view_ is null.
  view_ = root;
  showTimes();
}

void MoviePlayerController::showTimes() {
  if (!view_ || !bar_ || !player_) return;
  const qint64 duration = player_->duration(), position = player_->position();
  // The range goes first because a slider clamps its value to the current range; with the old
  // range a valid position could be cut short.
  bar_->setRange(0, int(std::max<qint64>(0, duration)));
  // While the user holds the handle it stays under the pointer instead of jumping back to the
  // playing position.
  if (!bar_->isSliderDown()) bar_->setValue(int(position));
  elapsed_->setText(moviePlayerTime(position));
  // 30 s into a 90 s film this shows "-1:00"; a position beyond the duration shows "-0:00".
  remaining_->setText(QStringLiteral("-") + moviePlayerTime(duration - position));
}

void MoviePlayerController::watchTheEnd() {
  // When nothing plays, the watch is still given a sample, with zero times, and the timer stops
  // below. A pause therefore ends the polling at the next tick, and play() starts it again.
  const bool playing = player_ && !finished_ && player_->isPlaying();
  const auto verdict = endWatch_.sample(playing, playing ? player_->position() : 0,
                                        playing ? player_->duration() : 0, QDeadlineTimer::current().deadline());
  if (!playing || verdict != PlaybackEndWatch::Verdict::None) endWatchTimer_->stop();
  // Last: whoever hears of the finish may let this player go.
  if (verdict == PlaybackEndWatch::Verdict::Ended) finish(FinishReason::PlaybackEnded);
  // The verdict is a local, so this test touches no member even if the finish above has destroyed
  // the player.
  if (verdict == PlaybackEndWatch::Verdict::Stalled) finish(FinishReason::PlaybackError);
}

void MoviePlayerController::play() {
  // Cleared so that a replay can report its own finish; without this the second ending would be
  // dropped.
  finished_ = false;
  if (!player_) return;
  player_->play();
  endWatchTimer_->start();
}

void MoviePlayerController::pause() {
  if (player_) player_->pause();
}

void MoviePlayerController::stop() {
  if (player_) player_->stop();
}

bool MoviePlayerController::isPlaying() const { return player_ && player_->isPlaying(); }

void MoviePlayerController::done() { finish(FinishReason::UserExited); }

void MoviePlayerController::finish(FinishReason reason) {
  // One finish per playback: an error after the end is the same ending.
  if (finished_) return;
  // Set before posting, so an observer that answers by calling done() does not cause a second
  // notification.
  finished_ = true;
  NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kPlaybackDidFinishNotification), this,
                                                           {{kPlaybackDidFinishReasonKey, int(reason)}});
}

MoviePlayerViewController::MoviePlayerViewController(QObject *parent) : ui::ViewController(parent) {}

MoviePlayerViewController *MoviePlayerViewController::initWithContentURL(const QUrl &url) {
  // Created without a parent, so the caller has to take care of the page's lifetime.
  auto *page = new MoviePlayerViewController;
  page->moviePlayer_ = std::make_unique<MoviePlayerController>(url);
  page->moviePlayer_->setControlStyle(MoviePlayerController::ControlStyle::Fullscreen);
  return page;
}

MoviePlayerViewController::~MoviePlayerViewController() = default;

void MoviePlayerViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // A page made with the plain constructor has no player and stays empty.
  if (!moviePlayer_) return;
  auto *fill = new QVBoxLayout(view());
  fill->setContentsMargins(0, 0, 0, 0);
  // The layout makes the page's view the parent of the player's view, so whichever side is
  // destroyed first removes the widget.
  fill->addWidget(moviePlayer_->view());
}
