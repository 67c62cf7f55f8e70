// The "me" tab against a scripted API host: the header and rows before and
// after the member reply, what each reload asks for, the gate in front of
// member-only actions, the signature coming back from its editor, the avatar
// upload's answers and the full-size avatar lookup.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QTimer>
#include <memory>

#include "AvatarLookup.h"
#include "HeldConnections.h"
#include "MediaInfo.h"
#include "MessageReadManager.h"
#include "NavigationBar.h"
#include "MyDetailSettingViewController.h"
#include "MyInformationViewController.h"
#include "MyShowDetailViewController.h"
#include "MyVelquorViewController.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "WebReady.h"
#include "NSStringNow.h"
#include "NotificationCenter.h"
#include "PersonalInformationCell.h"
#include "PhotoViewer.h"
#include "ProfileCompletionGate.h"
#include "ProfileFormsFixture.h"
#include "Screenshots.h"
#include "ShownAlerts.h"
#include "SignViewController.h"
#include "Value.h"

#include <QPlainTextEdit>

namespace {
// The data goes in as raw JSON, not as a quoted string, so a caller passes a whole object, braces
// included.
std::string meReplyJson(const QString &data) { return QStringLiteral(R"({"Result":1,"Data":%1})").arg(data).toStdString(); }
// The nulls are deliberate: "sCode" drives the "未知" row and "_yl2" the answer that there is no
// full-size avatar.
const char *const kMeRecord =
    R"({"sName":"张伟","SUID":"8801","qm":"诚信为本","sPhone":"13800138001","sCode":null,)"
    R"("sProvicne":"北京","createTime":"2025-03-04 10:20:30","_yl2":null})";
}  // namespace

class MyInformationTest : public ProfileFormsFixture {
 protected:
  // The record and both routes are in place before any page exists, because a page asks for the
  // member and the posts as it opens. Tests replace a route by calling api.on for the same path
  // again.
  void SetUp() override {
    ProfileFormsFixture::SetUp();
    storeRecord({{"cruID", "100231"}, {"CUID", "C-100231"}, {"SUID", "8801"}});
    api.on("/API/GetUsersInfoByCRUID", {.body = meReplyJson(kMeRecord)});
    api.on("/api/ViewData/GetSincerityRings_All", {.body = R"({"Result":1,"Data":[{"ID":"7","Imgs":""}]})"});
  }
  // Alerts are dismissed while the fixture's window is still there, so none reaches the next test.
  void TearDown() override {
    ShownAlerts::dismissAll();
    ProfileFormsFixture::TearDown();
  }
  // Loading the view at once, rather than on first display, lets a test use the tables and the
  // header straight after this returns.
  MyInformationViewController *openPage() {
    page = new MyInformationViewController;
    push(page);
    page->loadViewIfNeeded();
    return page;
  }
  // Counts exact path matches since the last clearRequests, adding each comparison as 0 or 1. A
  // path with a doubled slash is a different path here.
  int countTo(const QString &path) {
    int n = 0;
    for (const TestHost::Request &r : api.requests()) n += r.path == path;
    return n;
  }
  // The cell is made for this call and freed at its end, so the text is copied out first. Each
  // read also checks that the row's picture name matches imgArr at the same index. A wrong cell
  // type yields "<no cell>", which fails the caller's comparison instead of crashing.
  QString rowText(int row) {
    // Asked of the data source: the lower rows may lie below the visible part.
    std::unique_ptr<ui::TableViewCell> cell(page->cellForRowAtIndexPath(page->personalTable(), {1, row}));
    auto *info = qobject_cast<PersonalInformationCell *>(cell.get());
    if (info) EXPECT_EQ(info->imgString(), page->imgArr().value(row));
    return info ? info->detailLabel()->text() : QStringLiteral("<no cell>");
  }
  // Looks for the gate's own message, so another alert on screen does not count as the gate.
  bool gateShown() {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers())
      if (a->message() == QString::fromUtf8(ProfileCompletionGate::kMessage)) return true;
    return false;
  }
  // A QPointer turns null when the page is deleted, so a later delete through it cannot free the
  // page twice.
  QPointer<MyInformationViewController> page;
};

