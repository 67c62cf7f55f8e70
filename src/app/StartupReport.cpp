#include "StartupReport.h"

#include <QByteArray>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace StartupReport {
namespace {

struct State {
  bool on = false;
  QElapsedTimer clock;
  double lastMark = 0;
  double holdStart = 0;
  double hold = 0;
  double launch = -1;
  QList<QPair<QByteArray, double>> phases;
  bool printed = false;
};

State &state() {
  static State s;
  return s;
}

double nowMs() { return double(state().clock.nsecsElapsed()) / 1e6; }

void printLine() {
  State &s = state();
  if (s.printed) return;
  s.printed = true;
  mark("frame");
  const double total = nowMs();
  QByteArray line = "startup frame_ms=" + QByteArray::number(total - s.hold, 'f', 1) +
                    " hold_ms=" + QByteArray::number(s.hold, 'f', 1);
  if (s.launch >= 0) line += " launch_ms=" + QByteArray::number(s.launch, 'f', 1);
  for (const auto &[name, ms] : s.phases) line += " " + name + "=" + QByteArray::number(ms, 'f', 1);
  std::fprintf(stdout, "%s\n", line.constData());
  std::fflush(stdout);
}

// Waits for the first paint of any widget of the window (the window itself
// may be covered whole by its children), then for the frame to reach the
// screen (the next turn of the event loop) before it reports.
class FirstFrameWatch : public QObject {
 public:
  explicit FirstFrameWatch(QWidget *window) : QObject(window), window_(window) {}
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Paint || seen_ || !watched->isWidgetType()) return false;
    if (static_cast<QWidget *>(watched)->window() != window_) return false;
    seen_ = true;
    QTimer::singleShot(0, this, [this] {
      qApp->removeEventFilter(this);
      printLine();
      deleteLater();
    });
    return false;
  }

 private:
  QWidget *window_;
  bool seen_ = false;
};

}  // namespace

void begin() {
  State &s = state();
  s.on = !qEnvironmentVariableIsEmpty(kSetting);
  s.clock.start();
}

bool enabled() { return state().on; }

void mark(const char *phase) {
  State &s = state();
  if (!s.on) return;
  const double now = nowMs();
  // The hold is reported apart, so the phase that contains it does not count it.
  s.phases.append({QByteArray(phase), now - s.lastMark - (s.holdStart >= s.lastMark ? s.hold : 0)});
  s.lastMark = now;
}

void launchShown() {
  State &s = state();
  if (!s.on) return;
  s.launch = nowMs();
  mark("launch");
}

void holdStarted() {
  if (state().on) state().holdStart = nowMs();
}

void holdEnded() {
  if (state().on) state().hold += nowMs() - state().holdStart;
}

void watchFirstFrame(QWidget *window) {
  if (!state().on || !window) return;
  qApp->installEventFilter(new FirstFrameWatch(window));
}

}  // namespace StartupReport
