#pragma once
// Waits until what the app asked for has landed: nothing under way
// (UnderWay: requests, messaging frames, pictures, web loads, work handed to
// another thread) and no busy sign, and that still so a few turns of the
// event loop later. A page that shows what it loaded is then whole.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <string>

#include "UnderWay.h"
#include "StatusHud.h"

namespace landed {

// Turns of the event loop that must pass with nothing under way.
inline constexpr int kQuietTurns = 5;

// "" once everything landed; else what was still under way when
// `timeoutMs` of real time had passed. By default well past what a web page
// takes on two busy cores, where Chromium shares them with the app (some
// tens of seconds at worst).
inline std::string waitUntilLanded(int timeoutMs = 60000) {
  QElapsedTimer t;
  t.start();
  int quiet = 0;
  for (;;) {
    const bool idle = UnderWay::total() == 0 && !ui::StatusHud::isVisible();
    quiet = idle ? quiet + 1 : 0;
    if (quiet > kQuietTurns) return {};
    if (t.elapsed() >= timeoutMs) {
      QString what = UnderWay::describe();
      if (ui::StatusHud::isVisible())
        what += (what.isEmpty() ? QString() : QStringLiteral(", ")) +
                QStringLiteral("the busy sign \"%1\"").arg(ui::StatusHud::statusText());
      return QStringLiteral("still under way after %1 ms: %2").arg(timeoutMs).arg(what).toStdString();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!idle) QThread::msleep(1);
  }
}

}  // namespace landed
