#include "RecordPermission.h"

#include "AudioDevices.h"
#include "RecordPermissionAnswer.h"

// The app answers by the microphone; see RecordPermissionAnswer.h.
__attribute__((weak)) std::optional<bool> recordPermissionAnswer() { return std::nullopt; }

bool RecordPermission::isRequestOffered() { return true; }

void RecordPermission::request(const Answer &answer) {
  // A desktop grants what it has: no microphone is a refusal.
  if (answer) answer(recordPermissionAnswer().value_or(AudioDevices::hasMicrophone()));
}