TEST_F(MyInformationTest, HeaderAndRowsBeforeAndAfterTheMemberReply) {
  // Holding the reply freezes the page in its state before the first record, which would otherwise
  // pass too quickly to check.
  api.on("/API/GetUsersInfoByCRUID", {.body = meReplyJson(kMeRecord), .hold = true});
  openPage();
  // Held at the host, so the release below lets it go (one that comes after
  // a release stays held).
  ASSERT_TRUE(api.waitForHeld(1)) << "the member's record was not asked for";
  settle(20);
  MyInfoHeaderCell *header = page->headerCell();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->nameLabel()->text(), "");
  EXPECT_EQ(header->numberLabel()->text(), "ID:");
  EXPECT_EQ(header->personalizedSignaturesLabel()->text(), MyInfoHeaderCell::kNoSignature);
  EXPECT_EQ(page->imgArr(), (QStringList{"shoujihao", "zhengjian", "dizhi", "shijian", "mingpian", "dengji",
                                         "wodexinyong"}));
  // The rows already exist with their pictures while their texts are empty; seven cells are made
  // even without a record.
  for (int row = 0; row < 7; ++row) EXPECT_EQ(rowText(row), "") << row;
  EXPECT_EQ(page->personalHeaderTable()->property("tag").toInt(), 1000);
  EXPECT_EQ(page->personalTable()->property("tag").toInt(), 1001);

  api.release();
  // detailMutArr is filled by the member's reply, so its being non-empty marks the record's
  // arrival.
  ASSERT_TRUE(waitFor([&] { return !page->detailMutArr().isEmpty(); }));
  // Traced from kMeRecord: the phone 13800138001 keeps its first three and last four digits, the
  // null "sCode" reads "未知", and "2025-03-04 10:20:30" is cut to its date behind a prefix. The
  // last three rows are fixed captions that take nothing from the record.
  const QStringList rows{"138****8001", "未知", "北京", "注册时间：2025-03-04", "商务名片", "Sundra信用", "会员等级"};
  for (int row = 0; row < 7; ++row) EXPECT_EQ(rowText(row), rows[row]) << row;
  // The header is fetched again, so the checks do not rely on the earlier cell having survived the
  // reload.
  header = page->headerCell();
  EXPECT_EQ(header->nameLabel()->text(), "张伟");
  EXPECT_EQ(header->numberLabel()->text(), "ID:8801");
  EXPECT_EQ(header->personalizedSignaturesLabel()->text(), "诚信为本");
  EXPECT_EQ(page->signString(), "诚信为本");
  // The header's avatar lookup asks the same route, for the same member.
  ASSERT_GE(countTo("/API/GetUsersInfoByCRUID"), 1);
  for (const TestHost::Request &r : api.requests())
    if (r.path == "/API/GetUsersInfoByCRUID") EXPECT_EQ(r.form("cruid"), "100231");
  // The posts come in a reply of their own, which may land after the record, so they need a
  // separate wait.
  ASSERT_TRUE(waitFor([&] { return page->shuoShuoArr().size() == 1; }));
  for (const TestHost::Request &r : api.requests())
    if (r.path == "/api/ViewData/GetSincerityRings_All") {
      EXPECT_EQ(r.form("ids"), "100231");
      EXPECT_EQ(r.form("cruid"), "100231");
      EXPECT_EQ(r.form("PageIndex"), "1");
      EXPECT_EQ(r.form("type"), "6");
    }
}

