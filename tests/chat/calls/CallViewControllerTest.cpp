// The call screen: its clock, its texts for every ending, the controls, the
// closing order, a cellular call, and whole calls with Li through the stand-in.
#include "CallScreenFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "ImCallLive.h"
#include "ImageView.h"
#include "Screenshots.h"
#include "SoundFilePlayer.h"

namespace {

class CallScreen : public CallScreenSuite {
 protected:
  // A call the service does not know: the screen's own logic, nothing on the wire.
  static ImCallSession unknownCall(int kind = ImCallType::Voice, int phase = ImCallStatus::Ringing) {
    ImCallSession s;
    s.callId = QStringLiteral("call-a");
    s.peer = QStringLiteral("1002417");
    s.callKind = kind;
    s.callPhase = phase;
    s.live = std::make_shared<ImCallLive>();
    s.live->phase = phase;
    return s;
  }
  static ImCallSession withPhase(ImCallSession s, int phase) {
    s.callPhase = phase;
    s.live->phase = phase;
    return s;
  }
};

TEST(CallClockText, CountsWithoutPadding) {
  const std::pair<int, const char *> cases[] = {{0, "00:0"}, {5, "00:5"},   {9, "00:9"},     {59, "00:59"},
                                                {60, "1:0"}, {65, "1:5"},   {3599, "59:59"}, {3600, "1:0:0"},
                                                {3725, "1:2:5"}, {36000, "10:0:0"}};
  for (const auto &[n, text] : cases) EXPECT_EQ(CallViewController::timeText(n), text) << n;
}

// Each side says what happened from its side: the caller's time-out is the
// callee not answering for the caller; the caller giving up (or timing out)
// is a missed call for the callee, told in the caller's name.
TEST_F(CallScreen, EndTextsByReasonWhileTheClockIsAtZero) {
  struct Case {
    int reason;
    const char *caller, *callee;
  } cases[] = {{1, "对方不在线", "对方不在线"}, {2, "对方无回应", "未接来电"}, {3, "取消通话", "未接来电"},
               {4, "通话结束", "通话结束"},     {5, "对方正忙", "对方正忙"},   {6, "通话失败", "通话失败"},
               {0, "通话结束", "通话结束"},     {9, "通话结束", "通话结束"}};
  for (const Case &c : cases) {
    for (const bool incoming : {false, true}) {
      const QString text = QString::fromUtf8(incoming ? c.callee : c.caller);
      SCOPED_TRACE(QStringLiteral("reason %1 %2").arg(c.reason).arg(incoming ? "callee" : "caller").toStdString());
      texts.clear();
      textMessages.clear();
      closeNotices.clear();
      const ImCallSession s = unknownCall();
      CallViewController *vc = open(s, incoming);
      vc->onCallStateChanged(withPhase(s, ImCallStatus::Disconnected), c.reason, ImError());
      EXPECT_EQ(vc->statusLabel()->text(), "通话结束");
      // Closing has begun: a late event of the same call is ignored.
      vc->onCallStateChanged(withPhase(s, ImCallStatus::Accepted), 0, ImError());
      EXPECT_EQ(vc->statusLabel()->text(), "通话结束");
      EXPECT_FALSE(vc->isClockRunning());
      EXPECT_EQ(texts, QStringList{text});
      // The member's own text to the peer, on the right side of the chat; a
      // missed call is the peer's, on the left, unread, with no receipt due.
      ASSERT_EQ(textMessages.size(), 1);
      const bool missed = incoming && (c.reason == 2 || c.reason == 3);
      EXPECT_EQ(textMessages.first()->isOutgoing(), !missed);
      EXPECT_EQ(textMessages.first()->chatPeer(), s.peer);
      if (missed) {
        EXPECT_EQ(textMessages.first()->sender(), s.peer);
        EXPECT_FALSE(textMessages.first()->read());
        EXPECT_TRUE(textMessages.first()->readReceiptSent());
      }
      EXPECT_TRUE(hints().contains(text));
      ASSERT_TRUE(closed());
      for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) h->QWidget::hide();
      flush();
    }
  }
}

