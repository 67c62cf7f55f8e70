/*
 * Plays one sound file at a time and reports the outcome through a stored completion. Playing
 * another file replaces both the player and the completion, and the replaced completion is not
 * called. The handlers report the end or a decode error, each first checking that its player is
 * still the current one. dropPlayer detaches them before it lets the player go.
 */
#include "EMAudioPlayerUtil.h"

#include <QFile>

#include "AudioPlayer.h"
#include "Dispatch.h"

EMAudioPlayerUtil &EMAudioPlayerUtil::sharedInstance() {
  static EMAudioPlayerUtil util;
  return util;
}

bool EMAudioPlayerUtil::isPlaying() const { return player_ && player_->isPlaying(); }

QString EMAudioPlayerUtil::playingFilePath() const { return isPlaying() ? player_->url() : QString(); }

void EMAudioPlayerUtil::dropPlayer() {
  if (!player_) return;
  player_->setFinishHandler(nullptr);
  player_->setDecodeErrorHandler(nullptr);
  // The player may be reporting right now; it goes at the next turn.
  Dispatch::mainAsync([gone = std::move(player_)] {});
  player_.reset();
}

void EMAudioPlayerUtil::asyncPlayingWithPath(const QString &path, std::function<void(EMVoiceResult)> completion) {
  completion_ = std::move(completion);
  if (!QFile::exists(path)) {
    auto done = std::move(completion_);
    completion_ = nullptr;
    if (done) done(EMVoiceErrors::fileNotFound());
    return;
  }
  dropPlayer();
  player_ = AudioPlayer::create(path);
  if (!player_) {
    if (completion_) completion_(EMVoiceErrors::deviceFailed());
    return;
  }
  AudioPlayer *player = player_.get();
  player->setFinishHandler([this, player](bool) {
    if (player_.get() != player) return;
    // Moved out and cleared before it is called, so a completion that starts the next play does
    // not get its new completion wiped here.
    auto done = std::move(completion_);
    completion_ = nullptr;
    dropPlayer();
    if (done) done(std::nullopt);
  });
  player->setDecodeErrorHandler([this, player](const QString &) {
    if (player_.get() != player) return;
    dropPlayer();
    // The completion stays until the next play or stop.
    if (completion_) completion_(EMVoiceErrors::playbackFailed());
  });
  player->prepareToPlay();
  player->play();
}

void EMAudioPlayerUtil::stopCurrentPlaying() {
  if (player_) player_->stop();
  dropPlayer();
  completion_ = nullptr;
}
