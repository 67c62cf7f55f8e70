// Creating a circle (its chat group on the in-process messaging host, the
// group's avatar, the registration on a scripted API host) and changing one:
// the check order, what each step sends, the group going again when the
// circle is not registered, the hints by result, and the change's order of
// outcomes with the group's new name.
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include "ExpectedGrowth.h"
#include "AlertController.h"
#include "ApiHttpClient.h"
#include "BarButtonItem.h"
#include "BuildConfig.h"
#include "CreateCircleViewController.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "ImSeedSession.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "StandinSuite.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "UIImageImageScaleSize.h"
#include "Value.h"
#include "Window.h"

// A namespace of its own: the test programs are built in unity batches.
namespace create_circle_test {
// requestsTo compares against these paths, so they carry one leading slash and no host address.
const QString kCreateRegisterPath = QStringLiteral("/API/AddMyCircle");
const QString kCreateUploadPath = QStringLiteral("/API/SettingQunHeaderImg");
// The page writes it with a leading "/" after the host's address.
const QString kCreateChangePath = QStringLiteral("/API/UpdateMyCircle");

// Writes into the fixture's own list, the same one the change block writes to, so one comparison
// shows which of the two was told first.
struct CreateFinishLog : CreateCircleViewControllerDelegate {
  // SetUp points this at the fixture's list. didFinish dereferences it unchecked, so the log must
  // be bound before a page gets it as delegate.
  QStringList *order = nullptr;
  void didFinish() override { *order << "didFinish"; }
};

// A messaging host that signs anyone in and answers every request but a
// group rename, which it answers with `renameAnswer`, or never when that is
// empty.
class CreateHeldRenameHost {
 public:
  // Port 0 lets the system pick a free port, which port() reports afterwards. Each accepted socket
  // is a child of the server, so the raw pointer the message handler holds lives until the server
  // goes.
  CreateHeldRenameHost() : server_(QStringLiteral("held"), QWebSocketServer::NonSecureMode) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
      QWebSocket *s = server_.nextPendingConnection();
      QObject::connect(s, &QWebSocket::textMessageReceived, [this, s](const QString &text) {
        const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
        // One general success answer serves the sign-in and all other requests; groupRename alone
        // replaces it.
        QJsonObject answer{{"ok", true}, {"loginTime", 1}};
        if (frame.value("op") == "groupRename") {
          // Logged before the check for an empty answer, so a test can see that a rename arrived
          // even when no reply will follow.
          renames << frame;
          if (renameAnswer.isEmpty()) return;
          answer = renameAnswer;
        }
        // Inserted last, so they hold whatever renameAnswer contains. The request's own seq goes
        // back with the reply, which ties the answer to its request when two renames are under
        // way.
        answer.insert("op", "reply");
        answer.insert("seq", frame.value("seq"));
        s->sendTextMessage(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
      });
    });
  }
  quint16 port() const { return server_.serverPort(); }

  // Read anew for each rename frame, so it must be set before the rename arrives. An empty object
  // means silence, not an empty reply.
  QJsonObject renameAnswer;
  QList<QJsonObject> renames;

 private:
  QWebSocketServer server_;
};

// Larger than both the 100x100 and the 200x200 bounds the page's pictures are compared with, and
// not square. Each call paints the same pixels, so a test can work out the expected encoding from
// a fresh copy.
QImage createAvatar() {
  QImage img(300, 240, QImage::Format_RGB32);
  img.fill(QColor(200, 80, 40));
  return img;
}

