#pragma once
// One voice or video call as the messaging SDK hands it out. Copies share the
// call's live state: the fields are as of the moment the copy was made, while
// currentPhase() follows the call from any thread (the camera's queue reads it
// for every frame).
#include <QPointer>
#include <QString>
#include <memory>

class ImVideoView;

// Status of a call (`callPhase`).
namespace ImCallStatus {
constexpr int Disconnected = 0;
constexpr int Connecting = 1;
constexpr int Ringing = 5;
constexpr int Accepted = 6;
}  // namespace ImCallStatus

// Why a call ended.
namespace ImCallEndReason {
constexpr int None = 0;
constexpr int Offline = 1;
constexpr int NoResponse = 2;
constexpr int Hangup = 3;
constexpr int Reject = 4;
constexpr int Busy = 5;
constexpr int Failure = 6;
}  // namespace ImCallEndReason

// Kind of a call (`callKind`, and the "type" of a call request).
namespace ImCallType {
constexpr int Voice = 0;
constexpr int Video = 1;
}  // namespace ImCallType

struct ImCallLive;

struct ImCallSession {
  QString callId;
  QString peer;
  int callKind = ImCallType::Voice;
  int callPhase = ImCallStatus::Disconnected;
  bool isCaller = false;

  bool isNull() const { return callId.isEmpty(); }
  // The call's status now; Disconnected for a null session.
  int currentPhase() const;
  // The view that shows the peer's picture (main thread).
  ImVideoView *remoteVideoView() const;
  void setRemoteVideoView(ImVideoView *view);

  std::shared_ptr<ImCallLive> live;
};