TEST_F(MyInformationTest, ARefusedReplyKeepsTheLastRecordAndReloadsAskForWhatTheyShould) {
  // The header's avatar lookup asks the record's route too, on the app's
  // shared connections; on a loaded machine it reaches the host after the
  // page showed its record and posts. Here it waits behind the shared
  // connections, held until the next step begins.
  for (const bool lookupLate : {false, true}) {
    SCOPED_TRACE(lookupLate ? "the opening's avatar lookup reaches the host late" : "the opening landed");
    // An answer remembered from the first pass would spare the second its lookup, and the count of
    // lookups sent would not rise.
    AvatarLookup::forgetAnswers();
    api.clearRequests();
    // The pass before ended with refusing replies on both routes, so the good ones are set again.
    api.on("/API/GetUsersInfoByCRUID", {.body = meReplyJson(kMeRecord)});
    api.on("/api/ViewData/GetSincerityRings_All", {.body = R"({"Result":1,"Data":[{"ID":"7","Imgs":""}]})"});
    if (lookupLate) {
      TestSupport::holdSharedConnections(api);
      // A fatal assertion inside a helper only returns from that helper. Without this check the
      // test would run on with the connections not held.
      ASSERT_FALSE(HasFatalFailure());
    }
    // The counter is not reset between passes, so it is compared with its value from before the
    // page opened.
    const int lookups = AvatarLookup::requestsSent();
    openPage();
    ASSERT_TRUE(waitFor([&] { return page->signString() == "诚信为本" && page->shuoShuoArr().size() == 1; }));
    if (lookupLate) {
      ASSERT_EQ(AvatarLookup::requestsSent(), lookups + 1) << "the header looked its avatar up";
      ASSERT_EQ(countTo("/API/GetUsersInfoByCRUID"), 1) << "the lookup waits in the app";
      QTimer::singleShot(0, page, [this] { api.release(); });
    }
    api.clearRequests();
    api.on("/API/GetUsersInfoByCRUID", {.body = R"({"Result":0,"Data":{"sName":"别人"}})"});
    api.on("/api/ViewData/GetSincerityRings_All", {.body = R"({"Result":0,"Data":[]})"});
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("didAddNewState"), QVariant());
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("didDeleteState"), QVariant());
    // Two posts requests, one for each of the two notifications.
    ASSERT_TRUE(waitFor([&] { return countTo("/api/ViewData/GetSincerityRings_All") == 2; }));
    ASSERT_EQ(TestHost::waitUntilLanded(), "");
    EXPECT_EQ(countTo("/API/GetUsersInfoByCRUID"), 0) << "posts notifications ask for the posts only";
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("login"), QVariant());
    ASSERT_TRUE(waitFor([&] { return countTo("/API/GetUsersInfoByCRUID") == 1; }));
    // The third posts request belongs to "login", which reloads the member's record as well as the
    // posts.
    ASSERT_TRUE(waitFor([&] { return countTo("/api/ViewData/GetSincerityRings_All") == 3; }));
    settle(30);
    // The refusal carries a name, "别人", yet "Result" is 0: the data beside a refused result must
    // not replace what is shown. The same holds for the posts, where the empty list leaves the one
    // post in place.
    EXPECT_EQ(page->headerCell()->nameLabel()->text(), "张伟");
    EXPECT_EQ(rowText(1), "未知");
    EXPECT_EQ(page->shuoShuoArr().size(), 1);
    nav->popViewController(false);
    // Popping may or may not already have deleted the page. In the first case the pointer is null
    // and the delete does nothing; in the second it frees the page, so that it no longer answers
    // the next pass's notifications.
    delete page.data();
  }
}

