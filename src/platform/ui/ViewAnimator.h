#pragma once
// Timed view animations on the app clock: a widget's frame (or any value)
// moves from where it is to where it should be in the given seconds, in
// small steps, and lands exactly on the target when the time is up. Tests
// advance the virtual clock and see the end state at once.
#include <QObject>
#include <QRect>
#include <functional>

#include "Clock.h"

namespace ui {

class ViewAnimator {
 public:
  // step(t) with t rising from 0 to 1 (1 exactly at the end), then done().
  // Nothing runs after `guard` is destroyed. Returns an id for cancel().
  static quint64 animate(QObject *guard, double seconds, std::function<void(double t)> step,
                         std::function<void()> done = {});
  // Moves view to frame; a second call for the same view replaces the first
  // (the first one's completion does not run).
  static quint64 animateFrame(QWidget *view, const QRect &frame, double seconds, std::function<void()> done = {});
  static void cancel(quint64 id);
  static bool isRunning(quint64 id);

  // Steps per second while an animation runs.
  static constexpr double kFramesPerSecond = 60.0;

 private:
  ViewAnimator() = delete;
};

// A page's view moved up and down for the keyboard: the moves add up from
// where the view rested before the first one, so begin/end pairs net out even
// when a newer move replaces one still running.
class ViewLift {
 public:
  void move(QWidget *view, int dy, double seconds);

 private:
  int lift_ = 0;
  int restingY_ = 0;
  bool restingKnown_ = false;
  quint64 run_ = 0;
};

}  // namespace ui
