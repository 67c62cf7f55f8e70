#pragma once
// Makes the next sign-outs of one messaging service report an error and leave
// its session as it was, so the callers' retries and their alert can be shown
// (on this SDK a sign-out never fails by itself). Linked into this test
// program only: it replaces the app's imSignOutRefusal, which refuses none.
#include "ImError.h"

class ImChatService;

namespace ImSignOutTestSeam {
// The next `count` calls of signOut or signOutAsync report `error`; 0 clears.
void failNext(const ImChatService *service, int count, const ImError &error);
int failuresLeft(const ImChatService *service);
}  // namespace ImSignOutTestSeam
