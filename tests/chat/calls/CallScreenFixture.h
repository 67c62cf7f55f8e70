#pragma once
// The call screen over a phone window, its call service Zhang's client
// against the suite's stand-in (Li is the peer), with the call texts and the
// closing notices it posts recorded, and simulated microphone and speaker.
#include "../../platform/sdk/ImMessagingFixture.h"

#include "AudioDevices.h"
#include "CallCenter.h"
#include "AudioSession.h"
#include "CallViewController.h"
#include "ImCallListener.h"
#include "ImCallService.h"
#include "LoginManager.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "Screen.h"
#include "ShownAlerts.h"
#include "ViewController.h"
#include "Window.h"

struct CallPeerLog : ImCallListener {
  QStringList events;
  QList<ImCallSession> sessions;
  void onCallStateChanged(const ImCallSession &s, int reason, const ImError &e) override {
    events << QStringLiteral("%1:%2%3").arg(s.callPhase).arg(reason).arg(e.isError() ? QStringLiteral(":error") : QString());
    sessions << s;
  }
  QString last() const { return events.value(events.size() - 1); }
};

class CallScreenSuite : public ImMessagingSuite {
 protected:
  void SetUp() override {
    ImMessagingSuite::SetUp();
    ui::Screen::reset();
    window = std::make_unique<ui::Window>();
    root = new ui::ViewController;
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    speakerLog = std::make_shared<SimulatedSpeakerLog>();
    AudioDevices::setMicrophoneFactory([] { return std::make_unique<SimulatedMicrophone>(QVector<qint16>(8000, 3000)); });
    AudioDevices::setSpeakerFactory([log = speakerLog] { return std::make_unique<SimulatedSpeaker>(log); });
    zhang = &signedIn(imseed::kZhang);
    li = &signedIn(imseed::kLi);
    li->callService().attachListener(&liCalls);
    CallViewController::setCallService(&zhang->callService());
    NotificationCenter::defaultCenter().addObserver(&observer, "insertCallMessage", [this](const Notification &n) {
      const ImMessagePtr m = n.objectValue.value<ImMessagePtr>();
      if (m) texts << m->firstBody().text;
      if (m) textMessages << m;
    });
    NotificationCenter::defaultCenter().addObserver(&observer, "callControllerClose", [this](const Notification &) {
      closeNotices << QStringLiteral("isShowPicker=%1 isShow=%2")
                          .arg(Preferences::standard().boolForKey("isShowPicker"))
                          .arg(LoginManager::sharedManager()->isShow());
    });
  }
  void TearDown() override {
    ShownAlerts::dismissAll();
    if (screen) delete screen.data();
    li->callService().detachListener(&liCalls);
    CallViewController::setCallService(nullptr);
    NotificationCenter::defaultCenter().removeObserver(&observer);
    AudioDevices::setMicrophoneFactory({});
    AudioDevices::setSpeakerFactory({});
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::Screen::reset();
    ImMessagingSuite::TearDown();
  }

  // Opens the screen as its openers do: presented over the full screen.
  CallViewController *open(const ImCallSession &session, bool incoming) {
    screen = CallViewController::initWithSession(session, incoming);
    LoginManager::sharedManager()->setIsShow(true);
    root->presentViewController(screen, false);
    screen->loadViewIfNeeded();
    return screen;
  }
  // Zhang calls Li and the screen opens; Li's phone rings and Zhang's own
  // service reports the ringing. The host tells each side over its own link,
  // in no set order, so each side is waited for.
  CallViewController *callOut(int kind) {
    liCalls = CallPeerLog();
    CallPeerLog zhangCalls;
    zhang->callService().attachListener(&zhangCalls);
    ImError e;
    const ImCallSession s = kind == ImCallType::Video ? zhang->callService().startVideoCall(imseed::kLi.cruID, 50, &e)
                                                      : zhang->callService().startVoiceCall(imseed::kLi.cruID, 50, &e);
    EXPECT_FALSE(e.isError());
    open(s, false);
    EXPECT_TRUE(waitFor([&] { return liCalls.last() == "5:0"; })) << "Li's phone did not ring: " << liCalls.last().toStdString();
    // The screen listens to the same reports as this log, in the same round.
    EXPECT_TRUE(waitFor([&] { return zhangCalls.last() == "5:0"; }))
        << "Zhang's service did not report the ringing: " << zhangCalls.last().toStdString();
    zhang->callService().detachListener(&zhangCalls);
    return screen;
  }
  // Li calls Zhang; answers Zhang's session once both phones ring (a refusal
  // by Zhang's side may follow on Li's at once).
  ImCallSession ringFromLi(int kind) {
    liCalls = CallPeerLog();
    CallPeerLog zhangCalls;
    zhang->callService().attachListener(&zhangCalls);
    if (kind == ImCallType::Video) li->callService().startVideoCall(imseed::kZhang.cruID, 50);
    else li->callService().startVoiceCall(imseed::kZhang.cruID, 50);
    EXPECT_TRUE(waitFor([&] { return zhangCalls.events.contains("5:0"); }))
        << "Zhang's phone did not ring: " << zhangCalls.events.join(',').toStdString();
    EXPECT_TRUE(waitFor([&] { return liCalls.events.contains("5:0"); }))
        << "Li's service did not report the ringing: " << liCalls.events.join(',').toStdString();
    zhang->callService().detachListener(&zhangCalls);
    return zhangCalls.sessions.value(zhangCalls.sessions.size() - 1);
  }
  // The camera's clock runs a frame at a time, each taken before the next
  // comes (a burst would find the queue busy and drop the late ones).
  void runCamera(CallViewController *vc, int frames) {
    for (int i = 0; i < frames; ++i) {
      const int before = vc->captureSession()->framesDelivered();
      clock->advance(1.0 / 15);
      ASSERT_TRUE(waitFor([&] { return vc->captureSession()->framesDelivered() > before; }))
          << "frame " << i << " of the camera delivered";
    }
  }
  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get()))
      if (h->isVisible()) out << h->caption();
    return out;
  }
  [[nodiscard]] bool closed() { return waitFor([&] { return !closeNotices.isEmpty(); }); }
  static void flush() { QTest::qWait(20); }

  std::unique_ptr<ui::Window> window;
  ui::ViewController *root = nullptr;
  QPointer<CallViewController> screen;
  std::shared_ptr<SimulatedSpeakerLog> speakerLog;
  ImClient *zhang = nullptr;
  ImClient *li = nullptr;
  CallPeerLog liCalls;
  QObject observer;
  QStringList texts, closeNotices;
  ImMessageList textMessages;
};
