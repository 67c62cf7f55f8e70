// Two seed members against the in-process stand-in: 张伟 opens 李娜's public
// post from 圈友动态 with the comment bar, comments, and finds the comment on
// the page and its count in the feed; 李娜 opens the post, answers him, and
// the reply sits under his comment. Her friend's friends-only post opens
// for her.
#include <QTest>

#include "AlertController.h"
#include "ApiRequestHandle.h"
#include "ImSeedSession.h"
#include "LoginManager.h"
#include "LoginService.h"
#include "NavigationController.h"
#include "OverlayHud.h"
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

namespace detailendtoend {

class DetailEndToEndTest : public StandinWindowFixture {
 protected:
  void SetUp() override {
    clock = SessionTestState::begin();
    pointAtStandin();
    openWindow(4, 2);  // the hub's tab
  }
  void TearDown() override { closeWindow(); }

  // Signed in with a complete profile.
  void signIn(const imseed::Member &m) {
    StandinWindowFixture::signIn(m.phone, m.password);
    LoginManager::sharedManager()->setIsOver(true);
  }

  static QStringList writers(WXViewDetailController *page) {
    QStringList out;
    for (const QVariant &v : page->PLArray()) out << Value::text(v.toMap().value("DiscussCRUID"));
    return out;
  }

  WXViewDetailController *openDetail(const QString &id, int kind) {
    auto *page = WXViewDetailController::initWithID(id, kind, false);
    nav->pushViewController(page, false);
    page->loadViewIfNeeded();
    EXPECT_TRUE(until([&] { return page->mainTable() && !page->isBusy(); }));
    return page;
  }

};

TEST_F(DetailEndToEndTest, ACommentAndItsReplyReachBothMembersAndTheFeed) {
  signIn(imseed::kZhang);
  auto *feed = WXViewController::initWithWXControllerType(WXViewController::kCircleFriendsFeed, "");
  nav->pushViewController(feed, false);
  feed->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return !feed->isLoading() && !feed->dataSource().isEmpty(); }));
  int row = -1;
  for (int i = 0; i < feed->dataSource().size(); ++i)
    if (feed->dataSource().at(i).toMap().value("ID").toInt() == 50001) row = i;
  ASSERT_GE(row, 0);
  feed->setSelectedRow(row);
  feed->operationChosen(0);
  auto *page = qobject_cast<WXViewDetailController *>(nav->topViewController());
  ASSERT_TRUE(page);
  ASSERT_TRUE(until([&] { return page->mainTable() && !page->isBusy() && page->replyView(); }));
  page->replyView()->setText("这条动态写得好");
  page->replyView()->sendAction();
  ASSERT_TRUE(until([&] { return page->PLArray().size() == 1 && !page->isBusy(); }));
  EXPECT_EQ(writers(page), QStringList{imseed::kZhang.cruID});
  // The feed heard of it and reloaded.
  ASSERT_TRUE(until([&] {
    for (const QVariant &v : feed->dataSource())
      if (v.toMap().value("ID").toInt() == 50001 && !feed->isLoading())
        return feed->getZandPLNumberStr(v.toMap()) == "赞:0 | 评论:1";
    return false;
  }));
  nav->popToRootViewController(false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  signIn(imseed::kLi);
  page = openDetail("50001", 1);
  ASSERT_EQ(page->tableDataSource().size(), 1);
  ASSERT_EQ(page->tableDataSource().at(0).messageBody()->posterReplies.size(), 1);
  page->clickRichText(0, 0);
  ASSERT_TRUE(page->replyView());
  page->replyView()->setText("谢谢");
  page->replyView()->sendAction();
  ASSERT_TRUE(until([&] { return page->PLArray().size() == 2 && !page->isBusy(); }));
  EXPECT_EQ(writers(page), (QStringList{imseed::kZhang.cruID, imseed::kLi.cruID}));
  const WFReplyBody reply = page->tableDataSource().at(0).messageBody()->posterReplies.at(1);
  EXPECT_EQ(reply.repliedUserID, imseed::kZhang.cruID);
  Screenshots::keep(window->grab().toImage(), "post-detail-comments.png");
}

TEST_F(DetailEndToEndTest, AFriendsOnlyPostOpensWithTheContactsInIds) {
  signIn(imseed::kLi);
  WXViewDetailController *page = openDetail("50004", 0);
  // No messaging session here: the contact fetch fails and her own id goes alone.
  EXPECT_EQ(page->buddynames(), QLatin1Char(',') + imseed::kLi.cruID);
  EXPECT_EQ(page->para().value("type").toString(), "7");
  EXPECT_EQ(page->dataSource().value("ID").toInt(), 50004);
}

// 李娜 deletes her post while 张伟 writes a comment on it: the comment is
// refused, he reads why in the host's words, and keeps what he wrote.
TEST_F(DetailEndToEndTest, ACommentOnAPostDeletedMeanwhileSaysWhyAndKeepsItsText) {
  signIn(imseed::kZhang);
  WXViewDetailController *page = openDetail("50001", 1);
  ASSERT_EQ(page->dataSource().value("ID").toInt(), 50001);
  page->replyMessage();
  ASSERT_TRUE(page->replyView());
  page->replyView()->setText("这条还在吗");

  httplib::Client http("127.0.0.1", standin->httpPort());
  const std::string liToken = imseed::mintToken(*standin, imseed::kLi.cruID).toStdString();
  const auto deleted =
      http.Post(Standin::apiPrefix() + "API/DeleteSincerityRing", {{"token", liToken}}, httplib::Params{{"ID", "50001"}});
  ASSERT_TRUE(deleted && deleted->body.find("\"Result\":1") != std::string::npos);

  page->replyView()->sendAction();
  const auto hints = [&] {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) out << h->caption();
    return out;
  };
  ASSERT_TRUE(until([&] { return !hints().isEmpty(); }));
  EXPECT_EQ(hints(), QStringList{"该动态已被删除或不再对你可见"});
  ASSERT_TRUE(page->replyView());
  EXPECT_EQ(page->replyView()->text(), "这条还在吗");
}

}  // namespace detailendtoend
