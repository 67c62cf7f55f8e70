// Publishing against the in-process stand-in: 张伟 fills the form, adds two
// pictures and submits; both pictures upload, the post is stored in his name
// with the pictures in strip order, and the form closes.
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "AlertController.h"
#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "HostConfig.h"
#include "LoginManager.h"
#include "LoginService.h"
#include "MediaInfo.h"
#include "NavigationController.h"
#include "OperationQueue.h"
#include "PublishSupplyAndDemandViewController.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "StandinStore.h"
#include "SupplyStandinFixture.h"
#include "StatusHud.h"
#include "SupplyKit.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Value.h"
#include "WebRequest.h"
#include "Window.h"

namespace {

class SupplyPublishEndToEndTest : public SupplyStandinFixture {
 protected:
};

TEST_F(SupplyPublishEndToEndTest, AMemberPublishesWithTwoPictures) {
  signIn("13800138001", "zhangwei123");
  QPointer<PublishSupplyAndDemandViewController> form = PublishSupplyAndDemandViewController::initWithData(
      {QVariantMap{{"id", "5"}, {"name", "餐饮食品"}}});
  hubNav->pushViewController(form, false);
  form->loadViewIfNeeded();
  settle();
  form->needButton()->click();
  form->titleTaextField()->setText(QStringLiteral("求购有机大米"));
  form->detailtextView()->setPlainText(QStringLiteral("长期求购东北有机大米，量大从优。"));
  form->didSelectRow(form->picker(), 0, 0);
  form->didChooseAddress(QStringLiteral("北京市"), QStringLiteral("北京市东城区东长安街"), 39.9087, 116.3975);
  form->didFinishEditWithString(QStringLiteral("大米,有机"));
  // A tall and a wide picture: the stored sizes tell them apart.
  QImage tall(30, 60, QImage::Format_RGB32), wide(80, 40, QImage::Format_RGB32);
  tall.fill(Qt::red);
  wide.fill(Qt::blue);
  form->didFinishSelectedImages({MediaInfo::infoForCameraImage(tall), MediaInfo::infoForCameraImage(wide)});
  form->submiteButtonPressed();
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    settle();
    return hubNav->topViewController() != form.data();
  }, 15000));

  const QJsonObject post =
      standin->store().document(supplykit::kSupplyDocument).value("posts").toArray().at(0).toObject();
  EXPECT_EQ(post.value("CRUID").toString(), "100231");
  EXPECT_EQ(post.value("Title").toString(), "求购有机大米");
  EXPECT_EQ(post.value("yl1").toInt(), 2);
  EXPECT_EQ(post.value("yl5").toString(), "5");
  EXPECT_EQ(post.value("keyword").toString(), "大米,有机");
  const QStringList pictures = post.value("Img").toString().split(',', Qt::SkipEmptyParts);
  ASSERT_EQ(pictures.size(), 2);
  // Taller than wide first, as on the strip.
  const QStringList first = pictures.at(0).split('#'), second = pictures.at(1).split('#');
  ASSERT_EQ(first.size(), 3);
  ASSERT_EQ(second.size(), 3);
  EXPECT_GT(first.at(2).toInt(), first.at(1).toInt());
  EXPECT_LT(second.at(2).toInt(), second.at(1).toInt());
}

}  // namespace
