#pragma once
// A one-finger pan on a view and everything inside it, in the phone's
// states. It begins once the finger has moved 10 points from where it went
// down; a pan that began takes the touch from the button under the finger,
// so that button does not fire on release. Locations are in the view's
// coordinates.
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

class PanGestureRecognizer : public QObject {
  Q_OBJECT
 public:
  enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
  using Action = std::function<void(PanGestureRecognizer *)>;
  static constexpr double kHysteresis = 10;

  explicit PanGestureRecognizer(Action action, QObject *parent = nullptr);

  // Watches `view` and the widgets inside it now.
  void attachTo(QWidget *view);
  QWidget *view() const { return view_; }
  State state() const { return state_; }
  QPointF locationInView() const { return location_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void watch(QWidget *w);
  void setState(State s);
  QPointF toView(QWidget *w, const QPointF &local) const;

  Action action_;
  QPointer<QWidget> view_;
  QPointer<QWidget> pressedOn_;
  State state_ = State::Possible;
  QPointF pressAt_;
  QPointF location_;
  bool tracking_ = false;
  bool enabled_ = true;
};