// Every test runs as the signed-in account 100231, with a virtual clock for delays, a scripted API
// host and the suite's messaging host. Network answers arrive in real time while the page's delays
// follow the virtual clock, so the choice between until() and QTest::qWaitFor matters: the first
// moves the clock, the second leaves it alone.
class CreateCircleTest : public StandinSuite {
 protected:
  // The API address, the user record and the messaging port are set before the client starts and
  // signs in. The record's cruID and sCode come back in the tests as the form fields cruid and
  // Code.
  void SetUp() override {
    clock = SessionTestState::begin();
    HostConfig::setApiHost(host.baseUrl());
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"sName", QStringLiteral("张伟")}, {"sCode", "C100231"}});
    SessionTestState::useMessagingPort(standin->wsPort());
    ImClient::shared().startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    ImClient::shared().chatService().setSessionToken(imseed::mintToken(*standin, "100231"));
    // Set on any answer, a failed sign-in included; that is why isLoggedIn is asserted separately
    // after the wait.
    bool done = false;
    ImClient::shared().chatService().signIn("100231", QString::fromUtf8(BuildConfig::kImPassword),
                                             [&](const QVariantMap &, const ImError &) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_TRUE(ImClient::shared().chatService().isLoggedIn());
    window = std::make_unique<ui::Window>();
    nav = new ui::NavigationController(new ui::ViewController);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    log.order = &order;
  }
  // Alerts and hints go first, then the window with its pages, and deferred deletions are run
  // before the sign-out. What the pages still hold is thus released while the messaging client and
  // the session state are in place.
  void TearDown() override {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    ShownAlerts::dismissAll();
    ui::StatusHud::hideStatus();
    window.reset();
    // Objects given to deleteLater() are not reliably deleted by processEvents() alone outside a
    // running event loop, so their deletion events are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ImClient::shared().chatService().signOut(false);
    SessionTestState::end();
  }

  // The mode and the delegate are set before the push, so they are in place when the page first
  // shows. No change block is set here: a created circle can add nothing but "didFinish" to the
  // order.
  CreateCircleViewController *openCreate() {
    auto *page = new CreateCircleViewController;
    page->setIsChangeOrCreate(false);
    page->setDelegate(&log);
    nav->pushViewController(page, false);
    settle();
    return page;
  }
  // The record and group id are set before the push, so the form can fill itself from them.
  // Delegate and block both write to the shared list. Tests that do not look at a rename pass an
  // empty group id.
  CreateCircleViewController *openChange(const QString &groupId, const QVariantMap &info) {
    auto *page = new CreateCircleViewController;
    page->setIsChangeOrCreate(true);
    page->setInfo(info);
    page->setGroupId(groupId);
    page->setDelegate(&log);
    page->setChangeCircleMessageSuccessedBlock([this](bool ok) { order << (ok ? "block:YES" : "block:NO"); });
    nav->pushViewController(page, false);
    settle();
    return page;
  }
  // Each call moves the virtual clock by 0.1 s, so ten calls use up a one-second delay. Do not
  // call it in a loop where a page timer must stay pending.
  void settle() {
    clock->advance(0.1);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The condition is tested after a settle, so at least 0.1 s of virtual time passes even when it
  // already holds. The result says whether the condition was met in time and must be asserted.
  [[nodiscard]] bool until(const std::function<bool()> &done) {
    return TestSupport::waitUntil([&] {
      settle();
      return done();
    });
  }
  // The change path is written after an address with a slash of its own, so it can arrive as
  // "//API/UpdateMyCircle". Both spellings match here. Requests come back in the order the host
  // holds them.
  QList<TestHost::Request> requestsTo(const QString &path) const {
    QList<TestHost::Request> out;
    for (const TestHost::Request &r : host.requests())
      if (r.path == path || r.path == "/" + path) out << r;
    return out;
  }
  // Looks at the overlay hints of this window that are visible now; alerts are read through
  // ShownAlerts instead. A hint left from an earlier step would be listed too, so tests run the
  // clock on before comparing the whole list.
  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get()))
      if (h->isVisible()) out << h->caption();
    return out;
  }
  // Meets the create checks as long as the name does: the introduction is short and one friend is
  // chosen. These values return in the registration as qName, remark and yl3.
  void fillCreate(CreateCircleViewController *page, const QString &name) {
    page->name()->setText(name);
    page->note()->setPlainText(QStringLiteral("一起读书"));
    page->didSelectedSomeBuddys({QVariantMap{{"cruID", "1002417"}, {"name", QStringLiteral("李娜")}}});
  }
  // Asks the messaging host's store directly, so the answer does not depend on what the client
  // believes.
  bool groupLives(const QString &id) { return standin->hub().hubStore().group(id).has_value(); }

  std::shared_ptr<VirtualClock> clock;
  TestHost host;
  std::unique_ptr<ui::Window> window;
  ui::NavigationController *nav = nullptr;
  QStringList order;
  CreateFinishLog log;
};

