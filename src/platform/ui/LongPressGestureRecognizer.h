#pragma once
// A press held still on a view (or anything inside it) for a while. The
// action runs when the press begins and again when it ends; once begun, the
// press belongs to the recogniser, so the release does not reach the view
// under the finger as a tap.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "Clock.h"

namespace ui {

class LongPressGestureRecognizer : public QObject {
  Q_OBJECT
 public:
  enum class State { Possible, Began, Ended, Cancelled };
  using Action = std::function<void(LongPressGestureRecognizer *)>;
  static constexpr int kAllowableMovement = 10;

  // Watches view; removed with it.
  LongPressGestureRecognizer(QWidget *view, Action action);
  ~LongPressGestureRecognizer() override;

  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
  State state() const { return state_; }
  QWidget *view() const { return view_; }
  // Where the press is, in view's coordinates.
  QPoint locationInView(QWidget *in) const;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  bool watches(QObject *target) const;
  void cancelTimer();

  QPointer<QWidget> view_;
  Action action_;
  double minimumPressDuration_ = 0.5;
  State state_ = State::Possible;
  QPoint pressGlobal_;
  Clock::TimerId timer_ = 0;
};

}  // namespace ui
