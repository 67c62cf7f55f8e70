// Publishing against the in-process stand-in: 张伟 fills the form, adds two
// pictures and submits; both pictures upload, the post is stored in his name
// with the pictures in strip order, the form closes and his position is
// reported with type "3". The new post then heads the home's list, has its
// pin on the map and opens with both pictures in the order picked.
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "AlertController.h"
#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "HostConfig.h"
#include "LoginManager.h"
#include "LoginService.h"
#include "LocationManager.h"
#include "MYPointAnnotation.h"
#include "MediaInfo.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "OperationQueue.h"
#include "PublishSupplyAndDemandViewController.h"
#include "RemoteImage.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "StandinRequestLog.h"
#include "StandinStore.h"
#include "SupplyStandinFixture.h"
#include "StatusHud.h"
#include "SupplyDetailViewController.h"
#include "SupplyImgsCell.h"
#include "SupplyKit.h"
#include "SupplyPictureButton.h"
#include "SupplysAndDemandsViewController.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "UnnamedUploads.h"
#include "Value.h"
#include "WebRequest.h"
#include "Window.h"

namespace {

class SupplyPublishEndToEndTest : public SupplyStandinFixture {
 protected:
  SupplyPublishEndToEndTest() : SupplyStandinFixture(true) {}

  // Runs queued work without moving the clock: the position report repeats
  // itself (type "1") after a while of app time, and requests time out on it.
  static void pump() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) out << h->caption();
    return out;
  }

  // The form as 张伟 opens it, filled in with a tall red and a wide blue
  // picture: the stored sizes tell them apart.
  PublishSupplyAndDemandViewController *openFilledForm(const QString &title) {
    auto *form = PublishSupplyAndDemandViewController::initWithData({QVariantMap{{"id", "5"}, {"name", "餐饮食品"}}});
    hubNav->pushViewController(form, false);
    form->loadViewIfNeeded();
    settle();
    form->needButton()->click();
    form->titleTaextField()->setText(title);
    form->detailtextView()->setPlainText(QStringLiteral("长期求购东北有机大米，量大从优。"));
    form->didSelectRow(form->picker(), 0, 0);
    form->didChooseAddress(QStringLiteral("北京市"), QStringLiteral("北京市东城区东长安街"), 39.9087, 116.3975);
    form->didFinishEditWithString(QStringLiteral("大米,有机"));
    QImage tall(30, 60, QImage::Format_RGB32), wide(80, 40, QImage::Format_RGB32);
    tall.fill(Qt::red);
    wide.fill(Qt::blue);
    form->didFinishSelectedImages({MediaInfo::infoForCameraImage(tall), MediaInfo::infoForCameraImage(wide)});
    return form;
  }

  // 张伟's filled form sent with a title the host refuses for a word: the
  // form, still open with the refusal's hint shown; null (with the test
  // failed) otherwise.
  PublishSupplyAndDemandViewController *refusedForAWord() {
    signIn("13800138001", "zhangwei123");
    if (HasFatalFailure()) return nullptr;
    QPointer<PublishSupplyAndDemandViewController> form = openFilledForm(QStringLiteral("代开发票"));
    LocationManager::simulatePosition(39.9087, 116.3975);
    QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
    const bool refused = TestSupport::waitUntil([&] {
      pump();
      return hints().contains(QStringLiteral("标题或内容或关键字包含敏感词汇，发布失败"));
    }, 15000);
    if (!refused || !waitIdle() || hubNav->topViewController() != form.data()) {
      ADD_FAILURE() << "not refused for the word; hints: " << hints().join('|').toStdString();
      return nullptr;
    }
    return form;
  }

  // Clicks 发布 and waits for "发布成功" and the form to close.
  [[nodiscard]] bool publishes(QPointer<PublishSupplyAndDemandViewController> form) {
    QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
    bool published = false;
    const bool closed = TestSupport::waitUntil([&] {
      pump();
      published = published || hints().contains(QStringLiteral("发布成功"));
      return published && hubNav->topViewController() != form.data();
    }, 15000);
    if (!closed)
      ADD_FAILURE() << "waited for 发布成功 and the form to close; hints: " << hints().join('|').toStdString()
                    << " alerts: " << ShownAlerts::messages().join('|').toStdString();
    return closed && waitIdle();
  }

  // The two pictures the newest post's page shows, by hue: "red", "blue" or "other".
  QStringList newestPostsPictures() {
    const QJsonObject post =
        standin->store().document(supplykit::kSupplyDocument).value("posts").toArray().at(0).toObject();
    auto *detail = new SupplyDetailViewController;
    detail->setSupplyDic(post.toVariantMap());
    hubNav->pushViewController(detail, false);
    detail->loadViewIfNeeded();
    if (!waitIdle()) return {"the post's page did not load"};
    auto *cell = qobject_cast<SupplyImgsCell *>(detail->supplyDetailTabel()->cellForRowAtIndexPath({0, 1}));
    if (!cell) return {"no picture row"};
    // Without moving the clock: a download outrun by it would time out. A
    // picture that is neither red nor blue is there once no download is left.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
      pump();
      return RemoteImage::pendingDownloads() == 0 && hueAtCentre(cell->button(0)->backgroundImage()) != "other" &&
             hueAtCentre(cell->button(1)->backgroundImage()) != "other";
    })) << "both pictures shown";
    return {hueAtCentre(cell->button(0)->backgroundImage()), hueAtCentre(cell->button(1)->backgroundImage())};
  }

  // Red above the others, or blue above the others, at a picture's centre.
  static QString hueAtCentre(const QImage &img) {
    if (img.isNull()) return "none";
    const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
    if (c.red() > 150 && c.blue() < 100) return "red";
    if (c.blue() > 150 && c.red() < 100) return "blue";
    return "other";
  }
};

