// "审核信息": the rows, the "请求" alert, each decision's reply (1, -21, 0, no
// reply), the command message to the applicant, the group step with its
// pop one second later, and two decisions in flight on one row. Decisions go
// to a scripted API host; messages and groups to the suite's stand-in.
#include <QLabel>

#include "../platform/sdk/ImMessagingFixture.h"

#include "AlertController.h"
#include "ChatSendHelper.h"
#include "HostConfig.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "JudgeMessage.h"
#include "JudgeMessageTableViewCell.h"
#include "LoginManager.h"
#include "LoginManagerTestSeam.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "Screen.h"
#include "SessionStore.h"
#include "SharedClientReset.h"
#include "StatusHud.h"
#include "TestHost.h"
#include "Value.h"
#include "Window.h"

namespace {

// Decisions are posted here. Requests are filtered by this path because the same host also
// receives avatar lookups.
const QString kJudgeJoinPath = QStringLiteral("/API/JoinMyCircle");
// The default group in judgeRequest repeats this literal. The two must stay equal, or an approval
// would add the applicant to one group while liInGroup looks in another.
const QString kJudgeGroup = QStringLiteral("1445330000002");  // 张伟's circle group

// Only the result code varies; the message stays empty and the data null, so a page's reaction can
// depend on nothing but the code.
std::string judgeResult(int r) { return QStringLiteral(R"({"Result":%1,"Message":"","Data":null})").arg(r).toStdString(); }

// One pending request as the page receives it, with "State" 1 before any decision. The "cruid" is
// that of the second signed-in client, so the command message about the decision can be read from
// that client's log.
QVariantMap judgeRequest(int id, const QVariant &group = QStringLiteral("1445330000002")) {
  QVariantMap r{{"ID", id},
                {"QZ_id", 302},
                {"QZ_Name", "北京创业交流"},
                {"cruid", QString::fromLatin1(imseed::kLi.cruID)},
                {"cruidName", "李娜"},
                {"State", "1"}};
  // An invalid QVariant leaves the key out altogether, while an empty string is valid and goes in
  // as a value. Tests use the difference to cover a missing and an empty group id.
  if (group.isValid()) r.insert("QunID", group);
  return r;
}

// Keeps every list the page reports. The number of calls tells how many decisions took effect, and
// the last entry holds the requests still open after the latest one.
struct Remaining : JudgeMessageDelegate {
  QList<QVariantList> calls;
  void didJudgeMessageWithInfos(const QVariantList &infos) override { calls << infos; }
};

class JudgeMessageTest : public ImMessagingSuite {
 protected:
  void SetUp() override {
    ImMessagingSuite::SetUp();
    Preferences::standard().clear();
    LoginManagerTestSeam::reset();
    ui::Screen::reset();
    // The "sName" here is the handler's name that ends the command message. The rejection test
    // overwrites this record with one that has no name.
    SessionStore::setUserInfoRecord({{"cruID", QString::fromLatin1(imseed::kZhang.cruID)}, {"sName", "张伟"}});
    HostConfig::setApiHost(api.baseUrl());
    // Every case starts with 李娜 outside the circle's group.
    if (auto g = standin->hub().hubStore().group(kJudgeGroup)) {
      // Taking the applicant out first means that finding them in the group later proves the
      // approval added them. Removing an id that is not in the list changes nothing.
      g->members.removeAll(QString::fromLatin1(imseed::kLi.cruID));
      standin->hub().hubStore().saveGroup(*g);
    }
    window = std::make_unique<ui::Window>();
    window->resize(320, 568);
    // A plain root controller sits below the tested page, so the page can be popped and the tests
    // can see that it went.
    nav = new ui::NavigationController(new ui::ViewController);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    // Teardown runs from the outside in: alerts and the status sign go first, then the window with
    // its pages, then the chat service and shared client, and the suite's own teardown last.
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    ui::StatusHud::hideStatus();
    window.reset();
    // Objects released with deleteLater would otherwise wait for an event loop to come round.
    // Sending their delete events now ends them before the services below are reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // openPage pointed the helper at this test's client. The pointer is taken back before the
    // suite's teardown so that it does not carry over into another test.
    ChatSendHelper::setChatService(nullptr);
    TestSupport::resetSharedClient();
    HostConfig::reset();
    Preferences::standard().clear();
    LoginManagerTestSeam::reset();
    ImMessagingSuite::TearDown();
  }

