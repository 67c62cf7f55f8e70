#pragma once
// Waits until what the app asked for has landed: nothing under way
// (UnderWay: requests, messaging frames, pictures, web loads, work handed to
// another thread) and no busy sign, and that still so a few turns of the
// event loop later. A page that shows what it loaded is then whole.
#include <string>

#include "NothingUnderWay.h"
#include "StatusHud.h"
#include "UnderWay.h"

namespace landed {

// "" once everything landed; else what was still under way when
// `timeoutMs` of real time had passed. By default well past what a web page
// takes on two busy cores, where Chromium shares them with the app (some
// tens of seconds at worst).
inline std::string waitUntilLanded(int timeoutMs = 60000) {
  return TestSupport::waitUntilQuiet(
      [] { return UnderWay::total() == 0 && !ui::StatusHud::isVisible(); },
      [] {
        QString what = UnderWay::describe();
        if (ui::StatusHud::isVisible())
          what += (what.isEmpty() ? QString() : QStringLiteral(", ")) +
                  QStringLiteral("the busy sign \"%1\"").arg(ui::StatusHud::statusText());
        return what;
      },
      timeoutMs);
}

}  // namespace landed
