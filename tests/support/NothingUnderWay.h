#pragma once
// Waits for what the app asked for to land: nothing under way (the app's
// registry, UnderWay: requests sent and not yet answered and handled,
// messaging frames, pictures, web loads, work handed to another thread) for
// a few turns of the event loop in a row. A poller or a repeating timer is
// not under way between its ticks, so the wait ends between them; it waits
// only for what was asked and not yet answered.
#include <QString>
#include <functional>
#include <string>

namespace TestSupport {

// Turns of the event loop that must pass with nothing under way.
inline constexpr int kQuietTurns = 5;

// Turns the event loop until `idle()` has held for more than kQuietTurns
// turns in a row; "" then, else "still under way after <timeoutMs> ms: " and
// what `underWay()` names.
[[nodiscard]] std::string waitUntilQuiet(const std::function<bool()> &idle, const std::function<QString()> &underWay,
                                         int timeoutMs);

// Until no more than `ignored()` asks are under way (the replies a test host
// holds for the test to release: they were recorded as they came). By default
// well past what a web page takes on two busy cores.
[[nodiscard]] std::string waitUntilNothingUnderWay(const std::function<int()> &ignored = {}, int timeoutMs = 60000);

}  // namespace TestSupport
