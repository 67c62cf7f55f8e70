#pragma once
// Small helpers shared by the test executables.
#include <QString>
#include <functional>

namespace TestSupport {
// Spins the Qt event loop until `pred` holds or `timeoutMs` of real time have
// passed; returns whether it holds. Use it to wait for a request round trip,
// never as a timer: timed behaviour goes through VirtualClock.
[[nodiscard]] bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 5000);
// Turns the event loop for `ms` of real time and waits for nothing: the pause
// before a check that something did not come (a second copy, a late answer).
void pauseThenCheckNothing(int ms);
// The source tree's root folder (absolute), for files the tests read from it.
QString sourceRoot();
}  // namespace TestSupport
