// Seed members against the in-process stand-in: 张伟 publishes a post with two
// pictures that only his friend 李娜 may see; her friends' feed lists it and
// his other friend 王芳's does not; 李娜 comments on its detail page and 张伟
// finds the comment on his own.
#include <QPlainTextEdit>
#include <QTest>

#include "AddStateViewController.h"
#include "AlertController.h"
#include "ApiRequestHandle.h"
#include "BuildConfig.h"
#include "ImClient.h"
#include "ImSeedSession.h"
#include "LoginManager.h"
#include "LoginService.h"
#include "NavigationController.h"
#include "Screenshots.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "StandinWindowFixture.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Value.h"
#include "WXViewController.h"
#include "WXViewDetailController.h"
#include "Window.h"
#include "YMReplyInputView.h"

namespace publishendtoend {

// Ten characters, so the text passes the form's minimum of five. The feed search below compares
// Content with it exactly, which makes it the mark of this one post.
const QString kText = QStringLiteral("周末去爬山，只给你看");

// One window and one process serve all the members: the test changes member by calling signIn()
// again, so each call has to leave the former member's messaging session first.
class PublishEndToEndTest : public StandinWindowFixture {
 protected:
  void SetUp() override {
    clock = SessionTestState::begin();
    pointAtStandin();
    openWindow(4, 2);  // the hub's tab
    ImClient::shared().setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort())));
    ImClient::shared().startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), QStringLiteral("pro"));
  }
  void TearDown() override {
    // ImClient is shared by the whole process, so a session left signed in would reach into the
    // next test.
    if (ImClient::shared().chatService().isLoggedIn()) ImClient::shared().chatService().signOut(false);
    closeWindow();
  }

  // Signed in at the API host and at the messaging host, as the app is.
  void signIn(const imseed::Member &m) {
    if (ImClient::shared().chatService().isLoggedIn()) ImClient::shared().chatService().signOut(false);
    StandinWindowFixture::signIn(m.phone, m.password);
    // A fatal failure in the base signIn() only returns from that function; without this check the
    // messaging sign-in would go on for a member who is not signed in.
    if (HasFatalFailure()) return;
    LoginManager::sharedManager()->setIsOver(true);
    // The token is fetched for this very member and set before the messaging sign-in starts.
    ImClient::shared().chatService().setSessionToken(imseed::apiToken(standin->httpPort(), m));
    bool done = false;
    ImError error;
    // The callback writes to locals by reference, the error before the flag, so once the wait
    // below sees done the error is final.
    ImClient::shared().chatService().signIn(m.cruID, QString::fromUtf8(BuildConfig::kImPassword),
                                            [&](const QVariantMap &, const ImError &e) {
                                              error = e;
                                              done = true;
                                            });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
    ASSERT_FALSE(error.isError());
  }

  // The ids of the posts with the text in the member's friends' feed.
  QStringList friendsFeedHits() {
    auto *feed = WXViewController::initWithWXControllerType(WXViewController::kFriendsFeed, "");
    nav->pushViewController(feed, false);
    feed->loadViewIfNeeded();
    // Waits for a finished feed with at least one row. An empty result therefore means the text
    // was looked for among real posts and not found, not that the feed was still loading.
    EXPECT_TRUE(until([&] { return !feed->isLoading() && !feed->dataSource().isEmpty(); }));
    QStringList ids;
    for (const QVariant &v : feed->dataSource())
      if (v.toMap().value("Content").toString() == kText) ids << Value::text(v.toMap().value("ID"));
    nav->popToRootViewController(false);
    // Runs the pending deleteLater() calls now, so the popped page is gone before the next member
    // signs in.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ids;
  }

  // The test opens the page with kind 0 for the friend and 3 for the author; with comment set it
  // then expects the reply view to appear.
  WXViewDetailController *openDetail(const QString &id, int kind, bool comment = false) {
    auto *page = WXViewDetailController::initWithID(id, kind, comment);
    nav->pushViewController(page, false);
    page->loadViewIfNeeded();
    EXPECT_TRUE(until([&] { return page->mainTable() && !page->isBusy(); }));
    return page;
  }

};

TEST_F(PublishEndToEndTest, APostForOneFriendReachesHerAloneAndHerCommentReachesTheAuthor) {
  signIn(imseed::kZhang);
  // A guarded pointer, because confirming the success alert pops the form and may destroy it; it
  // then reads as null instead of dangling.
  QPointer<AddStateViewController> form = AddStateViewController::initWithisAll(false);
  form->setPublishType(1);
  nav->pushViewController(form, false);
  form->loadViewIfNeeded();
  // The focus event goes first so that the hint leaves the field before the text is set.
  QFocusEvent in(QEvent::FocusIn);
  QCoreApplication::sendEvent(form->textView(), &in);
  form->textView()->setPlainText(kText);
  QImage red(800, 600, QImage::Format_RGB32), blue(600, 800, QImage::Format_RGB32);
  red.fill(Qt::red);
  blue.fill(Qt::blue);
  form->yesButtonPressedWithImages({QVariant::fromValue(red), QVariant::fromValue(blue)});
  // Flag "1" makes the list the only friends who may see the post; "0" would shut the same friends
  // out.
  form->cellDidClickedWIthPersons(
      {{"data", QVariantList{QVariantMap{{"cruID", imseed::kLi.cruID}, {"name", QStringLiteral("李娜")}}}}, {"flag", "1"}});
  Screenshots::keep(window->grab().toImage(), "status-post-publish-form");
  form->releaseButtonPressed();
  ASSERT_TRUE(until([&] {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers())
      if (a->message() == QStringLiteral("发布成功")) return true;
    return false;
  }));
  ui::AlertController::visibleAlertControllers().first()->tapButton(QStringLiteral("好的"));
  ASSERT_TRUE(until([&] { return nav->topViewController() != form.data(); }));

  signIn(imseed::kLi);
  const QStringList seen = friendsFeedHits();
  // Exactly one hit: the post reached her, and once. Its id opens the detail page for both members
  // below.
  ASSERT_EQ(seen.size(), 1);
  const QString id = seen.first();
  signIn(imseed::kWang);
  // Her feed does hold other posts, since friendsFeedHits() waits for a row, so it is the
  // visibility that keeps this one out.
  EXPECT_TRUE(friendsFeedHits().isEmpty());

  signIn(imseed::kLi);
  WXViewDetailController *page = openDetail(id, 0, true);
  ASSERT_TRUE(page->mainTable());
  // The two pictures, stored and listed by the host.
  EXPECT_EQ(page->tableDataSource().at(0).messageBody()->posterPostImage.size(), 2);
  ASSERT_TRUE(until([&] { return page->replyView(); }));
  page->replyView()->setText(QStringLiteral("山上风景好"));
  page->replyView()->sendAction();
  // Sending reloads the page, so the wait needs both the one comment in the list and a page at
  // rest.
  ASSERT_TRUE(until([&] { return page->PLArray().size() == 1 && !page->isBusy(); }));
  nav->popToRootViewController(false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  signIn(imseed::kZhang);
  page = openDetail(id, 3);
  ASSERT_EQ(page->PLArray().size(), 1);
  EXPECT_EQ(Value::text(page->PLArray().first().toMap().value("DiscussCRUID")), imseed::kLi.cruID);
  EXPECT_EQ(Value::text(page->PLArray().first().toMap().value("discussContent")), QStringLiteral("山上风景好"));
}

}  // namespace publishendtoend
