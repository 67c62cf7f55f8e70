#pragma once
// Events of voice and video calls, delivered on the main queue. A listener is
// not owned; detach it before it goes.
#include "ImCallSession.h"
#include "ImError.h"

class ImCallListener {
 public:
  virtual ~ImCallListener() = default;
  // session.callPhase is the new status; endReason (ImCallEndReason) counts
  // when it is Disconnected; error is set when the call failed.
  virtual void onCallStateChanged(const ImCallSession &session, int endReason, const ImError &error) {}
};
