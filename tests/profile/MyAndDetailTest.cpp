// The older personal page against the suite's messaging host (the member's
// contacts) and a scripted API host: the friends' picture strip and what it
// asks for, the record's rows and where they lead, the background chooser
// and its stored choice, the avatar upload's answers and the full-size
// avatar without a cached path.
#include <gtest/gtest.h>

#include <cmath>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include "../contacts/ContactsFixture.h"
#include "AddStateViewController.h"
#include "BusinessCardViewController.h"
#include "Button.h"
#include "ChangeBackgroundView.h"
#include "CollectionView.h"
#include "ImHubStore.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "LocationManager.h"
#include "MediaInfo.h"
#include "MessageReadManager.h"
#include "MyAndDetailViewController.h"
#include "MyAttentionViewController.h"
#include "MyShowDetailViewController.h"
#include "MyVelquorViewController.h"
#include "NSStringNow.h"
#include "NotificationCenter.h"
#include "PersonalCellKit.h"
#include "PictureCollectionViewCell.h"
#include "RemoteImage.h"
#include "Screenshots.h"
#include "ShownAlerts.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "WXViewController.h"
#include "WXViewDetailController.h"
#include "WebReady.h"

namespace {
// A reply whose "Data" is the JSON text of `count` posts with pictures.
std::string olderPicturesReply(int count) {
  // The reply nests JSON within JSON: the list of posts is first written out as text, and that
  // text becomes the string value of "Data". Post i has the id 700 + i and two pictures, of which
  // p0.jpg, p1.jpg and so on come first.
  QJsonArray posts;
  for (int i = 0; i < count; ++i)
    posts.append(QJsonObject{{"ID", 700 + i}, {"Imgs", QStringLiteral("Upload/p%1.jpg#640#480,Upload/q.jpg#1#1").arg(i)}});
  const QJsonObject reply{{"Result", 1}, {"Data", QString::fromUtf8(QJsonDocument(posts).toJson(QJsonDocument::Compact))}};
  return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}
const QString kPyqPath = QStringLiteral("/API/GetPYQ_Imgs");
}  // namespace

class MyAndDetailTest : public ContactsSuite {
 protected:
  // Signs 张伟 in, stores his record and sets the host's default replies before a page is opened.
  // The record fills the page's rows and supplies the ids it passes on.
  void SetUp() override {
    ContactsSuite::SetUp();
    ASSERT_TRUE(kWebReady);
    // The simulated phone is the window's size.
    ui::Screen::setSize(QSizeF(320, 568));
    zhang = &signedIn(imseed::kZhang);
    actAs(imseed::kZhang, *zhang, false);
    Preferences::standard().setObject(
        QStringLiteral("userInfo"),
        QVariantMap{{"cruID", "100231"}, {"CUID", "C100231"}, {"sName", QStringLiteral("张伟")},
                    {"sPhone", "13800138001"}, {"sCode", "ZX100231"}, {"sProvicne", QStringLiteral("北京市")},
                    {"createTime", "2015-06-02 14:05:10"}});
    api.on(kPyqPath, {.body = olderPicturesReply(2)});
    api.on("/API/GetUsersInfoByCRUID", {.body = R"({"Result":0})"});
    // With location switched off and refused, the province row keeps the stored text; the test of
    // the place found switches it on for itself.
    LocationManager::simulateDevice(false, LocationManager::AuthorizationStatus::Denied);
    // The page is pushed in the second of two tabs, so the tests can see the tab bar hide and come
    // back around it.
    tabs = new ui::TabBarController;
    auto *other = new ui::NavigationController(new ui::ViewController);
    meNav = new ui::NavigationController(new ui::ViewController);
    tabs->setViewControllers({other, meNav});
    window->setRootViewController(tabs);
    tabs->setSelectedIndex(1);
    settle();
  }
  // Location source and screen size are set through static calls, so they are put back for the
  // tests that follow. Open alerts are dismissed first, while the fixture's window still exists.
  void TearDown() override {
    ShownAlerts::dismissAll();
    LocationManager::useDeviceSource();
    ContactsSuite::TearDown();
    ui::Screen::reset();
  }
  // Requests are cleared before the page is made, so the later counts hold only what this page
  // asked for. The navigation stack holds the page; the fixture keeps a QPointer, which turns null
  // when the page is deleted.
  MyAndDetailViewController *open() {
    api.clearRequests();
    page = new MyAndDetailViewController;
    meNav->pushViewController(page, false);
    settle();
    return page;
  }
  // Adds the result of the comparison, 1 for a request to the strip's path and 0 for another.
  int pyqRequests() {
    int n = 0;
    for (const TestHost::Request &r : api.requests()) n += r.path == kPyqPath;
    return n;
  }
  // The strip's buttons by tag, with the centre of each.
  QMap<int, QPoint> strip() {
    // QRect::center rounds down: a button covering the pixels 10 to 69 gives 39, and the added 1
    // makes it 40, the centre in points. Ten picture tags are tried although at most six are
    // expected, so one too many would show up in the map.
    QMap<int, QPoint> out;
    for (int tag : {MyAndDetailViewController::kAddTag, MyAndDetailViewController::kMoreTag})
      if (QAbstractButton *b = page->stripButton(tag)) out.insert(tag, b->geometry().center() + QPoint(1, 1));
    for (int i = 0; i < 10; ++i)
      if (QAbstractButton *b = page->stripButton(MyAndDetailViewController::kFirstPictureTag + i))
        out.insert(MyAndDetailViewController::kFirstPictureTag + i, b->geometry().center() + QPoint(1, 1));
    return out;
  }
  // The row is scrolled into view first, so that the table has a cell for it. A missing cell gives
  // a text that matches no expected row instead of a crash.
  QString rowText(int row) {
    page->tableView()->scrollToRowAtIndexPath({0, row}, ui::TableView::ScrollPosition::Bottom);
    ui::TableViewCell *cell = page->tableView()->cellForRowAtIndexPath({0, row});
    return cell ? cell->textLabel()->text() : QStringLiteral("<no cell>");
  }
  // Null when no chooser is in the window, so it serves to check both that the sheet opened and
  // that it has gone.
  ChangeBackgroundView *chooser() { return window->findChild<ChangeBackgroundView *>(); }
  void click(QWidget *w, const QPoint &at) {
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    settle();
  }

