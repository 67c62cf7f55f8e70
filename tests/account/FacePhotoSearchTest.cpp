// The face-photo search screen: choosing a photo (camera, album, no camera),
// the upload over real HTTP with its picture field and 120-second time-out,
// the result list, every failure with its text, and opening a match.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "../core/media/MediaFixture.h"
#include "AlertController.h"
#include "AlertView.h"
#include "ApiHttpClient.h"
#include "AssetCollectionViewController.h"
#include "CameraPicker.h"
#include "FaceRecognitionViewController.h"
#include "HostConfig.h"
#include "PickerAssetCell.h"
#include "RemoteImage.h"
#include "StatusHud.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "profile/PersonShowDetailViewController.h"

namespace {
// Matched against the path of a received request as well as used to register replies, so it
// carries the leading slash.
const QString kPath = QStringLiteral("/API/FaceShiBie1");

// A one-colour RGB32 picture. PNG is lossless, so the upload test can decode what arrived, convert
// it back to RGB32 and compare it for equality with what was sent.
QImage photo(QColor colour, QSize size = QSize(160, 120)) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(colour);
  return img;
}

// Joins JSON objects that are already text into a list. It returns std::string so that the result
// can be added straight onto the raw string literals of the reply bodies.
std::string entries(const QStringList &items) { return ("[" + items.join(',') + "]").toStdString(); }

// Head and id go in as raw JSON while the name gets its quotes here. The caller therefore picks
// the type: null or "\"a.jpg\"" for the picture, 203 for a number or "\"201\"" for a string id.
// The three-argument arg() fills all places in one pass, so a percent sign in a value is not taken
// for a place marker.
QString entry(const QString &head, const QString &name, const QString &id) {
  return QStringLiteral(R"({"HeadImg":%1,"UserName":"%2","CRUID":%3})").arg(head, name, id);
}
}  // namespace

class FacePhotoSearchTest : public MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    // The client is shared by the whole process and the screen leaves its time-out changed, so the
    // value must be read before anything here sets it, for TearDown to put back.
    savedTimeout = ApiHttpClient::sharedClient()->timeoutInterval();
    // Differs from the 120 seconds the screen sets, so a later reading of 120 shows that the
    // upload raised it.
    ApiHttpClient::sharedClient()->setTimeoutInterval(20);
    HostConfig::setApiHost(host.baseUrl());
    page = new FaceRecognitionViewController;
    // The page sits in a navigation controller because tapping an avatar pushes the member's page,
    // which the test then finds on top of this stack.
    nav = new ui::NavigationController(page);
    window->setRootViewController(nav);
  }
  // Undoes the process-wide settings this fixture or its tests changed, before the base fixture
  // takes down its own part.
  void TearDown() override {
    ui::StatusHud::hideStatus();
    CameraPicker::setCameraAvailableOverride(std::nullopt);
    ApiHttpClient::sharedClient()->setTimeoutInterval(savedTimeout);
    HostConfig::reset();
    MediaFixture::TearDown();
  }

  // The member takes a photo with the (fed) front camera.
  void takePhoto(const QImage &img) {
    CameraPicker::setCameraAvailableOverride(true);
    // Index 0 is the camera entry of the choice. Calling the handler directly skips the sheet, so
    // no alert is left open by this helper.
    page->actionSheetClickedButtonAtIndex(0);
    auto *camera = qobject_cast<CameraPicker *>(page->imagePicker());
    ASSERT_NE(camera, nullptr);
    camera->finishWithImage(img);
  }
  // Photo, send, and wait for the reply to land.
  void search(const QImage &img = photo(Qt::darkCyan)) {
    takePhoto(img);
    QTest::mouseClick(page->submite(), Qt::LeftButton);
    // The status display comes up during the tap itself, so waiting for it to vanish means waiting
    // for the reply. If it came up later, this wait would end at once.
    ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }));
  }
  // Filters by path, so that other requests to the same host do not disturb the count of uploads.
  QList<TestHost::Request> searches() const {
    QList<TestHost::Request> out;
    for (const auto &r : host.requests())
      if (r.path == kPath) out << r;
    return out;
  }
  // The page keeps avatar buttons and name labels together in one list. The cast picks the buttons
  // and keeps their order, so index 1 is the second entry shown.
  QList<QPushButton *> avatars() const {
    QList<QPushButton *> out;
    for (QWidget *w : page->shouldDeleteSubViews())
      if (auto *b = qobject_cast<QPushButton *>(w)) out << b;
    return out;
  }
  // Takes the last visible controller as the top one, and gives null when none is open.
  ui::AlertController *topAlert() const {
    const auto all = ui::AlertController::visibleAlertControllers();
    return all.isEmpty() ? nullptr : all.last();
  }
  static QStringList titles(const ui::AlertController *a) {
    QStringList out;
    for (const auto &action : a->actions()) out << action.title();
    return out;
  }
  // The placeholder the photo button shows when no photo is chosen.
  QImage placeholder() const { return ui::Image::named(QStringLiteral("jingtou_"), QSize(120, 120)); }

  // A new fixture object is made for each test, so the request list and the registered replies
  // start empty.
  TestHost host;
  FaceRecognitionViewController *page = nullptr;
  ui::NavigationController *nav = nullptr;
  uint savedTimeout = 0;
};

