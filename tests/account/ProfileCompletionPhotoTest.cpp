// The identity-card photo: the camera offer, the login flag while the camera
// is up, the scaled PNG sent over real HTTP with the long time-out, and what
// each reply shows.
#include <gtest/gtest.h>

#include "AddMessage_1ViewController.h"
#include "Base64Codec.h"
#include "CameraPicker.h"
#include "ImageView.h"
#include "ProfileRecoveryFixture.h"

namespace {
// The tests depend on the size of the picture and not its content, so one flat colour will do.
QImage photoOf(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(30, 90, 200));
  return img;
}
}  // namespace

// Opens the completion screen directly at step 2, the photo page, with the camera reported as
// available so that no real device is needed. The stills come from photoOf and are handed to the
// picker by takePhoto().
class ProfileCompletionPhotoTest : public ProfileRecoveryFixture {
 protected:
  void SetUp() override {
    ProfileRecoveryFixture::SetUp();
    CameraPicker::setCameraAvailableOverride(true);
    vc = AddMessage_1ViewController::initWithStep(2, QStringLiteral("13800000001"), QString());
    root->presentViewController(vc, false);
    clock->advance(1.0);
  }
  void TearDown() override {
    // An empty optional lifts the override; false would go on reporting that there is no camera.
    CameraPicker::setCameraAvailableOverride(std::nullopt);
    // The log-off test's callback refers to that test's local variables, so it must not stay
    // registered once the test is over.
    NotificationCenter::defaultCenter().removeObserver(&observer);
    ProfileRecoveryFixture::TearDown();
  }
  // A tap on the photo, "照相", and a still from the camera.
  void takePhoto(const QImage &still) {
    QTest::mouseClick(vc->image_(), Qt::LeftButton);
    ui::AlertController *sheet = topAlertController();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("拍摄身份证正面照片"));
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertController::Style::ActionSheet);
    ASSERT_TRUE(sheet->tapButton(QStringLiteral("照相")));
    clock->advance(0.5);
    CameraPicker *camera = vc->imagePicker();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(vc->presentedViewController(), camera);
    EXPECT_EQ(camera->sourceType(), CameraPicker::SourceType::Camera);
    EXPECT_FALSE(camera->allowsEditing());
    // The flag stays down only while the camera is up, so that no login screen can come over it.
    // It has to be up again once the still is delivered and the camera has gone.
    EXPECT_FALSE(LoginManager::sharedManager()->canShowLoginViewControllerView());
    camera->finishWithImage(still);
    clock->advance(0.5);
    EXPECT_EQ(vc->presentedViewController(), nullptr);
    EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  }
  QStringList hints() {
    QStringList out;
    // A hidden HUD can still be listed for the window, so only visible ones count. The progress
    // caption shown during sending must therefore be gone when a row expects no hints.
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get()))
      if (hud->isVisible()) out << hud->caption();
    return out;
  }
  AddMessage_1ViewController *vc = nullptr;
  QObject observer;
};

TEST_F(ProfileCompletionPhotoTest, WithoutAPhotoNothingIsSent) {
  click(vc->submitImageButton());
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"请拍摄您的证件"});
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(host.requestCount(), 0);
}

TEST_F(ProfileCompletionPhotoTest, GoingBackAndForwardClearsThePhoto) {
  takePhoto(photoOf(400, 300));
  EXPECT_TRUE(vc->hasPhoto());
  vc->backButtonPressed();
  clock->advance(0.6);
  // The same screen returns to the photo page, and the earlier still must not come back with it:
  // submitting asks for a photo as if none had been taken.
  vc->setStep(2);
  clock->advance(0.6);
  EXPECT_FALSE(vc->hasPhoto());
  click(vc->submitImageButton());
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"请拍摄您的证件"});
}

TEST_F(ProfileCompletionPhotoTest, CancellingTheCameraKeepsThePlaceholderAndRaisesTheFlag) {
  QTest::mouseClick(vc->image_(), Qt::LeftButton);
  ASSERT_TRUE(topAlertController()->tapButton(QStringLiteral("照相")));
  clock->advance(0.5);
  ASSERT_NE(vc->imagePicker(), nullptr);
  vc->imagePicker()->cancel();
  clock->advance(0.5);
  EXPECT_FALSE(vc->hasPhoto());
  // Cancelling has to raise the flag just as a finished photo does; left down, it would go on
  // holding back the login screen.
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
}

TEST_F(ProfileCompletionPhotoTest, WithoutACameraTheDeviceAlertShows) {
  CameraPicker::setCameraAvailableOverride(false);
  // Called directly, past the tap and the sheet, so the refusal seen here is the camera step's
  // own. It has to come before the login flag is left down or anything is presented.
  vc->pickImageFromCamera();
  const auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts[0]->title(), QStringLiteral("提示"));
  EXPECT_EQ(alerts[0]->message(), QStringLiteral("您的设备不支持照相功能"));
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), QStringLiteral("确定"));
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  EXPECT_EQ(vc->presentedViewController(), nullptr);
}