  ImClient *zhang = nullptr;
  QPointer<ui::TabBarController> tabs;
  QPointer<ui::NavigationController> meNav;
  QPointer<MyAndDetailViewController> page;
};

TEST_F(MyAndDetailTest, WithoutContactsTheStripAsksForNothing) {
  // 张伟 without contacts, then signed out: the fetch brings none, then fails.
  standin->hub().hubStore().replaceContacts({});
  open();
  EXPECT_EQ(page->title(), "个人");
  // A request that must not come can't be waited for, so the events get some time to run before
  // the count is taken as final.
  settle(40);
  // Entries stand 70 points apart: add at 40, and more straight after it at 110 when there are no
  // pictures.
  const QMap<int, QPoint> alone{{MyAndDetailViewController::kAddTag, {40, 40}},
                                {MyAndDetailViewController::kMoreTag, {110, 40}}};
  EXPECT_EQ(strip(), alone);
  EXPECT_EQ(pyqRequests(), 0);
  zhang->chatService().signOut(false);
  // The page takes this notice as a call to reload the strip, here with the contacts fetch failing
  // because the member is signed out.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("didAddNewState"), QVariant());
  settle(40);
  EXPECT_EQ(strip(), alone);
  EXPECT_EQ(pyqRequests(), 0);
  // With contacts again the same reload asks.
  standin->hub().hubStore().replaceContacts(ImHubStore::loadContacts());
  signIn(*zhang, "100231");
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("didDeleteState"), QVariant());
  // Nothing was asked before this reload, so the count goes from 0 to exactly 1.
  ASSERT_TRUE(waitFor([&] { return pyqRequests() == 1; }));
}