TEST_F(FacePhotoSearchTest, ScreenStartsWithThePlaceholderAndTheSendButton) {
  page->view();
  EXPECT_EQ(page->title(), "人脸识别");
  EXPECT_FALSE(page->isTake());
  // Two null images compare equal, so the next check would pass with a missing picture if this one
  // did not come first.
  EXPECT_FALSE(placeholder().isNull());
  EXPECT_EQ(page->takePictureImage(), placeholder());
  EXPECT_EQ(page->submite()->text(), "开始识别");
  EXPECT_TRUE(page->personNumberLabel()->text().isEmpty());
  const int w = int(ui::Screen::width());
  // On a screen 320 wide the photo button runs from x 100 to 220, which centres it. It ends at y
  // 180, the send button takes 185 to 215, and the count label starts at 230.
  EXPECT_EQ(page->takePicture()->geometry(), QRect(w / 2 - 60, 60, 120, 120));
  EXPECT_EQ(page->submite()->geometry(), QRect(w / 2 - 50, 185, 100, 30));
  EXPECT_EQ(page->personNumberLabel()->geometry(), QRect(0, 230, w, 20));
  // Without a tab bar there is nothing to hide, so the flag matters only when the page sits in a
  // tab bar controller.
  EXPECT_TRUE(nav->tabBarController() == nullptr || page->hidesBottomBarWhenPushed());
}

TEST_F(FacePhotoSearchTest, SendingWithoutAPhotoAsksForOneAndOffersTheChoice) {
  page->view();
  // Set by hand, without a search, to tell the two ways to the choice apart: one keeps this text
  // and the other clears it.
  page->personNumberLabel()->setText("匹配到相似人脸 2位");
  QTest::mouseClick(page->submite(), Qt::LeftButton);
  ui::AlertController *alert = topAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), "请选择图片或者拍照提交");
  ASSERT_TRUE(alert->tapButton("好的"));
  ui::AlertController *sheet = topAlert();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->preferredStyle(), ui::AlertController::Style::ActionSheet);
  EXPECT_EQ(titles(sheet), (QStringList{"拍照", "相册", "取消"}));
  // The alert's way to the choice keeps the count; the photo button empties it.
  EXPECT_EQ(page->personNumberLabel()->text(), "匹配到相似人脸 2位");
  // The first sheet has to go, or topAlert() could find it again below and its equal titles would
  // prove nothing about the photo button.
  ASSERT_TRUE(sheet->tapButton("取消"));
  QTest::mouseClick(page->takePicture(), Qt::LeftButton);
  EXPECT_TRUE(page->personNumberLabel()->text().isEmpty());
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(titles(topAlert()), (QStringList{"拍照", "相册", "取消"}));
  EXPECT_EQ(host.requestCount(), 0);
}

