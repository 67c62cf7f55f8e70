#pragma once
// The error a sign-out of `service` reports instead of signing out, if any.
// The SDK's sign-out never fails, so the app's is a weak definition that
// refuses none (ImChatService.cpp); a program that has to reach its callers'
// retries links a definition of its own.
#include <optional>

#include "ImError.h"

class ImChatService;

std::optional<ImError> imSignOutRefusal(const ImChatService *service);
