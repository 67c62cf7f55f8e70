#pragma once
// Events of voice and video calls. Calls come later; only the shape is here.
#include "ImError.h"
#include <QString>

struct ImCallSession {
  QString callId;
  QString peer;
  int callKind = 0;   // 0 voice, 1 video
  int callPhase = 0;
};

class ImCallListener {
 public:
  virtual ~ImCallListener() = default;
  virtual void onCallStateChanged(const ImCallSession &session, int endReason, const ImError &error) {}
};
