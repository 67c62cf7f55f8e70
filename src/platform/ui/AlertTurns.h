#pragma once
// One line for everything that tells the member something: a window alert,
// an alert presented on a page and a text hint. While an alert is up, what
// comes next waits and shows as that alert closes, in the order it came, so
// an answer that lands under a failure alert is read after it, never hidden
// beneath it. What the closing alert's own button shows comes first. Hints
// never wait for each other; a hint let go from the line shows out its time
// before an alert behind it covers it.
#include <QObject>
#include <functional>

namespace ui {

class AlertTurns {
 public:
  enum class Kind { Alert, Hint };
  struct Turn {
    Kind kind = Kind::Alert;
    // A turn whose owner is gone is dropped; a turn without one always shows.
    QObject *owner = nullptr;
    // The window it shows on, when it is bound to one: gone with it.
    QObject *place = nullptr;
    // Shows it; a hint answers its view, whose end ends its time.
    std::function<QObject *()> show;
    // Whether it may show now besides the line (a presented alert waits for
    // its presenter too); a turn not ready keeps its place and holds no one.
    std::function<bool()> ready;
  };

  // Shows the turn now when no alert is up and nothing ready waits; else
  // puts it at the end of the line.
  static void take(Turn turn);
  // Takes the owner's waiting turn out of the line; false when it had none.
  static bool withdraw(QObject *owner);
  static bool isWaiting(QObject *owner);

  // An alert counts as up from shown() until closed(), or until it or the
  // widget that shows it ends (its window went).
  static void shown(QObject *alert, QObject *onScreen);
  // Takes the alert down, runs what its button does (what that shows goes
  // first), then lets the next turns go.
  static void closed(QObject *alert, const std::function<void()> &afterClose = {});
  static bool alertUp();

  // Lets the ready turns go (a presenter let go of what it presented).
  static void next();

 private:
  AlertTurns() = delete;
};

}  // namespace ui