TEST_F(FacePhotoSearchTest, CameraHoldsOffTheLoginScreenAndItsPhotoIsShown) {
  page->view();
  // Makes the camera branch run whether or not the test machine has a camera.
  CameraPicker::setCameraAvailableOverride(true);
  QTest::mouseClick(page->takePicture(), Qt::LeftButton);
  ASSERT_TRUE(topAlert()->tapButton("拍照"));
  auto *camera = qobject_cast<CameraPicker *>(page->imagePicker());
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(page->presentedViewController(), camera);
  EXPECT_EQ(camera->cameraDevice(), CameraPicker::CameraDevice::Front);
  EXPECT_FALSE(camera->allowsEditing());
  // The login screen is held back while the picker is open. Both ways out, a photo and a cancel,
  // must lift this again, or a forced log-off could not show the login screen.
  EXPECT_FALSE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  const QImage still = photo(Qt::red);
  camera->finishWithImage(still);
  EXPECT_EQ(page->presentedViewController(), nullptr);
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  EXPECT_TRUE(page->isTake());
  EXPECT_EQ(page->takePictureImage(), still);

  // A cancelled camera keeps the photo and lets a forced log-off through.
  page->actionSheetClickedButtonAtIndex(0);
  qobject_cast<CameraPicker *>(page->imagePicker())->cancel();
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  EXPECT_EQ(page->takePictureImage(), still);
}

TEST_F(FacePhotoSearchTest, WithoutACameraTheAlertShowsAndNothingOpens) {
  page->view();
  // Forces the branch without a camera even on a machine that has one.
  CameraPicker::setCameraAvailableOverride(false);
  page->takeButtonPressed();
  ASSERT_TRUE(topAlert()->tapButton("拍照"));
  // This message is an AlertView, which has its own list of visible alerts; topAlert() looks only
  // at AlertController.
  const auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts[0]->title(), "提示");
  EXPECT_EQ(alerts[0]->message(), "您的设备不支持照相功能");
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
  EXPECT_EQ(page->presentedViewController(), nullptr);
  // Choosing the camera must not leave the login screen held back when no picker opened that could
  // release it later.
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  alerts[0]->tapButton("确定");
}

TEST_F(FacePhotoSearchTest, AlbumPhotoBecomesThePhotoAndCancelRestoresTheLightBar) {
  fillAlbum(3);
  page->view();
  page->actionSheetClickedButtonAtIndex(1);
  // The album switches the status bar to the default style, and cancelling below has to bring the
  // light one back.
  EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::Application::StatusBarStyle::Default);
  EXPECT_FALSE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  auto *albums = qobject_cast<MultiImagePicker *>(page->imagePicker());
  ASSERT_NE(albums, nullptr);
  // With single selection one tap on a thumbnail both picks the photo and closes the album, which
  // the checks after the click rely on.
  EXPECT_FALSE(albums->allowsMultipleSelection());
  albums->openAlbum(0);
  auto *grid = qobject_cast<AssetCollectionViewController *>(albums->navigationController()->topViewController());
  ASSERT_NE(grid, nullptr);
  // The static_cast does not check the cell's type; the null check below covers just a cell that
  // is not there.
  auto *cell = static_cast<PickerAssetCell *>(grid->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 2)));
  ASSERT_NE(cell, nullptr);
  QTest::mouseClick(cell->thumbnailAt(1), Qt::LeftButton);
  EXPECT_EQ(page->presentedViewController(), nullptr);
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  EXPECT_TRUE(page->isTake());
  EXPECT_FALSE(page->takePictureImage().isNull());
  // Compares with the placeholder instead of a known picture: what matters is that some album
  // photo took its place.
  EXPECT_NE(page->takePictureImage(), placeholder());

  page->actionSheetClickedButtonAtIndex(1);
  qobject_cast<MultiImagePicker *>(page->imagePicker())->cancel();
  EXPECT_EQ(page->presentedViewController(), nullptr);
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::Application::StatusBarStyle::LightContent);
  // Cancelling the second visit keeps the photo picked in the first.
  EXPECT_TRUE(page->isTake());
}