TEST_F(CallScreen, OutgoingVoiceCallConnectsCountsMutesAndEndsWithItsTexts) {
  CallViewController *vc = callOut(ImCallType::Voice);
  vc->_insertMessageWithStr("开始语音通话");
  EXPECT_EQ(vc->statusLabel()->text(), "语音通话连接中...");
  EXPECT_EQ(vc->nameLabel()->text().isEmpty(), false);
  EXPECT_TRUE(vc->hangupButton()->isVisibleTo(vc->view()));
  EXPECT_FALSE(vc->answerButton()->isVisibleTo(vc->view()));
  EXPECT_FALSE(vc->silenceButton()->isVisibleTo(vc->view()));
  // Any status of its own call stops the ring, the ringing status included.
  EXPECT_FALSE(vc->ringPlayer()->isPlaying());

  ASSERT_FALSE(li->callService().answerCall(liCalls.sessions.last().callId).isError());
  ASSERT_TRUE(waitFor([&] { return vc->statusLabel()->text() == "语音通话连接成功"; }));
  EXPECT_TRUE(vc->silenceButton()->isVisibleTo(vc->view()));
  EXPECT_TRUE(vc->speakerOutButton()->isVisibleTo(vc->view()));
  clock->advance(9.0);
  EXPECT_EQ(vc->timeLabel()->text(), "00:9");
  clock->advance(56.0);
  EXPECT_EQ(vc->timeLabel()->text(), "1:5");

  // Mute goes to the call; the speaker to the audio session.
  vc->silenceButton()->click();
  EXPECT_TRUE(vc->silenceButton()->isChecked());
  EXPECT_TRUE(zhang->callService().isCallMuted());
  vc->silenceAction();
  EXPECT_FALSE(zhang->callService().isCallMuted());
  vc->speakerOutButton()->click();
  EXPECT_TRUE(AudioSession::sharedInstance().isOutputOverriddenToSpeaker());
  EXPECT_TRUE(vc->speakerOutButton()->isChecked());
  vc->speakerOutAction();
  EXPECT_FALSE(AudioSession::sharedInstance().isOutputOverriddenToSpeaker());

  // Hang-up: the peer hears reason 3, the chat gets the start and result texts once.
  vc->hangupButton()->click();
  ASSERT_TRUE(waitFor([&] { return liCalls.last() == "0:3"; }));
  ASSERT_TRUE(closed());
  EXPECT_EQ(texts, (QStringList{"开始语音通话", "通话结束"}));
  for (const ImMessagePtr &m : textMessages) {
    EXPECT_EQ(m->receiver(), imseed::kLi.cruID);
    EXPECT_TRUE(m->read());
    EXPECT_EQ(m->sendPhase(), ImSendState::Delivered);
  }
  EXPECT_TRUE(hints().contains("通话结束"));
  // Stored once in Li's conversation although no chat screen is open.
  QStringList stored;
  for (const ImMessagePtr &m : zhang->chatService().openConversation(imseed::kLi.cruID, ImChatType::Chat)->fetchStoredMessages())
    stored << m->firstBody().text;
  EXPECT_EQ(stored, (QStringList{"开始语音通话", "通话结束"}));
  // Closed in order: isShowPicker stored NO before the notice, isShow NO after.
  EXPECT_EQ(closeNotices, QStringList{"isShowPicker=0 isShow=1"});
  EXPECT_FALSE(LoginManager::sharedManager()->isShow());
  EXPECT_FALSE(AudioSession::sharedInstance().isActive());
  EXPECT_TRUE(screen.isNull());  // released once dismissed
}

TEST_F(CallScreen, IncomingCallIsAnsweredThenThePeerHangsUp) {
  AudioSession::sharedInstance().setCategory(AudioSession::Category::Ambient);
  CallPeerLog zhangCalls;
  zhang->callService().attachListener(&zhangCalls);
  const ImCallSession s = li->callService().startVoiceCall(imseed::kZhang.cruID, 50);
  ASSERT_TRUE(waitFor([&] { return zhangCalls.last() == "5:0"; }));
  zhang->callService().detachListener(&zhangCalls);
  CallViewController *vc = open(zhangCalls.sessions.last(), true);
  EXPECT_EQ(vc->chatter(), imseed::kLi.cruID);
  EXPECT_EQ(vc->statusLabel()->text(), "等待接受中...");
  EXPECT_TRUE(vc->answerButton()->isVisibleTo(vc->view()));
  EXPECT_TRUE(vc->rejectButton()->isVisibleTo(vc->view()));
  EXPECT_FALSE(vc->hangupButton()->isVisibleTo(vc->view()));

  vc->answerButton()->click();
  EXPECT_TRUE(hints().contains("初始化中..."));
  EXPECT_EQ(AudioSession::sharedInstance().category(), AudioSession::Category::PlayAndRecord);
  ASSERT_TRUE(waitFor([&] { return vc->statusLabel()->text() == "语音通话连接成功"; }));
  EXPECT_FALSE(vc->answerButton()->isVisibleTo(vc->view()));
  EXPECT_TRUE(vc->hangupButton()->isVisibleTo(vc->view()));
  // Under a second of talk the peer's hang-up reads as its reason; from a second on as "通话结束".
  clock->advance(1.0);
  li->callService().endCall(s.callId, ImCallEndReason::Hangup);
  ASSERT_TRUE(closed());
  EXPECT_EQ(texts, QStringList{"通话结束"});
}

