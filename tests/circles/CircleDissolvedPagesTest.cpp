// 王芳 dissolves 诚信圈·北京 on her phone while 刘洋, a member, reads a post
// of it or its album: what he meets next says the host's words of a gone
// circle ("该圈子不存在或已解散"), not those of a failed network, with none of
// the circle's old posts under them, and 好的 takes him back. Each case a
// suite of its own: a stand-in on which the circle was not dissolved yet.
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include "AlertController.h"
#include "CircleEndToEndFixture.h"
#include "CircleIntoViewController.h"
#include "CircleShuoShuoDetailAndPLViewController.h"
#include "IntoCircleHeaderCell.h"
#include "NavigationBar.h"
#include "PicturesViewController.h"
#include "PullRefresh.h"
#include "ShownAlerts.h"

namespace {

const QString kGone = QStringLiteral("该圈子不存在或已解散");

class CircleDissolvedPostTest : public CircleEndToEndSuite {
 protected:
  // 刘洋 on the circle's page, with its posts shown, above a page of his own.
  CircleIntoViewController *openCircle() {
    ImClient &liu = messaging(imseed::kLiu);
    actAs(imseed::kLiu, liu);
    beneath = new ui::ViewController;
    hubNav->pushViewController(beneath, false);
    auto *circle = CircleIntoViewController::initWIthCircle({{"ID", "301"}, {"qName", "诚信圈·北京"}});
    hubNav->pushViewController(circle, false);
    circle->loadViewIfNeeded();
    EXPECT_TRUE(until([&] { return !circle->dataSource().isEmpty() && !ui::StatusHud::isVisible(); }));
    return circle;
  }
  void dissolve() {
    httplib::Client http("127.0.0.1", standin->httpPort());
    const httplib::Headers headers{{"token", imseed::apiToken(standin->httpPort(), imseed::kWang).toStdString()}};
    const auto res = http.Post(Standin::apiPrefix() + "API/JieSanCircles", headers,
                               httplib::Params{{"mcid", "301"}, {"Cruid", imseed::kWang.cruID}});
    ASSERT_TRUE(res && res->status == 200);
    ASSERT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt(), 1);
  }
  void tapBack() {
    QPushButton *back = hubNav->navigationBar()->backButton();
    ASSERT_TRUE(back && back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
  }
  // The circle page, on the way back, says the host's words over no post;
  // 好的 leaves it too.
  void circlePageSaysItIsGone(CircleIntoViewController *circle) {
    ASSERT_TRUE(until([&] { return !ShownAlerts::messages().isEmpty(); }))
        << "the circle page said nothing; on " << hubNav->topViewController()->title().toStdString();
    EXPECT_EQ(ShownAlerts::messages(), QStringList{kGone});
    EXPECT_EQ(hubNav->topViewController(), circle);
    EXPECT_EQ(circle->tableView()->numberOfRowsInSection(1), 0) << "pinned posts under the alert";
    EXPECT_EQ(circle->tableView()->numberOfRowsInSection(2), 0) << "posts under the alert";
    ShownAlerts::tapFirstButtons();
    EXPECT_TRUE(until([&] { return hubNav->topViewController() == beneath; }));
  }

  ui::ViewController *beneath = nullptr;
};

TEST_F(CircleDissolvedPostTest, BackFromAPostTheCirclePageSaysItIsGone) {
  CircleIntoViewController *circle = openCircle();
  tapRow(circle->tableView(), {2, 0});
  auto *post = qobject_cast<CircleShuoShuoDetailAndPLViewController *>(hubNav->topViewController());
  ASSERT_NE(post, nullptr);
  ASSERT_TRUE(until([&] { return !post->sourceDataDic().isEmpty() && !ui::StatusHud::isVisible(); }));

  dissolve();
  tapBack();
  circlePageSaysItIsGone(circle);
}

class CircleDissolvedAlbumTest : public CircleDissolvedPostTest {};

TEST_F(CircleDissolvedAlbumTest, TheAlbumSaysItIsGoneAndSoDoesTheCirclePageBelow) {
  CircleIntoViewController *circle = openCircle();
  auto *header = qobject_cast<IntoCircleHeaderCell *>(circle->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(header, nullptr);
  QTest::mouseClick(header->picturesButton(), Qt::LeftButton);
  auto *album = qobject_cast<PicturesViewController *>(hubNav->topViewController());
  ASSERT_NE(album, nullptr);
  ASSERT_TRUE(until([&] { return album->noDataLabel()->isVisible() && !ui::StatusHud::isVisible(); }));

  dissolve();
  PullRefresh::of(album->picturesCollectionView())->beginPullDown();
  ASSERT_TRUE(until([] { return !ui::AlertController::visibleAlertControllers().isEmpty(); }))
      << "the album said nothing";
  ui::AlertController *alert = ui::AlertController::visibleAlertControllers().last();
  EXPECT_EQ(alert->message(), kGone);
  EXPECT_FALSE(album->noDataLabel()->isVisible()) << "an invitation to upload into a gone circle";
  ASSERT_TRUE(alert->tapButton("好的"));
  circlePageSaysItIsGone(circle);
}

}  // namespace