// The header and signString part ways when there is no signature: the header shows the prompt,
// while signString stays empty. The prompt thus never becomes the text handed to the editor.
TEST_F(MyInformationTest, SignatureTextsFollowTheReply) {
  struct Case {
    const char *name;
    const char *qm;  // JSON text of "qm", null for none
    QString header, signString;
  };
  const Case cases[] = {
      {"text", R"("诚信")", "诚信", "诚信"},
      // A blank signature reads as none.
      {"empty", R"("")", MyInfoHeaderCell::kNoSignature, ""},
      {"null", "null", MyInfoHeaderCell::kNoSignature, ""},
      {"missing", nullptr, MyInfoHeaderCell::kNoSignature, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The value is inserted as JSON, so the "text" case brings its own quotes and the word null
    // becomes a JSON null. A null pointer leaves the key out altogether.
    const QString data = c.qm ? QStringLiteral(R"({"sName":"张伟","qm":%1})").arg(QString::fromUtf8(c.qm))
                              : QStringLiteral(R"({"sName":"张伟"})");
    api.on("/API/GetUsersInfoByCRUID", {.body = meReplyJson(data)});
    openPage();
    ASSERT_TRUE(waitFor([&] { return !page->detailMutArr().isEmpty(); }));
    EXPECT_EQ(page->headerCell()->personalizedSignaturesLabel()->text(), c.header);
    EXPECT_EQ(page->signString(), c.signString);
    nav->popViewController(false);
    delete page.data();
  }
}

// Nothing here marks the profile as complete, unlike the tests that call setIsOver(true) first.
// The actions are called directly on the page, so a refusal shows as the gate's alert with the
// page still on top of the stack.
TEST_F(MyInformationTest, MemberOnlyActionsWaitForACompleteProfile) {
  openPage();
  ASSERT_TRUE(waitFor([&] { return !page->detailMutArr().isEmpty(); }));
  // The actions capture by reference and are all run within this test, while the page is still
  // alive.
  struct Case {
    const char *name;
    std::function<void()> act;
  };
  const Case gated[] = {
      {"business card", [&] { page->didSelectRowAtIndexPath(page->personalTable(), {1, 4}); }},
      {"credit", [&] { page->didSelectRowAtIndexPath(page->personalTable(), {1, 5}); }},
      {"avatar", [&] { page->iconButtonPressed(); }},
      {"signature", [&] { page->signTapped(); }},
      {"add a post", [&] { page->addAShuoShuoButtonPressed(); }},
      {"one post", [&] { page->seeAShuoShuoWithId("7", true); }},
      {"all posts", [&] { page->seeAllShuoShuoButtonPressed(); }},
  };
  for (const Case &c : gated) {
    SCOPED_TRACE(c.name);
    c.act();
    settle();
    EXPECT_TRUE(gateShown());
    EXPECT_EQ(nav->topViewController(), page.data());
    // An alert left open would make gateShown true for the next action even if that one were not
    // gated.
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    settle();
  }
  // Rows 0-3 open nothing; the level row and the settings need no complete profile.
  for (int row = 0; row < 4; ++row) page->didSelectRowAtIndexPath(page->personalTable(), {1, row});
  EXPECT_EQ(nav->topViewController(), page.data());
  page->didSelectRowAtIndexPath(page->personalTable(), {1, 6});
  auto *level = qobject_cast<MyShowDetailViewController *>(nav->topViewController());
  ASSERT_NE(level, nullptr);
  nav->popViewController(false);
  page->settingButtonPressed();
  auto *settings = qobject_cast<MyDetailSettingViewController *>(nav->topViewController());
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->hidesBottomBarWhenPushed());
  EXPECT_FALSE(gateShown());
}

