#pragma once
// Taps on a view (or anything inside it): a press let go near where it
// began. A recogniser may ask for a number of taps (a double tap) and may wait
// for another one to fail first, as a single tap waits for a double tap to
// run out of time or a tap gives way to a long press. Timed on the app clock.
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "Clock.h"

namespace ui {

class LongPressGestureRecognizer;

class TapGestureRecognizer : public QObject {
  Q_OBJECT
 public:
  enum class State { Possible, Ended };
  using Action = std::function<void(TapGestureRecognizer *)>;
  static constexpr int kAllowableMovement = 10;
  // Longest pause between the taps of one multi-tap, and how long a tap that
  // waits for a multi-tap waits.
  static constexpr double kMultiTapInterval = 0.3;

  // Watches view; removed with it.
  TapGestureRecognizer(QWidget *view, Action action);
  ~TapGestureRecognizer() override;

  int numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(int taps) { tapsRequired_ = qMax(1, taps); }
  // This recogniser acts only once other has failed: a multi-tap has timed
  // out, a long press was let go before it began.
  void requireGestureRecognizerToFail(TapGestureRecognizer *other);
  void requireGestureRecognizerToFail(LongPressGestureRecognizer *other);

  // Ended from the release that completed the gesture until the next press.
  State state() const { return state_; }
  QWidget *view() const { return view_; }
  // Where the last tap was, in view's coordinates.
  QPoint locationInView(QWidget *in) const;
  // Waiting for a recogniser it depends on to fail.
  bool isPending() const { return pending_ != 0; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  bool watches(QObject *target) const;
  bool othersBlock() const;
  void tapCompleted();
  void recognize();
  void cancelPending();
  void resetTaps();

  QPointer<QWidget> view_;
  Action action_;
  int tapsRequired_ = 1;
  int taps_ = 0;
  State state_ = State::Possible;
  bool pressed_ = false;
  QPoint pressGlobal_;
  QPoint tapGlobal_;
  Clock::TimerId pending_ = 0;   // the wait for a multi-tap to fail
  Clock::TimerId tapTimer_ = 0;  // the wait for this one's next tap
  QList<QPointer<TapGestureRecognizer>> mustFailTaps_;
  QList<QPointer<LongPressGestureRecognizer>> mustFailPresses_;
  QList<QPointer<TapGestureRecognizer>> waiting_;  // those that wait for this one
};

}  // namespace ui