  // Signs in both sides: the decider, whose chat service sends the command messages, and the
  // applicant, whose log shows what arrived. The chat service is set before the page opens. liLog
  // is null until this has run, so liCommands must not be called earlier.
  JudgeMessage *openPage(const QVariantList &data) {
    zhang = &signedIn(imseed::kZhang);
    li = &signedIn(imseed::kLi, &liLog);
    ChatSendHelper::setChatService(&zhang->chatService());
    JudgeMessage *page = JudgeMessage::initWithData(data);
    page->setDelegate(&remaining);
    nav->pushViewController(page, false);
    page->loadViewIfNeeded();
    settle();
    return page;
  }
  // A hundredth of a second lets short work finish while staying far below the one-second delay
  // before the page closes, so settling does not trigger the pop.
  void settle() {
    clock->advance(0.01);
    QCoreApplication::processEvents();
  }
  // Reads the overlay captions in this window. The status sign is separate and is checked through
  // ui::StatusHud.
  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) out << h->caption();
    return out;
  }
  // Taps a row and a button of its "请求" alert.
  void choose(JudgeMessage *page, int row, const QString &button) {
    page->didSelectRowAtIndexPath(page->tableView(), {0, row});
    const QList<ui::AlertController *> alerts = ui::AlertController::visibleAlertControllers();
    ASSERT_EQ(alerts.size(), 1);
    // The texts are copied before the tap, since the alert may be gone afterwards. Tests compare
    // them through the two fixture members.
    alertTitle = alerts.first()->title();
    alertMessage = alerts.first()->message();
    ASSERT_TRUE(alerts.first()->tapButton(button));
    settle();
  }
  int joinRequests() const {
    int n = 0;
    // The comparison yields 0 or 1, so the sum counts matching requests.
    for (const TestHost::Request &r : api.requests()) n += r.path == kJudgeJoinPath;
    return n;
  }
  // The decisions sent (avatar lookups go to the same host).
  QList<TestHost::Request> decisions() const {
    QList<TestHost::Request> out;
    for (const TestHost::Request &r : api.requests())
      if (r.path == kJudgeJoinPath) out << r;
    return out;
  }
  // Takes the text of the first body of each command received, in order of arrival.
  QStringList liCommands() const {
    QStringList out;
    for (const ImMessagePtr &m : liLog->commands) out << m->bodies().first().commandText();
    return out;
  }
  bool liInGroup() {
    auto g = standin->hub().hubStore().group(kJudgeGroup);
    return g && g->members.contains(QString::fromLatin1(imseed::kLi.cruID));
  }

  TestHost api;
  std::unique_ptr<ui::Window> window;
  ui::NavigationController *nav = nullptr;
  ImClient *zhang = nullptr, *li = nullptr;
  ImEventLog *liLog = nullptr;
  Remaining remaining;
  QString alertTitle, alertMessage;
};

// The row and the alert word the request differently: the row puts the circle's name in straight
// quotes, the alert in curly ones. "忽略" sends nothing, keeps both rows and leaves the delegate
// uncalled.
TEST_F(JudgeMessageTest, RowsAndTheRequestAlert) {
  QVariantMap unnamed = judgeRequest(2);
  // Without the key the alert must read "(null)" in place of the name, and the row must still open
  // its alert.
  unnamed.remove("cruidName");
  JudgeMessage *page = openPage({judgeRequest(1), unnamed});
  EXPECT_EQ(page->title(), "审核信息");
  EXPECT_EQ(page->tableView()->rowHeight(), 60);
  auto *cell = qobject_cast<JudgeMessageTableViewCell *>(page->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->reuseIdentifier(), "678");
  EXPECT_EQ(cell->nameLabel()->text(), "李娜");
  EXPECT_EQ(cell->detailLabel()->text(), "想要加入圈子：'北京创业交流'");
  EXPECT_EQ(cell->userHeader()->size(), QSize(40, 40));

  choose(page, 0, "忽略");
  EXPECT_EQ(alertTitle, "请求");
  EXPECT_EQ(alertMessage, "李娜 想加入圈子：‘北京创业交流’");
  EXPECT_EQ(joinRequests(), 0);
  EXPECT_EQ(page->data().size(), 2);
  EXPECT_TRUE(remaining.calls.isEmpty());
  choose(page, 1, "忽略");
  EXPECT_EQ(alertMessage, "(null) 想加入圈子：‘北京创业交流’");
}