TEST_F(MyInformationTest, TheOwnCreditPageOpensOverAHiddenTabBarAndShows) {
  // Marks the profile complete, so the credit row opens its page instead of raising the gate.
  LoginManager::sharedManager()->setIsOver(true);
  api.on("/API/CheckIsUserVelquor", {.body = R"({"Result":1})"});
  api.on("/Public/AppYBP", {.body = "<html><body><p>张伟的Sundra信用</p></body></html>",
                            .contentType = "text/html; charset=utf-8"});
  // The "me" tab as the app makes it: the page at the root of a stack in the tab bar.
  auto *tabs = new ui::TabBarController;
  page = new MyInformationViewController;
  auto *meNav = new ui::NavigationController(page);
  tabs->setViewControllers({new ui::ViewController, meNav});
  tabs->setSelectedIndex(1);
  window->setRootViewController(tabs);
  // The fixture's nav has to follow, or it would still name the stack that the window no longer
  // shows.
  nav = meNav;
  settle();
  ASSERT_TRUE(waitFor([&] { return !page->detailMutArr().isEmpty(); }));
  EXPECT_TRUE(tabs->tabBar()->isVisible());

  page->didSelectRowAtIndexPath(page->personalTable(), {1, 5});
  ASSERT_TRUE(waitFor([&] { return qobject_cast<MyVelquorViewController *>(meNav->topViewController()) != nullptr; }));
  auto *credit = qobject_cast<MyVelquorViewController *>(meNav->topViewController());
  settle();
  // The page is opened with the session record's "CUID", not with its "cruID" 100231.
  EXPECT_EQ(credit->CUID(), "C-100231");
  EXPECT_FALSE(tabs->tabBar()->isVisible()) << "no bar lies over the page";
  // A web page's load: bounded as the web tests' loads are.
  ASSERT_TRUE(webready::pageTextHolds(credit->webView(), "张伟的Sundra信用"));
  // Text in the page does not yet mean it is visible, so the page's window is awaited separately,
  // with the web limit instead of the usual shorter wait.
  ASSERT_TRUE(TestSupport::waitUntil(
      [&] { return credit->webView()->pageWindow() && credit->webView()->pageWindow()->isVisible(); }, webready::kLoadMs))
      << "the loaded page did not show within " << webready::kLoadMs << " ms; busy sign: \""
      << ui::StatusHud::statusText().toStdString() << "\"";

  // Hiding the bar belongs to the pushed page: the pop has to bring it back without any help from
  // the tab.
  meNav->popViewController(false);
  settle();
  EXPECT_TRUE(tabs->tabBar()->isVisible()) << "back on the tab, its bar is back";
}

// The credit check's answer is not read: the page shows at once with its
// loading sign, whatever the check and the page's web content take.
TEST_F(MyInformationTest, TheOwnCreditPageShowsAtOnceWithItsLoadingSign) {
  LoginManager::sharedManager()->setIsOver(true);
  // The host records a request when it arrives, even if its reply is held, so the check can be
  // counted below while it is still unanswered.
  api.on("/API/CheckIsUserVelquor", {.body = R"({"Result":1})", .hold = true});
  api.on("/Public/AppYBP", {.body = "<html><body><p>张伟的Sundra信用</p></body></html>",
                            .contentType = "text/html; charset=utf-8", .hold = true});
  openPage();
  // The opening's own requests are waited for first, so that the tap starts from a settled page.
  ASSERT_TRUE(waitFor([&] { return !page->detailMutArr().isEmpty() && countTo("/api/ViewData/GetSincerityRings_All") > 0; }));
  settle();
  page->didSelectRowAtIndexPath(page->personalTable(), {1, 5});
  // There is no wait between the tap and this cast. A page pushed only after the check's reply
  // would not be on the stack yet, as that reply is held.
  auto *credit = qobject_cast<MyVelquorViewController *>(nav->topViewController());
  ASSERT_NE(credit, nullptr) << "the page is pushed by the tap itself";
  // Both replies still held: what shows is the page with its loading sign.
  EXPECT_EQ(ui::StatusHud::statusText(), "正在加载...");
  EXPECT_EQ(credit->title(), "Sundra信用");
  EXPECT_EQ(nav->topViewController(), credit);
  EXPECT_TRUE(waitFor([&] { return countTo("/API/CheckIsUserVelquor") == 1; })) << "the check still goes";
  // Lets the held replies go, so that none is left waiting when the host is torn down.
  api.release();
}

// The member route still answers with the old signature, so the new text can only have reached the
// page from the editor, not from a reload.
TEST_F(MyInformationTest, ASavedSignatureShowsInTheHeaderAtOnce) {
  LoginManager::sharedManager()->setIsOver(true);
  api.on("/API/UpdateUser_qm", {.body = R"({"Result":1})"});
  openPage();
  ASSERT_TRUE(waitFor([&] { return page->signString() == "诚信为本"; }));
  page->signTapped();
  auto *editor = qobject_cast<SignViewController *>(nav->topViewController());
  ASSERT_NE(editor, nullptr);
  // The editor starts from the page's signString, so the member edits the current text.
  EXPECT_EQ(editor->signString(), "诚信为本");
  // The text view is needed before the editor has been shown, so its view is loaded by hand.
  editor->loadViewIfNeeded();
  editor->signTV()->setPlainText(QStringLiteral("一诺千金"));
  editor->rightItemPressed();
  // The save travels to the host first. The header is then checked with no further wait: it must
  // change together with signString.
  ASSERT_TRUE(waitFor([&] { return page->signString() == "一诺千金"; }));
  EXPECT_EQ(page->headerCell()->personalizedSignaturesLabel()->text(), "一诺千金");
}

