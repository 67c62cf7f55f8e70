#include "RecordPermission.h"

namespace {
std::optional<bool> &recordPermissionOverride() {
  static std::optional<bool> granted;
  return granted;
}
}  // namespace

bool RecordPermission::isRequestOffered() { return true; }

void RecordPermission::request(const Answer &answer) {
  if (answer) answer(recordPermissionOverride().value_or(true));
}

void RecordPermission::setAnswerForTesting(std::optional<bool> granted) { recordPermissionOverride() = granted; }
