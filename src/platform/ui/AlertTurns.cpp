#include "AlertTurns.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>

namespace ui {
namespace {
struct Waiting {
  AlertTurns::Turn turn;
  QPointer<QObject> owner, place;
  bool owned = false, placed = false;
};

struct Up {
  QPointer<QObject> alert, onScreen;
  bool live() const { return alert && onScreen; }
};

struct Line {
  QList<Waiting> waiting;
  QList<Up> alertsUp;
  QList<QPointer<QObject>> hintsUp;
  int closing = 0;  // alerts whose button's work runs now
  bool running = false;
};

Line &line() {
  static Line l;
  return l;
}

bool gone(const Waiting &w) { return (w.owned && !w.owner) || (w.placed && !w.place); }
bool readyNow(const Waiting &w) { return !w.turn.ready || w.turn.ready(); }

bool anyLeft(QList<QPointer<QObject>> &list) {
  list.removeIf([](const QPointer<QObject> &p) { return p.isNull(); });
  return !list.isEmpty();
}

bool readyWaits() {
  for (const Waiting &w : line().waiting)
    if (!gone(w) && readyNow(w)) return true;
  return false;
}

// An end seen in the middle of other work is acted on at the next turn of the
// event loop.
void nextLater() {
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { AlertTurns::next(); }, Qt::QueuedConnection);
}

void watchEnd(QObject *o) {
  QObject::connect(o, &QObject::destroyed, QCoreApplication::instance(), [] { nextLater(); });
}

void showTurn(const Waiting &w) {
  QObject *view = w.turn.show ? w.turn.show() : nullptr;
  if (w.turn.kind != AlertTurns::Kind::Hint || !view) return;
  line().hintsUp.append(view);
  watchEnd(view);
}
}  // namespace

void AlertTurns::take(Turn turn) {
  Line &l = line();
  Waiting w{std::move(turn), nullptr, nullptr, false, false};
  w.owner = w.turn.owner;
  w.owned = w.turn.owner != nullptr;
  w.place = w.turn.place;
  w.placed = w.turn.place != nullptr;
  // What the closing alert's button shows goes before what waited.
  const bool free = !alertUp() && (l.closing > 0 || !readyWaits());
  if (free && readyNow(w)) return showTurn(w);
  l.waiting.append(std::move(w));
}

bool AlertTurns::withdraw(QObject *owner) {
  return owner && line().waiting.removeIf([owner](const Waiting &w) { return w.owned && w.owner == owner; }) > 0;
}

bool AlertTurns::isWaiting(QObject *owner) {
  for (const Waiting &w : line().waiting)
    if (owner && w.owned && w.owner == owner) return true;
  return false;
}

void AlertTurns::shown(QObject *alert, QObject *onScreen) {
  if (!alert || !onScreen) return;
  line().alertsUp.removeIf([alert](const Up &u) { return u.alert == alert; });
  line().alertsUp.append(Up{alert, onScreen});
  watchEnd(alert);
  watchEnd(onScreen);
}

void AlertTurns::closed(QObject *alert, const std::function<void()> &afterClose) {
  Line &l = line();
  l.alertsUp.removeIf([alert](const Up &u) { return u.alert == alert; });
  ++l.closing;
  if (afterClose) afterClose();
  --l.closing;
  next();
}

bool AlertTurns::alertUp() {
  QList<Up> &up = line().alertsUp;
  up.removeIf([](const Up &u) { return !u.live(); });
  return !up.isEmpty();
}

void AlertTurns::next() {
  Line &l = line();
  // A turn shown here may end or add turns; the loop that runs sees them.
  if (l.running) return;
  l.running = true;
  while (!alertUp()) {
    int pick = -1;
    for (int i = 0; i < l.waiting.size() && pick < 0; ++i) {
      if (gone(l.waiting[i])) l.waiting.removeAt(i--);
      else if (readyNow(l.waiting[i])) pick = i;
    }
    if (pick < 0) break;
    // A hint let go just now is read before the alert behind it covers it.
    if (l.waiting[pick].turn.kind == Kind::Alert && anyLeft(l.hintsUp)) break;
    const Waiting w = l.waiting.takeAt(pick);
    showTurn(w);
  }
  l.running = false;
}

}  // namespace ui
