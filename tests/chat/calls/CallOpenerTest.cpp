// Opening the call screen: a call placed from a request, refused when the
// microphone or camera is, and a call ringing in, refused, ignored or shown.
#include "CallScreenFixture.h"

#include <QLabel>

#include "CallOpener.h"
#include "CameraPicker.h"
#include "TestSupport.h"

namespace {

// Checks when CallOpener turns a call request or a ringing session into a presented call screen
// and when it returns null. Li's log holds each call report as "phase:reason", so waiting for
// "5:0" or "0:3" shows what the other end was told. The camera override, the isShowPicker
// preference and the isShow flag are shared by the whole process and steer the outcome, so
// TearDown puts them back before the base class closes the screen.
class CallOpening : public CallScreenSuite {
 protected:
  void TearDown() override {
    CameraPicker::setCameraAvailableOverride(std::nullopt);
    Preferences::standard().setBool("isShowPicker", false);
    LoginManager::sharedManager()->setIsShow(false);
    CallScreenSuite::TearDown();
  }
  // Type 0 asks for a voice call and 1 for a video call; the tests use 2 as an unknown type.
  static QVariantMap request(int type) { return {{"chatter", imseed::kLi.cruID}, {"type", type}}; }
};

TEST_F(CallOpening, RefusedMicrophoneOrCameraPlacesNoCall) {
  // The camera is missing in every case here. The video case with a refused microphone still
  // expects no camera alert, which shows that the microphone is decided first.
  CameraPicker::setCameraAvailableOverride(false);
  struct Case {
    const char *name;
    QVariant request;
    bool canRecord;
    bool hint;
    QStringList alert;  // shown before the hint, which waits for it
  } cases[] = {{"voice, microphone refused", request(0), false, true, {}},
               {"video, microphone refused", request(1), false, true, {}},
               {"video, no camera", request(1), true, true, {"请打开设置-隐私-照相机进行设置"}},
               {"unknown type", request(2), true, false, {}},
               {"no dictionary", QVariant(QStringLiteral("1002417")), true, false, {}}};
  for (const Case &c : cases) {
    ShownAlerts::dismissAll();
    EXPECT_EQ(CallOpener::placeCall(c.request, root, c.canRecord), nullptr) << c.name;
    EXPECT_EQ(ShownAlerts::messages(), c.alert) << c.name;
    // While the camera alert is up the busy hint must not show; it comes only after the alert's
    // button is tapped.
    if (!c.alert.isEmpty()) {
      EXPECT_FALSE(hints().contains("设备忙碌，请稍后...")) << c.name;
      ShownAlerts::tapFirstButtons();
    }
    EXPECT_EQ(hints().contains("设备忙碌，请稍后..."), c.hint) << c.name;
    EXPECT_TRUE(zhang->callService().currentSession().isNull()) << c.name;
    // hints() counts visible overlays only, so hiding them keeps one case's hint from being
    // counted in the next.
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) h->QWidget::hide();
  }
  // Checked once after the loop: no case posted a call text or made Li's phone ring.
  EXPECT_TRUE(texts.isEmpty());
  EXPECT_TRUE(liCalls.events.isEmpty());
}

TEST_F(CallOpening, PlacedCallOpensTheScreenWithItsStartTextAndARefusedStartOpensNone) {
  CameraPicker::setCameraAvailableOverride(true);
  CallViewController *vc = CallOpener::placeCall(request(ImCallType::Video), root, true);
  ASSERT_NE(vc, nullptr);
  // Handed to the fixture's guarded pointer, so TearDown deletes the screen if a failed check
  // leaves it open, and finds null if it is already gone.
  screen = vc;
  EXPECT_EQ(root->presentedViewController(), vc);
  EXPECT_TRUE(LoginManager::sharedManager()->isShow());
  EXPECT_EQ(texts, QStringList{"开始视频通话"});
  // Li has to be ringing before the hang-up, or the end of the call might not be seen as its own
  // report.
  ASSERT_TRUE(waitFor([&] { return liCalls.last() == "5:0"; }));
  EXPECT_EQ(liCalls.sessions.last().callKind, ImCallType::Video);
  vc->hangupAction();
  ASSERT_TRUE(waitFor([&] { return liCalls.last() == "0:3"; }));
  ASSERT_TRUE(closed());

  // The service refuses at once (a call to oneself): no screen, no text, nothing to end.
  texts.clear();
  EXPECT_EQ(CallOpener::placeCall(QVariantMap{{"chatter", imseed::kZhang.cruID}, {"type", 0}}, root, true), nullptr);
  EXPECT_TRUE(texts.isEmpty());
}

TEST_F(CallOpening, IncomingCallIsRefusedIgnoredOrShown) {
  CameraPicker::setCameraAvailableOverride(true);
  struct Case {
    const char *name;
    int kind;
    bool picker, canRecord, appActive, camera;
  } refusals[] = {{"picker open", 0, true, true, true, true},
                  {"microphone refused", 0, false, false, true, true},
                  {"video in the background", 1, false, true, false, true},
                  {"video without camera", 1, false, true, true, false}};
  for (const Case &c : refusals) {
    Preferences::standard().setBool("isShowPicker", c.picker);
    CameraPicker::setCameraAvailableOverride(c.camera);
    // Each ring starts a new log for Li, so the "0:3" awaited below cannot come from the case
    // before.
    const ImCallSession s = ringFromLi(c.kind);
    EXPECT_EQ(CallOpener::takeIncomingCall(s, root, c.canRecord, c.appActive), nullptr) << c.name;
    // Li hears the hang-up reason the refusal ends with.
    ASSERT_TRUE(waitFor([&] { return liCalls.last() == "0:3"; })) << c.name;
    ShownAlerts::dismissAll();
  }
  Preferences::standard().setBool("isShowPicker", false);
  CameraPicker::setCameraAvailableOverride(true);

  // A call screen already up: the ring is ignored and goes on.
  LoginManager::sharedManager()->setIsShow(true);
  ImCallSession s = ringFromLi(ImCallType::Voice);
  EXPECT_EQ(CallOpener::takeIncomingCall(s, root, true, true), nullptr);
  TestSupport::pauseThenCheckNothing(50);
  // Still "5:0" after the pause: the ring was neither refused nor answered.
  EXPECT_EQ(liCalls.last(), "5:0");
  li->callService().endCall(li->callService().currentSession().callId, ImCallEndReason::Hangup);
  // Zhang's side must have no session left before Li rings again.
  ASSERT_TRUE(waitFor([&] { return zhang->callService().currentSession().isNull(); }));
  LoginManager::sharedManager()->setIsShow(false);

  // Otherwise the screen opens for the callee.
  s = ringFromLi(ImCallType::Video);
  CallViewController *vc = CallOpener::takeIncomingCall(s, root, true, true);
  ASSERT_NE(vc, nullptr);
  screen = vc;
  EXPECT_EQ(root->presentedViewController(), vc);
  EXPECT_TRUE(vc->isIncoming());
  EXPECT_TRUE(LoginManager::sharedManager()->isShow());
  vc->loadViewIfNeeded();
  EXPECT_EQ(vc->statusLabel()->text(), "等待接受中...");
  vc->rejectAction();
  // Rejecting on the screen reaches Li as reason 4, while the refusals above ended with 3.
  ASSERT_TRUE(waitFor([&] { return liCalls.last() == "0:4"; }));
  ASSERT_TRUE(closed());
}

}  // namespace
