// The publish form's sending, against a scripted host: publishing with and
// without pictures, the uploads and their order, failed uploads, the
// publish replies and what a failed publish leaves for the next one.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include "Asset.h"

#include "AddCircleItemViewController.h"
#include "ImageViewController.h"
#include "MultiImagePicker.h"
#include "SelectedMyAddressViewController.h"
#include "MediaInfo.h"
#include "NSStringNow.h"
#include "PublishSupplyAndDemandViewController.h"
#include "RuleViewController.h"
#include "Screenshots.h"
#include "SupplyPublishFixture.h"
#include "TabBar.h"
#include "UIAlertViewShow.h"
#include "WebReady.h"

namespace {

using namespace supplypublish;

// Result 2 is a success here. The waits follow the order the member sees: the request goes out,
// the hint shows, the form leaves the stack, and the position report reaches the host.
TEST_F(SupplyPublishTest, WithoutPicturesPublishesAtOnceAndReportsThenPops) {
  host.on(kAddPath, {.body = json({{"Result", 2}, {"Message", ""}})});
  host.on(kReportPath, {.body = json({{"Result", 1}})});
  LocationManager::simulatePosition(supplytest::kLat, supplytest::kLng);
  fillValid();
  form->submiteButtonPressed();
  // The overlay belongs to the uploads: with pictures it is up as soon as the submit returns,
  // without any it must not appear.
  EXPECT_FALSE(form->isOverlayUp());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == 1; }));
  EXPECT_TRUE(requestsTo(kUploadPath).isEmpty());
  const TestHost::Request add = requestsTo(kAddPath).at(0);
  // The coordinates go out with the six decimals of %lf, and the combined point puts longitude
  // first: didChooseAddress got 30.25, 120.5 and the host must see "120.500000,30.250000".
  const QList<QPair<QString, QString>> expected{
      {"CRUID", "100231"}, {"yl2", "13912345678"}, {"Title", "供应茶叶"}, {"sy_dq", "北京市"},
      {"yl1", "1"}, {"yl3", "张伟"}, {"yl5", "7"}, {"Content", "明前龙井，欢迎联系。"},
      {"dataPublishPoint", QString::asprintf("%lf,%lf", 120.5, 30.25)},
      {"lng", QString::asprintf("%lf", 120.5)}, {"lat", QString::asprintf("%lf", 30.25)},
      {"keyword", "茶叶,礼盒"}, {"dataSource", "IOS"}, {"Img", ""}, {"yl7", "0"},
      {"dataPublishAddress", "北京市东城区东长安街"}};
  for (const auto &[key, value] : expected) {
    SCOPED_TRACE(key.toStdString());
    // Presence is checked apart from the value because Img is expected to be empty: the field must
    // be sent even when there is nothing in it.
    EXPECT_TRUE(add.hasForm(key));
    EXPECT_EQ(add.form(key), value);
  }
  EXPECT_EQ(ApiHttpClient::sharedClient()->timeoutInterval(), 999u);
  // Only pump is used until the hint has been seen; settling in this loop could run the hint's two
  // seconds out between two looks. The later waits may settle.
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return hints().contains(QStringLiteral("发布成功"));
  }));
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    settle();
    return hubNav->topViewController() != form.data();
  }));
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    settle();
    return requestsTo(kReportPath).size() == 1;
  }));
  EXPECT_EQ(requestsTo(kReportPath).at(0).form("sType"), QStringLiteral("3"));
}

// One publish a tap: the second click of a double click on 发布 while the
// publish is out sends nothing; its answer opens the button again.
TEST_F(SupplyPublishTest, ADoubleClickPublishesOnce) {
  // The held reply keeps the first publish unanswered until host.release(), so the second click is
  // certain to fall while it is out.
  host.on(kAddPath, {.body = json({{"Result", 0}, {"Message", "稍后再试"}}), .hold = true});
  fillValid();
  QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
  QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
  ASSERT_TRUE(host.waitForHeld(1));
  // Gives a second request, had one been sent, time to arrive before the count is taken.
  settle();
  EXPECT_EQ(requestsTo(kAddPath).size(), 1);
  host.release();
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(hints().contains(QStringLiteral("发布失败")));
  // The same refusal without the hold, so that the third click is answered without another
  // release. A refusal also keeps the form open, which this test needs to click again.
  host.on(kAddPath, {.body = json({{"Result", 0}, {"Message", "稍后再试"}})});
  QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == 2; }));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(requestsTo(kAddPath).size(), 2);
}