TEST_F(FacePhotoSearchTest, UploadSendsThePhotoAsPngWithTheLongTimeOutAndBlocksTheScreen) {
  // The reply is held and not released in this test, so the screen can be examined mid-upload and
  // the request can end only by its time-out.
  host.on(kPath, {.hold = true});
  page->view();
  const QImage sent = photo(Qt::darkGreen, QSize(90, 70));
  takePhoto(sent);
  QTest::mouseClick(page->submite(), Qt::LeftButton);
  EXPECT_TRUE(ui::StatusHud::isVisible());
  EXPECT_EQ(ui::StatusHud::statusText(), "上传识别中...");
  EXPECT_TRUE(hints().contains("正在上传中..."));
  EXPECT_FALSE(page->view()->isEnabled());
  EXPECT_EQ(ApiHttpClient::sharedClient()->timeoutInterval(), 120u);
  // The request must have reached the host before it is counted and before the clock moves.
  ASSERT_TRUE(host.waitForHeld(1)) << "the search held";

  // A second tap while the request runs sends nothing.
  QTest::mouseClick(page->submite(), Qt::LeftButton);
  const auto sentRequests = searches();
  ASSERT_EQ(sentRequests.size(), 1);
  EXPECT_EQ(sentRequests[0].method, "POST");
  // The picture travels as base64 text in the form field "img", broken into lines of at most 64
  // characters.
  QByteArray field = sentRequests[0].form("img").toLatin1();
  ASSERT_FALSE(field.isEmpty());
  const QList<QByteArray> lines = field.split('\n');
  // Splitting at the line feed leaves the carriage return on the line; trimmed() removes it so
  // that it does not count towards the 64.
  for (const QByteArray &line : lines) EXPECT_LE(line.trimmed().size(), 64);
  QImage received;
  ASSERT_TRUE(received.loadFromData(QByteArray::fromBase64(field.replace("\r\n", "")), "PNG"));
  // The PNG reader may choose another pixel format, and images of different formats do not compare
  // equal, hence the conversion.
  EXPECT_EQ(received.convertToFormat(QImage::Format_RGB32), sent);

  // The server is slow: 119 seconds are not enough to give up, 120 are.
  clock->advance(119);
  EXPECT_TRUE(ui::StatusHud::isVisible());
  // 119 + 1.5 = 120.5 seconds, just past the limit of 120.
  clock->advance(1.5);
  ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }));
  EXPECT_TRUE(hints().contains("请求超时"));
  EXPECT_TRUE(page->view()->isEnabled());
  // A time-out drops the photo like the other failures do, so the member has to choose one again
  // before sending.
  EXPECT_FALSE(page->isTake());
}

TEST_F(FacePhotoSearchTest, TheLongTimeOutStaysOnTheSharedClientAfterTheScreenHasGone) {
  host.on(kPath, {.body = R"({"Result":0})"});
  page->view();
  search();
  // Replacing the root removes the page, and flushDeletes() carries out the pending deletions. The
  // page and nav pointers must not be used after this.
  window->setRootViewController(new ui::ViewController);
  flushDeletes();
  EXPECT_EQ(ApiHttpClient::sharedClient()->timeoutInterval(), 120u);

  host.on("/API/Other", {.hold = true});
  // The callback writes to these locals by reference, so the test waits for it before they go out
  // of scope.
  bool done = false;
  WebError seen;
  ApiHttpClient::sharedClient()->POST(host.url("API/Other"), QVariantMap{},
                                      [&](const QVariant &, const WebResponse &, const WebError &e) {
                                        done = true;
                                        seen = e;
                                      });
  ASSERT_TRUE(host.waitForHeld(1)) << "the other request held";
  // 100 seconds lie beyond the 20 set in SetUp and below 120, so a request still running here is
  // using the screen's value.
  clock->advance(100);
  // Gives a time-out that is already due the chance to arrive, so that the check for "not done"
  // means something.
  QCoreApplication::processEvents();
  EXPECT_FALSE(done);
  // 100 + 21 = 121 seconds, now past 120.
  clock->advance(21);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
  EXPECT_EQ(seen.kind(), WebError::Timeout);
}

