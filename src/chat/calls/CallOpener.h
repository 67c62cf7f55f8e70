#pragma once
// What opens the call screen: the chat screen for a call it places, the
// conversation list for a call that rings in. The checks and steps are the
// same wherever they are called from, so they live here.
#include <QVariant>

#include "ImCallSession.h"

class CallViewController;

namespace ui {
class ViewController;
}

class CallOpener {
 public:
  // A call request {"chatter", "type": 0 voice, 1 video}: with the microphone
  // refused, or for video without the camera, the hint "设备忙碌，请稍后..." and
  // no call; otherwise the call is placed, its start text stored and posted,
  // and the screen presented over `presenter`. Null when no screen opened (a
  // call the service refused at once is ended, when it handed one out).
  static CallViewController *placeCall(const QVariant &request, ui::ViewController *presenter, bool canRecord);
  // A call that rings in: refused (ended with reason 3) while a picker is
  // open, with the microphone refused, or for video while the app is not
  // active or without the camera; ignored while a call screen is up;
  // otherwise the screen opens over `presenter`, without animation.
  static CallViewController *takeIncomingCall(const ImCallSession &session, ui::ViewController *presenter,
                                              bool canRecord, bool appActive);

 private:
  CallOpener() = delete;
};
