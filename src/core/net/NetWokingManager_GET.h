#pragma once
// GET twin of the one-shot POST: no headers, no body; the reply is handled
// exactly as the POST's ("Token" kept, body parsed or an empty map).
#include "NetWorkingManager.h"

class NetWokingManager_GET {
 public:
  static void getWithURLString(const QString &address, NetWorkingManager::SuccessBlock success,
                               NetWorkingManager::FailedBlock failed);
};
