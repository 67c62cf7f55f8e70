#include "UnservedPathsCheck.h"

#include <cstdio>
#include <string>

#include "UnservedRequests.h"

namespace {
std::string unservedList() {
  std::string out;
  for (const std::string &request : UnservedRequests::take()) out += "\n  " + request;
  return out;
}
}  // namespace

// Runs before the result is printed, so the failure shows under the test.
void UnservedPathsCheck::OnTestEnd(const ::testing::TestInfo &) {
  const std::string list = unservedList();
  if (!list.empty()) ADD_FAILURE() << "the stand-in was asked for paths it does not serve:" << list;
}

// A request that arrived after its test had ended still must not pass unseen.
void UnservedPathsCheck::OnTestProgramEnd(const ::testing::UnitTest &) {
  const std::string list = unservedList();
  if (!list.empty()) std::fprintf(stderr, "the stand-in was asked for paths it does not serve:%s\n", list.c_str());
}
