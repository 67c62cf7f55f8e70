#include "RecordPermission.h"

#include "AudioDevices.h"

namespace {
std::optional<bool> &recordPermissionOverride() {
  static std::optional<bool> granted;
  return granted;
}
}  // namespace

bool RecordPermission::isRequestOffered() { return true; }

void RecordPermission::request(const Answer &answer) {
  // A desktop grants what it has: no microphone is a refusal.
  if (answer) answer(recordPermissionOverride().value_or(AudioDevices::hasMicrophone()));
}

void RecordPermission::setAnswerForTesting(std::optional<bool> granted) { recordPermissionOverride() = granted; }