// Rows that break two rules at once fix the order: empty name, name length, introduction length,
// friend, then blanks inside the name. "读 书会读书会读书" has nine characters with its blank, so the
// length is refused before the blank is noticed.
TEST_F(CreateCircleTest, TheChecksRunInTheirOrder) {
  struct Case {
    const char *name;
    bool change;
    QString circleName;
    // 100 is the longest introduction that passes and 101 the first refused. The "no friend" row
    // uses 100, so it reaches the friend check and covers that limit as well.
    int noteLength;
    bool friendChosen;
    QString hint;  // empty: passes
  };
  const Case cases[] = {
      {"no name", false, "", 0, true, "请输入圈子名称"},
      {"blanks are no name", false, "   ", 0, true, "请输入圈子名称"},
      {"a line break is no name", false, "\n", 0, true, "请输入圈子名称"},
      {"nine characters", false, "一二三四五六七八九", 0, true, "名称不得大于8个字符"},
      {"eight characters pass", false, "一二三四五六七八", 0, true, ""},
      {"101 of introduction", false, "读书会", 101, true, "圈子介绍不能超过100字"},
      {"no friend", false, "读书会", 100, false, "请至少选择一个好友"},
      {"a blank, after the length and friend checks", false, "读 书", 0, true, "圈子名称不能包含空格"},
      {"a long name with a blank: the length first", false, "读 书会读书会读书", 0, true, "名称不得大于8个字符"},
      {"no friend with a blank: the friend first", false, "读 书", 0, false, "请至少选择一个好友"},
      {"change mode asks for no friend", true, "读书会", 0, false, ""},
      {"change mode: a blank", true, "读 书", 0, false, "圈子名称不能包含空格"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The change rows need a record but no real group, since no row that passes the checks is
    // submitted.
    CreateCircleViewController *page = c.change ? openChange("", {{"ID", 1}}) : openCreate();
    page->name()->setText(c.circleName);
    page->note()->setPlainText(QString(c.noteLength, QChar('x')));
    if (c.friendChosen) page->didSelectedSomeBuddys({QVariantMap{{"cruID", "1002417"}, {"name", "李娜"}}});
    EXPECT_EQ(page->firstRefusal(), c.hint);
    // Passing rows stop at firstRefusal, because submitting them would start real work. For the
    // others submit must show the same text and leave the button enabled for another try.
    if (!c.hint.isEmpty()) {
      page->submite();
      EXPECT_EQ(hints(), QStringList{c.hint});
      EXPECT_TRUE(page->doneButton()->isEnabled());
    }
    // The three seconds let the hint go, so the next row's exact comparison sees its own hint
    // alone.
    nav->popViewController(false);
    clock->advance(3);
    settle();
  }
  // The request log is not cleared between rows, so this covers the whole table: a refused form
  // sends neither an avatar nor a registration.
  EXPECT_TRUE(requestsTo(kCreateUploadPath).isEmpty());
  EXPECT_TRUE(requestsTo(kCreateRegisterPath).isEmpty());
}

TEST_F(CreateCircleTest, WithoutAnAvatarTheGroupGoesStraightToRegistration) {
  // Held: the page waits for the outcome until the test lets it come.
  host.on(kCreateRegisterPath, {.body = R"({"Result":1,"Data":9})", .hold = true});
  CreateCircleViewController *page = openCreate();
  fillCreate(page, QStringLiteral("读书会"));
  page->didFinishEditWithString(QStringLiteral("读书,交流"));
  page->submite();
  EXPECT_FALSE(page->doneButton()->isEnabled()) << "no second submit until an outcome";
  EXPECT_TRUE(hints().contains(QStringLiteral("创建中...")));
  ASSERT_TRUE(host.waitForHeld(1));
  // value(0) gives a default request when the list is empty, so a missing registration shows as
  // failed expectations and not as an index out of range.
  const TestHost::Request r = requestsTo(kCreateRegisterPath).value(0);
  // The group is made before the registration, which carries its id in yl6. The id is not known
  // beforehand, so the test takes it from the form and looks the group up by it.
  const QString groupId = r.form("yl6");
  // makeGroup blocks on the messaging answer and refuses the service's own
  // thread: a group made at all was made off the main thread.
  ASSERT_TRUE(groupLives(groupId));
  const auto group = standin->hub().hubStore().group(groupId);
  EXPECT_EQ(group->title, QStringLiteral("读书会"));
  EXPECT_TRUE(group->members.contains("1002417"));
  // yl3 carries the chosen friend's cruID. HeaderImg is sent empty because no avatar was chosen,
  // and yl2 goes as the literal text "(null),(null)" in this setup.
  const QList<QPair<QString, QString>> expected{
      {"qName", "读书会"}, {"Code", "C100231"}, {"cruid", "100231"}, {"yl3", "1002417"}, {"yl6", groupId},
      {"bq", "读书,交流"}, {"remark", "一起读书"}, {"HeaderImg", ""}, {"yl2", "(null),(null)"}};
  for (const auto &[name, value] : expected) {
    // Checked apart from the value, so that a field sent empty, as HeaderImg is here, is told from
    // one left out.
    EXPECT_TRUE(r.hasForm(name)) << name.toStdString();
    EXPECT_EQ(r.form(name), value) << name.toStdString();
  }
  EXPECT_TRUE(requestsTo(kCreateUploadPath).isEmpty()) << "no avatar, no upload";
  // The registration is still held here, so the button must have stayed disabled through the
  // making of the group and the sending of the form.
  EXPECT_FALSE(page->doneButton()->isEnabled());
  host.release();
  // One controller left means the page has closed and the root is showing. The group must outlive
  // the page, since the circle now refers to it.
  ASSERT_TRUE(until([&] { return nav->viewControllers().size() == 1; }));
  EXPECT_EQ(order, QStringList{"didFinish"});
  EXPECT_TRUE(groupLives(groupId));
}

// The group exists before its avatar is uploaded, so a failed upload must take it away again and
// stop before the registration. A refusal and a broken connection differ in the hint alone.
TEST_F(CreateCircleTest, AnAvatarUploadRefusedOrLostDissolvesTheNewGroup) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
    QString hint;
  };
  const Case cases[] = {
      {"refused", {.body = R"({"Result":0})"}, "上传失败"},
      {"lost", {.fault = TestHost::Reply::Fault::CloseAfterHeaders}, "网络错误"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, value(0) would return the previous case's upload and with it the id of a group
    // already dissolved.
    host.clearRequests();
    host.on(kCreateUploadPath, c.reply);
    CreateCircleViewController *page = openCreate();
    fillCreate(page, QStringLiteral("摄影"));
    page->yesButtonPressedWithImage(QVariant::fromValue(createAvatar()));
    page->submite();
    ASSERT_TRUE(until([&] { return !requestsTo(kCreateUploadPath).isEmpty(); })) << "the avatar sent";
    const TestHost::Request upload = requestsTo(kCreateUploadPath).value(0);
    const QString groupId = upload.form("qunID");
    // The upload takes the picture fitted to 100x100 through imageStringInsteadedFromImages. The
    // registration's HeaderImg uses 200x200 and another encoder, so the two strings are not
    // interchangeable.
    EXPECT_EQ(upload.form("base64"), NSStringNow::imageStringInsteadedFromImages({UIImageImageScaleSize::imageCompressForSizeImage(
                                         createAvatar(), QSizeF(100, 100))}));
    // submite disables the button until an outcome, so its return marks the moment when the hint
    // can be read.
    ASSERT_TRUE(until([&] { return page->doneButton()->isEnabled(); }));
    EXPECT_EQ(hints(), QStringList{c.hint});
    // Waited for separately: the dissolving is a messaging request of its own and may finish after
    // the button is enabled.
    ASSERT_TRUE(until([&] { return !groupLives(groupId); })) << "the group made for it goes again";
    EXPECT_TRUE(requestsTo(kCreateRegisterPath).isEmpty());
    EXPECT_EQ(page->name()->text(), QStringLiteral("摄影")) << "the form stays filled in";
    nav->popViewController(false);
    clock->advance(3);
    settle();
  }
}

