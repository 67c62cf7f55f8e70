// Video calls through the app's own path (the chat's more panel, the
// conversation list's incoming-call step) while no window has the keyboard
// focus, as with two copies side by side on one desktop: a shown window
// counts as active, so the callee rings and connects, and the caller's list
// leaves the caller's own ringing call alone; the call's text shows in the
// list at once. The state is never set here: it comes from the window.
#include "CallScreenFixture.h"

#include <QGuiApplication>
#include <QLabel>

#include "Application.h"
#include "CameraPicker.h"
#include "ChatListViewController.h"
#include "ChatSendHelper.h"
#include "ChatViewController.h"
#include "NavigationController.h"
#include "RecordPermission.h"
#include "RecordPermissionTestSeam.h"
#include "VideoCapture.h"

namespace {

class CallsWithoutFocus : public CallScreenSuite {
 protected:
  void SetUp() override {
    CallScreenSuite::SetUp();
    ChatSendHelper::setChatService(&zhang->chatService());
    CameraPicker::setCameraAvailableOverride(true);
    RecordPermissionTestSeam::setAnswer(true);
    VideoCaptureDevice::setDevicesFactory([] {
      return QList<std::shared_ptr<VideoCaptureDevice>>{
          std::make_shared<SyntheticCamera>(VideoCaptureDevice::Position::Front)};
    });
    list = new ChatListViewController;
    nav = new ui::NavigationController(list);
    window->setRootViewController(nav);
    list->loadViewIfNeeded();
    // The desktop gives the keyboard focus to another program (the other copy).
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    if (screen) delete screen.data();
    window->setRootViewController(nullptr);
    delete nav;
    VideoCaptureDevice::setDevicesFactory({});
    CameraPicker::setCameraAvailableOverride(std::nullopt);
    RecordPermissionTestSeam::setAnswer(std::nullopt);
    LoginManager::sharedManager()->setIsShow(false);
    ChatSendHelper::setChatService(nullptr);
    CallScreenSuite::TearDown();
  }
  CallViewController *presentedCall() const {
    if (auto *vc = qobject_cast<CallViewController *>(list->presentedViewController())) return vc;
    return qobject_cast<CallViewController *>(nav->presentedViewController());
  }
  void hangUp(CallViewController *vc) {
    vc->hangupAction();
    ASSERT_TRUE(waitFor([&] { return liCalls.last().startsWith("0:"); }));
    ASSERT_TRUE(closed());
  }

  ChatListViewController *list = nullptr;
  ui::NavigationController *nav = nullptr;
};

TEST_F(CallsWithoutFocus, TheCallersListLeavesItsOwnRingingVideoCallAlone) {
  ASSERT_TRUE(window->isVisible());
  // Opened as the list opens a chat: with the peer's record, listening for calls.
  ChatViewController *chat = ChatViewController::initWithChatter(imseed::kLi.cruID, 0, QVariantMap());
  nav->pushViewController(chat, false);
  chat->loadViewIfNeeded();
  chat->moreViewVideoCallAction(nullptr);
  CallViewController *vc = qobject_cast<CallViewController *>(chat->presentedViewController());
  if (!vc) vc = presentedCall();
  ASSERT_NE(vc, nullptr) << ui::AlertView::visibleAlerts().size() << " " << hints().join(",").toStdString();
  screen = vc;
  EXPECT_EQ(vc->statusLabel()->text(), "视频通话连接中...");
  // Li's phone rings; Zhang's service reports the call at Ringing to Zhang's list too.
  ASSERT_TRUE(waitFor([&] { return liCalls.last() == "5:0"; }));
  ASSERT_TRUE(waitFor([&] { return zhang->callService().currentSession().callPhase == ImCallStatus::Ringing; }));
  flush();
  EXPECT_EQ(liCalls.last(), "5:0") << "the caller's own list hung up the call";
  EXPECT_FALSE(vc->isClosing());

  ASSERT_FALSE(li->callService().answerCall(liCalls.sessions.last().callId).isError());
  ASSERT_TRUE(waitFor([&] { return vc->statusLabel()->text() == "视频通话连接成功"; }));
  // Li hears the answer over her own link, before or after Zhang.
  EXPECT_TRUE(waitFor([&] { return liCalls.last() == "6:0"; })) << liCalls.events.join(',').toStdString();
  hangUp(vc);
}

TEST_F(CallsWithoutFocus, TheCalleesListRingsAndTheVideoCallConnects) {
  ASSERT_TRUE(window->isVisible());
  ASSERT_FALSE(li->callService().startVideoCall(imseed::kZhang.cruID, 50).isNull());
  ASSERT_TRUE(waitFor([&] { return presentedCall() != nullptr || liCalls.last() == "0:3"; }));
  CallViewController *vc = presentedCall();
  ASSERT_NE(vc, nullptr) << "the callee refused the video call: " << liCalls.last().toStdString();
  screen = vc;
  vc->loadViewIfNeeded();
  EXPECT_TRUE(vc->isIncoming());
  EXPECT_EQ(vc->statusLabel()->text(), "等待接受中...");
  vc->answerAction();
  ASSERT_TRUE(waitFor([&] { return liCalls.last() == "6:0"; }));
  ASSERT_TRUE(waitFor([&] { return vc->statusLabel()->text() == "视频通话连接成功"; }));
  hangUp(vc);
  // The list shows the call's text in Li's row without being rebuilt.
  ASSERT_FALSE(texts.isEmpty());
  ASSERT_EQ(list->dataSource().size(), 1);
  const ImMessagePtr last = list->dataSource().first()->lastMessage();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->firstBody().text, texts.last());
  EXPECT_TRUE(last->isOutgoing());
}

}  // namespace