// The uploads are out together and their replies finish in reverse, so a path list built in order
// of completion would fail here. The publish is refused on purpose: the form stays open and the
// same test can submit again.
TEST_F(SupplyPublishTest, ThreePicturesUploadTogetherAndImgFollowsTheStrip) {
  // Replies come back in the reverse order of their arrival.
  host.onSequence(kUploadPath, {{.body = json({{"Result", 1}, {"path", "uploads/a.jpg#40#30,"}}), .delayMs = 400},
                                {.body = json({{"Result", 1}, {"path", "uploads/b.jpg#40#30,"}}), .delayMs = 200},
                                {.body = json({{"Result", 1}, {"path", "uploads/c.jpg#40#30,"}})}});
  host.on(kAddPath, {.body = json({{"Result", 0}, {"Message", "稍后再试"}})});
  fillValid();
  const QList<QImage> pictures{picture(0), picture(120), picture(240)};
  addPictures(pictures);
  form->submiteButtonPressed();
  EXPECT_TRUE(form->isOverlayUp());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kUploadPath).size() == 3; })) << "the three uploads";
  // The three uploads have arrived but the first reply is still delayed by 400 ms, so a publish
  // seen now would have gone out without waiting for the paths.
  EXPECT_TRUE(requestsTo(kAddPath).isEmpty());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == 1; }));
  const QList<TestHost::Request> uploads = requestsTo(kUploadPath);
  ASSERT_EQ(uploads.size(), 3);
  const QString paths[] = {"uploads/a.jpg#40#30,", "uploads/b.jpg#40#30,", "uploads/c.jpg#40#30,"};
  QStringList expected;
  // Uploads may reach the host in any order, and the k-th to arrive is answered with paths[k].
  // Matching the sent text to the strip's pictures finds the path each one was given: if the
  // strip's first picture arrived second, the expected list starts with b.jpg.
  for (const QImage &p : form->thumbnailImages()) {
    const QString sent = NSStringNow::imageStringFromImages({p});
    for (int k = 0; k < 3; ++k)
      if (uploads.at(k).form("imgs") == sent) expected << paths[k];
    EXPECT_EQ(uploads.at(0).form("type"), QStringLiteral("6"));
  }
  ASSERT_EQ(expected.size(), 3);
  // Each path keeps the comma the host ended it with and the join adds another, so Img reads
  // "uploads/a.jpg#40#30,,uploads/b.jpg#40#30," and so on, in strip order.
  EXPECT_EQ(requestsTo(kAddPath).at(0).form("Img"), expected.join(','));
  ASSERT_TRUE(waitIdle());
  // Refused: "发布失败" and the server's message; the form stays filled in.
  EXPECT_TRUE(hints().contains(QStringLiteral("发布失败")));
  EXPECT_TRUE(alertMessages().contains(QStringLiteral("稍后再试")) ||
              ShownAlerts::messages().contains(QStringLiteral("稍后再试")));
  EXPECT_FALSE(form->isOverlayUp());
  EXPECT_EQ(hubNav->topViewController(), form.data());
  // Submitting again publishes with the same paths and uploads nothing: the
  // host keeps a refused post's uploads for the member.
  host.on(kUploadPath, {.body = json({{"Result", 1}, {"path", "uploads/d.jpg#40#30,"}})});
  form->submiteButtonPressed();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == 2; }));
  // The host would now answer an upload with d.jpg, so sending the pictures again would show both
  // in this count and in the Img below.
  EXPECT_EQ(requestsTo(kUploadPath).size(), 3);
  EXPECT_EQ(requestsTo(kAddPath).at(1).form("Img").toStdString(), expected.join(',').toStdString());
  ASSERT_TRUE(waitIdle());
  // New pictures drop the stored paths: everything uploads again.
  addPictures({picture(300)});
  EXPECT_TRUE(form->imgPaths().isEmpty());
}