TEST_F(MyAndDetailTest, NineEntriesShowSixPicturesWithMoreAfterThem) {
  api.on(kPyqPath, {.body = olderPicturesReply(9)});
  // Real pictures are served, with hues 40 degrees apart from 0 to 320, so the downloads can
  // finish and the kept screenshot shows different entries.
  for (int i = 0; i < 9; ++i) {
    QImage picture(120, 120, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(i * 40, 120, 230));
    QByteArray jpg;
    QBuffer buffer(&jpg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    api.on(QStringLiteral("/Upload/p%1.jpg").arg(i), {.body = jpg.toStdString(), .contentType = "image/jpeg"});
  }
  open();
  // Nine posts arrive, but the strip holds only the first six.
  ASSERT_TRUE(waitFor([&] { return page->scrollViewDataSource().size() == 6; }));
  ASSERT_TRUE(waitFor([&] { return RemoteImage::pendingDownloads() == 0; }));
  settle();
  Screenshots::keep(window->grab().toImage(), "older-personal-page-window.png");
  const TestHost::Request sent = api.requestsTo(kPyqPath).value(0);
  EXPECT_EQ(sent.method, "POST");
  // Sorted before comparing, so the test does not depend on the order in which the contacts are
  // listed.
  QStringList ids = sent.form("ids").split(',');
  ids.sort();
  EXPECT_EQ(ids, (QStringList{"1002417", "10025839"})) << "the contacts' accounts";
  EXPECT_EQ(sent.form("id"), "100231");
  EXPECT_EQ(sent.form("PageIndex"), "1");
  // Pictures start at 110 and step by 70, so the sixth is at 110 + 70 * 5 = 460 and more follows
  // at 530.
  QMap<int, QPoint> expected{{MyAndDetailViewController::kAddTag, {40, 40}},
                             {MyAndDetailViewController::kMoreTag, {530, 40}}};
  for (int i = 0; i < 6; ++i) expected.insert(MyAndDetailViewController::kFirstPictureTag + i, {110 + 70 * i, 40});
  EXPECT_EQ(strip(), expected);
  // Six pictures take 420 and the two fixed buttons 140, which makes 560.
  EXPECT_EQ(page->scrollView()->widget()->width(), 6 * 70 + 140);
  // Each picture is the first of its post's, under the API host.
  // (Its "#" sizes are the address's fragment, which never travels.)
  EXPECT_EQ(QUrl(RemoteImage::currentURL(page->stripButton(MyAndDetailViewController::kFirstPictureTag + 2)))
                .adjusted(QUrl::RemoveFragment),
            QUrl(api.url("Upload/p2.jpg")));
}

TEST_F(MyAndDetailTest, AnUnusableReplyLeavesOnlyAddAndMore) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
  };
  const Case cases[] = {
      {"Data as a list, not as text", {.body = R"({"Result":1,"Data":[{"ID":1,"Imgs":"a.jpg"}]})"}},
      {"Data text that is no JSON", {.body = R"({"Result":1,"Data":"[{oops"})"}},
      {"an empty list", {.body = R"({"Result":1,"Data":"[]"})"}},
      {"entries that are no records", {.body = R"({"Result":1,"Data":"[1,\"x\",null]"})"}},
      {"no JSON at all", {.body = "<html>", .contentType = "text/html"}},
      {"a dropped connection", {.fault = TestHost::Reply::Fault::CloseAfterHeaders}},
  };
  // One page serves all the cases. In each round the reply is changed first and the notice posted
  // after it, so the reload meets the new reply.
  open();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    api.on(kPyqPath, c.reply);
    api.clearRequests();
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("didAddNewState"), QVariant());
    ASSERT_TRUE(waitFor([&] { return pyqRequests() == 1; }));
    // The wait above ends when the request reaches the host, which is before the page has dealt
    // with the answer; this gives the answer time to be handled.
    settle(30);
    EXPECT_EQ(strip(), (QMap<int, QPoint>{{MyAndDetailViewController::kAddTag, {40, 40}},
                                          {MyAndDetailViewController::kMoreTag, {110, 40}}}));
    EXPECT_TRUE(page->scrollViewDataSource().isEmpty());
  }
}