// Here the upload succeeds and the registration is what fails. Three results have hints of their
// own; 0 and a body that is not JSON share the general one. Each case must dissolve the group,
// because no circle refers to it.
TEST_F(CreateCircleTest, RegistrationResultsShowTheirHintsAndDropTheGroup) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
    QString hint;
  };
  const Case cases[] = {
      {"-2", {.body = R"({"Result":-2})"}, "圈子名称的长度不能大于8个字符"},
      {"-3", {.body = R"({"Result":-3})"}, "圈子的名称已经存在了"},
      {"-22", {.body = R"({"Result":-22})"}, "最多只能创建10个圈子哦"},
      {"0", {.body = R"({"Result":0})"}, "创建失败"},
      {"no JSON", {.body = "oops", .contentType = "text/plain"}, "创建失败"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host.clearRequests();
    host.on(kCreateRegisterPath, c.reply);
    host.on(kCreateUploadPath, {.body = R"({"Result":1})"});
    CreateCircleViewController *page = openCreate();
    fillCreate(page, QStringLiteral("新圈"));
    page->yesButtonPressedWithImage(QVariant::fromValue(createAvatar()));
    page->submite();
    // An enabled button alone would also fit a form refused before sending, so the wait asks for
    // the request as well.
    ASSERT_TRUE(until([&] { return !requestsTo(kCreateRegisterPath).isEmpty() && page->doneButton()->isEnabled(); }));
    const TestHost::Request r = requestsTo(kCreateRegisterPath)[0];
    // Equal ids show that the avatar was uploaded for the same group that is then registered.
    EXPECT_EQ(requestsTo(kCreateUploadPath).value(0).form("qunID"), r.form("yl6")) << "the avatar went first";
    EXPECT_EQ(r.form("HeaderImg"), NSStringNow::imageStringFromImages({UIImageImageScaleSize::imageCompressForSizeImage(
                                       createAvatar(), QSizeF(200, 200))}));
    EXPECT_EQ(hints(), QStringList{c.hint});
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_TRUE(until([&] { return !groupLives(r.form("yl6")); }));
    nav->popViewController(false);
    clock->advance(3);
    settle();
  }
  // Checked after all cases: a refused registration must not tell the delegate that the page
  // finished.
  EXPECT_TRUE(order.isEmpty());
}

