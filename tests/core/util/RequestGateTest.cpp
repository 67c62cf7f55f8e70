// One request a tap: a send that the host took stays shut for what it sent,
// a refused one opens again; a switch takes one change per double-click time
// on the app's clock, whichever gate (row) asks for it.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QStyleHints>
#include <memory>

#include "Clock.h"
#include "RequestGate.h"

namespace {

class RequestGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1.7e9);
    Clock::install(clock);
    window = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
    ASSERT_GT(window, 0.12) << "two clicks 120 ms apart make a double click";
  }
  void TearDown() override { Clock::install(nullptr); }

  std::shared_ptr<VirtualClock> clock;
  double window = 0;
};

TEST_F(RequestGateTest, ASendTheHostTookStaysShutForWhatItSent) {
  RequestGate gate;
  ASSERT_TRUE(gate.begin("意见"));
  EXPECT_FALSE(gate.begin("意见")) << "the request is still out";
  EXPECT_FALSE(gate.begin("别的")) << "the request is still out";
  gate.end(false);
  EXPECT_TRUE(gate.begin("意见")) << "a refused send may be tried again";
  gate.end(true);
  clock->advance(60);
  EXPECT_FALSE(gate.begin("意见")) << "taken: the same text sends nothing more";
  ASSERT_TRUE(gate.begin("意见，改过")) << "a changed text goes";
  gate.end(false);
  EXPECT_FALSE(gate.begin("意见")) << "the text the host took is still taken";
  EXPECT_TRUE(gate.begin("意见，改过"));
  // The outcome read after the answer ended the request.
  gate.end();
  gate.end(true);
  EXPECT_FALSE(gate.begin("意见，改过"));
  EXPECT_TRUE(RequestGate().begin("意见")) << "a page opened again starts open";
}

TEST_F(RequestGateTest, ASwitchTakesOneChangePerDoubleClickTime) {
  RequestGate row(RequestGate::Kind::Toggle);
  ASSERT_TRUE(row.begin("follow:100231"));
  row.end(true);
  clock->advance(0.12);
  EXPECT_FALSE(row.begin("follow:100231")) << "the second click of a double click";
  // A row refilled with the same post is another gate: the switch is the same.
  RequestGate refilled(RequestGate::Kind::Toggle), other(RequestGate::Kind::Toggle);
  EXPECT_FALSE(refilled.begin("follow:100231"));
  EXPECT_TRUE(other.begin("follow:100264")) << "another switch is apart";
  other.end(false);
  clock->advance(window);
  EXPECT_TRUE(refilled.begin("follow:100231")) << "after the double-click time";
  EXPECT_FALSE(refilled.begin("follow:100264")) << "the row's own request is still out";
  refilled.end(true);
  EXPECT_TRUE(RequestGate().begin("follow:100264")) << "a send keeps no time";
  // A clock set back counts as time gone by, not as a switch held for good.
  ASSERT_TRUE(row.begin("follow:1002417"));
  row.end(true);
  clock->setNow(clock->now() - 3600);
  EXPECT_TRUE(other.begin("follow:1002417"));
  other.end(true);
  // Times of one clock say nothing on the next (a test's, for one).
  Clock::install(std::make_shared<VirtualClock>(clock->now()));
  EXPECT_TRUE(row.begin("follow:1002417"));
}

}  // namespace