TEST_F(MyAndDetailTest, StripTapsOpenThePostTheFormAndTheOwnFeed) {
  open();
  ASSERT_TRUE(waitFor([&] { return page->scrollViewDataSource().size() == 2; }));
  // The tag counts from the first picture, so + 1 is the second entry, and its post has the id 700
  // + 1 = 701.
  page->stripButton(MyAndDetailViewController::kFirstPictureTag + 1)->click();
  auto *detail = qobject_cast<WXViewDetailController *>(meNav->topViewController());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->postId(), "701");
  EXPECT_EQ(detail->type(), 0);
  EXPECT_FALSE(detail->pl());
  meNav->popViewController(false);
  // Back on the page before the next button is tried, so that the top controller is the one this
  // tap opened.
  settle();
  page->stripButton(MyAndDetailViewController::kAddTag)->click();
  auto *form = qobject_cast<AddStateViewController *>(meNav->topViewController());
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->isAll());
  meNav->popViewController(false);
  settle();
  page->stripButton(MyAndDetailViewController::kMoreTag)->click();
  auto *feed = qobject_cast<WXViewController *>(meNav->topViewController());
  ASSERT_NE(feed, nullptr);
  EXPECT_EQ(feed->cruid(), "100231");
  EXPECT_TRUE(feed->hidesBottomBarWhenPushed());
}

TEST_F(MyAndDetailTest, RowsShowTheStoredRecordAndOpenCreditLevelAndCard) {
  open();
  // Texts and icons run in row order. Rows 0 to 3 show fields of the stored record, while rows 4
  // to 6 have fixed titles and are the ones with an arrow, as they lead somewhere.
  const QStringList texts{"13800138001", "ZX100231", "北京市", "2015-06-02 14:05:10", "Sundra信用", "会员等级", "商务名片"};
  const QStringList icons{"shoujihao", "zhengjian", "dizhi", "shijian", "dengji", "wodexinyong", "mingpian"};
  for (int row = 0; row < 7; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(rowText(row), texts[row]);
    ui::TableViewCell *cell = page->tableView()->cellForRowAtIndexPath({0, row});
    EXPECT_EQ(PersonalCellKit::imageName(cell->imageView()), icons[row]);
    EXPECT_EQ(cell->accessoryType() == ui::TableViewCell::AccessoryType::DisclosureIndicator, row >= 4);
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCell::SelectionStyle::None);
  }
  EXPECT_EQ(page->nameLabel()->text(), "张伟");
  for (int row = 0; row < 4; ++row) page->didSelectRowAtIndexPath(page->tableView(), {0, row});
  EXPECT_EQ(meNav->topViewController(), page.data()) << "rows 0-3 open nothing";

  page->didSelectRowAtIndexPath(page->tableView(), {0, 4});
  auto *credit = qobject_cast<MyVelquorViewController *>(meNav->topViewController());
  ASSERT_NE(credit, nullptr);
  EXPECT_EQ(credit->CUID(), "C100231");
  EXPECT_TRUE(tabs->tabBar()->isHidden());
  meNav->popViewController(false);
  // The test calls this itself after the pop, because showing the bar again is the work of the
  // page's own appearance.
  page->viewWillAppear(false);
  EXPECT_FALSE(tabs->tabBar()->isHidden()) << "the page shows the bar again";
  page->didSelectRowAtIndexPath(page->tableView(), {0, 5});
  auto *level = qobject_cast<MyShowDetailViewController *>(meNav->topViewController());
  ASSERT_NE(level, nullptr);
  // The level page is given the stored record, so its CUID is the one set in the fixture.
  EXPECT_EQ(level->info().value("CUID").toString(), "C100231");
  meNav->popViewController(false);
  page->didSelectRowAtIndexPath(page->tableView(), {0, 6});
  auto *card = qobject_cast<BusinessCardViewController *>(meNav->topViewController());
  ASSERT_NE(card, nullptr);
  // An empty id stands for the member himself, so the page passes none.
  EXPECT_TRUE(card->cruID().isEmpty()) << "the own card";
  meNav->popViewController(false);
  // The bar's right item opens the members he follows.
  page->settingButtonPressed();
  EXPECT_NE(qobject_cast<MyAttentionViewController *>(meNav->topViewController()), nullptr);
}

TEST_F(MyAndDetailTest, TheProvinceRowBecomesThePlaceFoundForTheFix) {
  // The device and its position are set before the page opens, so that the page finds them when it
  // looks for a fix.
  LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
  LocationManager::simulatePosition(39.9, 116.4);
  open();
  // The place comes some time after the fix, so the condition itself runs a few events before it
  // looks at the text again.
  ASSERT_TRUE(waitFor([&] {
    settle(2);
    return !page->placeText().isEmpty();
  }));
  EXPECT_EQ(rowText(2), page->placeText());
  // The stored province must be gone, or the row would merely have kept what it showed before.
  EXPECT_NE(rowText(2), "北京市");
  // The fix is also kept in the preferences, as a map with latitude and longitude.
  const QVariantMap stored = Preferences::standard().objectForKey("location").toMap();
  EXPECT_DOUBLE_EQ(stored.value("latitude").toDouble(), 39.9);
  EXPECT_DOUBLE_EQ(stored.value("longitude").toDouble(), 116.4);
}

