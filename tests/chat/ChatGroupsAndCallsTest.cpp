// The chat screen's group side (management page, renaming, leaving) and the
// calls placed from its more panel, on Zhang's client against the suite's
// stand-in, with Li as the callee and simulated microphone and speaker.
#include <QCoreApplication>
#include <QLabel>

#include "AudioDevices.h"
#include "BarButtonItem.h"
#include "Button.h"
#include "CallViewController.h"
#include "CameraPicker.h"
#include "ChatMessagingFixture.h"
#include "ChatViewController.h"
#include "GroupManageViewController.h"
#include "ImCallListener.h"
#include "ImCallService.h"
#include "ImHub.h"
#include "LoginManager.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "Screen.h"
#include "ShownAlerts.h"
#include "Standin.h"
#include "TestSupport.h"
#include "Window.h"

namespace {

struct ChatCallPeerLog : ImCallListener {
  QStringList events;
  void onCallStateChanged(const ImCallSession &s, int reason, const ImError &e) override {
    // Written as "phase:reason", so phase 5 with reason 0 reads "5:0". An error appends ":error",
    // which keeps a failed change from comparing equal to the same change without one.
    events << QStringLiteral("%1:%2%3").arg(s.callPhase).arg(reason).arg(e.isError() ? QStringLiteral(":error") : QString());
  }
  // On an empty log this asks for index -1, and QList::value() answers an empty string instead of
  // asserting. That lets waitFor() poll it before the first event has come.
  QString last() const { return events.value(events.size() - 1); }
};

// Keeps whole sessions and not just their phases, because the missed-call test builds a call
// screen from the incoming session and ends the call by its id.
struct ChatCallSessionLog : ImCallListener {
  QList<ImCallSession> sessions;
  void onCallStateChanged(const ImCallSession &s, int, const ImError &) override { sessions << s; }
};

// Gives one entry per message, in the list's order and whatever its first body is, so counts and
// positions in the result are those of the messages.
QStringList groupsAndCallsTexts(const ImMessageList &messages) {
  QStringList out;
  for (const ImMessagePtr &m : messages) out << m->firstBody().text;
  return out;
}

// Tests work on zhang's screens and use li only to act or to observe. liCalls is attached to Li's
// call service for the whole test, so an event that should not have happened stays in its log
// until the final checks.
class ChatGroupsAndCallsTest : public ChatScreenSuite {
 protected:
  // The tests give this group the same two members as the shared one, so its id and title are what
  // tell the two apart.
  static inline const QString kOtherGroup = QStringLiteral("1445330000077");

  void SetUp() override {
    ChatScreenSuite::SetUp();
    // The factory makes a new device for each request, so one call cannot use up the samples of
    // another. A test that needs a missing microphone replaces it with a factory returning null.
    AudioDevices::setMicrophoneFactory([] { return std::make_unique<SimulatedMicrophone>(QVector<qint16>(8000, 3000)); });
    // Each speaker gets a log of its own that nobody else holds: what a call plays is not checked
    // here.
    AudioDevices::setSpeakerFactory(
        [] { return std::make_unique<SimulatedSpeaker>(std::make_shared<SimulatedSpeakerLog>()); });
    CameraPicker::setCameraAvailableOverride(true);
    // Call screens take their service from this static pointer, so it has to be set before a call
    // button is tapped and cleared before the base fixture tears down.
    CallViewController::setCallService(&zhang->callService());
    li->callService().attachListener(&liCalls);
  }
  // Alerts go first, and the base teardown comes last because li and the other shared pieces
  // belong to it. The listener must be detached here: liCalls is a member of this fixture and dies
  // with it, while the service holds its address.
  void TearDown() override {
    ShownAlerts::dismissAll();
    li->callService().detachListener(&liCalls);
    CallViewController::setCallService(nullptr);
    // std::nullopt removes the override. Passing false would instead leave the next test with a
    // camera that is forced to be missing.
    CameraPicker::setCameraAvailableOverride(std::nullopt);
    AudioDevices::setMicrophoneFactory({});
    AudioDevices::setSpeakerFactory({});
    // The flag sits on a shared manager, and a test that ends during a call would otherwise hand
    // it on to the next one as set.
    LoginManager::sharedManager()->setIsShow(false);
    ChatScreenSuite::TearDown();
  }

