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
#include "StandinSuite.h"
#include "StatusHud.h"
#include "SupplyKit.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Value.h"
#include "WebRequest.h"
#include "Window.h"

namespace {

constexpr double kPublishStart = 1700000000.0;

class SupplyPublishEndToEndTest : public StandinSuite {
 protected:
  static void SetUpTestSuite() {
    Clock::install(std::make_shared<VirtualClock>(kPublishStart));
    StandinSuite::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    StandinSuite::TearDownTestSuite();
    Clock::install(nullptr);
  }

  void SetUp() override {
    clock = SessionTestState::begin(kPublishStart);
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    HostConfig::setImageHost(QStringLiteral("http://127.0.0.1:%1/img/").arg(standin->httpPort()));
    window = std::make_unique<ui::Window>();
    tabs = new ui::TabBarController;
    hubNav = new ui::NavigationController(new ui::ViewController);
    tabs->setViewControllers({new ui::ViewController, new ui::ViewController, hubNav, new ui::ViewController});
    tabs->setSelectedIndex(2);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    ShownAlerts::dismissAll();
    ui::StatusHud::hideStatus();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SessionTestState::end();
  }

  void signIn(const QString &phone, const QString &password) {
    const auto params = LoginService::prepare(phone, password);
    ASSERT_TRUE(params.has_value());
    ApiRequestHandle handle;
    std::optional<LoginService::Reply> reply;
    LoginService::send(&handle, *params, [&](const LoginService::Reply &r) { reply = r; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply.has_value(); }));
    ASSERT_EQ(reply->kind, LoginService::Reply::Kind::SignedIn);
    SessionStore::setUserInfoRecord(reply->record);
    LoginManager::sharedManager()->setIsOver(Value::intValue(reply->record.value("isOver")) == 1);
  }

  void settle() {
    clock->advance(1);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ui::Window> window;
  ui::TabBarController *tabs = nullptr;
  ui::NavigationController *hubNav = nullptr;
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
