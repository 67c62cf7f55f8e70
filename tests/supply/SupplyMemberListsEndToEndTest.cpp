// The member's lists against the in-process stand-in: 张伟 finds his new
// supply under "我的供给" and deletes it; a post of 李娜 he collected shows
// under "我的收藏" until he undoes the favourite and pulls down; the posts
// pushed to him are others' posts near his last position. Publishing and the
// detail's favourite button come with their own pages: here the post is
// stored and collected through the stand-in's kit. With UI_SCREENSHOT_DIR
// set, the three pages are kept as pictures.
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <memory>

#include "AlertController.h"
#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "Clock.h"
#include "HostConfig.h"
#include "LoginManager.h"
#include "LoginService.h"
#include "MyCollectViewController.h"
#include "MyPublishedViewController.h"
#include "NavigationController.h"
#include "OperationQueue.h"
#include "PullRefresh.h"
#include "PushToMeViewController.h"
#include "Screenshots.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "StandinStore.h"
#include "SupplyStandinFixture.h"
#include "StatusHud.h"
#include "SupplyAndDemandTable.h"
#include "SupplyKit.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Value.h"
#include "WebRequest.h"
#include "Window.h"

namespace {

QList<QString> listIdsIn(const QVariantList &posts) {
  QList<QString> out;
  for (const QVariant &v : posts) out << Value::str(v.toMap().value(QStringLiteral("ID")));
  return out;
}

class SupplyMemberListsEndToEndTest : public SupplyStandinFixture {
 protected:
  void SetUp() override {
    SupplyStandinFixture::SetUp();
    signIn("13800138001", "zhangwei123");
  }

  template <typename Page>
  Page *open(Page *page) {
    hubNav->pushViewController(page, false);
    page->loadViewIfNeeded();
    EXPECT_TRUE(waitIdle());
    return page;
  }

  void back() {
    hubNav->popViewController(false);
    EXPECT_TRUE(waitIdle()) << "the requests of the page below answered";
  }

  QImage grab() const { return window->grab().toImage(); }

};

TEST_F(SupplyMemberListsEndToEndTest, AnOwnSupplyIsListedThenDeleted) {
  // 张伟's new supply, stored as the publish route stores it.
  const QString id = QStringLiteral("990001");
  standin->store().update(supplykit::kSupplyDocument, [&](QJsonObject &doc) {
    QJsonArray posts = doc.value(QStringLiteral("posts")).toArray();
    posts.append(QJsonObject{{"ID", 990001}, {"CRUID", "100231"}, {"yl3", "张伟"}, {"Title", "供应办公桌椅"},
                             {"Content", "九成新办公桌椅一批，自提。"}, {"yl1", 1}, {"yl2", "13800138001"},
                             {"keyword", "办公,桌椅"}, {"lat", 39.9087}, {"lng", 116.3975},
                             {"dataPublishPoint", "116.3975,39.9087"}, {"HeadImg", "Upload/Head/100231.jpg"},
                             {"Img", ""}, {"createdAt", kSupplyStart + 60}});
    doc.insert(QStringLiteral("posts"), posts);
    return true;
  });

  auto *mine = new MyPublishedViewController;
  mine->setTitle(QStringLiteral("我的供给"));
  mine->setMyPublishType(0);
  open(mine);
  ASSERT_FALSE(mine->supplyOrDemandArr().isEmpty());
  EXPECT_EQ(listIdsIn(mine->supplyOrDemandArr()).first(), id);
  for (const QVariant &v : mine->supplyOrDemandArr()) {
    EXPECT_EQ(Value::str(v.toMap().value("CRUID")), "100231");
    EXPECT_EQ(Value::intValue(v.toMap().value("yl1")), 1);
  }
  Screenshots::keep(grab(), "supply-my-posts.png");

  const int before = int(mine->supplyOrDemandArr().size());
  mine->commitEditingStyle(mine->supplyOrDemandTable(), ui::TableViewCell::EditingStyle::Delete, ui::IndexPath{0, 0});
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(mine->supplyOrDemandArr().size(), before - 1);
  EXPECT_FALSE(listIdsIn(mine->supplyOrDemandArr()).contains(id));
  EXPECT_TRUE(supplykit::storedPost(standin->store(), id).isEmpty());
  // Pulled again, it stays gone.
  PullRefresh::of(mine->supplyOrDemandTable())->beginPullDown();
  ASSERT_TRUE(waitIdle());
  EXPECT_FALSE(listIdsIn(mine->supplyOrDemandArr()).contains(id));
  back();
}

TEST_F(SupplyMemberListsEndToEndTest, ACollectedPostShowsUntilTheFavouriteIsUndone) {
  // One of 李娜's demands; collected as the detail's favourite button keeps it.
  QString theirs;
  for (const QJsonValue &v : standin->store().document(supplykit::kSupplyDocument).value("posts").toArray()) {
    const QJsonObject p = v.toObject();
    if (p.value("CRUID").toVariant().toString() == "1002417" && p.value("yl1").toInt() != 1) {
      theirs = p.value("ID").toVariant().toString();
      break;
    }
  }
  ASSERT_FALSE(theirs.isEmpty());
  ASSERT_TRUE(supplykit::setCollected(standin->store(), "100231", theirs, true));

  auto *favourites = open(new MyCollectViewController);
  EXPECT_EQ(listIdsIn(favourites->dataSource()), QList<QString>{theirs});
  EXPECT_FALSE(ui::StatusHud::isVisible());
  Screenshots::keep(grab(), "supply-favourites.png");

  ASSERT_TRUE(supplykit::setCollected(standin->store(), "100231", theirs, false));
  // Until a pull-down the page keeps what it showed.
  EXPECT_EQ(listIdsIn(favourites->dataSource()), QList<QString>{theirs});
  PullRefresh::of(favourites->tableView())->beginPullDown();
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(favourites->dataSource().isEmpty());
  back();
}

TEST_F(SupplyMemberListsEndToEndTest, PushedPostsAreOthersNearTheLastPosition) {
  standin->store().update(QStringLiteral("points"), [](QJsonObject &doc) {
    doc.insert(QStringLiteral("100231"), QJsonObject{{"lat", 39.9087}, {"lng", 116.3975}, {"sType", "1"}});
    return true;
  });
  auto *pushed = open(new PushToMeViewController);
  ASSERT_FALSE(pushed->supplyOrDemandArr().isEmpty());
  EXPECT_TRUE(pushed->supplyAndDemandTable()->isVisible());
  for (const QVariant &v : pushed->supplyOrDemandArr())
    EXPECT_NE(Value::str(v.toMap().value("CRUID")), "100231");
  pushed->supplyOrDemandCellPressedWithRow(0);
  EXPECT_TRUE(waitIdle()) << "the pressed post's requests answered";
  Screenshots::keep(grab(), "supply-pushed.png");
  back();
}

}  // namespace