  // Each round waits for the chat's message queue and then delivers the events posted meanwhile.
  // Handling those may queue more work, so a single round could stop halfway. Four rounds is a
  // fixed number, not proof that nothing is left, so wait for anything coming from the host with
  // waitFor() first.
  static void settle(ChatViewController *chat) {
    for (int i = 0; i < 4; ++i) {
      chat->waitForMessageQueue();
      QCoreApplication::processEvents();
    }
  }
  // Pushed without animation, so the chat is on the stack at once, and settled, so message counts
  // taken right after the call are a steady base for comparison.
  ChatViewController *openChat(const QString &peer) {
    auto *chat = ChatViewController::initWithChatter(peer, ChatViewController::Chat, {});
    nav->pushViewController(chat, false);
    settle(chat);
    return chat;
  }
  ChatViewController *openGroup(const QString &group) {
    auto *chat = ChatViewController::initWithChatterConversationTypeAndGroupInfo(group, ChatViewController::GroupChat, {});
    nav->pushViewController(chat, false);
    settle(chat);
    return chat;
  }
  // Counts only overlays that are visible, since a hidden one can still be found in the window and
  // would look like a fresh hint.
  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get()))
      if (h->isVisible()) out << h->caption();
    return out;
  }
  void hideHints() {
    // The qualified call picks QWidget's own hide() whatever OverlayHud declares under that name,
    // so the overlay is gone from hints() at once.
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) h->QWidget::hide();
  }
  // How often each call text is stored in Zhang's conversation with Li.
  int storedCount(const QString &text) const {
    // Reads the conversation's store and not a chat's rows, so a text written twice is counted
    // twice even if a screen shows it once.
    return int(groupsAndCallsTexts(zhang->chatService().openConversation(imseed::kLi.cruID, ImChatType::Chat)->fetchStoredMessages())
                   .count(text));
  }
  static DXChatBarMoreView *moreView(ChatViewController *chat) {
    return qobject_cast<DXChatBarMoreView *>(chat->chatToolBar()->moreView());
  }
  void clickOn(QWidget *w) {
    // The click goes to the window at the button's mapped position, so it lands on whatever widget
    // lies on top there. A button covered by something else would not receive it.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, w->mapTo(window.get(), w->rect().center()));
  }
  // Taps a call button of the more panel, opening the panel first, as the member does.
  void tapCallButton(ChatViewController *chat, int type) {
    DXChatBarMoreView *more = moreView(chat);
    ui::Button *button = type == ImCallType::Video ? more->videoCallButton() : more->audioCallButton();
    // The more button is a toggle: pressed with the panel already open it would put the panel
    // away. Later cases in a loop can find the panel still up from the one before.
    if (!button->isVisible()) {
      clickOn(chat->chatToolBar()->moreButton());
      // Moves the test clock on one second, so timed work started by opening the panel has run
      // before the button's visibility is checked.
      clock->advance(1.0);
      QCoreApplication::processEvents();
    }
    // A fatal assertion in a helper leaves only the helper. The calling test goes on, so callers
    // check the result of the tap themselves.
    ASSERT_TRUE(button->isVisible());
    clickOn(button);
  }

  ChatCallPeerLog liCalls;
};