TEST_F(JudgeMessageTest, ApprovingAddsTheApplicantToTheGroupAndClosesThePage) {
  api.on(kJudgeJoinPath, {.body = judgeResult(1)});
  // The second request has no group and is never decided. It is there so that one row remains, 2 -
  // 1 = 1, both on the page and in the list given to the delegate.
  JudgeMessage *page = openPage({judgeRequest(1), judgeRequest(2, QVariant())});
  choose(page, 0, "允许");
  // The delegate is called once the reply has been handled, so this wait covers the request and
  // its result together.
  ASSERT_TRUE(waitFor([&] { return !remaining.calls.isEmpty(); }));
  const TestHost::Request r = decisions().first();
  EXPECT_EQ(r.form("ID"), "1");
  EXPECT_EQ(r.form("QZ_id"), "302");
  EXPECT_EQ(r.form("QZ_Name"), "北京创业交流");
  EXPECT_EQ(r.form("cruid"), imseed::kLi.cruID);
  EXPECT_EQ(r.form("cruidName"), "李娜");
  // The form repeats the request's own fields but replaces the stored "State" 1 with the decision,
  // 2 for approval, and sends the same number as "joinResult". "cruid" stays the applicant, while
  // "autoCRUID" is the member who decides.
  EXPECT_EQ(r.form("State"), "2");
  EXPECT_EQ(r.form("joinResult"), "2");
  EXPECT_EQ(r.form("JoinResultDesc"), "");
  EXPECT_EQ(r.form("WhyJoin"), "");
  EXPECT_EQ(r.form("autoCRUID"), imseed::kZhang.cruID);
  EXPECT_EQ(r.form("tType"), "2");
  EXPECT_TRUE(hints().contains("操作成功"));
  // The decision is already reported as done while the group step is still running. This sign
  // covers that second step and is gone when "添加成功" appears.
  EXPECT_EQ(ui::StatusHud::statusText(), "添加中...");
  EXPECT_EQ(remaining.calls.last().size(), 1);
  EXPECT_EQ(page->data().size(), 1);
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 1);

  ASSERT_TRUE(waitFor([&] { return hints().contains("添加成功"); }));
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_TRUE(liInGroup());
  ASSERT_TRUE(waitFor([&] { return !liLog->commands.isEmpty(); }));
  EXPECT_EQ(liCommands(), QStringList{"圈子:‘北京创业交流’ 通过您的请求,处理人:张伟"});
  EXPECT_EQ(liLog->commands.first()->chatType(), ImChatType::Chat);
  EXPECT_EQ(liLog->commands.first()->sender(), imseed::kZhang.cruID);
  EXPECT_EQ(nav->topViewController(), page);
  // The pop is due one second after the group step. At 0.9 seconds the page must still be there,
  // and the further 0.2 brings the total to 1.1, past the limit.
  clock->advance(0.9);
  QCoreApplication::processEvents();
  EXPECT_EQ(nav->topViewController(), page) << "not before a second";
  clock->advance(0.2);
  QCoreApplication::processEvents();
  // Only the address is compared, because the popped page may already have been deleted.
  EXPECT_NE(nav->topViewController(), page);
}