// One upload per answer code. Only a "Result" of 1 stores the two returned paths, and a code
// without a text of its own, such as -3, ends in silence: no alert, but the busy sign still goes.
TEST_F(MyInformationTest, AvatarUploadAnswers) {
  struct Case {
    const char *name;
    std::string body;
    QStringList alerts;
    bool saved;
  };
  const Case cases[] = {
      {"accepted", R"({"Result":1,"Data":{"BigImg":"Upload/Avatar/100231_big.jpg","filePath":"Upload/Avatar/100231.jpg"}})",
       {"头像修改成功"}, true},
      {"not a face", R"({"Result":-15})", {"修改失败，请上传本人正面脸部的图片\nPS:不要离得太近，角度要垂直"}, false},
      {"not the member", R"({"Result":-11})", {"修改失败，头像与身份证照经比对非本人"}, false},
      {"upload failed", R"({"Result":-10})", {"头像上传失败"}, false},
      {"unlisted code", R"({"Result":-3})", {}, false},
  };
  LoginManager::sharedManager()->setIsOver(true);
  openPage();
  // Neither square nor 640 wide, so the size check below proves that the picture was reshaped
  // before sending.
  QImage picture(1200, 900, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both stored paths are emptied for each case. Otherwise the paths saved by the accepted
    // upload would still be there when the refused ones are checked.
    NSStringNow::saveUserClearImgURL(QString(), "100231");
    NSStringNow::saveUserImgURL(QString(), "100231");
    api.clearRequests();
    // The address carries a doubled slash; the transport may send it folded.
    for (const char *path : {"//api/ViewData/UpdateUser", "/api/ViewData/UpdateUser"}) api.on(path, {.body = c.body});
    page->uploadAvatar(picture);
    // Read before any wait, so the sign has to be up by the time uploadAvatar returns. An absent
    // sign gives an empty caption, and so a failed check instead of a null access.
    EXPECT_EQ(ui::OverlayHud::topHudIn(window.get()) ? ui::OverlayHud::topHudIn(window.get())->caption() : QString(),
              "头像正在识别中...");
    // The two spellings are added up: the upload must arrive exactly once, whichever form it took.
    // The sign's removal is awaited too, because the request is counted before its answer has been
    // handled.
    const bool answered = waitFor([&] { return countTo("//api/ViewData/UpdateUser") + countTo("/api/ViewData/UpdateUser") == 1 && ui::OverlayHud::hudsIn(window.get()).isEmpty(); });
    ASSERT_TRUE(answered);
    EXPECT_EQ(ShownAlerts::messages(), c.alerts);
    EXPECT_EQ(NSStringNow::clearImgURLForCRUID("100231"), c.saved ? "Upload/Avatar/100231_big.jpg" : "");
    EXPECT_EQ(NSStringNow::imgURLForCRUID("100231"), c.saved ? "Upload/Avatar/100231.jpg" : "");
    for (const TestHost::Request &r : api.requests())
      if (r.path.endsWith("/api/ViewData/UpdateUser")) {
        EXPECT_EQ(r.form("SUID"), "8801");
        // An 800-point square, sent at the upload's 640.
        const QImage sent = QImage::fromData(QByteArray::fromBase64(r.form("base64").toLatin1()), "PNG");
        EXPECT_EQ(sent.size(), QSize(640, 640));
      }
    // The messages are compared as a whole list, so an alert left open would show up in the next
    // case.
    ShownAlerts::dismissAll();
    settle();
  }
}