TEST_F(ChatGroupsAndCallsTest, ManagementPageGetsTheCircleFlagsAndOnlyAChangeReachesTheCirclePage) {
  struct Case {
    const char *name;
    bool isQZQ;
    QString circleID;
    bool withCallback;
  } cases[] = {{"circle chat", true, QStringLiteral("301"), true}, {"chat group", false, QString(), false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChatViewController *chat = openGroup(kSharedGroup);
    chat->setIsQZQ(c.isQZQ);
    chat->setCircleID(c.circleID);
    QList<bool> reported;
    // The plain group sets no callback, yet its page must still get a callable one, and calling
    // that with true has to do nothing.
    if (c.withCallback) chat->setNeedRefreshCircleDetail([&](bool changed) { reported << changed; });
    chat->navigationItem()->rightBarButtonItem()->trigger();
    auto *page = qobject_cast<GroupManageViewController *>(nav->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->groupID(), kSharedGroup);
    EXPECT_EQ(page->isQZQ(), c.isQZQ);
    EXPECT_EQ(page->circleID(), c.circleID);
    ASSERT_TRUE(page->needRefreshCircleDetail());
    page->needRefreshCircleDetail()(false);
    EXPECT_TRUE(reported.isEmpty());
    page->needRefreshCircleDetail()(true);
    EXPECT_EQ(reported, c.withCallback ? QList<bool>{true} : QList<bool>{});

    // The page outliving its chat reports into nothing.
    const auto callback = page->needRefreshCircleDetail();
    // The callback was copied out of the page beforehand, because the pop takes the page and the
    // chat off the stack together.
    nav->popToRootViewController(false);
    // A plain processEvents() does not carry out deferred deletes, so they are sent by name.
    // Whatever the pop handed to deleteLater() is gone before the copied callback runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    callback(true);
    // The count stays where it was: 1 from the earlier true in the circle case, 0 in the other. A
    // growth would mean the callback still reached the closed chat's reporter.
    EXPECT_EQ(reported.size(), c.withCallback ? 1 : 0);
  }
}

TEST_F(ChatGroupsAndCallsTest, RenamesFromTheManagementPageAndTheHostRetitleOnlyThatGroupsChat) {
  // Both groups exist on the host with Zhang as a member, so a retitled wrong chat cannot be
  // excused by a group that is unknown.
  standin->hub().setGroups({{kSharedGroup, QStringLiteral("诚信商友会"), {imseed::kZhang.cruID, imseed::kLi.cruID}},
                            {kOtherGroup, QStringLiteral("另一个群"), {imseed::kZhang.cruID, imseed::kLi.cruID}}});
  // Each chat gets its title by hand, so every later difference comes from the rename under test.
  ChatViewController *withLi = openChat(imseed::kLi.cruID);
  withLi->setTitle(QStringLiteral("李"));
  ChatViewController *other = openGroup(kOtherGroup);
  other->setTitle(QStringLiteral("另一个群"));
  ChatViewController *group = openGroup(kSharedGroup);
  group->setTitle(QStringLiteral("诚信商友会"));

  // The management page's notification: every group chat takes the name it carries.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("didChangeGroupName"), QVariant(QStringLiteral("新群名")));
  EXPECT_EQ(group->title(), QStringLiteral("新群名"));
  EXPECT_EQ(withLi->title(), QStringLiteral("李"));

  // The host's group update: only the chat of that group.
  other->setTitle(QStringLiteral("另一个群"));
  // The notification above reaches every group chat, so the other group's title had to be put back
  // first. Without that, the check that it is untouched would compare against the wrong name.
  ASSERT_TRUE(standin->hub().renameGroup(kSharedGroup, QStringLiteral("商友会二群")));
  ASSERT_TRUE(waitFor([&] { return group->title() == QStringLiteral("商友会二群"); }));
  // One more turn delivers updates still pending for the other chats before the checks that expect
  // no change.
  QCoreApplication::processEvents();
  EXPECT_EQ(other->title(), QStringLiteral("另一个群"));
  EXPECT_EQ(withLi->title(), QStringLiteral("李"));

  // An update that failed changes nothing.
  ImGroup failed;
  failed.groupId = kSharedGroup;
  failed.title = QStringLiteral("不该出现");
  // The handler is called directly with the right group id and a usable title, so the error is the
  // only reason left to ignore the update.
  group->onGroupInfoUpdated(failed, ImError::make(ImError::NotLoggedIn));
  EXPECT_EQ(group->title(), QStringLiteral("商友会二群"));
}

TEST_F(ChatGroupsAndCallsTest, LeavingAGroupClosesItsChatAndWhatWasOpenedFromIt) {
  standin->hub().setGroups({{kSharedGroup, QStringLiteral("诚信商友会"), {imseed::kZhang.cruID, imseed::kLi.cruID}},
                            {kOtherGroup, QStringLiteral("另一个群"), {imseed::kZhang.cruID, imseed::kLi.cruID}}});
  ChatViewController *withLi = openChat(imseed::kLi.cruID);
  ChatViewController *other = openGroup(kOtherGroup);
  ChatViewController *group = openGroup(kSharedGroup);
  group->manageGroup();
  // Five are the root, Li's chat, the other group's chat, the shared group's chat and its
  // management page. Removal must take the last two, which leaves three.
  ASSERT_EQ(nav->viewControllers().size(), 5);

  // Zhang is removed from the group: its chat and the page above it go.
  ASSERT_TRUE(standin->hub().removeMember(kSharedGroup, imseed::kZhang.cruID));
  ASSERT_TRUE(waitFor([&] { return nav->viewControllers().size() == 3; }));
  EXPECT_EQ(nav->topViewController(), other);
  QCoreApplication::processEvents();
  // Compares the whole stack after another turn of the loop, so a late second pop or a change of
  // order would show.
  EXPECT_EQ(nav->viewControllers(), (QList<ui::ViewController *>{root, withLi, other}));

  // "ExitGroup" closes the chat it reaches.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("ExitGroup"));
  // The stack goes from three to one: Li's chat leaves along with the group chat above it, and the
  // root remains.
  EXPECT_EQ(nav->viewControllers().size(), 1);
}

TEST_F(ChatGroupsAndCallsTest, RefusedMicrophoneOrCameraShowsTheHintAndPlacesNoCall) {
  struct Case {
    const char *name;
    bool microphone, camera;
    int type;
  } cases[] = {{"voice without microphone", false, true, ImCallType::Voice},
               {"video without microphone", false, true, ImCallType::Video},
               {"video without camera", true, false, ImCallType::Video}};
  // One chat serves all three cases, which also shows that a refused call leaves it able to take
  // the next tap.
  ChatViewController *chat = openChat(imseed::kLi.cruID);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.microphone)
      AudioDevices::setMicrophoneFactory([] { return std::make_unique<SimulatedMicrophone>(QVector<qint16>(80, 0)); });
    else
      AudioDevices::setMicrophoneFactory([] { return std::unique_ptr<AudioInputDevice>(); });
    CameraPicker::setCameraAvailableOverride(c.camera);
    // The hint of the previous case has the same words, so it must be out of sight before this
    // case can prove its own.
    hideHints();
    tapCallButton(chat, c.type);
    // Without a camera its alert comes first; the hint shows once it is closed.
    if (!c.camera) {
      EXPECT_EQ(ShownAlerts::messages(), QStringList{"请打开设置-隐私-照相机进行设置"});
      EXPECT_FALSE(hints().contains(QStringLiteral("设备忙碌，请稍后...")));
      ShownAlerts::tapFirstButtons();
    }
    EXPECT_TRUE(hints().contains(QStringLiteral("设备忙碌，请稍后...")));
    EXPECT_EQ(chat->presentedViewController(), nullptr);
    EXPECT_TRUE(zhang->callService().currentSession().isNull());
    // The chat is still what the member sees.
    EXPECT_FALSE(chat->isInvisible());
    ShownAlerts::dismissAll();
  }
  // Li's side hears of a call only after a trip through the host, so an empty log means something
  // only after a pause.
  TestSupport::pauseThenCheckNothing(50);
  EXPECT_TRUE(liCalls.events.isEmpty());
  EXPECT_EQ(storedCount(QStringLiteral("开始语音通话")) + storedCount(QStringLiteral("开始视频通话")), 0);
}