// The API change comes first, then the openers are told, then the group's rename runs on its own
// while a one-second timer closes the page. The test keeps virtual time still between the last
// two, so it can look at the page after the rename and before the close.
TEST_F(CreateCircleTest, AChangeTellsItsOpenersRenamesTheGroupAndClosesASecondLater) {
  // The group is made on the hub itself with the signed-in account as its owner, because the page
  // needs an existing group that this account may rename.
  const ImHub::GroupOutcome made = standin->hub().createGroup("100231", "旧名", {"1002417"}, 500, false);
  ASSERT_TRUE(made.refused.isEmpty());
  const QString groupId = made.group.groupId;
  const QVariantMap info{{"ID", 42}, {"qName", "旧名"}, {"HeaderImg", "Upload/Circle/42.jpg"}, {"bq", Value::null()},
                         {"remark", "旧介绍"}};
  // Both spellings of the path are scripted, since the page's extra slash may reach the host.
  // Result 2 still counts as success here: the openers hear YES and the group is renamed.
  for (const QString &p : {kCreateChangePath, "/" + kCreateChangePath}) host.on(p, {.body = R"({"Result":2})"});
  CreateCircleViewController *page = openChange(groupId, info);
  EXPECT_EQ(page->title(), QStringLiteral("修改信息"));
  EXPECT_EQ(page->dataSources().size(), 4);
  EXPECT_EQ(page->name()->text(), QStringLiteral("旧名"));
  EXPECT_EQ(page->note()->toPlainText(), QStringLiteral("旧介绍"));
  EXPECT_TRUE(page->itemLabels().isEmpty()) << "a null bq shows no chips";
  page->name()->setText(QStringLiteral("新名"));
  page->submite();
  EXPECT_FALSE(page->doneButton()->isEnabled());
  ASSERT_TRUE(until([&] { return !order.isEmpty(); }));
  const TestHost::Request r = requestsTo(kCreateChangePath)[0];
  // HeaderImg goes empty although the record has a picture path, because no new avatar was chosen.
  // The null bq becomes an empty string, the untouched introduction is sent again, and the numeric
  // ID 42 goes as text.
  const QList<QPair<QString, QString>> expected{{"qName", "新名"}, {"Code", "C100231"}, {"cruid", "100231"},
                                                {"bq", ""},        {"remark", "旧介绍"}, {"HeaderImg", ""},
                                                {"ID", "42"}};
  for (const auto &[name, value] : expected) EXPECT_EQ(r.form(name), value) << name.toStdString();
  // The delegate is told before the block; swapping the two calls in the page would break this.
  EXPECT_EQ(order, (QStringList{"didFinish", "block:YES"}));
  EXPECT_TRUE(page->doneButton()->isEnabled());
  EXPECT_FALSE(hints().contains(QStringLiteral("修改成功"))) << "the handle shows it for 1 only";
  // Real time only: the page's one second must not pass while the rename travels.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ShownAlerts::messages() == QStringList{QStringLiteral("修改成功")}; }, 5000));
  // Read from the host's store, so the alert is backed by a rename that really arrived.
  EXPECT_EQ(standin->hub().hubStore().group(groupId)->title, QStringLiteral("新名"));
  EXPECT_TRUE(requestsTo(kCreateUploadPath).isEmpty()) << "no new avatar, no upload";
  ShownAlerts::dismissAll();
  EXPECT_EQ(nav->topViewController(), page);
  // 1.1 s is just past the one-second delay. The line before shows the page still on top, so the
  // close is tied to the clock and not to the rename's answer.
  clock->advance(1.1);
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 1) << "closed one second later";
}

