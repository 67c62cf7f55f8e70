#pragma once
// How pushes of the messaging service show on this device, kept per device.
#include <QString>

struct ImPushOptions {
  QString pushNickname;
  int alertStyle = 0;  // 0: summary only, 1: with the message text
  int quietMode = 2;   // 0: quiet, 2: no quiet period
  bool operator==(const ImPushOptions &o) const = default;
};
