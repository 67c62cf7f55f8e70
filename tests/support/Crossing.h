#pragma once
// A page's load of its list and one of the member's own changes to it,
// crossing: the load leaves first, then the change, and the test host lets
// the load's answer land before the change's or after it. After the tap and
// after each landing the case checks what the member sees: a change shown at
// the tap, or once answered, stays shown (not for a moment taken back by a
// load that left before it). A page runs its table of changes through both
// orders. Header only.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "TestHost.h"
#include "TestSupport.h"
#include "UnderWay.h"

namespace crossing {

enum class Order { LoadAnsweredFirst, LoadAnsweredLast };
inline constexpr Order kOrders[] = {Order::LoadAnsweredFirst, Order::LoadAnsweredLast};
inline std::string orderName(Order o) { return o == Order::LoadAnsweredFirst ? "LoadAnsweredFirst" : "LoadAnsweredLast"; }

// Whether the change's reply is held (until the load's answer has landed).
inline bool changeHeld(Order o) { return o == Order::LoadAnsweredFirst; }

// Waits until nothing is under way but the replies `host` holds: every reply
// let go has landed, and what its landing asked for next (a load asked again,
// a layout on a worker) has landed too.
[[nodiscard]] inline bool onlyHeldLeft(const TestHost &host, int timeoutMs = 20000) {
  int quiet = 0;
  return TestSupport::waitUntil(
      [&] {
        const bool still = UnderWay::count(UnderWay::Kind::Http) == host.heldCount() &&
                           UnderWay::count(UnderWay::Kind::Work) == 0;
        quiet = still ? quiet + 1 : 0;
        return quiet > 5;
      },
      timeoutMs);
}

struct Case {
  TestHost &host;
  // The routes the list's load goes to (a page may ask two lists at once):
  // the replies there are held. Asked again later, they take the routes'
  // next, unheld, replies.
  QStringList loadRoutes;
  // The change's route: its reply held when the load is answered first.
  QString changeRoute;
  std::function<void()> load;    // the page asks for its list again
  std::function<void()> change;  // the member's change, by his taps
  bool shownAtTap = false;       // the page shows the change before it is answered
  bool marksAtTap = false;       // the page makes the loads out stale at the tap, not at the answer
  std::function<bool()> shown;   // the member sees the change
  std::function<std::string()> seen;  // what he sees, for a failure's message
  // The page shows what only the host's later answer holds (another member's
  // row, say): the load out was asked again. Checked at the end wherever the
  // load's answer landed after the page's mark.
  std::function<bool()> onLatest = {};
};

// Runs one crossing in `order`; the replies are scripted by the caller
// (held on loadRoutes, and on changeRoute when changeHeld(order)).
inline void run(Order order, const Case &c) {
  auto expectShown = [&](bool want, const char *when) {
    EXPECT_EQ(c.shown(), want) << when << ": " << c.seen();
  };
  ASSERT_TRUE(onlyHeldLeft(c.host)) << "the page settled before the load";
  expectShown(false, "before the change");
  c.load();
  for (const QString &route : c.loadRoutes)
    ASSERT_TRUE(c.host.waitForHeld(route, 1)) << "the load held: " << route.toStdString();
  c.change();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // Not yet shown at the tap while the host holds its answer; unheld, the
  // answer may land while the check looks.
  if (c.shownAtTap || changeHeld(order)) expectShown(c.shownAtTap, "at the tap");
  if (order == Order::LoadAnsweredFirst) {
    ASSERT_TRUE(c.host.waitForHeld(c.changeRoute, 1)) << "the change held";
    for (const QString &route : c.loadRoutes) c.host.release(route);
    ASSERT_TRUE(onlyHeldLeft(c.host)) << "the load landed";
    // Shown at the tap, it stays; one shown at its answer may show now or
    // not, as the answer of the load asked again says.
    if (c.shownAtTap) expectShown(true, "the load landed, the change still out");
    c.host.release(c.changeRoute);
  } else {
    ASSERT_TRUE(onlyHeldLeft(c.host)) << "the change answered";
    expectShown(true, "the change answered, the load still out");
    for (const QString &route : c.loadRoutes) c.host.release(route);
  }
  ASSERT_TRUE(onlyHeldLeft(c.host)) << "every answer landed";
  expectShown(true, "every answer landed");
  if (c.onLatest && (order == Order::LoadAnsweredLast || c.marksAtTap))
    EXPECT_TRUE(c.onLatest()) << "the list as the host has it now: " << c.seen();
}

}  // namespace crossing