TEST_F(SupplyPublishEndToEndTest, AMemberPublishesWithTwoPictures) {
  signIn("13800138001", "zhangwei123");
  QPointer<PublishSupplyAndDemandViewController> form = openFilledForm(QStringLiteral("求购有机大米"));
  LocationManager::simulatePosition(39.9087, 116.3975);
  form->submiteButtonPressed();
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return hubNav->topViewController() != form.data();
  }, 15000));
  // The position is reported with type "3" once the post is out.
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return standin->store().document("points").contains("100231");
  }, 5000));
  const QJsonObject point = standin->store().document("points").value("100231").toObject();
  EXPECT_EQ(point.value("sType").toString(), "3");
  EXPECT_NEAR(point.value("lat").toDouble(), 39.9087, 1e-6);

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
  const QVariant newId = post.value("ID").toVariant();

  // The home lists it first (newest first) and pins it on the map.
  auto *home = new SupplysAndDemandsViewController;
  hubNav->pushViewController(home, false);
  home->loadViewIfNeeded();
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return !home->supplyOrDemandArr().isEmpty();
  }));
  ASSERT_TRUE(waitIdle());
  const QVariantMap listed = home->supplyOrDemandArr().at(0).toMap();
  EXPECT_EQ(Value::str(listed.value("ID")), newId.toString());
  EXPECT_EQ(Value::str(listed.value("Title")), "求购有机大米");
  int pins = 0;
  for (const auto &a : home->mapAnnotations()) {
    if (Value::str(a->info().value("ID")) != newId.toString()) continue;
    ++pins;
    EXPECT_NEAR(a->coordinate().latitude, 39.9087, 1e-6);
    EXPECT_NEAR(a->coordinate().longitude, 116.3975, 1e-6);
  }
  EXPECT_EQ(pins, 1);

  // Its page shows the two pictures, red then blue, as they were picked.
  auto *detail = new SupplyDetailViewController;
  detail->setSupplyDic(listed);
  hubNav->pushViewController(detail, false);
  detail->loadViewIfNeeded();
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(Value::str(detail->supplyDetailDic().value("ID")), newId.toString());
  auto *cell = qobject_cast<SupplyImgsCell *>(detail->supplyDetailTabel()->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->button(0)->isVisibleTo(cell));
  EXPECT_TRUE(cell->button(1)->isVisibleTo(cell));
  EXPECT_FALSE(cell->button(2)->isVisibleTo(cell));
  // Without moving the clock: a download outrun by it would time out.
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return RemoteImage::pendingDownloads() == 0 && hueAtCentre(cell->button(0)->backgroundImage()) != "other" &&
           hueAtCentre(cell->button(1)->backgroundImage()) != "other";
  })) << RemoteImage::pendingDownloads() << " " << hueAtCentre(cell->button(0)->backgroundImage()).toStdString() << " "
      << hueAtCentre(cell->button(1)->backgroundImage()).toStdString();
  EXPECT_EQ(hueAtCentre(cell->button(0)->backgroundImage()), "red");
  EXPECT_EQ(hueAtCentre(cell->button(1)->backgroundImage()), "blue");
}

}  // namespace