// After a publish that did not go through, the next one names the same
// uploads without sending them again (the host keeps a refused post's
// pictures for the member until its sweep), unless the host answered that
// it no longer holds them: then the pictures upload again.
TEST_F(SupplyPublishTest, AFailedPublishNamesItsUploadsAgainUnlessTheHostLostThem) {
  // The reply answers the round's first publish and the hint tells when it has been handled.
  // uploadsAgain then decides both how many uploads the second publish adds and which path it
  // names.
  struct Case {
    const char *name;
    TestHost::Reply reply;
    const char *hint;
    bool uploadsAgain;
  };
  // "pictures gone" and "refused" share Result 0 and the same hint; only the message differs. The
  // form therefore has to tell a lost upload by its text, and these two rounds pin that down.
  const Case cases[] = {
      {"pictures gone", {.body = json({{"Result", 0}, {"Message", "图片已过期，请重新上传"}})}, "发布失败", true},
      {"sensitive", {.body = json({{"Result", -23}, {"Message", "包含敏感词汇"}})}, "标题或内容或关键字包含敏感词汇，发布失败", false},
      {"refused", {.body = json({{"Result", 0}, {"Message", "地址无效"}})}, "发布失败", false},
      {"no reply", {.fault = TestHost::Reply::Fault::CloseAfterHeaders}, "网络故障", false},
  };
  // The rounds share one host and one window. Going back to the root, letting old hints run out
  // and dismissing alerts keeps a round from passing on what the last one left, since two of them
  // wait for the same hint.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    hubNav->popToRootViewController(false);
    for (int i = 0; i < 3; ++i) settle();
    ShownAlerts::dismissAll();
    openForm();
    fillValid();
    addPictures({picture(0), picture(120)});
    host.on(kUploadPath, {.body = json({{"Result", 1}, {"path", "uploads/first.jpg#40#30,"}})});
    host.on(kAddPath, c.reply);
    // Requests pile up over the rounds, so counts are relative. After the first round the host has
    // seen 4 uploads and 2 publishes; the second starts from there and expects 6 uploads and 4
    // publishes at its end.
    const int uploads = int(requestsTo(kUploadPath).size()), adds = int(requestsTo(kAddPath).size());
    form->submiteButtonPressed();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
      pump();
      return hints().contains(QString::fromUtf8(c.hint));
    }, 15000)) << hints().join('|').toStdString();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(requestsTo(kUploadPath).size(), uploads + 2);
    // A new path name for the second try lets Img show whether the stored paths or fresh uploads
    // were used.
    host.on(kUploadPath, {.body = json({{"Result", 1}, {"path", "uploads/again.jpg#40#30,"}})});
    host.on(kAddPath, {.body = json({{"Result", 1}})});
    form->submiteButtonPressed();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == adds + 2; }));
    const char *const named = c.uploadsAgain ? "uploads/again.jpg#40#30," : "uploads/first.jpg#40#30,";
    EXPECT_EQ(requestsTo(kUploadPath).size(), uploads + (c.uploadsAgain ? 4 : 2));
    EXPECT_EQ(requestsTo(kAddPath).at(adds + 1).form("Img").toStdString(), QStringList(2, QString::fromLatin1(named)).join(',').toStdString());
    ASSERT_TRUE(waitIdle());
  }
}

