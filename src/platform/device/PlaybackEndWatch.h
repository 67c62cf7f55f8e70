#pragma once
// Watches a playing film for an end its player never reports. Qt's FFmpeg
// back end of this Qt now and then stops at (or runs past) the last frame
// without saying the film ended, or stops moving altogether; the full-screen
// player would then stay up until the member leaves it by hand.
#include <QtGlobal>

class PlaybackEndWatch {
 public:
  enum class Verdict { None, Ended, Stalled };

  // Near the end: within this of the duration, or past it.
  static constexpr qint64 kNearEndMs = 500;
  // So long near the end without the player's own end: the film has ended.
  static constexpr qint64 kEndGraceMs = 1500;
  // So long without the position moving while playing: the player is stuck.
  static constexpr qint64 kStallMs = 3000;

  // One look at the player at nowMs (any steady clock). Not playing (paused,
  // stopped, loading) starts the watch afresh.
  Verdict sample(bool playing, qint64 position, qint64 duration, qint64 nowMs);

 private:
  qint64 lastPosition_ = -1;  // -1: not watching
  qint64 stillSince_ = 0;
  qint64 nearEndSince_ = -1;
};