namespace {

// A post refused for a word, published without it: 发布 names the pictures
// uploaded for the refused try and uploads nothing, and the post shows them.
TEST_F(SupplyPublishEndToEndTest, APostPublishedAfterARefusalNamesTheSameUploads) {
  QPointer<PublishSupplyAndDemandViewController> form = refusedForAWord();
  ASSERT_NE(form.data(), nullptr);
  const QStringList uploaded = form->imgPaths();
  ASSERT_EQ(uploaded.size(), 2);

  StandinRequestLog log;
  for (int i = 0; i < 3; ++i) settle();  // the refusal's hint runs out
  form->titleTaextField()->setText(QStringLiteral("求购有机大米"));
  ASSERT_TRUE(publishes(form));
  EXPECT_EQ(log.countOnce("SupplyDemand_Add"), 1);
  EXPECT_EQ(log.count("home/Upload"), 0);
  const QJsonObject post =
      standin->store().document(supplykit::kSupplyDocument).value("posts").toArray().at(0).toObject();
  EXPECT_EQ(post.value("Img").toString(), uploaded.join(','));
  EXPECT_EQ(newestPostsPictures().join(QLatin1Char(',')).toStdString(), "red,blue");
}

// A post refused for a word, published again two hours on without it (the
// host's sweep ran meanwhile): the host answers that the pictures are gone,
// and the next 发布 uploads them again; the post shows the member's own
// pictures.
TEST_F(SupplyPublishEndToEndTest, APostPublishedAgainHoursAfterARefusalShowsTheMembersPictures) {
  QPointer<PublishSupplyAndDemandViewController> form = refusedForAWord();
  ASSERT_NE(form.data(), nullptr);
  clock->advance(2 * 3600);
  unnameduploads::sweep(standin->store());
  for (int i = 0; i < 3; ++i) settle();  // the refusal's hint runs out
  form->titleTaextField()->setText(QStringLiteral("求购有机大米"));
  {
    StandinRequestLog log;
    QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
      pump();
      return ShownAlerts::messages().contains(QStringLiteral("图片已过期，请重新上传"));
    }, 15000)) << "hints: " << hints().join('|').toStdString()
               << " alerts: " << ShownAlerts::messages().join('|').toStdString();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(hints().contains(QStringLiteral("发布失败")));
    EXPECT_EQ(log.count("home/Upload"), 0) << "the refused try's paths were named again";
    EXPECT_EQ(hubNav->topViewController(), form.data());
  }
  ShownAlerts::tapFirstButtons();  // 好的
  for (int i = 0; i < 3; ++i) settle();
  StandinRequestLog log;
  ASSERT_TRUE(publishes(form));
  EXPECT_EQ(log.countOnce("home/Upload", 2), 2);
  EXPECT_EQ(newestPostsPictures().join(QLatin1Char(',')).toStdString(), "red,blue");
}

}  // namespace