TEST_F(ChatGroupsAndCallsTest, TwoChatsAliveMakeOneCallAndEachTextIsStoredOnce) {
  // Two chats with Li (one further down the stack) and one with Wang, all
  // opened the way that observes call requests.
  ChatViewController *below = openChat(imseed::kLi.cruID);
  ChatViewController *wang = openChat(imseed::kWang.cruID);
  ChatViewController *top = openChat(imseed::kLi.cruID);
  // The chats may open with messages already in them, so the tests compare growth and not absolute
  // counts.
  const int shownBelow = int(below->messages().size());
  const int shownWang = int(wang->messages().size());

  tapCallButton(top, ImCallType::Voice);
  // A QPointer turns null if the call screen is deleted while closing. The wait further down
  // accepts null as closed, where a plain pointer would dangle.
  QPointer<CallViewController> call = qobject_cast<CallViewController *>(top->presentedViewController());
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(below->presentedViewController(), nullptr);
  EXPECT_EQ(wang->presentedViewController(), nullptr);
  EXPECT_TRUE(top->isInvisible());
  EXPECT_TRUE(LoginManager::sharedManager()->isShow());
  ASSERT_TRUE(waitFor([&] { return liCalls.last() == QStringLiteral("5:0"); }));
  TestSupport::pauseThenCheckNothing(50);
  // Comparing the whole list, and not only its last entry, catches a second call placed by the
  // chat further down.
  EXPECT_EQ(liCalls.events, QStringList{"5:0"});

  // The start text: stored once, shown by both chats with Li, not by Wang's.
  settle(top);
  settle(below);
  EXPECT_EQ(storedCount(QStringLiteral("开始语音通话")), 1);
  EXPECT_EQ(groupsAndCallsTexts(top->messages()).count(QStringLiteral("开始语音通话")), 1);
  // One start text adds one row here even though this chat did not place the call. Two would mean
  // that both chats had written it.
  EXPECT_EQ(below->messages().size(), shownBelow + 1);
  EXPECT_EQ(wang->messages().size(), shownWang);
  const ImMessagePtr start = top->messages().last();
  EXPECT_EQ(start->receiver(), imseed::kLi.cruID);
  EXPECT_TRUE(start->read());
  // The row must hold the very message the chat lists, not a second one with equal text.
  EXPECT_EQ(top->dataSource().last().model->message, start);

  // Li rejects: the result text comes back the same way, and the chat is
  // visible and listening again once the call screen has closed.
  li->callService().endCall(li->callService().currentSession().callId, ImCallEndReason::Reject);
  ASSERT_TRUE(waitFor([&] { return !call || call->isClosing(); }));
  ASSERT_TRUE(waitFor([&] { return !top->isInvisible(); }));
  settle(top);
  settle(below);
  EXPECT_EQ(storedCount(QStringLiteral("通话结束")), 1);
  // Takes the last two texts, so the result must follow the start directly; 2 more than the first
  // count in the lower chat is the same pair.
  EXPECT_EQ(groupsAndCallsTexts(top->messages()).mid(groupsAndCallsTexts(top->messages()).size() - 2),
            (QStringList{"开始语音通话", "通话结束"}));
  EXPECT_EQ(below->messages().size(), shownBelow + 2);
  EXPECT_EQ(wang->messages().size(), shownWang);
}