TEST_F(ProfileCompletionPhotoTest, PhotoGoesScaledToEightHundredWide) {
  struct Case {
    int w, h;
  };
  // Both stills are 4:3, so a width of 800 gives a height of 600. 1600x1200 is halved and 400x300
  // is doubled, which shows that the width is fixed and not just capped.
  for (const Case c : {Case{1600, 1200}, Case{400, 300}}) {
    host.clearRequests();
    // A refusal keeps the screen open for the second still; a "Result" of 1 would close it.
    host.on("/API/PerfectPersonDataImg", {.body = R"({"Result":0})"});
    takePhoto(photoOf(c.w, c.h));
    click(vc->submitImageButton());
    // Looked at before the wait, while the upload is still under way: a disabled button keeps a
    // second tap from sending the photo twice.
    EXPECT_FALSE(vc->submitImageButton()->isEnabled());
    ASSERT_TRUE(waitForRequests(1));
    const TestHost::Request req = host.requests().at(0);
    EXPECT_EQ(req.form("userName"), QStringLiteral("13800000001"));
    EXPECT_EQ(req.form("Phone"), QStringLiteral("13800000001"));
    const QString field = req.form("sfzIMG");
    // Some Base64 encoders wrap their output into lines; the field has to arrive as one unbroken
    // string.
    EXPECT_FALSE(field.contains('\n'));
    bool ok = false;
    const QByteArray png = Base64Codec::decode(field, &ok);
    ASSERT_TRUE(ok);
    QImage sent;
    ASSERT_TRUE(sent.loadFromData(png, "PNG"));
    EXPECT_EQ(sent.size(), QSize(800, 600)) << c.w;
    EXPECT_EQ(ApiHttpClient::sharedClient()->timeoutInterval(), 999u);
    ShownAlerts::tapFirstButtons();
  }
}

TEST_F(ProfileCompletionPhotoTest, EachPhotoReplyShowsItsOutcomeAndReleasesTheButton) {
  struct Case {
    const char *label;
    TestHost::Reply reply;
    QStringList alerts;
    QStringList hints;
  };
  // A body that is not JSON gives a passing hint, the other failures an alert. The status counts
  // before the body, so a 500 fails even with a "Result" of 1, and a reply without "Result" is
  // treated like a refusal.
  const Case cases[] = {
      {"not json", {.body = "<html>busy</html>", .contentType = "text/html"}, {}, {"网络错误"}},
      {"server error json", {.status = 500, .body = R"({"Result":1})"}, {"服务器错误(500)"}, {}},
      {"refused", {.body = R"({"Result":0})"}, {"失败,身份证识别失败"}, {}},
      {"no result", {.body = R"({"Message":"x"})"}, {"失败,身份证识别失败"}, {}},
  };
  for (const Case &c : cases) {
    host.clearRequests();
    host.on("/API/PerfectPersonDataImg", c.reply);
    takePhoto(photoOf(200, 100));
    click(vc->submitImageButton());
    ASSERT_NE(ui::OverlayHud::topHudIn(window.get()), nullptr) << c.label;
    EXPECT_EQ(ui::OverlayHud::topHudIn(window.get())->caption(), QStringLiteral("正在核对信息，请耐心等待..."));
    ASSERT_TRUE(waitForRequests(1)) << c.label;
    EXPECT_EQ(ShownAlerts::messages(), c.alerts) << c.label;
    EXPECT_EQ(hints(), c.hints) << c.label;
    EXPECT_TRUE(vc->submitImageButton()->isEnabled()) << c.label;
    // The photo survives a failure, so the member can send it again without another picture.
    EXPECT_TRUE(vc->hasPhoto()) << c.label;
    EXPECT_EQ(root->presentedViewController(), vc) << c.label;
    ShownAlerts::tapFirstButtons();
    clock->advance(3.0);  // the hint goes
  }
}

TEST_F(ProfileCompletionPhotoTest, AcceptedPhotoClosesTheScreenThenPostsLogOff) {
  host.on("/API/PerfectPersonDataImg", {.body = R"({"Result":1})"});
  bool closedFirst = false;
  int posts = 0;
  NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("userDidLogOff"), [&](const Notification &) {
    ++posts;
    // Recorded at the moment of posting, because a look after the wait would find the screen
    // closed in either order and prove nothing about which came first.
    closedFirst = root->presentedViewController() == nullptr;
  });
  takePhoto(photoOf(640, 480));
  click(vc->submitImageButton());
  ASSERT_TRUE(waitForRequests(1));
  clock->advance(1.0);
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"信息提交成功!"});
  EXPECT_EQ(posts, 1);
  EXPECT_TRUE(closedFirst);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ProfileCompletionPhotoTest, WhileSomethingElseIsOnShowTheCameraOpensNothingAndBlocksNothing) {
  auto *other = new ui::ViewController;
  // vc is already presenting something, so the camera has no place to open. The call must then
  // leave no picker behind and the other controller untouched.
  vc->presentViewController(other, false);
  ASSERT_EQ(vc->presentedViewController(), other);
  vc->pickImageFromCamera();
  EXPECT_EQ(vc->presentedViewController(), other);
  EXPECT_EQ(vc->imagePicker(), nullptr);
  // A forced log-off must not wait for a camera that never opened.
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  vc->dismissViewController(false);
}