TEST_F(FacePhotoSearchTest, EveryOutcomeDropsThePhotoAndShowsItsHint) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
    QString hint;  // empty: nothing beyond the upload hint
  };
  // The first four replies fail before any result code can be read: a bad status, text that does
  // not parse, or JSON that is not an object. The others are told apart by "Result", and a code
  // without a text of its own adds no hint.
  const std::vector<Case> cases = {
      {"server error", {.status = 500, .body = "{}"}, "服务器错误(500)"},
      {"raw body", {.body = "busy", .contentType = "text/plain"}, "图片识别失败"},
      {"broken JSON", {.body = "{\"Result\":"}, "图片识别失败"},
      {"JSON list", {.body = "[1,2]"}, "图片识别失败"},
      {"nobody found", {.body = R"({"Result":0})"}, "未找到此人"},
      {"unreadable picture", {.body = R"({"Result":-200})"}, "图片识别失败"},
      {"no face", {.body = R"({"Result":-201})"}, "图片识别失败"},
      {"not allowed", {.body = R"({"Result":-18})"}, "用户配置为不允许通过人脸识别找到他"},
      {"other code", {.body = R"({"Result":-5})"}, ""},
  };
  page->view();
  // An earlier result that every failure leaves on show.
  host.on(kPath, {.body = R"({"Result":1,"Data":)" + entries({entry("\"Upload/Head/1.jpg\"", "甲", "\"101\"")}) + "}"});
  search();
  ASSERT_EQ(avatars().size(), 1);
  // The cases share one page, so each also shows that the failure before it left the screen ready
  // for another search.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clock->advance(3);  // earlier hints have gone
    host.on(kPath, c.reply);
    search();
    QStringList expected{"正在上传中..."};
    if (!c.hint.isEmpty()) expected << c.hint;
    // The upload hint is still listed when the reply lands, so a failure text comes second.
    EXPECT_EQ(hints(), expected);
    EXPECT_FALSE(page->isTake());
    EXPECT_EQ(page->takePictureImage(), placeholder());
    EXPECT_TRUE(page->view()->isEnabled());
    EXPECT_FALSE(ui::StatusHud::isVisible());
    ASSERT_EQ(avatars().size(), 1);
    // value(0) yields an empty value for an empty list, so a lost result fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(page->shouldDeleteData().value(0).toMap().value("CRUID").toString(), "101");
    EXPECT_EQ(page->personNumberLabel()->text(), "匹配到相似人脸 1位");
  }
}

TEST_F(FacePhotoSearchTest, ResultKeepsOnlyEntriesWithAPicturePath) {
  // Five entries, one usable: a null picture, a path that is too short, a good one, one without
  // the picture key, and a bare number. The count shown must be the 1 entry kept, neither the 5
  // sent nor the 3 in "Result".
  host.on(kPath, {.body = R"({"Result":3,"Data":[)" + entry("null", "无图", "\"201\"").toStdString() + "," +
                          entry("\"a.jpg\"", "短路径", "\"202\"").toStdString() + "," +
                          entry("\"Upload/Head/203.jpg\"", "王芳", "203").toStdString() + "," +
                          R"({"UserName":"无键","CRUID":"204"},7]})"});
  page->view();
  search();
  const auto shown = avatars();
  ASSERT_EQ(shown.size(), 1);
  const int w = int(ui::Screen::width());
  EXPECT_EQ(shown[0]->geometry().center(), QRect(w / 2 - 50, 270, 100, 100).center());
  // Tags start at 66666 and rise by one for each entry shown, so tag minus 66666 is the position
  // in the kept list.
  EXPECT_EQ(shown[0]->property("tag").toInt(), 66666);
  // The reply holds a relative path, and the page puts the API host in front of it.
  EXPECT_EQ(RemoteImage::currentURL(shown[0]), host.baseUrl() + "Upload/Head/203.jpg");
  QList<QLabel *> names;
  for (QWidget *v : page->shouldDeleteSubViews())
    if (auto *l = qobject_cast<QLabel *>(v)) names << l;
  ASSERT_EQ(names.size(), 1);
  EXPECT_EQ(names[0]->text(), "王芳");
  EXPECT_EQ(names[0]->geometry(), QRect(w / 2 - 50, 370, 100, 20));
  EXPECT_EQ(page->personNumberLabel()->text(), "匹配到相似人脸 1位");
  // An empty list is 320 high and an entry adds 150, so one entry gives 470. The same step puts
  // the second avatar at 270 + 150 = 420.
  EXPECT_EQ(page->contentHeight(), 470);

  // The next result replaces the whole list; one with nothing usable shows 0.
  host.on(kPath, {.body = R"({"Result":1,"Data":[)" + entry("\"\"", "空", "\"1\"").toStdString() + "]}"});
  clock->advance(3);
  search();
  EXPECT_TRUE(avatars().isEmpty());
  // The name labels must go along with the buttons, or old names would stay on the page.
  EXPECT_TRUE(page->shouldDeleteSubViews().isEmpty());
  EXPECT_EQ(page->personNumberLabel()->text(), "匹配到相似人脸 0位");
  EXPECT_EQ(page->contentHeight(), 320);

  // "Data" that is not a list counts as no entries instead of failing.
  host.on(kPath, {.body = R"({"Result":1,"Data":"x"})"});
  search();
  EXPECT_EQ(page->personNumberLabel()->text(), "匹配到相似人脸 0位");
}