TEST_F(MyAndDetailTest, AChosenBackgroundIsShownStoredAndBackAfterARestart) {
  open();
  // Loaded at the size the page uses; images of different sizes never compare equal.
  const QImage chun = ui::Image::named("chun", QSize(640, 400));
  EXPECT_EQ(page->backgroundView()->image(), chun) << "no stored background shows chun";
  // A touch on the sheet's panel keeps it; one on the bare sheet closes it.
  click(page->backgroundView(), {20, 20});
  ChangeBackgroundView *sheet = chooser();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->names(), (QStringList{"chun", "xia", "qiu", "dong"}));
  settle();
  Screenshots::keep(window->grab().toImage(), "older-personal-page-background-window.png");
  const int h = sheet->height();
  // The height less 105, which is 463 on a screen 568 high, falls on the panel at the bottom; the
  // later touch at 100 falls on the bare sheet above it.
  click(sheet, {sheet->width() / 2, h - 130 + 25});
  ASSERT_NE(chooser(), nullptr);
  EXPECT_TRUE(chooser()->isVisible());
  click(sheet, {sheet->width() / 2, 100});
  settle();
  // Carries out deletions that were put off until the event loop. Without it a closed sheet still
  // waiting for its deletion would be found by chooser.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(chooser(), nullptr);
  // The "取消" label closes it too.
  click(page->backgroundView(), {20, 20});
  ASSERT_NE(chooser(), nullptr);
  click(chooser(), chooser()->cancelLabel()->geometry().center());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(chooser(), nullptr);
  EXPECT_EQ(page->backgroundView()->image(), chun);
  // "xia" is chosen.
  click(page->backgroundView(), {20, 20});
  ASSERT_NE(chooser(), nullptr);
  // The buttons follow the order of the names, so index 1 is "xia"; value gives null instead of
  // failing when there are too few.
  ui::Button *xia = chooser()->buttons().value(1);
  ASSERT_NE(xia, nullptr);
  click(xia, xia->rect().center());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(chooser(), nullptr);
  const QImage chosen = page->backgroundView()->image();
  EXPECT_EQ(chosen, ui::Image::named("xia", QSize(640, 400)));
  // The key starts with the member's id, so the choice belongs to that member. The picture is
  // stored as PNG bytes, which the first four bytes show.
  const QByteArray png = Preferences::standard().objectForKey("100231_backgroundViewImage").toByteArray();
  EXPECT_TRUE(png.startsWith("\x89PNG"));
  // A new page (the next start) shows it.
  meNav->popViewController(false);
  // The old page must be gone, so that the new one can only get the picture from the preferences.
  // If the pop already deleted it, the QPointer is null and deleting null does nothing.
  delete page.data();
  open();
  // A picture read back from PNG may have another pixel format than the one drawn, so both sides
  // are brought to the same format before comparing.
  EXPECT_EQ(page->backgroundView()->image().convertToFormat(QImage::Format_ARGB32),
            chosen.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(MyAndDetailTest, TheChooserIsLaidOutOnTheScreen) {
  ChangeBackgroundView sheet(MyAndDetailViewController::kBackgroundNames);
  // On the 320 by 568 screen the label is at y 478 and 300 wide, and the scroll view at y 408 and
  // 280 wide.
  const int w = qRound(ui::Screen::width()), h = qRound(ui::Screen::height());
  EXPECT_EQ(sheet.geometry(), QRect(0, 0, w, h));
  EXPECT_EQ(sheet.cancelLabel()->text(), "取消");
  EXPECT_EQ(sheet.cancelLabel()->geometry(), QRect(10, h - 90, w - 20, 60));
  EXPECT_EQ(sheet.scrollView()->geometry(), QRect(20, h - 160, w - 40, 60));
  // Four buttons at a step of 60 make 240.
  EXPECT_EQ(sheet.scrollView()->widget()->width(), 240);
  ASSERT_EQ(sheet.buttons().size(), 4);
  for (int i = 0; i < 4; ++i) {
    // QRectF keeps the half point that QRect::center would round away. A button 45 wide with
    // whole-pixel edges has its centre on a half, such as 22 + 22.5 = 44.5 instead of 45, whereas
    // the height of 50 allows exactly 30.
    const QRectF frame(sheet.buttons()[i]->geometry());
    EXPECT_EQ(frame.size(), QSizeF(45, 50));
    // Centre (45 + 60i, 30), to the half point a whole-pixel frame allows.
    EXPECT_LE(std::abs(frame.center().x() - (45 + 60 * i)), 0.5) << i;
    EXPECT_EQ(frame.center().y(), 30);
  }
}

TEST_F(MyAndDetailTest, AvatarUploadAnswers) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
    QStringList alerts;
    bool replaced;
    QString hint;
  };
  // Only an accepted upload replaces the picture. The two refusals with a text of their own raise
  // an alert, an unlisted code changes nothing on the page, and a lost connection gives a hint
  // instead of an alert.
  const Case cases[] = {
      {"accepted", {.body = R"({"Result":1})"}, {"头像修改成功"}, true, {}},
      {"not the member", {.body = R"({"Result":-11})"}, {"修改失败，头像与身份证照经比对非本人"}, false, {}},
      {"no face", {.body = R"({"Result":-15})"}, {"修改失败，请上传本人正面脸部的图片\nPS:不要离得太近，角度要垂直"}, false, {}},
      {"an unlisted code", {.body = R"({"Result":-10})"}, {}, false, {}},
      {"a dropped connection", {.fault = TestHost::Reply::Fault::CloseAfterHeaders}, {}, false, "网络错误"},
  };
  open();
  QImage picture(1200, 900, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    api.on("/mobile/Home/UpdateUser", c.reply);
    api.clearRequests();
    clock->advance(3);
    settle();
    // Emptied in each round, so an icon found afterwards was put there by this upload and not by
    // an earlier one.
    page->headerView()->setIcon(QIcon());
    page->uploadAvatar(picture);
    EXPECT_TRUE(hints().contains("头像正在识别中..."));
    ASSERT_TRUE(waitFor([&] {
      for (const TestHost::Request &r : api.requests())
        if (r.path == "/mobile/Home/UpdateUser") return true;
      return false;
    }));
    // The request has reached the host, but its answer must still travel back and be handled
    // before alerts and icon are compared.
    settle(30);
    EXPECT_EQ(ShownAlerts::messages(), c.alerts);
    EXPECT_EQ(!page->headerView()->icon().isNull(), c.replaced);
    if (!c.hint.isEmpty()) EXPECT_TRUE(hints().contains(c.hint));
    for (const TestHost::Request &r : api.requests())
      if (r.path == "/mobile/Home/UpdateUser") {
        EXPECT_EQ(r.form("user"), "100231");
        // An 800-point square, sent at the upload's 640.
        const QImage sent = QImage::fromData(QByteArray::fromBase64(r.form("base64").toLatin1()), "PNG");
        EXPECT_EQ(sent.size(), QSize(640, 640));
      }
    // The next case compares the whole list of messages, so none may be left over from this one.
    ShownAlerts::dismissAll();
  }
}