// The rename answers on the main queue, or after the transport's 15 seconds
// when the host never does: the page has closed by then, and a rename that
// failed or never came back shows nothing.
TEST_F(CreateCircleTest, ARenameThatFailsOrNeverAnswersShowsNothingAndTheChangeClosesASecondLater) {
  // This id needs no group behind it: the held host keeps no groups and answers a rename from its
  // script.
  const QString groupId = QStringLiteral("1445330000042");
  struct Case {
    const char *name;
    QJsonObject answer;
    QStringList alerts;
  };
  const Case cases[] = {
      {"accepted",
       {{"ok", true}, {"group", QJsonObject{{"groupId", groupId}, {"title", "新名"}, {"owner", "100231"}}}},
       {QStringLiteral("修改成功")}},
      {"refused", {{"ok", false}, {"code", "notOwner"}}, {}},
      {"never answered", {}, {}},
  };
  for (const QString &p : {kCreateChangePath, "/" + kCreateChangePath}) host.on(p, {.body = R"({"Result":1})"});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each case starts with an empty rename log, so the counts below belong to this
    // case alone.
    CreateHeldRenameHost held;
    held.renameAnswer = c.answer;
    ImChatService &chat = ImClient::shared().chatService();
    // The fixture signed in to the suite's host. The client signs out, is pointed at the held
    // host's port and signs in again, so the page's rename goes there.
    chat.signOut(false);
    SessionTestState::useMessagingPort(held.port());
    // Unlike the flag in SetUp, this turns true on success only, so the wait below covers the
    // result as well.
    bool signedIn = false;
    chat.signIn("100231", QString::fromUtf8(BuildConfig::kImPassword),
                [&](const QVariantMap &, const ImError &e) { signedIn = !e.isError(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return signedIn; }, 5000));
    // The list is shared by all cases; entries from the previous change would make the exact
    // comparison fail.
    order.clear();

    CreateCircleViewController *page = openChange(groupId, {{"ID", 42}, {"qName", "旧名"}});
    page->name()->setText(QStringLiteral("新名"));
    page->submite();
    // Real time only: the virtual clock stands still until the page closes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.renames.isEmpty(); }, 5000));
    // Already complete when the rename has merely reached the host, even in the case without an
    // answer, so the openers are not kept waiting for it.
    EXPECT_EQ(order, (QStringList{"didFinish", "block:YES"}));
    EXPECT_EQ(held.renames[0].value("groupId").toString(), groupId);
    EXPECT_EQ(held.renames[0].value("title").toString(), QStringLiteral("新名"));
    // A rename of the test's own in the same second shows when the held one ends.
    std::optional<ImError::Code> witness;
    // Sent after the page's rename at the same virtual time and given the same scripted answer.
    // Once this one has ended, by a reply or by the timeout, the earlier one has had its turn too.
    chat.renameGroup(groupId, QStringLiteral("旁证"), [&](const ImGroup &, const ImError &e) { witness = e.code(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.renames.size() == 2; }, 5000));
    // An answered rename has reached the page once the later one is answered too.
    if (!c.answer.isEmpty()) ASSERT_TRUE(QTest::qWaitFor([&] { return witness.has_value(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownAlerts::messages(), c.alerts);
    ShownAlerts::dismissAll();

    EXPECT_EQ(nav->topViewController(), page);
    clock->advance(1.05);
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 1) << "closed one second later, whatever the rename does";
    // With the 1.05 s and the settle before it, about 16 s have passed since the renames were
    // sent, which is beyond the transport's 15.
    clock->advance(15);
    ASSERT_TRUE(until([&] { return witness.has_value(); }));
    // No answer must end as Timeout, an answer with ok as None, and the code "notOwner" as
    // NotGroupOwner. This confirms that each case really ran the outcome it is named after.
    EXPECT_EQ(*witness, c.answer.isEmpty() ? ImError::Timeout : c.answer.value("ok").toBool() ? ImError::None
                                                                                              : ImError::NotGroupOwner);
    settle();
    EXPECT_TRUE(ShownAlerts::messages().isEmpty()) << "a rename that timed out says nothing";
    EXPECT_FALSE(hints().contains(QStringLiteral("修改失败")));
    // Two are the page's rename and the test's own; a retry after the timeout would make a third.
    EXPECT_EQ(held.renames.size(), 2) << "the rename is not sent again";
  }
}

// With Result 0 nothing after the hint may happen: no opener is told, the group keeps its name and
// the page stays open.
TEST_F(CreateCircleTest, ARefusedChangeSaysSoAndNothingElse) {
  const ImHub::GroupOutcome made = standin->hub().createGroup("100231", "留名", {}, 500, false);
  for (const QString &p : {kCreateChangePath, "/" + kCreateChangePath}) host.on(p, {.body = R"({"Result":0})"});
  // The comma-separated bq becomes two chips, and the form below must join them to the same "a,b".
  CreateCircleViewController *page = openChange(made.group.groupId, {{"ID", 43}, {"qName", "留名"}, {"bq", "a,b"}});
  EXPECT_EQ(page->itemLabels().size(), 2);
  page->name()->setText(QStringLiteral("不改"));
  page->submite();
  ASSERT_TRUE(until([&] { return page->doneButton()->isEnabled() && !requestsTo(kCreateChangePath).isEmpty(); }));
  EXPECT_EQ(requestsTo(kCreateChangePath)[0].form("bq"), "a,b");
  EXPECT_EQ(hints(), QStringList{QStringLiteral("修改失败")});
  EXPECT_TRUE(order.isEmpty());
  // Twice the delay after which a successful change closes, so a close started by mistake would
  // have happened by now.
  clock->advance(2);
  settle();
  EXPECT_EQ(standin->hub().hubStore().group(made.group.groupId)->title, QStringLiteral("留名"));
  EXPECT_EQ(nav->topViewController(), page);
}

// The tag chips follow the page's width, as many as fit in their order, and
// stay the page's own chips: back at its width the page shows the very chips
// it showed there before, where they stood.
TEST_F(CreateCircleTest, TagChipsFollowTheWidthAndStayTheSameChips) {
  window->resize(QSize(375, 667));
  CreateCircleViewController *page =
      openChange("", {{"ID", 45}, {"qName", "读书会"}, {"bq", "创业,交流,互助合作,北京诚信"}});
  const QList<QLabel *> atLoad = page->itemLabels();
  // A QPointer turns null when its label is deleted, so it tells a chip that was kept from a new
  // one with the same text.
  QList<QPointer<QLabel>> held;
  QList<QRect> where;
  for (QLabel *chip : atLoad) held << chip, where << chip->geometry();
  ASSERT_EQ(held.size(), 4);

  // The narrow stop drops the last chip, the wide one brings it back, and the third returns to the
  // starting width for the comparison with the stored positions.
  const struct {
    int width;
    QStringList shown;
  } stops[] = {{320, {"创业", "交流", "互助合作"}}, {414, {"创业", "交流", "互助合作", "北京诚信"}},
               {375, {"创业", "交流", "互助合作", "北京诚信"}}};
  for (const auto &s : stops) {
    SCOPED_TRACE(s.width);
    window->resize(QSize(s.width, 667));
    settle();
    QStringList texts;
    // Five less than the left edge of the chips, so the first passes the same test as the rest. At
    // a scale of 1 this is 95 and the first chip must start at 100 or later; if it ends at 139,
    // the next must start at 144 or later.
    int right = int(100 * expectedgrowth::scaled(s.width, 667)) - 5;
    for (QLabel *chip : page->itemLabels()) {
      texts << chip->text();
      EXPECT_GE(chip->x(), right + 5) << chip->text().toStdString() << " starts after the one before it";
      EXPECT_LE(chip->geometry().right(), s.width - 10) << chip->text().toStdString();
      right = chip->geometry().right();
    }
    EXPECT_EQ(texts, s.shown);
  }
  // Texts alone would not show a rebuilt chip. Each must be the same object in the same place as
  // before, although the fourth was out of the list at width 320.
  for (int i = 0; i < held.size(); ++i) {
    ASSERT_FALSE(held[i].isNull()) << "chip " << i << " was made anew";
    EXPECT_EQ(page->itemLabels().value(i), held[i].data());
    EXPECT_EQ(held[i]->geometry(), where[i]) << held[i]->text().toStdString();
  }
}

// A changed introduction of nothing but blanks goes as none; one with a word
// between blanks goes as typed.
TEST_F(CreateCircleTest, AChangedIntroductionOfBlanksGoesAsNone) {
  // Result 0 keeps the page open after sending, so each case can read the request and then close
  // the page itself.
  for (const QString &p : {kCreateChangePath, "/" + kCreateChangePath}) host.on(p, {.body = R"({"Result":0})"});
  const struct {
    QString typed, sent;
  } cases[] = {{" \n\n\u3000\t", ""}, {" 读书 \n", " 读书 \n"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    host.clearRequests();
    CreateCircleViewController *page = openChange("", {{"ID", 44}, {"qName", "读书会"}, {"remark", "旧介绍"}});
    page->note()->setFocus();
    page->note()->setPlainText(c.typed);
    page->submite();
    ASSERT_TRUE(until([&] { return page->doneButton()->isEnabled() && !requestsTo(kCreateChangePath).isEmpty(); }));
    // The field must be present even when empty: that is how the old introduction is replaced by
    // none.
    EXPECT_TRUE(requestsTo(kCreateChangePath)[0].hasForm("remark"));
    EXPECT_EQ(requestsTo(kCreateChangePath)[0].form("remark"), c.sent);
    nav->popViewController(false);
    clock->advance(3);
    settle();
  }
}

TEST_F(CreateCircleTest, TypingLimitsOfTheNameAndTheIntroduction) {
  // The name starts at its limit of eight, so the first key typed is already one too many.
  CreateCircleViewController *page = openChange("", {{"ID", 1}, {"qName", "一二三四五六七八"}});
  window->activateWindow();
  page->name()->setFocus();
  page->name()->end(false);
  QTest::keyClick(page->name(), Qt::Key_A);
  EXPECT_EQ(page->name()->text(), QStringLiteral("一二三四五六七八")) << "a ninth character is refused";
  EXPECT_EQ(hints(), QStringList{QStringLiteral("标题不能超过8个字")});
  QTest::keyClick(page->name(), Qt::Key_Backspace);
  EXPECT_EQ(page->name()->text(), QStringLiteral("一二三四五六七")) << "deleting is allowed";

  // An empty introduction has a counter text of its own, without the "个" used for other lengths.
  EXPECT_EQ(page->fontNum()->text(), QStringLiteral("当前0字,最多300字"));
  // Set at 298 so that one key reaches 299, the most the field accepts, and the next is refused.
  page->note()->setPlainText(QString(298, QChar('x')));
  page->note()->setFocus();
  page->note()->moveCursor(QTextCursor::End);
  QTest::keyClick(page->note(), Qt::Key_B);
  EXPECT_EQ(page->note()->toPlainText().size(), 299);
  EXPECT_EQ(page->fontNum()->text(), QStringLiteral("当前299个字,最多300字"));
  // Lets the name's hint from above go, so the list compared below holds the introduction's hint
  // alone.
  clock->advance(3);
  settle();
  QTest::keyClick(page->note(), Qt::Key_C);
  EXPECT_EQ(page->note()->toPlainText().size(), 299) << "299 can be typed, not 300";
  EXPECT_EQ(hints(), QStringList{QStringLiteral("字数不能超过300")});
  QTest::keyClick(page->note(), Qt::Key_Backspace);
  EXPECT_EQ(page->fontNum()->text(), QStringLiteral("当前298个字,最多300字"));
}

// The limits hold for text that comes without a key: an input method's
// committed text and a paste. What was there stays; the excess of what came
// is dropped, with the hint; the counter shows the length the text has.
TEST_F(CreateCircleTest, TypingLimitsHoldForInputMethodsAndPastes) {
  // Five characters leave room for three, so of the five committed below "六七八" is kept and "九十"
  // dropped.
  CreateCircleViewController *page = openChange("", {{"ID", 1}, {"qName", "一二三四五"}});
  window->activateWindow();
  page->name()->setFocus();
  page->name()->end(false);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("六七八九十"));
  QCoreApplication::sendEvent(page->name(), &commit);
  EXPECT_EQ(page->name()->text(), QStringLiteral("一二三四五六七八"));
  EXPECT_EQ(hints(), QStringList{QStringLiteral("标题不能超过8个字")});
  clock->advance(3);
  settle();
  // A paste in the middle keeps the name's own end.
  page->name()->setText(QStringLiteral("一二三四五六七"));
  // Seven characters leave room for one. Inserted after the first, "甲乙丙" shrinks to "甲" and the
  // name's tail stays, so the cut falls on the new text and not on the end of the whole.
  page->name()->setCursorPosition(1);
  page->name()->insert(QStringLiteral("甲乙丙"));
  EXPECT_EQ(page->name()->text(), QStringLiteral("一甲二三四五六七"));
  clock->advance(3);
  settle();

  page->note()->setFocus();
  page->note()->setPlainText(QStringLiteral("开头"));
  EXPECT_EQ(page->fontNum()->text(), QStringLiteral("当前2个字,最多300字"));
  page->note()->moveCursor(QTextCursor::End);
  QInputMethodEvent noteCommit;
  noteCommit.setCommitString(QStringLiteral("输入法"));
  QCoreApplication::sendEvent(page->note(), &noteCommit);
  EXPECT_EQ(page->note()->toPlainText(), QStringLiteral("开头输入法"));
  EXPECT_EQ(page->fontNum()->text(), QStringLiteral("当前5个字,最多300字"));
  page->note()->moveCursor(QTextCursor::Start);
  // Five characters are there, so 299 - 5 = 294 of the 400 fit. They land in front, and the old
  // text must still follow them whole.
  page->note()->insertPlainText(QString(400, QChar('y')));
  EXPECT_EQ(page->note()->toPlainText(), QString(294, QChar('y')) + QStringLiteral("开头输入法"));
  EXPECT_EQ(page->fontNum()->text(), QStringLiteral("当前299个字,最多300字"));
  EXPECT_TRUE(hints().contains(QStringLiteral("字数不能超过300")));
}

}  // namespace create_circle_test
