#include "RequestGate.h"

#include <QGuiApplication>
#include <QHash>
#include <QStyleHints>

#include "Clock.h"

namespace {

// When each switch last changed, on the app's clock; only switches changed
// within the double-click time are kept, and none read from another clock.
QHash<QString, double> &lastChanges() {
  static QHash<QString, double> changes;
  static quint64 clock = Clock::generation();
  if (clock != Clock::generation()) {
    changes.clear();
    clock = Clock::generation();
  }
  return changes;
}

double doubleClickSeconds() { return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0; }

// Whether `what` may change now; if so, its change is noted.
bool takeChange(const QString &what) {
  const double now = Clock::instance().now(), window = doubleClickSeconds();
  QHash<QString, double> &changes = lastChanges();
  // A clock set back counts as time gone by.
  changes.removeIf([&](const auto &it) { return now - it.value() >= window || now < it.value(); });
  if (changes.contains(what)) return false;
  changes.insert(what, now);
  return true;
}

}  // namespace

bool RequestGate::begin(const QString &what) {
  if (busy_) return false;
  if (kind_ == Kind::Once && sent_ && what == sentWhat_) return false;
  if (kind_ == Kind::Toggle && !takeChange(what)) return false;
  busy_ = true;
  pending_ = what;
  return true;
}

void RequestGate::end(bool taken) {
  busy_ = false;
  if (!taken) return;
  sent_ = true;
  sentWhat_ = pending_;
}