TEST_F(JudgeMessageTest, ApprovingWithoutAGroupIdLeavesThePageOpen) {
  api.on(kJudgeJoinPath, {.body = judgeResult(1)});
  // Three forms of "no group": the key missing, an empty string and a null value. None may start
  // the group step, yet the applicant is still told.
  for (const QVariant &group : {QVariant(), QVariant(QString()), Value::null()}) {
    // The recorder outlives each round, so an old call would end the next wait too early.
    remaining.calls.clear();
    JudgeMessage *page = openPage({judgeRequest(1, group)});
    choose(page, 0, "允许");
    ASSERT_TRUE(waitFor([&] { return !remaining.calls.isEmpty(); }));
    EXPECT_TRUE(remaining.calls.last().isEmpty());
    EXPECT_FALSE(ui::StatusHud::isVisible()) << "no group step";
    ASSERT_TRUE(waitFor([&] { return !liLog->commands.isEmpty(); }));
    // Twice the delay of the pop, so a page that was going to close would have done so by now.
    clock->advance(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_FALSE(liInGroup());
    nav->popToRootViewController(false);
  }
}

TEST_F(JudgeMessageTest, RejectingTellsTheApplicantAndAddsNobody) {
  api.on(kJudgeJoinPath, {.body = judgeResult(1)});
  // With no "sName" in the record, the handler's name at the end of the message becomes "(null)".
  SessionStore::setUserInfoRecord({{"cruID", QString::fromLatin1(imseed::kZhang.cruID)}});  // no sName
  JudgeMessage *page = openPage({judgeRequest(1)});
  choose(page, 0, "拒绝");
  ASSERT_TRUE(waitFor([&] { return !remaining.calls.isEmpty(); }));
  // Rejection sends 3 in both fields where approval sends 2. It also removes the row and informs
  // the applicant, but neither the group step nor the pop follows.
  EXPECT_EQ(decisions().first().form("State"), "3");
  EXPECT_EQ(decisions().first().form("joinResult"), "3");
  EXPECT_TRUE(hints().contains("操作成功"));
  ASSERT_TRUE(waitFor([&] { return !liLog->commands.isEmpty(); }));
  EXPECT_EQ(liCommands(), QStringList{"圈子:‘北京创业交流’ 拒绝您的请求,处理人:(null)"});
  EXPECT_FALSE(ui::StatusHud::isVisible());
  clock->advance(2);
  QCoreApplication::processEvents();
  EXPECT_EQ(nav->topViewController(), page);
  EXPECT_FALSE(liInGroup());
}

TEST_F(JudgeMessageTest, HandledElsewhereGoesSilentlyAndFailuresKeepTheRow) {
  // "removed" tells whether the row must go, "hint" the caption expected, with an empty one
  // meaning that no hint may appear at all.
  struct Case {
    const char *name;
    TestHost::Reply reply;
    bool removed;
    QString hint;
  };
  const Case cases[] = {
      {"handled already", {.body = judgeResult(-21)}, true, ""},
      {"refused", {.body = judgeResult(0)}, false, "操作失败"},
      {"no reply", {.status = 500, .body = "oops", .contentType = "text/plain"}, false, "操作失败"},
  };
  for (const Case &c : cases) {
    // Emptying the request list lets every round wait for a count of exactly one.
    api.clearRequests();
    remaining.calls.clear();
    api.on(kJudgeJoinPath, c.reply);
    JudgeMessage *page = openPage({judgeRequest(1)});
    choose(page, 0, "允许");
    ASSERT_TRUE(waitFor([&] { return joinRequests() == 1; })) << c.name;
    // Each outcome has its own sign of being finished: a removed row calls the delegate, a kept
    // one shows its hint.
    ASSERT_TRUE(waitFor([&] { return c.removed ? !remaining.calls.isEmpty() : hints().contains(c.hint); })) << c.name;
    EXPECT_EQ(page->data().size(), c.removed ? 0 : 1) << c.name;
    // The whole list is compared, so an extra hint fails as well as a missing one.
    EXPECT_EQ(hints(), c.hint.isEmpty() ? QStringList() : QStringList{c.hint}) << c.name;
    clock->advance(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(liLog->commands.isEmpty()) << c.name;
    nav->popToRootViewController(false);
    // Moves the clock on after leaving the page, because a hint still standing from this round
    // would spoil the next round's exact comparison.
    clock->advance(5);
    QCoreApplication::processEvents();
  }
}

TEST_F(JudgeMessageTest, TwoDecisionsOnOneRowActOnce) {
  // Both replies are held, so the first decision is still open when the second is made. Neither
  // request has a group, which keeps the page from closing during the checks.
  api.onSequence(kJudgeJoinPath, {{.body = judgeResult(1), .hold = true}, {.body = judgeResult(1), .hold = true}});
  JudgeMessage *page = openPage({judgeRequest(1, QVariant()), judgeRequest(2, QVariant())});
  // Row 0 is still the request with ID 1 at both taps, since nothing is removed before a reply.
  // The host therefore gets a rejection and an approval for the same request.
  choose(page, 0, "拒绝");
  choose(page, 0, "允许");
  ASSERT_TRUE(api.waitForHeld(2)) << "both decisions held";
  api.release();
  ASSERT_TRUE(waitFor([&] { return !remaining.calls.isEmpty(); }));
  clock->advance(0.5);
  QCoreApplication::processEvents();
  // Leaves time for a second effect to show itself before the calls are counted.
  TestSupport::pauseThenCheckNothing(200);
  QCoreApplication::processEvents();
  EXPECT_EQ(remaining.calls.size(), 1);
  ASSERT_EQ(page->data().size(), 1);
  // Removing by row number would take ID 1 with the first reply and then ID 2, which had moved up
  // to row 0, with the second. One report and ID 2 still in place show that the later reply did
  // nothing.
  EXPECT_EQ(page->data().first().toMap().value("ID").toInt(), 2) << "the other request stays";
  ASSERT_TRUE(waitFor([&] { return !liLog->commands.isEmpty(); }));
  TestSupport::pauseThenCheckNothing(200);
  // Just one message may go out, whichever reply was handled first, so its wording is not checked.
  EXPECT_EQ(liLog->commands.size(), 1);
}

}  // namespace
