#pragma once
// Fails the test during which an in-process stand-in was asked for a path
// it does not serve, naming each such request: the app must never call one.
// Installed for every test executable by the shared main.
#include <gtest/gtest.h>

class UnservedPathsCheck : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo &test) override;
  void OnTestProgramEnd(const ::testing::UnitTest &unitTest) override;
};