// 结束通话 comes up where 接受 was: the second click of a double click on
// 接受 lands on it within the double-click time and is not a hang-up; a
// click after that time hangs up.
TEST_F(CallScreen, ADoubleClickOnAcceptAnswersAndDoesNotHangUp) {
  CallPeerLog zhangCalls;
  zhang->callService().attachListener(&zhangCalls);
  const ImCallSession s = li->callService().startVoiceCall(imseed::kZhang.cruID, 50);
  ASSERT_TRUE(waitFor([&] { return zhangCalls.last() == "5:0"; }));
  zhang->callService().detachListener(&zhangCalls);
  CallViewController *vc = open(zhangCalls.sessions.last(), true);
  // The part of 接受 that 结束通话 covers once it shows.
  QPushButton *answer = vc->answerButton();
  ASSERT_TRUE(waitFor([&] { return answer->isVisible() && answer->width() == 100; }));
  const QPoint at = answer->mapTo(vc->view(), QPoint(8, answer->height() / 2));
  const double interval = QApplication::doubleClickInterval() / 1000.0;

  QTest::mouseClick(answer, Qt::LeftButton, {}, answer->mapFrom(vc->view(), at));
  ASSERT_TRUE(waitFor([&] { return vc->statusLabel()->text() == "语音通话连接成功"; }));
  QWidget *under = vc->view()->childAt(at);
  ASSERT_EQ(under, vc->hangupButton());
  clock->advance(interval / 2);
  QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(vc->view(), at));
  // Not hung up: the call's clock runs on.
  clock->advance(1.0);
  EXPECT_EQ(vc->timeLabel()->text(), "00:1");
  EXPECT_TRUE(vc->hangupButton()->isVisible());
  EXPECT_TRUE(closeNotices.isEmpty());

  QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(vc->view(), at));
  ASSERT_TRUE(closed());
  EXPECT_EQ(texts, QStringList{"通话结束"});
}

TEST_F(CallScreen, RejectAndHangUpCloseAtOnceOnAnImmediateErrorElseOnTheEvent) {
  // Unknown to the service: ending fails at once and the screen closes without an event.
  for (bool reject : {true, false}) {
    closeNotices.clear();
    CallViewController *vc = open(unknownCall(), reject);
    if (reject) vc->rejectAction();
    else vc->hangupAction();
    EXPECT_TRUE(vc->isClosing());
    ASSERT_TRUE(closed());
    if (reject) EXPECT_TRUE(hints().contains("拒绝通话"));
    flush();
  }
  // A real incoming call: the reject reaches the caller as reason 4 and the event closes the screen.
  closeNotices.clear();
  texts.clear();
  CallPeerLog zhangCalls;
  zhang->callService().attachListener(&zhangCalls);
  li->callService().startVideoCall(imseed::kZhang.cruID, 50);
  ASSERT_TRUE(waitFor([&] { return zhangCalls.last() == "5:0"; }));
  zhang->callService().detachListener(&zhangCalls);
  CallPeerLog liOwn;
  CallViewController *vc = open(zhangCalls.sessions.last(), true);
  vc->rejectButton()->click();
  EXPECT_FALSE(vc->isClosing());  // waits for the event
  ASSERT_TRUE(waitFor([&] { return liCalls.last() == "0:4"; }));
  ASSERT_TRUE(closed());
  EXPECT_EQ(texts, QStringList{"通话结束"});
}

// Li calls and gives up before Zhang answers: Zhang's chat says he missed
// her call, in her name; his own hang-up or reject is never a missed call.
TEST_F(CallScreen, TheCalleeSeesAMissedCallInTheCallersName) {
  CallPeerLog zhangCalls;
  zhang->callService().attachListener(&zhangCalls);
  li->callService().startVoiceCall(imseed::kZhang.cruID, 50);
  ASSERT_TRUE(waitFor([&] { return zhangCalls.last() == "5:0"; }));
  zhang->callService().detachListener(&zhangCalls);
  CallViewController *vc = open(zhangCalls.sessions.last(), true);
  EXPECT_EQ(vc->statusLabel()->text(), "等待接受中...");
  li->callService().endCall(zhangCalls.sessions.last().callId, ImCallEndReason::Hangup);
  ASSERT_TRUE(closed());
  EXPECT_EQ(texts, QStringList{"未接来电"});
  ASSERT_EQ(textMessages.size(), 1);
  EXPECT_FALSE(textMessages.first()->isOutgoing());
  EXPECT_EQ(textMessages.first()->sender(), imseed::kLi.cruID);
  EXPECT_TRUE(hints().contains("未接来电"));

  // A call he answered that ends before it connects is no missed call.
  texts.clear();
  textMessages.clear();
  closeNotices.clear();
  flush();
  const ImCallSession s = unknownCall();
  CallViewController *own = open(s, true);
  own->answerAction();
  own->onCallStateChanged(withPhase(s, ImCallStatus::Disconnected), ImCallEndReason::Hangup, ImError());
  EXPECT_EQ(texts, QStringList{"取消通话"});
  ASSERT_EQ(textMessages.size(), 1);
  EXPECT_TRUE(textMessages.first()->isOutgoing());
}

