// Two seed members against the in-process stand-in: 张伟 likes 李娜's post in
// 圈友动态, refreshes and sees the host's count; 李娜 sees the same count.
// 李娜 then follows 刘洋 from a row and reads 我的关注: his public post is
// there, his friends-only post is not (she is not his friend).
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "AlertController.h"
#include "ApiRequestHandle.h"
#include "FollowedIdList.h"
#include "ImSeedSession.h"
#include "LoginManager.h"
#include "LoginService.h"
#include "NavigationController.h"
#include "PullRefresh.h"
#include "Screenshots.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "StandinStore.h"
#include "StandinWindowFixture.h"
#include "StatusHud.h"
#include "StatusPostItem.h"
#include "TableView.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Value.h"
#include "WXViewController.h"
#include "YMTableViewCell.h"
#include "Window.h"

namespace feedendtoend {

class FeedEndToEndTest : public StandinWindowFixture {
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

  WXViewController *openFeed(int kind) {
    auto *vc = WXViewController::initWithWXControllerType(kind, "");
    nav->pushViewController(vc, false);
    vc->loadViewIfNeeded();
    EXPECT_TRUE(until([&] { return !vc->isLoading() && !vc->dataSource().isEmpty(); }));
    return vc;
  }

  static int rowOf(WXViewController *vc, int id) {
    for (int i = 0; i < vc->dataSource().size(); ++i)
      if (vc->dataSource().at(i).toMap().value("ID").toInt() == id) return i;
    return -1;
  }
  static QList<int> ids(WXViewController *vc) {
    QList<int> out;
    for (const QVariant &v : vc->dataSource()) out << v.toMap().value("ID").toInt();
    return out;
  }

};

TEST_F(FeedEndToEndTest, ALikeReachesTheHostAndAFriendsOnlyPostStaysWithFriends) {
  signIn(imseed::kZhang);
  WXViewController *zhang = openFeed(WXViewController::kCircleFriendsFeed);
  int row = rowOf(zhang, 50001);
  ASSERT_GE(row, 0);
  EXPECT_EQ(zhang->getZandPLNumberStr(zhang->dataSource().at(row).toMap()), "赞:0 | 评论:0");
  zhang->setSelectedRow(row);
  zhang->operationChosen(1);
  EXPECT_TRUE(zhang->contentDataSource().at(row)->isFavour);
  // The like and the withdrawal of a dislike that follows it: the withdrawal
  // is sent as the like's reply is handled, so once nothing is out both came.
  ASSERT_TRUE(waitIdle(20000));
  PullRefresh::of(zhang->mainTable())->beginPullDown();
  ASSERT_TRUE(until([&] { return !zhang->isLoading(); }));
  row = rowOf(zhang, 50001);
  ASSERT_GE(row, 0);
  const QVariantList likers = StatusPostItem::jsonList(zhang->dataSource().at(row).toMap().value("yl0"));
  ASSERT_EQ(likers.size(), 1);
  EXPECT_EQ(Value::text(likers.first().toMap().value("CRUID")), imseed::kZhang.cruID);
  EXPECT_TRUE(zhang->contentDataSource().at(row)->isFavour);
  Screenshots::keep(window->grab().toImage(), "moments-circle-feed-liked.png");
  nav->popToRootViewController(false);

  signIn(imseed::kLi);
  WXViewController *li = openFeed(WXViewController::kCircleFriendsFeed);
  row = rowOf(li, 50001);
  ASSERT_GE(row, 0);
  EXPECT_EQ(li->getZandPLNumberStr(li->dataSource().at(row).toMap()), "赞:1 | 评论:0");
  EXPECT_FALSE(li->contentDataSource().at(row)->isFavour);

  // She follows 刘洋 from his public post's row.
  const int liu = rowOf(li, 50008);
  ASSERT_GE(liu, 0);
  auto *cell = static_cast<YMTableViewCell *>(li->cellForRowAtIndexPath(li->mainTable(), {0, liu}));
  ASSERT_FALSE(cell->attentionButton()->isHidden());
  ASSERT_FALSE(cell->attentionButton()->isSelected());
  cell->attentionButtonPressed();
  ASSERT_TRUE(until([] { return FollowedIdList::contains(imseed::kLiu.cruID); }));

  li->selectButtonAction();
  ASSERT_TRUE(until([&] { return li->selectMenuView() != nullptr; }));
  li->cellDidSelectedWithIndex(2, QStringLiteral("我的关注"));
  ASSERT_TRUE(until([&] { return li->ViewControllerType() == WXViewController::kFollowedFeed && !li->isLoading(); }));
  EXPECT_EQ(ids(li), QList<int>{50008});
}

}  // namespace feedendtoend

namespace feedendtoend {

// A double click on a row's 关注 against a host that answers before the
// second click lands: one change, so the member is still following, on the
// host and on the row, whichever cell the refilled table gives the row.
TEST_F(FeedEndToEndTest, ADoubleClickOnFollowLeavesThePosterFollowed) {
  signIn(imseed::kZhang);
  WXViewController *zhang = openFeed(WXViewController::kCircleFriendsFeed);
  const int row = rowOf(zhang, 50008);
  ASSERT_GE(row, 0) << "刘洋's public post is in the feed";
  auto button = [&]() -> ui::Button * {
    zhang->mainTable()->scrollToRowAtIndexPath({0, row}, ui::TableView::ScrollPosition::Middle);
    auto *cell = qobject_cast<YMTableViewCell *>(zhang->mainTable()->cellForRowAtIndexPath({0, row}));
    return cell ? cell->attentionButton() : nullptr;
  };
  auto followed = [&] {
    return std::as_const(standin->store())
        .document(QStringLiteral("follows"))
        .value(imseed::kZhang.cruID)
        .toArray()
        .contains(QJsonValue(QString::fromLatin1(imseed::kLiu.cruID)));
  };
  ASSERT_NE(button(), nullptr);
  ASSERT_FALSE(button()->isSelected());
  ASSERT_FALSE(followed());
  doubleClickAnsweredBetween([&] { QTest::mouseClick(button(), Qt::LeftButton); }, followed);
  EXPECT_TRUE(followed()) << "still following on the host";
  EXPECT_TRUE(FollowedIdList::contains(imseed::kLiu.cruID));
  ASSERT_NE(button(), nullptr);
  EXPECT_TRUE(button()->isSelected()) << "and the row says so";
}

}  // namespace feedendtoend
