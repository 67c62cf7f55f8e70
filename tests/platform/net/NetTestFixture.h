#pragma once
// A test host plus a virtual clock, so time-outs run without waiting.
#include "Clock.h"
#include "TestHost.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <memory>

class NetTest : public testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>();
    Clock::install(clock);
  }
  void TearDown() override {
    host.stop();
    Clock::install(nullptr);
  }

  std::shared_ptr<VirtualClock> clock;
  TestHost host;
};