TEST_F(ChatGroupsAndCallsTest, AVideoCallFromTheChatStartsWithItsTextAndARequestFromElsewherePlacesNone) {
  ChatViewController *chat = openChat(imseed::kLi.cruID);
  // A request that no chat screen posted (another part of the app, a stale
  // screen) is not placed by this one, though it covers the chat.
  NotificationCenter::defaultCenter().postNotificationName(
      QStringLiteral("callOutWithChatter"), QVariant(QVariantMap{{"chatter", imseed::kLi.cruID}, {"type", 1}}));
  EXPECT_EQ(chat->presentedViewController(), nullptr);
  TestSupport::pauseThenCheckNothing(50);
  EXPECT_TRUE(liCalls.events.isEmpty());
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("callControllerClose"));

  tapCallButton(chat, ImCallType::Video);
  auto *call = qobject_cast<CallViewController *>(chat->presentedViewController());
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->callSession().callKind, ImCallType::Video);
  EXPECT_EQ(call->chatter(), imseed::kLi.cruID);
  ASSERT_TRUE(waitFor([&] { return liCalls.last() == QStringLiteral("5:0"); }));
  settle(chat);
  EXPECT_EQ(groupsAndCallsTexts(chat->messages()).last(), QStringLiteral("开始视频通话"));
  call->hangupAction();
  // Li's log must end with phase 0 and reason 3 once Zhang hangs up, which shows that the hang-up
  // reached her side through the host.
  ASSERT_TRUE(waitFor([&] { return liCalls.last() == QStringLiteral("0:3"); }));
  ASSERT_TRUE(waitFor([&] { return !chat->isInvisible(); }));
}

// Li calls while Zhang's chat with her is open and gives up before he answers:
// the missed call shows in that chat at once, on her side, not only after the
// chat is opened again.
TEST_F(ChatGroupsAndCallsTest, AMissedCallShowsInTheOpenChatWithTheCaller) {
  ChatViewController *chat = openChat(imseed::kLi.cruID);
  const int shown = int(chat->messages().size());
  ChatCallSessionLog zhangCalls;
  zhang->callService().attachListener(&zhangCalls);
  // The call starts on Li's client, so Zhang's session is a truly incoming one, and its log below
  // is filled by the host.
  li->callService().startVoiceCall(imseed::kZhang.cruID, 50);
  ASSERT_TRUE(waitFor([&] { return !zhangCalls.sessions.isEmpty(); }));
  // Detached as soon as the session is in hand, since the log is a local variable that the service
  // must not outlive with its address.
  zhang->callService().detachListener(&zhangCalls);
  const ImCallSession incoming = zhangCalls.sessions.last();
  // The test presents the incoming call screen itself, with the show flag set as it is during a
  // call placed from the chat.
  QPointer<CallViewController> call = CallViewController::initWithSession(incoming, true);
  LoginManager::sharedManager()->setIsShow(true);
  chat->presentViewController(call, false);
  call->loadViewIfNeeded();

  // Li ends the call with the id taken from Zhang's session: both sides know the call by one id.
  li->callService().endCall(incoming.callId, ImCallEndReason::Hangup);
  ASSERT_TRUE(waitFor([&] { return !call || call->isClosing(); }));
  settle(chat);
  // Fatal, because the checks below read the last message and mean the missed call only if exactly
  // one was added.
  ASSERT_EQ(chat->messages().size(), shown + 1);
  const ImMessagePtr missed = chat->messages().last();
  EXPECT_EQ(missed->firstBody().text, QStringLiteral("未接来电"));
  EXPECT_FALSE(missed->isOutgoing());
  EXPECT_EQ(missed->sender(), imseed::kLi.cruID);
  EXPECT_EQ(chat->dataSource().last().model->message, missed);
}

}  // namespace
