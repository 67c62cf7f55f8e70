#pragma once
// A stand-in host of the test's own on the virtual clock, its messaging port
// reached through a relay that refuses, stalls or cuts links on the test's word.
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "Clock.h"
#include "Standin.h"
#include "TcpRelay.h"

class ImRelayedHost : public ::testing::Test {
 protected:
  void SetUp() override {
    static int cases = 0;
    caseNumber = ++cases;
    clock = std::make_shared<VirtualClock>();
    Clock::install(clock);
    host = std::make_unique<Standin>(dir.path());
    ASSERT_TRUE(host->start());
    relay = std::make_unique<TcpRelay>(host->wsPort());
    ASSERT_NE(relay->port(), 0);
  }
  // Clients of a subclass go before this runs.
  void TearDown() override {
    relay.reset();
    host.reset();
    Clock::install(nullptr);
  }

  int caseNumber = 0;  // names the case's client stores
  QTemporaryDir dir;
  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<Standin> host;
  std::unique_ptr<TcpRelay> relay;
};
