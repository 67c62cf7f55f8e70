/*
 * Judges from successive samples whether playback has stopped moving or lingered at its end,
 * keeping both start times between calls.
 */
#include "PlaybackEndWatch.h"

PlaybackEndWatch::Verdict PlaybackEndWatch::sample(bool playing, qint64 position, qint64 duration, qint64 nowMs) {
  if (!playing) {
    lastPosition_ = -1;
    nearEndSince_ = -1;
    return Verdict::None;
  }
  if (position != lastPosition_) {
    lastPosition_ = position;
    stillSince_ = nowMs;
  }
  // A 10000 ms film is near its end from 9500 on; a duration of 0 never counts.
  const bool nearEnd = duration > 0 && position >= duration - kNearEndMs;
  if (!nearEnd) {
    nearEndSince_ = -1;
  } else if (nearEndSince_ < 0) {
    nearEndSince_ = nowMs;
  }
  if (nearEndSince_ >= 0 && nowMs - nearEndSince_ >= kEndGraceMs) return Verdict::Ended;
  if (nowMs - stillSince_ >= kStallMs) return nearEnd ? Verdict::Ended : Verdict::Stalled;
  return Verdict::None;
}
