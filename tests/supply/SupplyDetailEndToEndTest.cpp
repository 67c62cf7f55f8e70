// The post page against the in-process stand-in with its seed posts and
// their seeded likes and comments: 张伟 opens 刘洋's post with four pictures,
// sees the likers, comments and the poster's reply, and opens the place on
// the location page. With UI_SCREENSHOT_DIR set, both pages are kept.
#include <QApplication>
#include <QNetworkReply>
#include <QTest>
#include <QTextEdit>
#include <memory>

#include "AlertController.h"
#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "AttLabel.h"
#include "EmojiKeyboard.h"
#include "GeoMapView.h"
#include "Keyboard.h"
#include "HostConfig.h"
#include "LoginManager.h"
#include "LoginService.h"
#include "MapPointMarker.h"
#include "NavigationController.h"
#include "OperationQueue.h"
#include "RemoteImage.h"
#include "Screenshots.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "SupplyStandinFixture.h"
#include "StatusHud.h"
#include "SupplyCommentCell.h"
#include "SupplyDetailViewController.h"
#include "SupplyGiveYesCell.h"
#include "SupplyImgsCell.h"
#include "SupplyOrDemandAddressViewController.h"
#include "SupplyPictureButton.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Value.h"
#include "WebRequest.h"
#include "Window.h"

namespace {

class SupplyDetailEndToEndTest : public SupplyStandinFixture {
 protected:
};

TEST_F(SupplyDetailEndToEndTest, ASeedMemberOpensAPostWithPicturesLikersAndReplies) {
  signIn("13800138001", "zhangwei123");
  ui::Keyboard::install();
  // The list record as the home hands it on: 刘洋's supply 5039.
  auto *detail = new SupplyDetailViewController;
  detail->setSupplyDic({{"ID", 5039}, {"yl1", 1}, {"CRUID", "100264"}, {"HeadImg", "Upload/Head/100264.jpg"}});
  hubNav->pushViewController(detail, false);
  detail->loadViewIfNeeded();
  ASSERT_TRUE(waitIdle());

  EXPECT_EQ(detail->title(), "供应详情");
  const QVariantMap post = detail->supplyDetailDic();
  ASSERT_FALSE(post.isEmpty());
  EXPECT_EQ(Value::str(post.value("yl3")), "刘洋");
  EXPECT_EQ(Value::intValue(post.value("sex")), 1) << "a man in the detail's terms";
  EXPECT_EQ(detail->giveYesArray().size(), 4);
  EXPECT_EQ(detail->PLMutableArr().size(), 3);
  EXPECT_EQ(detail->actionMutableArr().value(0).toInt(), 4);
  EXPECT_EQ(detail->supplyDetailFooterView()->supplyDic().value("yl3"), "刘洋");

  ui::TableView *table = detail->supplyDetailTabel();
  auto *pictures = qobject_cast<SupplyImgsCell *>(table->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(pictures, nullptr);
  EXPECT_GT(table->rectForRowAtIndexPath({0, 1}).height(), 0);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pictures->button(i)->isVisibleTo(pictures)) << i;
  EXPECT_FALSE(pictures->button(4)->isVisibleTo(pictures));
  auto *likers = qobject_cast<SupplyGiveYesCell *>(table->cellForRowAtIndexPath({2, 1}));
  ASSERT_NE(likers, nullptr);
  EXPECT_EQ(likers->giveYesArr().size(), 4);
  // The poster answered the first comment.
  const QVariantMap reply = detail->PLMutableArr().value(1).toMap();
  EXPECT_EQ(Value::str(reply.value("DiscussCRUID")), "100264");
  EXPECT_EQ(Value::str(reply.value("byDiscussCRUName")),
            Value::str(detail->PLMutableArr().value(0).toMap().value("DiscussCRUName")));
  EXPECT_TRUE(SupplyCommentCell::textForComment(reply).contains("回复"));
  EXPECT_TRUE(TestSupport::waitUntil([] { return RemoteImage::pendingDownloads() == 0; }))
      << "the pictures downloaded before the page is kept";
  settle();
  Screenshots::keep(window->grab().toImage(), "supply-detail.png");

  // Answering another member's comment on the emoji keyboard.
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get())) << "the window active";
  int others = 0;  // the first comment not 张伟's own
  while (Value::str(detail->PLMutableArr().value(others).toMap().value("DiscussCRUID")) == "100231") ++others;
  ASSERT_LT(others, detail->PLMutableArr().size());
  detail->didSelectRowAtIndexPath(table, {3, others});
  detail->emojiBtnPressed();
  detail->onEmojiPicked(QString::fromUtf8("\xF0\x9F\x98\x80"));
  settle();
  EXPECT_EQ(detail->sendType(), 1);
  EXPECT_TRUE(detail->isEmojiView()->isVisible());
  Screenshots::keep(window->grab().toImage(), "supply-detail-comment.png");
  detail->chatView()->PLTF()->clearFocus();
  settle();

  detail->didSelectRowAtIndexPath(table, {1, 1});
  settle();
  auto *location = qobject_cast<SupplyOrDemandAddressViewController *>(hubNav->topViewController());
  ASSERT_NE(location, nullptr);
  ASSERT_NE(location->annotation(), nullptr);
  EXPECT_DOUBLE_EQ(location->annotation()->coordinate().latitude, 39.909764);
  EXPECT_DOUBLE_EQ(location->annotation()->coordinate().longitude, 116.406377);
  EXPECT_DOUBLE_EQ(location->mapView()->zoom(), 17);
  Screenshots::keep(window->grab().toImage(), "supply-location.png");
}

}  // namespace