// One upload succeeds, one is refused and one stays unanswered, which covers the three states an
// upload can be in when the form gives up.
TEST_F(SupplyPublishTest, OneFailedUploadPublishesNothingAndLeavesOtherRequestsAlone) {
  // The third upload and a request of another page are held: both are still
  // out when the second upload fails, however slowly the pictures encode.
  host.onSequence(kUploadPath, {{.body = json({{"Result", 1}, {"path", "uploads/a.jpg#1#1,"}})},
                                {.body = json({{"Result", 0}})},
                                {.body = json({{"Result", 1}, {"path", "uploads/c.jpg#1#1,"}}), .hold = true}});
  host.on(kAddPath, {.body = json({{"Result", 1}})});
  TestHost elsewhere;
  elsewhere.on(QStringLiteral("/api/Other"), {.body = json({{"Result", 1}}), .hold = true});
  bool otherDone = false;
  // This request goes through the same shared client as the uploads, so cancelling everything on
  // that client would end it too. Any completion, good or bad, sets otherDone; false after the
  // failure means the request is still out.
  ApiHttpClient::sharedClient()->POST(elsewhere.url("api/Other"), QVariantMap{},
                                      [&](const QVariant &, const WebResponse &, const WebError &) { otherDone = true; });
  // The request must already be at the other host before the form submits, or it might not be out
  // yet when the uploads fail.
  ASSERT_TRUE(elsewhere.waitForHeld(1));
  fillValid();
  addPictures({picture(0), picture(120), picture(240)});
  form->submiteButtonPressed();
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return hints().contains(QStringLiteral("上传图片失败"));
  }, 20000));
  EXPECT_FALSE(otherDone);
  EXPECT_FALSE(form->isOverlayUp());
  // The other page's request is not cancelled with the uploads, and the
  // held upload's late reply changes nothing.
  elsewhere.release();
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return otherDone; }, 20000));
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(requestsTo(kAddPath).isEmpty());
  // Exactly one hint: neither the stopped upload nor its late reply may report the failure a
  // second time.
  EXPECT_EQ(hints().count(QStringLiteral("上传图片失败")), 1);
  EXPECT_FALSE(form->isOverlayUp());
  EXPECT_TRUE(form->imgPaths().isEmpty());
  // The next submit uploads every picture again, then publishes.
  const int uploadsBefore = int(requestsTo(kUploadPath).size());
  host.on(kUploadPath, {.body = json({{"Result", 1}, {"path", "uploads/d.jpg#1#1,"}})});
  form->submiteButtonPressed();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == 1; }));
  // A cancelled upload may still reach the host after the count was taken.
  EXPECT_GE(requestsTo(kUploadPath).size(), uploadsBefore + 3);
  // Three times d.jpg: the a.jpg that the first try did get must not be mixed into the new list.
  EXPECT_EQ(requestsTo(kAddPath).at(0).form("Img"), QStringList(3, QStringLiteral("uploads/d.jpg#1#1,")).join(','));
}

TEST_F(SupplyPublishTest, UndecodablePicturesNeverReachTheStripAndTheOverlayEnds) {
  host.on(kUploadPath, {.body = json({{"Result", 1}, {"path", "uploads/a.jpg#40#30,"}})});
  host.on(kAddPath, {.body = json({{"Result", 1}})});
  QTemporaryDir album;
  ASSERT_TRUE(album.isValid());
  // Writes the bytes as given and wraps the file as a photo asset without looking at them, so an
  // empty or broken file reaches the form the way an album entry would.
  const auto write = [&](const QString &name, const QByteArray &bytes) {
    QFile f(album.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return Asset(f.fileName(), Asset::Type::Photo, QDateTime::currentDateTime());
  };
  ASSERT_TRUE(picture(60).save(album.filePath("good.jpg"), "JPEG"));
  const Asset good(album.filePath("good.jpg"), Asset::Type::Photo, QDateTime::currentDateTime());
  const Asset empty = write("empty.jpg", QByteArray());
  const Asset corrupt = write("corrupt.jpg", QByteArray("\xFF\xD8\xFF\xE0" " not a picture"));
  fillValid();
  // The readable picture stands between two that are not, so the form must go on after a failure
  // at the start and also cope with one at the end.
  form->didFinishSelectedImages(
      {MediaInfo::infoForAsset(empty), MediaInfo::infoForAsset(good), MediaInfo::infoForAsset(corrupt)});
  settle();
  ASSERT_EQ(form->imgButtons().size(), 1) << "only the picture that decodes is on the strip";
  EXPECT_FALSE(form->thumbnailImages().at(0).isNull());
  // One picture makes the strip two steps wide, the picture's own and one more; a skipped picture
  // must not leave a gap that widens it.
  EXPECT_EQ(form->stripContentWidth(), 2 * PublishSupplyAndDemandViewController::kStripStep);
  EXPECT_TRUE(hints().contains(QString::fromUtf8("图片无法读取,已略过")));

  form->submiteButtonPressed();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == 1; }));
  EXPECT_EQ(requestsTo(kUploadPath).size(), 1);
  EXPECT_EQ(requestsTo(kAddPath).at(0).form("Img"), QStringLiteral("uploads/a.jpg#40#30,"));
  // After a successful publish the form may already be gone. The QPointer is then null, which
  // counts as the overlay having ended.
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return !form || !form->isOverlayUp();
  }));
}