// The avatar is clipped by a smooth circle, not cut by a mask.
TEST_F(CallScreen, TheAvatarIsRoundAndSmooth) {
  CallViewController *vc = open(unknownCall(), true);
  ASSERT_NE(vc->headerImageView(), nullptr);
  EXPECT_EQ(vc->headerImageView()->size(), QSize(60, 60));
  EXPECT_EQ(vc->headerImageView()->cornerRadius(), 30);
  EXPECT_TRUE(vc->headerImageView()->mask().isEmpty());
  Screenshots::keep(vc->view()->grab().toImage(), QStringLiteral("call-incoming-round-avatar-offscreen.png"));
}

TEST_F(CallScreen, AnotherCallsEventIsIgnoredAndAFailureAlertsThenCloses) {
  const ImCallSession s = unknownCall();
  CallViewController *vc = open(s, false);
  ASSERT_TRUE(vc->ringPlayer()->isPlaying());
  clock->advance(3.5);  // the ring loops
  EXPECT_GE(vc->ringPlayer()->passesPlayed(), 1);
  EXPECT_TRUE(vc->ringPlayer()->isPlaying());
  ImCallSession other = withPhase(unknownCall(), ImCallStatus::Disconnected);
  other.callId = "call-b";
  vc->onCallStateChanged(other, ImCallEndReason::Busy, ImError());
  vc->onCallStateChanged(withPhase(other, ImCallStatus::Accepted), 0, ImError());
  EXPECT_EQ(vc->statusLabel()->text(), "语音通话连接中...");
  EXPECT_TRUE(texts.isEmpty());
  EXPECT_FALSE(vc->isClosing());
  // Ids are texts: "call-a " is another call.
  other.callId = "call-a ";
  vc->onCallStateChanged(other, 3, ImError());
  EXPECT_FALSE(vc->isClosing());
  EXPECT_TRUE(vc->ringPlayer()->isPlaying());

  vc->onCallStateChanged(withPhase(s, ImCallStatus::Disconnected), ImCallEndReason::Failure,
                         ImError::make(ImError::ConnectionLost));
  EXPECT_EQ(vc->statusLabel()->text(), "连接失败");
  EXPECT_FALSE(vc->ringPlayer()->isPlaying());
  EXPECT_EQ(texts, QStringList{"连接失败"});
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"对方不在线"});
  EXPECT_EQ(ui::AlertView::visibleAlerts().value(0)->title(), "通话失败");
  EXPECT_FALSE(vc->isClosing());
  ui::AlertView::visibleAlerts().value(0)->tapButton("好");
  ASSERT_TRUE(closed());
  EXPECT_EQ(texts, QStringList{"连接失败"});
}

TEST_F(CallScreen, CellularCallEndsTheCallWithReasonThreeWhileRingingOrConnected) {
  for (bool connected : {false, true}) {
    closeNotices.clear();
    liCalls.events.clear();
    CallViewController *vc = callOut(ImCallType::Voice);
    if (connected) {
      li->callService().answerCall(liCalls.sessions.last().callId);
      ASSERT_TRUE(waitFor([&] { return vc->isClockRunning(); }));
    }
    CallCenter::simulateCallEvent(CallCenter::CallState::Incoming);
    ASSERT_TRUE(waitFor([&] { return liCalls.last() == "0:3"; })) << connected;
    ASSERT_TRUE(closed());
    EXPECT_TRUE(!screen || !screen->isClockRunning());
    EXPECT_TRUE(zhang->callService().currentSession().isNull());
    flush();
  }
  // Other cellular events leave a call alone.
  CallViewController *vc = callOut(ImCallType::Voice);
  CallCenter::simulateCallEvent(CallCenter::CallState::Dialing);
  flush();
  EXPECT_FALSE(vc->isClosing());
  vc->hangupAction();
  ASSERT_TRUE(waitFor([&] { return liCalls.last() == "0:3"; }));
}

TEST_F(CallScreen, ClosingStoresPickerFlagNoEvenWhenAPickerSetIt) {
  Preferences::standard().setBool("isShowPicker", true);
  CallViewController *vc = open(unknownCall(), false);
  vc->onCallStateChanged(withPhase(unknownCall(), ImCallStatus::Disconnected), ImCallEndReason::NoResponse, ImError());
  ASSERT_TRUE(closed());
  EXPECT_FALSE(Preferences::standard().boolForKey("isShowPicker"));
  EXPECT_EQ(closeNotices, QStringList{"isShowPicker=0 isShow=1"});
  EXPECT_FALSE(LoginManager::sharedManager()->isShow());
}

}  // namespace
