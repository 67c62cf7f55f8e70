/*
 * Forwards a session's phase and remote view to its shared live state; without one, reads give
 * Disconnected or null and the setter does nothing.
 */
#include "ImCallSession.h"

#include "ImCallLive.h"
#include "ImVideoView.h"

int ImCallSession::currentPhase() const { return live ? live->phase.load() : ImCallStatus::Disconnected; }

ImVideoView *ImCallSession::remoteVideoView() const {
  return live ? static_cast<ImVideoView *>(live->remoteView.data()) : nullptr;
}

void ImCallSession::setRemoteVideoView(ImVideoView *view) {
  if (live) live->remoteView = view;
}