// Four steps that depend on their order: no path on the host, a path that gets cached, the cached
// path used, and a failing request. The path is emptied before the first and the last step, as a
// cached one would keep the page from asking.
TEST_F(MyInformationTest, FullSizeAvatarUsesTheCacheOrAsksOnce) {
  openPage();
  ASSERT_TRUE(waitFor([&] { return !page->detailMutArr().isEmpty(); }));
  settle();
  // No full-size path on the host.
  NSStringNow::saveUserClearImgURL(QString(), "100231");
  api.clearRequests();
  // Index 2 is the sheet's choice for the full-size avatar. With "_yl2" null in the member's
  // record, the answer is a hint and no viewer.
  page->actionSheetClickedButtonAtIndex(2);
  ASSERT_TRUE(waitFor([&] { return hints().contains("没有高清头像"); }));
  // Clearing keeps this hint from being taken for a later one.
  clearHints();
  // The host has one: it is cached and shown.
  api.on("/API/GetUsersInfoByCRUID", {.body = meReplyJson(R"({"_yl2":"Upload/Avatar/100231_big.jpg"})")});
  page->actionSheetClickedButtonAtIndex(2);
  // The stored path is the sign that the reply was handled; the viewer is given time to open after
  // that.
  ASSERT_TRUE(waitFor([&] { return NSStringNow::clearImgURLForCRUID("100231") == "Upload/Avatar/100231_big.jpg"; }));
  settle();
  QList<ViewerPhoto> photos = MessageReadManager::defaultManager().photos();
  ASSERT_EQ(photos.size(), 1);
  // The host sends a relative path, which is stored as it came and joined to the API host only for
  // the viewer.
  EXPECT_EQ(photos[0].url(), QUrl(api.url("Upload/Avatar/100231_big.jpg")));
  if (page->presentedViewController()) page->presentedViewController()->dismissViewController(false);
  settle();
  // A cached path opens without a request.
  api.clearRequests();
  page->actionSheetClickedButtonAtIndex(2);
  // Any request on its way is given time to land first; counting at once could miss one and pass
  // for the wrong reason.
  ASSERT_EQ(TestHost::waitUntilLanded(), "");
  EXPECT_EQ(countTo("/API/GetUsersInfoByCRUID"), 0);
  if (page->presentedViewController()) page->presentedViewController()->dismissViewController(false);
  settle();
  // A failed lookup.
  NSStringNow::saveUserClearImgURL(QString(), "100231");
  // The connection closes after the headers, so the lookup ends in a network error, which has a
  // hint different from that of a missing avatar.
  api.on("/API/GetUsersInfoByCRUID", {.fault = TestHost::Reply::Fault::CloseAfterHeaders});
  page->actionSheetClickedButtonAtIndex(2);
  ASSERT_TRUE(waitFor([&] { return hints().contains("网络错误"); }));
}

// The view two points high is passed over, and the search goes down through box and inner to the
// line before it turns to later, a direct child of the root. A start view that does not match and
// has no children gives null, and so does a null start.
TEST_F(MyInformationTest, FindsTheOnePointHairlineDepthFirst) {
  // The root is a local that owns the whole tree, so the widgets made with new are freed with it.
  QWidget root;
  auto *box = new QWidget(&root);
  auto *tall = new ui::ImageView(box);
  tall->resize(10, 2);
  auto *inner = new QWidget(box);
  auto *line = new ui::ImageView(inner);
  line->resize(320, 1);
  auto *later = new ui::ImageView(&root);
  later->resize(320, 0);
  EXPECT_EQ(MyInformationViewController::findHairlineImageViewUnder(&root), line);
  EXPECT_EQ(MyInformationViewController::findHairlineImageViewUnder(tall), nullptr);
  EXPECT_EQ(MyInformationViewController::findHairlineImageViewUnder(nullptr), nullptr);
}

