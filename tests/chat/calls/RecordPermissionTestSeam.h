#pragma once
// Sets the answer of the microphone permission request, so a refusal (or a
// grant without a microphone) can be shown. Linked into this test program
// only: it replaces the app's recordPermissionAnswer, which gives none.
#include <optional>

namespace RecordPermissionTestSeam {
// The answer every request gives from now on; nullopt asks the microphone again.
void setAnswer(std::optional<bool> granted);
}  // namespace RecordPermissionTestSeam