TEST_F(MyAndDetailTest, ThePickedPictureIsPreviewedAndTheSheetOffersItsFourChoices) {
  api.on("/mobile/Home/UpdateUser", {.body = R"({"Result":-3})"});
  open();
  page->headerView()->click();
  settle();
  // Gives null when no sheet is up, so the check below fails with a message instead of a crash.
  ui::AlertController *sheet = ui::AlertController::visibleAlertControllers().value(0);
  ASSERT_NE(sheet, nullptr);
  QStringList titles;
  for (const ui::AlertAction &a : sheet->actions()) titles << a.title();
  EXPECT_EQ(titles, (QStringList{"照相", "相册", "查看高清头像", "取消"}));
  sheet->tapButton("取消");
  settle();
  QImage picture(300, 500, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // Hands the picture over in the form the picker delivers: a list of maps, with the image under
  // the original-image key.
  page->didFinishSelectedImages({QVariantMap{{QString::fromLatin1(MediaInfo::kOriginalImage), QVariant::fromValue(picture)}}});
  ASSERT_NE(page->preview(), nullptr);
  EXPECT_EQ(page->preview()->parentWidget(), window.get());
  page->preview()->noButtonPressed();
  // Leaves time for an upload that should not happen to reach the host before its absence is
  // checked.
  settle(20);
  EXPECT_TRUE(api.requestsTo("/mobile/Home/UpdateUser").isEmpty()) << "a cancelled preview sends nothing";
  // The picture is picked a second time to get a new preview, since the first was answered with
  // no.
  page->didFinishSelectedImages({QVariantMap{{QString::fromLatin1(MediaInfo::kOriginalImage), QVariant::fromValue(picture)}}});
  page->preview()->yesButtonPressed();
  ASSERT_TRUE(waitFor([&] {
    for (const TestHost::Request &r : api.requests())
      if (r.path == "/mobile/Home/UpdateUser") return true;
    return false;
  }));
}

TEST_F(MyAndDetailTest, TheFullSizeAvatarNeedsACachedPath) {
  open();
  // A null path empties the cached address of this member, so the test does not depend on what was
  // stored before.
  NSStringNow::saveUserClearImgURL(QString(), "100231");
  // Index 2 is "查看高清头像" in the order of the sheet's choices.
  page->actionSheetClickedButtonAtIndex(2);
  settle();
  EXPECT_TRUE(hints().contains("没有高清头像"));
  EXPECT_EQ(page->presentedViewController(), nullptr) << "no browser over an empty address";
  NSStringNow::saveUserClearImgURL(QStringLiteral("Upload/Avatar/100231_big.jpg"), "100231");
  page->actionSheetClickedButtonAtIndex(2);
  settle();
  const QList<ViewerPhoto> photos = MessageReadManager::defaultManager().photos();
  // The relative path is completed with the API host, and the browser gets just this one photo.
  ASSERT_EQ(photos.size(), 1);
  EXPECT_EQ(photos[0].url(), QUrl(api.url("Upload/Avatar/100231_big.jpg")));
  if (page->presentedViewController()) page->presentedViewController()->dismissViewController(false);
  settle();
}

TEST_F(MyAndDetailTest, LoginReloadsTheStripAndALogOffPutsTheAvatarBack) {
  // A page that was made but never shown also hears the login notice; reloading then would build
  // its view too early. It is deleted before the counting starts.
  auto *unloaded = new MyAndDetailViewController;
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("login"), QVariant());
  settle();
  EXPECT_FALSE(unloaded->isViewLoaded()) << "a page not yet shown waits for its view";
  delete unloaded;
  open();
  // The request of the opening page must be in before the notice is posted, so that the second one
  // can be put down to the login.
  ASSERT_TRUE(waitFor([&] { return pyqRequests() == 1; }));
  settle();
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("login"), QVariant());
  ASSERT_TRUE(waitFor([&] { return pyqRequests() == 2; }));
  // Time for a third request to turn up, if the login asked twice.
  settle(30);
  EXPECT_EQ(pyqRequests(), 2) << "one login asks once";
  // With the icon emptied, the one found below must have been set by the log-off, and the image
  // name tells that it is the default picture.
  page->headerView()->setIcon(QIcon());
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("userDidLogOff"), QVariant());
  EXPECT_EQ(page->headerView()->property(PersonalCellKit::kImageNameProperty).toString(), "moren");
  EXPECT_FALSE(page->headerView()->icon().isNull());
}

TEST(PictureCollectionViewCellTest, HoldsABlackViewWithItsFrame) {
  std::unique_ptr<PictureCollectionViewCell> cell(PictureCollectionViewCell::initWithFrame(QRect(10, 20, 80, 60)));
  EXPECT_EQ(cell->geometry(), QRect(10, 20, 80, 60));
  ASSERT_NE(cell->blackView(), nullptr);
  // The black view has the same numbers as the cell, with the origin at 10, 20 and not at 0, 0.
  EXPECT_EQ(cell->blackView()->geometry(), QRect(10, 20, 80, 60));
  // A plain child widget paints its palette's window colour only with autoFillBackground on, so
  // the colour and the flag are checked together.
  EXPECT_EQ(cell->blackView()->palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_TRUE(cell->blackView()->autoFillBackground());
}