TEST_F(MyInformationTest, APickedPictureIsPreviewedAndOnlyAConfirmedOneIsSent) {
  // The refusing code -10 is chosen for its alert, which later serves as proof that an upload was
  // sent and answered.
  for (const char *path : {"//api/ViewData/UpdateUser", "/api/ViewData/UpdateUser"})
    api.on(path, {.body = R"({"Result":-10})"});
  openPage();
  settle();
  QImage picture(300, 500, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // The shape of one picked item: a map with the image under the original-image key. The page
  // takes a list of these.
  const QVariantMap info{{QString::fromLatin1(MediaInfo::kOriginalImage), QVariant::fromValue(picture)}};
  // Cancelled: nothing is sent.
  page->didFinishSelectedImages({info});
  ASSERT_NE(page->preview(), nullptr);
  // The preview is a child of the window, not of the page's view, so it is not confined to the
  // page's area.
  EXPECT_EQ(page->preview()->parentWidget(), window.get());
  page->preview()->noButtonPressed();
  // Leaves time for an unwanted upload to reach the host before the count is taken as zero.
  settle(30);
  EXPECT_EQ(countTo("//api/ViewData/UpdateUser") + countTo("/api/ViewData/UpdateUser"), 0);
  // Confirmed: the picture goes up.
  page->didFinishSelectedImages({info});
  ASSERT_NE(page->preview(), nullptr);
  page->preview()->yesButtonPressed();
  ASSERT_TRUE(waitFor([&] { return ShownAlerts::messages() == QStringList{"头像上传失败"}; }));
}

TEST_F(MyInformationTest, TheBarGoesClearAndHiddenOnThePageAndComesBackGreenBehindIt) {
  openPage();
  // The bar's one-point line is found when the page loads and hidden with the bar.
  QWidget *hairline = page->navBarHairlineImageView();
  ASSERT_NE(hairline, nullptr);
  EXPECT_EQ(hairline->parentWidget(), nav->navigationBar());
  // The line fills the bar's lowest point: at a bar height h it starts at h - 1, is one high and
  // as wide as the bar.
  EXPECT_EQ(hairline->geometry(), QRect(0, nav->navigationBar()->height() - 1, nav->navigationBar()->width(), 1));
  // The appearance calls are made by hand, in the order a stack makes them, so both states can be
  // read without pushing another page.
  page->viewWillAppear(false);
  EXPECT_TRUE(hairline->isHidden());
  EXPECT_TRUE(nav->isNavigationBarHidden());
  EXPECT_EQ(nav->navigationBar()->barTintColor().alpha(), 0);
  // Leaving has to undo everything that appearing did, since the bar belongs to the stack and the
  // next page would inherit it clear and hidden.
  page->viewWillDisappear(false);
  EXPECT_FALSE(hairline->isHidden());
  EXPECT_FALSE(nav->isNavigationBarHidden());
  EXPECT_EQ(nav->navigationBar()->barTintColor(), QColor(12, 176, 50));
}

// After a forced log-off another member signs in: the pages the one who left
// had open on this tab (his settings with his switches) close; the same
// member signing in again keeps his. A log-off closes them at once.
TEST_F(MyInformationTest, SigningOutClosesThePagesOfTheMemberWhoLeft) {
  openPage();
  settle();
  auto *settings = new MyDetailSettingViewController;
  nav->pushViewController(settings, false);
  settle();
  ASSERT_EQ(nav->topViewController(), settings);

  // The record is still that of 100231, so this is the same member returning and his settings stay
  // open.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("login"));
  settle();
  EXPECT_EQ(nav->topViewController(), settings) << "the same member is back";

  // The new member is stored before "login" is posted, because the page can only tell the two
  // members apart if the record has already changed when it is notified.
  storeRecord({{"cruID", "1002417"}, {"CUID", "C-1002417"}, {"SUID", "8802"}});
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("login"));
  settle();
  EXPECT_EQ(nav->topViewController(), page.data());
  Screenshots::keep(window->grab().toImage(), "me-tab-after-another-members-sign-in.png");

  // The stack is back at the page, so a new settings page is pushed to give the log-off something
  // to close.
  nav->pushViewController(new MyDetailSettingViewController, false);
  settle();
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("userDidLogOff"));
  settle();
  EXPECT_EQ(nav->topViewController(), page.data());
}
