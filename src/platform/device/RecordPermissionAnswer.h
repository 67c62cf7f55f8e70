#pragma once
// The answer a microphone permission request gives in place of the
// microphone's presence, if any. A desktop has no prompt a member could
// refuse, so the app's is a weak definition that gives none
// (RecordPermission.cpp); a program that has to show a refusal, or a grant
// without a microphone, links a definition of its own.
#include <optional>

std::optional<bool> recordPermissionAnswer();