TEST_F(SupplyPublishTest, APictureWithoutUploadTextEndsTheOverlayWithTheFailure) {
  // A host that would store even an empty upload: the form must not send one.
  host.on(kUploadPath, {.body = json({{"Result", 1}, {"path", "uploads/a.jpg#40#30,"}})});
  host.on(kAddPath, {.body = json({{"Result", 1}})});
  fillValid();
  // Called directly, past the strip, because the strip drops pictures that do not decode and a
  // null image could not get this far through it.
  form->uploadImgsWithArray({picture(0), QImage()});
  EXPECT_TRUE(form->isOverlayUp());
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return !form->isOverlayUp();
  }));
  EXPECT_TRUE(hints().contains(QStringLiteral("上传图片失败")));
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(requestsTo(kAddPath).isEmpty());
  // The good picture may have been stored by the host, but its path is not kept: a partial list
  // would publish fewer pictures than were picked.
  EXPECT_TRUE(form->imgPaths().isEmpty());
}

// A null alert and an empty one differ: null means no alert at all, while the empty text of "not
// json" expects an alert whose message is empty.
TEST_F(SupplyPublishTest, PublishRepliesGiveTheirTexts) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
    const char *hint;
    const char *alert;  // nullptr: no alert
    bool pops;
  };
  const Case cases[] = {
      {"result 2", {.body = json({{"Result", 2}})}, "发布成功", nullptr, true},
      {"sensitive", {.body = json({{"Result", -23}, {"Message", "x"}})}, "标题或内容或关键字包含敏感词汇，发布失败", nullptr, false},
      {"refused", {.body = json({{"Result", 0}, {"Message", "类别无效"}})}, "发布失败", "类别无效", false},
      {"not json", {.body = "<html>oops</html>", .contentType = "text/html"}, "发布失败", "", false},
      {"no reply", {.fault = TestHost::Reply::Fault::CloseAfterHeaders}, "网络故障", nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    hubNav->popToRootViewController(false);
    // The last case's hints run out first.
    for (int i = 0; i < 3; ++i) settle();
    ShownAlerts::dismissAll();
    // Several rounds wait for the same hint, so one left over would satisfy the wait below before
    // the new reply had been handled.
    ASSERT_TRUE(hints().isEmpty());
    host.on(kAddPath, c.reply);
    const int before = int(requestsTo(kAddPath).size());
    openForm();
    fillValid();
    form->submiteButtonPressed();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == before + 1; }));
    EXPECT_TRUE(TestSupport::waitUntil([&] {
      pump();
      return hints().contains(QString::fromUtf8(c.hint));
    }, 15000));
    ASSERT_TRUE(waitIdle());
    const QStringList alerts = ShownAlerts::messages();
    if (c.alert)
      EXPECT_TRUE(alerts.contains(QString::fromUtf8(c.alert))) << alerts.join('|').toStdString();
    else
      EXPECT_TRUE(alerts.isEmpty()) << alerts.join('|').toStdString();
    // Checked in both directions: a success must take the form off the stack, and a failure must
    // leave it there with what the member typed.
    EXPECT_EQ(hubNav->topViewController() != form.data(), c.pops);
  }
}

// The copy keeps the photo's proportions: 4000 by 3000 scaled to a width of 600 gives 450 in
// height.
TEST_F(SupplyPublishTest, PickedPhotosLeaveOnlyTheir600WideCopyOnTheForm) {
  // A big photo in two colours, left half red and right half blue.
  QImage photo(4000, 3000, QImage::Format_RGB32);
  photo.fill(Qt::red);
  for (int y = 0; y < photo.height(); ++y)
    std::fill_n(reinterpret_cast<QRgb *>(photo.scanLine(y)) + 2000, 2000, qRgb(0, 0, 255));
  // The picker has to be opened first, since the delegate call below is handed the form's own
  // multiImagePicker().
  form->showImageControlWith(form->albumLimit());
  settle();
  ASSERT_NE(form->multiImagePicker(), nullptr);
  // The same photo is passed twice and must give two strip entries; equal pictures are not merged.
  form->imagePickerController(form->multiImagePicker(),
                              QVariantList{MediaInfo::infoForCameraImage(photo), MediaInfo::infoForCameraImage(photo)});
  settle();
  ASSERT_EQ(form->imgButtons().size(), 2);
  // The page does not keep the picker's full-size pictures.
  EXPECT_TRUE(form->selectedImages().isEmpty());
  for (const QImage &kept : form->thumbnailImages()) {
    EXPECT_EQ(kept.size(), QSize(600, 450));
    EXPECT_FALSE(kept.hasAlphaChannel());
    // The samples sit in the middle of each half, 150 pixels from the seam at x = 300, so
    // smoothing at the edge while scaling cannot tint them.
    EXPECT_EQ(kept.pixel(150, 225), qRgb(255, 0, 0));
    EXPECT_EQ(kept.pixel(450, 225), qRgb(0, 0, 255));
  }
  for (QPushButton *b : form->imgButtons()) EXPECT_FALSE(b->icon().isNull());
}