TEST_F(FacePhotoSearchTest, TappingAnAvatarOpensThatKeptMembersPage) {
  // The middle entry has no picture and is dropped, so positions in the reply and on the screen
  // differ. Looking up the second avatar in the unfiltered reply would open 302 instead of 303.
  host.on(kPath, {.body = R"({"Result":1,"Data":)" +
                          entries({entry("\"Upload/Head/301.jpg\"", "甲", "\"301\""), entry("null", "乙", "\"302\""),
                                   entry("\"Upload/Head/303.jpg\"", "丙", "303")}) +
                          "}"});
  page->view();
  search();
  const auto shown = avatars();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[1]->property("tag").toInt(), 66667);
  const int w = int(ui::Screen::width());
  EXPECT_EQ(shown[1]->geometry().center(), QRect(w / 2 - 50, 420, 100, 100).center());
  QTest::mouseClick(shown[1], Qt::LeftButton);
  auto *detail = qobject_cast<PersonShowDetailViewController *>(nav->topViewController());
  ASSERT_NE(detail, nullptr);
  // The second kept entry (a number in the reply, passed on as its text).
  EXPECT_EQ(detail->userCRUID(), "303");
  // The search page stays below the member's page, so going back returns to the result.
  EXPECT_EQ(nav->viewControllers().size(), 2);
}

TEST_F(FacePhotoSearchTest, ScreenshotOfAResult) {
  host.on(kPath, {.body = R"({"Result":1,"Data":)" +
                          entries({entry("\"Upload/Head/1.jpg\"", "李娜", "\"1002417\""),
                                   entry("\"Upload/Head/2.jpg\"", "王芳", "\"10025839\"")}) +
                          "}"});
  page->view();
  search(photo(QColor(200, 170, 150), QSize(300, 300)));
  clock->advance(3);  // the upload hint has gone
  QCoreApplication::processEvents();
  EXPECT_TRUE(hints().isEmpty());
  QImage img = window->grab().toImage();
  // The green send button is drawn where the member expects it.
  const QPoint sendCentre = page->submite()->mapTo(window.get(), page->submite()->rect().center());
  // The button is 100 wide, so a point 30 left of its centre lies 20 inside its left edge, on the
  // background away from the middle of the caption.
  EXPECT_EQ(QColor(img.pixel(sendCentre.x() - 30, sendCentre.y())), QColor(12, 176, 50));
  // The picture is written only when this variable names a directory; the colour check above runs
  // either way.
  const QByteArray dir = qgetenv("UI_SCREENSHOT_DIR");
  if (!dir.isEmpty()) EXPECT_TRUE(img.save(QString::fromLocal8Bit(dir) + "/face-search.png"));
}
