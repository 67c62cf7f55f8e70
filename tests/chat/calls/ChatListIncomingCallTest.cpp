// Calls that ring in while the messages tab listens: refused, ignored or
// shown over the list, with the chat on top of it told it is hidden.
#include "CallScreenFixture.h"

#include "Application.h"
#include <QLabel>

#include "CameraPicker.h"
#include "ChatListViewController.h"
#include "ChatSendHelper.h"
#include "ChatViewController.h"
#include "NavigationController.h"
#include "RecordPermission.h"
#include "RecordPermissionTestSeam.h"
#include "Screenshots.h"
#include "TestSupport.h"

namespace {

// Rings Zhang from Li's side while a chat list sits in a navigation controller as the window's
// root, then checks what Li hears back and whether a call screen appears. SetUp loads the list's
// view before a call can arrive; ringFromLi places the call, presentedCall looks for the resulting
// screen, and hangUpLi waits until neither side has a session. The conditions that decide the
// outcome live in process-wide settings and singletons, so TearDown puts them back. Tests store
// the shown screen in `screen`, so TearDown can delete it when an assertion ends the test early.
class ChatListIncomingCall : public CallScreenSuite {
 protected:
  void SetUp() override {
    CallScreenSuite::SetUp();
    ChatSendHelper::setChatService(&zhang->chatService());
    list = new ChatListViewController;
    nav = new ui::NavigationController(list);
    window->setRootViewController(nav);
    list->loadViewIfNeeded();
  }
  void TearDown() override {
    CameraPicker::setCameraAvailableOverride(std::nullopt);
    RecordPermissionTestSeam::setAnswer(std::nullopt);
    ui::Application::shared().setApplicationState(ui::Application::State::Active);
    Preferences::standard().setBool("isShowPicker", false);
    LoginManager::sharedManager()->setIsShow(false);
    // A test may have deleted the screen already, so this relies on `screen` reading as null once
    // its object is gone; otherwise it would be deleted twice.
    if (screen) delete screen.data();
    // The window lets go of the navigation controller first, so it does not hold a root that the
    // next line deletes.
    window->setRootViewController(nullptr);
    delete nav;
    ChatSendHelper::setChatService(nullptr);
    CallScreenSuite::TearDown();
  }
  // Li calls Zhang and waits until Zhang's list has handled the ring.
  void ringFromLi(int kind) {
    // The qualified name picks the base version; an unqualified call would recurse into this
    // method.
    CallScreenSuite::ringFromLi(kind);
    flush();
  }
  // Either the list or the navigation controller may be the presenter, so both are asked. The
  // result is null when nothing is presented or when what is presented is not a call screen.
  CallViewController *presentedCall() const {
    if (auto *vc = qobject_cast<CallViewController *>(list->presentedViewController())) return vc;
    return qobject_cast<CallViewController *>(nav->presentedViewController());
  }
  void hangUpLi() {
    // After a refusal Li may have no session left, and then there is nothing to end.
    if (!li->callService().currentSession().isNull())
      li->callService().endCall(li->callService().currentSession().callId, ImCallEndReason::Hangup);
    // Both ends must be idle before the next call is placed. A failed ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_TRUE(waitFor([&] { return zhang->callService().currentSession().isNull() && li->callService().currentSession().isNull(); }));
  }

