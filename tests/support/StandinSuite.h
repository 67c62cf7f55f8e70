#pragma once
// A test suite whose cases share one in-process stand-in, started once on a
// folder of its own: starting a stand-in per case would cost each case its
// start-up. Header only: the executables that use it link the stand-in.
//
//   class LoginTest : public StandinSuite { ... standin->wsPort() ... };
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <memory>

#include "Standin.h"
#include "StandinRequestLog.h"

class StandinSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    state_ = std::make_unique<QTemporaryDir>();
    owned_ = std::make_unique<Standin>(state_->path());
    standin = owned_.get();
    ASSERT_TRUE(standin->start()) << "the stand-in did not start";
    // Before any client knows the port, so no worker is on a request.
    StandinRequestLog::attach(*standin);
  }
  static void TearDownTestSuite() {
    StandinRequestLog::detach();
    standin = nullptr;
    owned_.reset();
    state_.reset();
  }

  // The running stand-in of the suite.
  static inline Standin *standin = nullptr;

 private:
  static inline std::unique_ptr<QTemporaryDir> state_;
  static inline std::unique_ptr<Standin> owned_;
};
