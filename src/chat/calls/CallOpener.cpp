/*
 * Decides whether a call may open a screen, and opens it. A placed call is checked, started at the
 * service, noted in the chat and then presented; an incoming one is refused, ignored or presented.
 * Both paths set the login manager's show flag, which makes takeIncomingCall ignore further calls
 * until the call screen clears it on closing.
 */
#include "CallOpener.h"

#include "CallViewController.h"
#include "ImCallService.h"
#include "LoginManager.h"
#include "Preferences.h"
#include "Value.h"

CallViewController *CallOpener::placeCall(const QVariant &request, ui::ViewController *presenter, bool canRecord) {
  if (request.typeId() != QMetaType::QVariantMap || !presenter) return nullptr;
  const QVariantMap r = request.toMap();
  const QString chatter = Value::text(r.value(QStringLiteral("chatter")));
  const int type = Value::intValue(r.value(QStringLiteral("type")));
  // Checked before the service is asked, so a refusal here leaves no call to end.
  if (!canRecord) {
    presenter->showHint(QStringLiteral("设备忙碌，请稍后..."));
    return nullptr;
  }
  ImError error;
  ImCallSession session;
  if (type == ImCallType::Video) {
    if (!CallViewController::canVideo()) {
      presenter->showHint(QStringLiteral("设备忙碌，请稍后..."));
      return nullptr;
    }
    session = CallViewController::callService().startVideoCall(chatter, 50, &error);
  } else if (type == ImCallType::Voice) {
    session = CallViewController::callService().startVoiceCall(chatter, 50, &error);
  } else {
    return nullptr;
  }
  if (error.isError() || session.isNull()) {
    // Ended only when the service handed a call out.
    if (!session.isNull()) CallViewController::callService().endCall(session.callId, ImCallEndReason::Hangup);
    return nullptr;
  }
  CallViewController *vc = CallViewController::initWithSession(session, false);
  // Written while the screen still holds the session, whose peer names the conversation. The text
  // is not remembered as the screen's last one, so the end text is still added later.
  vc->_insertMessageWithStr(session.callKind == ImCallType::Video ? QStringLiteral("开始视频通话")
                                                                   : QStringLiteral("开始语音通话"));
  LoginManager::sharedManager()->setIsShow(true);
  vc->setModalPresentationStyle(ui::ViewController::PresentationStyle::OverFullScreen);
  presenter->presentViewController(vc, true);
  return vc;
}

CallViewController *CallOpener::takeIncomingCall(const ImCallSession &session, ui::ViewController *presenter,
                                                 bool canRecord, bool appActive) {
  if (session.isNull() || !presenter) return nullptr;
  const bool video = session.callKind == ImCallType::Video;
  // The order matters: canVideo puts up an alert when it refuses, so it runs last, and only for a
  // video call that nothing else has turned down.
  if (Preferences::standard().boolForKey(QStringLiteral("isShowPicker")) || !canRecord ||
      (video && (!appActive || !CallViewController::canVideo()))) {
    CallViewController::callService().endCall(session.callId, ImCallEndReason::Hangup);
    return nullptr;
  }
  // Comes after the refusals, so a call that fails those checks is ended even while a call screen
  // is up. Here the call is left as it is, without being ended.
  if (LoginManager::sharedManager()->isShow()) return nullptr;
  CallViewController *vc = CallViewController::initWithSession(session, true);
  vc->setModalPresentationStyle(ui::ViewController::PresentationStyle::OverFullScreen);
  presenter->presentViewController(vc, false);
  LoginManager::sharedManager()->setIsShow(true);
  return vc;
}