  ChatListViewController *list = nullptr;
  ui::NavigationController *nav = nullptr;
};

// Each refused row turns one condition against the call. The two background rows form a pair: the
// application state refuses a video call but still lets a voice call through.
TEST_F(ChatListIncomingCall, RefusedIgnoredOrShownByTheList) {
  struct Case {
    const char *name;
    int kind;
    bool picker, microphone;
    ui::Application::State state;
    bool camera;
    bool screenAlreadyUp;
    const char *outcome;  // "refused", "untouched" or "shown"
  } cases[] = {
      {"picker open", ImCallType::Voice, true, true, ui::Application::State::Active, true, false, "refused"},
      {"microphone refused", ImCallType::Voice, false, false, ui::Application::State::Active, true, false, "refused"},
      {"video in the background", ImCallType::Video, false, true, ui::Application::State::Background, true, false, "refused"},
      {"video without camera", ImCallType::Video, false, true, ui::Application::State::Active, false, false, "refused"},
      {"a call screen already up", ImCallType::Voice, false, true, ui::Application::State::Active, true, true, "untouched"},
      {"voice in the background", ImCallType::Voice, false, true, ui::Application::State::Background, true, false, "shown"},
      {"video while active", ImCallType::Video, false, true, ui::Application::State::Active, true, false, "shown"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Preferences::standard().setBool("isShowPicker", c.picker);
    RecordPermissionTestSeam::setAnswer(c.microphone);
    ui::Application::shared().setApplicationState(c.state);
    CameraPicker::setCameraAvailableOverride(c.camera);
    // Setting the flag alone plays the part of an earlier call screen. No real one exists, which
    // is why the "untouched" row still expects presentedCall to be null.
    LoginManager::sharedManager()->setIsShow(c.screenAlreadyUp);
    ringFromLi(c.kind);
    const QString outcome = QString::fromLatin1(c.outcome);
    if (outcome == "refused") {
      // The refusal has to travel back to Li, so it is waited for instead of read at once.
      EXPECT_TRUE(waitFor([&] { return liCalls.last() == "0:3"; }));
      EXPECT_EQ(presentedCall(), nullptr);
    } else if (outcome == "untouched") {
      // Gives a late refusal or a late screen time to turn up before the two checks that neither
      // came.
      TestSupport::pauseThenCheckNothing(50);
      // Li sees the same state as in the "shown" rows: an ignored call is not refused, it just
      // gets no screen.
      EXPECT_EQ(liCalls.last(), "5:0");
      EXPECT_EQ(presentedCall(), nullptr);
    } else {
      CallViewController *vc = presentedCall();
      ASSERT_NE(vc, nullptr);
      screen = vc;
      EXPECT_TRUE(vc->isIncoming());
      EXPECT_EQ(vc->modalPresentationStyle(), ui::ViewController::PresentationStyle::OverFullScreen);
      EXPECT_TRUE(LoginManager::sharedManager()->isShow());
      EXPECT_EQ(liCalls.last(), "5:0");
      // The screen goes before the next row, or presentedCall could find it again and spoil a row
      // that expects none.
      delete screen.data();
    }
    ShownAlerts::dismissAll();
    hangUpLi();
    LoginManager::sharedManager()->setIsShow(false);
  }
}

TEST_F(ChatListIncomingCall, TheChatOnTopIsToldItIsHidden) {
  ChatViewController *chat = ChatViewController::initWithChatter(imseed::kLi.cruID, 0);
  nav->pushViewController(chat, false);
  // Checked before the ring, so that the later true value can only come from the incoming call.
  ASSERT_FALSE(chat->isInvisible());
  ringFromLi(ImCallType::Voice);
  ASSERT_NE(presentedCall(), nullptr);
  screen = presentedCall();
  EXPECT_TRUE(chat->isInvisible());
  delete screen.data();
  hangUpLi();
}

TEST_F(ChatListIncomingCall, ACallFromThePeerRingsOnTheCallScreenAndConnectsWhenAnswered) {
  ringFromLi(ImCallType::Voice);
  CallViewController *vc = presentedCall();
  ASSERT_NE(vc, nullptr);
  screen = vc;
  // The view is loaded before the status label is read.
  vc->loadViewIfNeeded();
  EXPECT_EQ(vc->statusLabel()->text(), QStringLiteral("等待接受中..."));
  // Lets the event loop run so the window can paint before it is grabbed.
  QTest::qWait(50);
  Screenshots::keep(window->grab().toImage(), QStringLiteral("call-incoming-offscreen.png"));
  vc->answerAction();
  ASSERT_TRUE(waitFor([&] { return liCalls.last() == "6:0"; })) << "Li hears the answer";
  // Zhang's own side hears it over his own link.
  EXPECT_TRUE(waitFor([&] { return zhang->callService().currentSession().callPhase == ImCallStatus::Accepted; }))
      << "Zhang's call is at phase " << zhang->callService().currentSession().callPhase;
  EXPECT_TRUE(waitFor([&] { return vc->statusLabel()->text() == QStringLiteral("语音通话连接成功"); }))
      << vc->statusLabel()->text().toStdString();
  vc->hangupAction();
  // Only the part before the colon is compared, so any end reason is accepted.
  ASSERT_TRUE(waitFor([&] { return liCalls.last().startsWith("0:"); }));
  ASSERT_TRUE(closed());
}

}  // namespace