// The upload texts are made on the global thread pool, so a submit can come before or after they
// are ready. Both orders must send the same thing.
TEST_F(SupplyPublishTest, EachUploadCarriesItsWholeThumbnailWhenEverItsTextIsMade) {
  host.on(kUploadPath, {.body = json({{"Result", 1}, {"path", "uploads/a.jpg#600#450,"}})});
  host.on(kAddPath, {.body = json({{"Result", 0}, {"Message", "稍后再试"}})});
  struct Case {
    const char *name;
    bool textsReadyFirst;  // else submitted before any text is made
  };
  for (const Case c : {Case{"submitted at once", false}, Case{"texts made before the submit", true}}) {
    SCOPED_TRACE(c.name);
    hubNav->popToRootViewController(false);
    settle();
    openForm();
    fillValid();
    const qsizetype before = requestsTo(kUploadPath).size();
    QList<QImage> pictures;
    // Two colours each, side by side (the scripted host takes small forms only).
    for (int k = 0; k < 4; ++k) {
      // The left halves take hues 0, 40, 80 and 120 and the right halves the opposite ones, 180 to
      // 300. No two pictures are alike, so a sent image can match only one thumbnail.
      QImage p(80, 60, QImage::Format_RGB32);
      p.fill(QColor::fromHsv(k * 40, 220, 220));
      for (int y = 0; y < p.height(); ++y)
        std::fill_n(reinterpret_cast<QRgb *>(p.scanLine(y)) + 40, 40, QColor::fromHsv(k * 40 + 180, 220, 120).rgb());
      pictures << p;
    }
    addPictures(pictures);
    if (c.textsReadyFirst) {
      // Waiting for the pool ends the work itself; the pump after it lets queued results reach the
      // form before the submit.
      ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000)) << "the pictures' texts made";
      pump();
    }
    form->submiteButtonPressed();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() > 0; }));
    const QList<TestHost::Request> uploads = requestsTo(kUploadPath).mid(before);
    ASSERT_EQ(uploads.size(), 4);
    // Every thumbnail travels once, pixel for pixel.
    QList<QImage> thumbs = form->thumbnailImages();
    for (const TestHost::Request &u : uploads) {
      const QImage sent = QImage::fromData(QByteArray::fromBase64(u.form("imgs").toLatin1()), "PNG");
      ASSERT_FALSE(sent.isNull());
      // PNG loses nothing, so the pixels can be compared exactly. The conversion is needed because
      // the decoder may pick another format than the thumbnails' RGB32, and images of different
      // formats need not compare equal.
      const qsizetype at = thumbs.indexOf(sent.convertToFormat(QImage::Format_RGB32));
      EXPECT_GE(at, 0);
      // A matched thumbnail is taken out, so one sent twice finds no match the second time, and
      // one never sent is still in the list at the end.
      if (at >= 0) thumbs.removeAt(at);
    }
    EXPECT_TRUE(thumbs.isEmpty());
    ASSERT_TRUE(waitIdle());
    // The wait for a publish above only asks for more than none; without clearing, the second
    // round would pass it at once on the first round's request.
    host.clearRequests();
  }
}

TEST_F(SupplyPublishTest, LeavingTheFormWhileTextsAreMadeSendsNothing) {
  fillValid();
  addPictures({picture(0), picture(120), picture(240)});
  form->submiteButtonPressed();
  // The event loop has not run since the submit, so no text can have come back and no upload can
  // have started yet.
  EXPECT_EQ(form->uploadsSent(), 0);
  hubNav->popToRootViewController(false);
  // Gone before any text comes back from the pool.
  delete form.data();
  // Work already on the pool outlives the form. It is left to finish, and waitIdle then runs what
  // it queued, so a result that still tried to upload for the deleted form would show in the
  // checks below.
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000)) << "the pictures' work on the pool ended";
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(requestsTo(kUploadPath).isEmpty());
  EXPECT_TRUE(requestsTo(kAddPath).isEmpty());
}

}  // namespace
