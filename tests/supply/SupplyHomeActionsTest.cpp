// What the supply and demand home opens: the menu rows with a complete or
// an incomplete profile, the post window and its forwards, chats from the
// avatars, the call sheet with the numbers posters type, large pictures,
// the report, and rows of posts with missing or null fields.
#include "SupplyHomeFixture.h"

#include "AllSupplyOrDemandCell.h"
#include "ApiRequestHandle.h"
#include "BackGroundView.h"
#include "ChatViewController.h"
#include "MessageReadManager.h"
#include "MyCollectViewController.h"
#include "MyPublishedViewController.h"
#include "PublishSupplyAndDemandViewController.h"
#include "PushToMeViewController.h"
#include "ReportTableView.h"
#include "ShowPushWindow.h"
#include "SupplyAndDemandTable.h"
#include "SupplyAndNeedPaoPaoView.h"
#include "SupplyPictureButton.h"
#include "SupplyDetailViewController.h"
#include "SupplyOrDemandAddressViewController.h"
#include "Value.h"

// A namespace of its own: the test programs are built in unity batches.
namespace supply_home_actions_test {
using supplytest::kListPath;
using supplytest::page;

// Gives a post as the QVariantMap that the home's handlers take when a test calls them directly,
// without going through the list. The default poster 1002417 is someone other than the signed-in
// member, whose own number in these tests is 100231; pass that one to get a post of the member's
// own.
QVariantMap postMap(int id, const QString &cruid = QStringLiteral("1002417")) {
  return supplytest::post(id, cruid).toVariantMap();
}

// The tests drive the home by clicking its widgets or by calling its handlers directly, and then
// read the outcome from the top controller of hubNav, the visible alerts and hints, or the
// requests the host has logged. cellAt needs a filled table, so openListWith or an equal sequence
// of steps has to come before it.
class SupplyActionsTest : public SupplyHomeFixture {
 protected:
  // The home in list mode with posts 1..n, the last one the member's own.
  void openListWith(int n) {
    QJsonArray data;
    // The loop stops one short of n so that the own post can take the last place. With n = 3 the
    // rows hold IDs 1 and 2 from 1002417 and ID 3 from 100231, which makes cellAt(2) the own post.
    for (int i = 1; i < n; ++i) data.append(supplytest::post(i));
    data.append(supplytest::post(n, QStringLiteral("100231")));
    host.on(kListPath, {.body = QJsonDocument(QJsonObject{{"Result", 1}, {"Data", data}, {"Tag", 400}})
                                    .toJson(QJsonDocument::Compact)
                                    .toStdString()});
    // The canned answer has to be in place by now, because opening the home already asks for the
    // list. Choosing the list view asks a second time, hence the two waits; the rows are looked up
    // after the second answer.
    openHome();
    ASSERT_TRUE(waitForListReply(1));
    chooseOption(3, 1);
    ASSERT_TRUE(waitForListReply(2));
  }
  ui::ViewController *top() const { return hubNav->topViewController(); }
  static QStringList alertMessages() {
    QStringList out;
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) out << a->message();
    return out;
  }
  // The cast gives null when the row's cell is of another class, so tests check the pointer before
  // they read from it.
  AllSupplyOrDemandCell *cellAt(int row) {
    return qobject_cast<AllSupplyOrDemandCell *>(
        home->supplyAndDemandTable()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
  }
};

// Runs the same rows with a complete and with an incomplete profile, to show that these four pages
// stand outside the profile gate.
TEST_F(SupplyActionsTest, MenuRowsOpenTheirPagesForEveryMemberButPublishing) {
  for (bool complete : {true, false}) {
    SCOPED_TRACE(complete);
    LoginManager::sharedManager()->setIsOver(complete);
    openHome();
    struct Row {
      int row;
      const char *title;
      // Tells whether the right page opened. Rows 1 and 2 open the same class, so for them the
      // class alone would not do and the publish type is compared too: 0 for 我的供给, 1 for 我的需求.
      std::function<bool(ui::ViewController *)> is;
    };
    // Row 0, publishing, is left out: it asks the host for categories first and is held back by an
    // incomplete profile, so it has tests of its own.
    const Row rows[] = {
        {1, "我的供给", [](ui::ViewController *vc) {
           auto *p = qobject_cast<MyPublishedViewController *>(vc);
           return p && p->myPublishType() == 0;
         }},
        {2, "我的需求", [](ui::ViewController *vc) {
           auto *p = qobject_cast<MyPublishedViewController *>(vc);
           return p && p->myPublishType() == 1;
         }},
        {3, "系统推送", [](ui::ViewController *vc) { return qobject_cast<PushToMeViewController *>(vc) != nullptr; }},
        {4, "我的收藏", [](ui::ViewController *vc) { return qobject_cast<MyCollectViewController *>(vc) != nullptr; }},
    };
    for (const Row &r : rows) {
      home->rightButtonItemPressed();
      EXPECT_TRUE(home->rightNavWindow()->isVisible());
      home->rightNavigationTableSelectedRow(r.row);
      settle();
      EXPECT_TRUE(r.is(top())) << r.row;
      EXPECT_EQ(top()->title(), QString::fromUtf8(r.title));
      // Back to the home before the next row, so that top() can only be the page which that row
      // opened.
      hubNav->popViewController(false);
      settle();
    }
    hubNav->popToRootViewController(false);
    settle();
  }
}

TEST_F(SupplyActionsTest, PublishingAsksForTheCategoriesFirst) {
  const QString path = QStringLiteral("/API/GetSupplyDemandDataType");
  host.on(path, {.body = R"({"Result":1,"Data":[{"id":"1","name":"农林牧渔"},{"id":"2","name":"工业制造"}]})"});
  openHome();
  home->rightNavigationTableSelectedRow(0);
  // Checked straight after the call, before the event loop has had a chance to deliver the answer,
  // so the HUD must go up in the same call that sends the request.
  EXPECT_TRUE(ui::StatusHud::isVisible());
  EXPECT_EQ(ui::StatusHud::statusText(), "稍等...");
  ASSERT_TRUE(TestSupport::waitUntil([&] { return qobject_cast<PublishSupplyAndDemandViewController *>(top()); }));
  auto *publish = qobject_cast<PublishSupplyAndDemandViewController *>(top());
  EXPECT_EQ(publish->title(), "发布供需");
  // The publish page is handed the Data list of the answer in its order, so index 1 is the second
  // category.
  ASSERT_EQ(publish->data().size(), 2);
  EXPECT_EQ(publish->data()[1].toMap().value("name"), "工业制造");
  EXPECT_FALSE(ui::StatusHud::isVisible());
  hubNav->popViewController(false);
  settle();

  // Any other result: the HUD goes and nothing opens.
  host.on(path, {.body = R"({"Result":0,"Message":"失败"})"});
  home->rightNavigationTableSelectedRow(0);
  // Waiting for the HUD to go is meaningful only because it is up as soon as the row's handler
  // returns, as the first half showed. If it went up later, this wait could end before the answer
  // had come.
  ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }));
  settle();
  EXPECT_EQ(top(), home);
}

TEST_F(SupplyActionsTest, AnIncompleteProfileMeetsTheGateOnTheHubTab) {
  openListWith(3);
  LoginManager::sharedManager()->setIsOver(false);
  home->rightNavigationTableSelectedRow(0);
  settle();
  // A stack of one controller means that nothing was pushed.
  EXPECT_EQ(hubNav->viewControllers().size(), 1);
  EXPECT_EQ(alertMessages(), QStringList{"您没有完善资料，没有权限使用该功能，请前往完善资料"});
  // The gate has to act before the categories are asked for. The alert alone would not prove that,
  // so the host's log is searched for the request as well.
  for (const TestHost::Request &r : host.requests()) EXPECT_NE(r.path, "/API/GetSupplyDemandDataType");

  // The first alert has to go, or it would be counted with the second one in the check at the end,
  // which expects exactly one.
  for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
  settle();
  openListWith(3);
  LoginManager::sharedManager()->setIsOver(false);
  home->supplyOrDemandCellPressedWithRow(0);
  settle();
  EXPECT_EQ(hubNav->viewControllers().size(), 1);
  EXPECT_EQ(alertMessages().size(), 1);
}

TEST_F(SupplyActionsTest, AvatarsOpenAChatWithThePosterButNotWithOneself) {
  openListWith(3);
  AllSupplyOrDemandCell *cell = cellAt(0);
  ASSERT_NE(cell, nullptr);
  QTest::mouseClick(cell->iconButton(), Qt::LeftButton);
  settle();
  auto *chat = qobject_cast<ChatViewController *>(top());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->chatter(), "1002417");
  EXPECT_EQ(chat->conversationType(), 0);
  // A chat opened from an avatar carries the whole post along; the 在线联系 button of the post window,
  // tested further down, passes an empty map instead.
  EXPECT_EQ(chat->info().value("ID"), 1);
  EXPECT_EQ(chat->title(), "李娜");
  hubNav->popViewController(false);
  settle();

  // The member's own post, or an incomplete profile: nothing.
  QTest::mouseClick(cellAt(2)->iconButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(top(), home);
  LoginManager::sharedManager()->setIsOver(false);
  QTest::mouseClick(cellAt(0)->iconButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(top(), home);
  // Both refusals are silent here. An incomplete profile raises no alert on an avatar, unlike
  // publishing or opening a post.
  EXPECT_TRUE(alertMessages().isEmpty());
}

TEST_F(SupplyActionsTest, ThePostWindowForwardsItsButtons) {
  openListWith(3);
  home->supplyOrDemandCellPressedWithRow(0);
  // Fetched once and used through the whole test, which relies on the home showing the same window
  // object each time a post is opened. The buttons are looked up again after each opening.
  ShowPushWindow *w = home->showPushWindow();
  ASSERT_TRUE(w->isVisible());
  EXPECT_EQ(w->data().value("ID"), 1);

  // The call stays in the window; the sheet shows the number as typed.
  QTest::mouseClick(w->buttonTitled("立即致电"), Qt::LeftButton);
  // Calling is the one button tried here that leaves the window open; the forwards below each hide
  // it.
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(ui::AlertController::visibleAlertControllers().size(), 1);
  ui::AlertController *sheet = ui::AlertController::visibleAlertControllers().first();
  EXPECT_EQ(sheet->title(), "温馨提示");
  EXPECT_EQ(sheet->preferredStyle(), ui::AlertController::Style::ActionSheet);
  // Declining closes the sheet without any address being handed to the system.
  ASSERT_TRUE(sheet->tapButton("不"));
  settle();
  EXPECT_TRUE(AddressOpener::requested().isEmpty());

  struct Forward {
    const char *button;  // a caption, or "avatar" for the poster's picture
    // Looks at the page and at what it was given, so a forward that opens the right page with the
    // wrong post fails too.
    std::function<bool(ui::ViewController *)> opened;
  };
  const Forward forwards[] = {
      {"更多>>",
       [](ui::ViewController *vc) {
         auto *d = qobject_cast<SupplyDetailViewController *>(vc);
         return d && d->supplyDic().value("ID") == 1;
       }},
      {"位置",
       [](ui::ViewController *vc) {
         auto *a = qobject_cast<SupplyOrDemandAddressViewController *>(vc);
         return a && a->dataSource().value("ID") == 1;
       }},
      {"在线联系",
       [](ui::ViewController *vc) {
         auto *c = qobject_cast<ChatViewController *>(vc);
         // The empty info is part of the check: it is what tells this chat from the one the avatar
         // opens, which carries the post.
         return c && c->chatter() == "1002417" && c->info().isEmpty() && c->title() == "李娜";
       }},
      {"avatar",
       [](ui::ViewController *vc) {
         auto *c = qobject_cast<ChatViewController *>(vc);
         return c && c->info().value("ID") == 1;
       }},
  };
  for (const Forward &f : forwards) {
    SCOPED_TRACE(f.button);
    // Each forward hides the window, so the post is opened anew for every pass.
    home->supplyOrDemandCellPressedWithRow(0);
    // The avatar button is reached through the post view, since it has no caption to search by.
    QPushButton *b = std::string_view(f.button) == "avatar" ? w->popView1()->avatarButton()
                                                            : w->buttonTitled(QString::fromUtf8(f.button));
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    settle();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(f.opened(top()));
    hubNav->popViewController(false);
    settle();
  }

  // Chatting about one's own post is refused.
  home->connectWithSomeBodyData(postMap(9, QStringLiteral("100231")));
  settle();
  EXPECT_EQ(top(), home);
  EXPECT_TRUE(hints().contains("亲，不要和自己聊天哦"));
}

TEST_F(SupplyActionsTest, PicturesOpenInTheirLargeVersions) {
  openListWith(2);
  home->supplyOrDemandCellPressedWithRow(0);
  ASSERT_FALSE(home->showPushWindow()->popView1()->pictureButtons().isEmpty());
  QTest::mouseClick(home->showPushWindow()->popView1()->pictureButtons().first(), Qt::LeftButton);
  settle();
  MessageReadManager &m = MessageReadManager::defaultManager();
  ASSERT_EQ(m.numberOfPhotosInPhotoBrowser(m.photoBrowser()), 1);
  EXPECT_EQ(m.photoBrowserPhotoAtIndex(m.photoBrowser(), 0)->url(),
            QUrl(host.url("img/uploads/0123456789abcdef0123456789abcdef_da.jpg")));

  // The large version's address is the given one with its last four characters replaced by
  // _da.jpg, whatever the extension. So b.png becomes b_da.jpg, while c.jpeg loses only "jpeg" and
  // keeps its dot, giving c._da.jpg. The order of the pictures stays as given.
  home->showImgWithURLArray({QUrl("http://127.0.0.1:1/img/a/b.png"), QUrl("http://127.0.0.1:1/img/c.jpeg")}, 1);
  ASSERT_EQ(m.numberOfPhotosInPhotoBrowser(m.photoBrowser()), 2);
  EXPECT_EQ(m.photoBrowserPhotoAtIndex(m.photoBrowser(), 0)->url(), QUrl("http://127.0.0.1:1/img/a/b_da.jpg"));
  EXPECT_EQ(m.photoBrowserPhotoAtIndex(m.photoBrowser(), 1)->url(), QUrl("http://127.0.0.1:1/img/c._da.jpg"));
}

TEST_F(SupplyActionsTest, TheCallSheetDialsOnlyPlainNumbers) {
  openHome();
  struct Case {
    // A QVariant and not a string, so that a null value can stand in the table beside the texts.
    QVariant yl2;
    QString shown, dialled;  // dialled "" means nothing opens
  };
  // Spaces and hyphens are dropped and a plus is kept at the front, so "+86 139-1234-5672" dials
  // +8613912345672. Any other character refuses the whole text instead of being cut out:
  // "10086;reboot" does not dial 10086. A plus further in, as in "1+2", a text without digits and
  // full-width digits are refused as well.
  const Case cases[] = {
      {"13912345672", "13912345672", "tel:13912345672"},
      {"139 1234-5672", "139 1234-5672", "tel:13912345672"},
      {"+86 139-1234-5672", "+86 139-1234-5672", "tel:+8613912345672"},
      {"010-65528888", "010-65528888", "tel:01065528888"},
      {"10086;reboot", "10086;reboot", ""},
      {"tel:10086", "tel:10086", ""},
      {"10086?body=x", "10086?body=x", ""},
      {"10086\n10010", "10086\n10010", ""},
      {"1+2", "1+2", ""},
      {"+", "+", ""},
      {"---", "---", ""},
      {QString::fromUtf8("１３９１２３４５６７２"), QString::fromUtf8("１３９１２３４５６７２"), ""},
      {"javascript:alert(1)", "javascript:alert(1)", ""},
      {"", "", ""},
      {Value::null(), "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    // The opener keeps what it was asked to open, so without clearing, the counts below would
    // include the cases before.
    AddressOpener::clearRequested();
    QVariantMap post = postMap(5);
    // Replaces the number that the post may already have, so that each case is decided by its own
    // value.
    post.insert("yl2", c.yl2);
    home->didClickCallButtonWithData1(post);
    ASSERT_EQ(ui::AlertController::visibleAlertControllers().size(), 1);
    ui::AlertController *sheet = ui::AlertController::visibleAlertControllers().first();
    // The sheet shows the text exactly as the poster typed it, even where nothing can be dialled.
    // The button is found by this title, so a changed text makes the tap fail.
    const QString title = QStringLiteral("拨打电话:%1?").arg(c.shown);
    ASSERT_TRUE(sheet->tapButton(title));
    settle();
    // A refused number still gets its sheet and its button; the refusal shows in that tapping it
    // opens nothing.
    if (c.dialled.isEmpty()) {
      EXPECT_TRUE(AddressOpener::requested().isEmpty());
    } else {
      ASSERT_EQ(AddressOpener::requested().size(), 1);
      EXPECT_EQ(AddressOpener::requested().first(), QUrl(c.dialled));
    }
  }
  // From the map callout the profile must be complete.
  LoginManager::sharedManager()->setIsOver(false);
  home->didClickCallButtonWithData(postMap(5));
  // Neither the call sheet nor a profile alert appears, as both would be counted here.
  EXPECT_TRUE(ui::AlertController::visibleAlertControllers().isEmpty());
  LoginManager::sharedManager()->setIsOver(true);
  home->didClickCallButtonWithData(postMap(5));
  EXPECT_EQ(ui::AlertController::visibleAlertControllers().size(), 1);
  // The home keeps the post that the call is about, which this reads back after the handler has
  // returned.
  EXPECT_EQ(home->tempData().value("ID"), 5);
}

TEST_F(SupplyActionsTest, TheReportSendsTheReasonPlusOneForThePost) {
  host.on("/API/ReportInfo", {.body = R"({"Result":1,"Message":""})"});
  openHome();
  ReportTableView *picker = home->reportTable();
  const double W = ui::Screen::width(), H = ui::Screen::height();
  // The picker's height is a title line, four rows to match the four reasons, and a button strip,
  // with the text sizes scaled from a 320-point width and the paddings fixed. At 320 points that
  // is 14 + 40 + 4 × 33 + 40 = 226; at 375 it comes to about 244.2.
  const double h = 14 * W / 320 + 40 + 4 * (13 * W / 320 + 20) + 40 * W / 320;
  // Hidden just below the page, which starts under the 64-point bar.
  EXPECT_EQ(home->reportTableHiddenFrame(), QRectF(10, H - 64, W - 20, h).toRect());
  // In the page's coordinates the page ends at H - 64, where the hidden frame begins. The shown
  // frame ends 49 points above that.
  EXPECT_EQ(home->reportTableShownFrame(), QRectF(10, H - h - 64 - 49, W - 20, h).toRect());
  EXPECT_TRUE(picker->isHidden());
  EXPECT_EQ(picker->QWidget::geometry(), home->reportTableHiddenFrame());
  EXPECT_EQ(picker->titleString(), "选择举报类型");
  EXPECT_EQ(picker->bodyArray(), (QStringList{"欺诈骗钱", "色情暴力", "广告骚扰", "其他"}));

  home->JBButtonPressed1(postMap(77));
  EXPECT_TRUE(home->backgroundView()->isVisible());
  // The frame is compared only after the test's clock has been moved on by 0.6; the picker gets to
  // its place as that clock advances.
  clock->advance(0.6);
  EXPECT_EQ(picker->QWidget::geometry(), home->reportTableShownFrame());
  picker->setSelectedRow(3);
  picker->okButtonPressed();
  // The host logs every request, the home's list requests among them, so the reports have to be
  // picked out by path.
  auto reports = [this] {
    QList<TestHost::Request> out;
    for (const TestHost::Request &q : host.requests())
      if (q.path == "/API/ReportInfo") out << q;
    return out;
  };
  ASSERT_TRUE(TestSupport::waitUntil([&] { return reports().size() == 1; }));
  // The request being logged does not mean that its answer has been handled, so the hint and the
  // closed picker are checked only once the network is idle.
  ASSERT_TRUE(TestSupport::waitUntil([] { return networkIdle(); }));
  const TestHost::Request r = reports().first();
  EXPECT_EQ(r.path, "/API/ReportInfo");
  // The rows count from 0 and the reasons sent count from 1, so row 3, 其他, goes out as 4.
  EXPECT_EQ(r.form("type"), "4");
  EXPECT_EQ(r.form("ztType"), "2");
  EXPECT_EQ(r.form("ztID"), "77");
  // This is the member who reports, 100231, and not the poster, 1002417.
  EXPECT_EQ(r.form("cruid"), "100231");
  EXPECT_EQ(r.form("content"), "");
  settle();
  EXPECT_TRUE(hints().contains("举报成功，等待审核"));
  EXPECT_FALSE(home->backgroundView()->isVisible());
  EXPECT_EQ(picker->QWidget::geometry(), home->reportTableHiddenFrame());

  // Cancel closes the picker and sends nothing.
  home->JBButtonPressed(postMap(78));
  clock->advance(0.6);
  picker->cancelBtnPressed();
  clock->advance(0.6);
  EXPECT_FALSE(home->backgroundView()->isVisible());
  EXPECT_EQ(picker->QWidget::geometry(), home->reportTableHiddenFrame());
  EXPECT_TRUE(picker->isHidden()) << "out of sight, the picker rests hidden";
  settle();
  // Still the one report from the first half, so cancelling added none.
  EXPECT_EQ(reports().size(), 1);
}

// The report from a post's callout: the callout's window hides but keeps the
// key window; what the sheet and the answer say still shows on the window.
TEST_F(SupplyActionsTest, AReportFromTheCalloutSaysWhatItLacksAndWhatItDid) {
  host.on("/API/ReportInfo", {.body = R"({"Result":1,"Message":""})"});
  openListWith(3);
  home->supplyOrDemandCellPressedWithRow(0);
  QPushButton *report = home->showPushWindow()->buttonTitled("举报");
  ASSERT_NE(report, nullptr);
  QTest::mouseClick(report, Qt::LeftButton);
  clock->advance(0.6);
  ReportTableView *picker = home->reportTable();
  ASSERT_TRUE(picker->isVisible());
  auto shownHints = [this] {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get()))
      if (h->isVisible()) out << h->caption();
    return out;
  };
  // No reason has been chosen yet, so the picker asks for one and stays usable: the same picker
  // sends the report below once a row is selected.
  picker->okButtonPressed();
  EXPECT_EQ(shownHints(), QStringList{"请选择举报类型"});
  picker->setSelectedRow(1);
  picker->okButtonPressed();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return shownHints().contains("举报成功，等待审核"); }));
}

TEST_F(SupplyActionsTest, RowsShowEmptyTextsForMissingOrNullFields) {
  // The texts are null rather than absent, and the fields not listed, the position among them, are
  // missing altogether, so one post covers both cases.
  QJsonObject bare{{"ID", 1}, {"CRUID", "1002417"}, {"Title", QJsonValue::Null}, {"Content", QJsonValue::Null},
                   {"yl1", QJsonValue::Null}, {"create_Time", QJsonValue::Null}};
  QJsonObject multiline = supplytest::post(2);
  // A row has a single line for the content, so the line break must come out as a space.
  multiline.insert("Content", "第一行\n第二行");
  host.on(kListPath, {.body = QJsonDocument(QJsonObject{{"Result", 1}, {"Data", QJsonArray{bare, multiline}}})
                                  .toJson(QJsonDocument::Compact)
                                  .toStdString()});
  openHome();
  ASSERT_TRUE(waitForListReply(1));
  chooseOption(3, 1);
  ASSERT_TRUE(waitForListReply(2));
  AllSupplyOrDemandCell *cell = cellAt(0);
  ASSERT_NE(cell, nullptr);
  for (QLabel *l : {cell->publisherLabel(), cell->titleLabel(), cell->timeLabel(), cell->contentLabel()}) {
    EXPECT_EQ(l->text(), "");
  }
  // The type label is the exception to the empty texts: a post that says nothing of its type is
  // shown as 需求.
  EXPECT_EQ(cell->typeLabel()->text(), "需求");
  EXPECT_EQ(cellAt(1)->typeLabel()->text(), "需求");
  EXPECT_EQ(cellAt(1)->contentLabel()->text(), "第一行 第二行");
  EXPECT_EQ(cellAt(1)->titleLabel()->text(), "供应茶叶2");
  EXPECT_EQ(cellAt(1)->publisherLabel()->text(), "李娜");
  // The row's frames as designed, at 375 points.
  const double W = 375, s = 24 * W / 320 + 15;
  EXPECT_EQ(cell->iconButton()->geometry(), QRectF(10, 5, s, s).toRect());
  EXPECT_DOUBLE_EQ(AllSupplyOrDemandCell::cellHeight(W), 36 * W / 320 + 30);
  EXPECT_EQ(cell->height(), qRound(36 * W / 320 + 30));
  // A post without a position has no pin.
  EXPECT_EQ(home->mapAnnotations().size(), 1);
}

// The post window covers the app window as it is: opened after a resize and
// while the window is resized under it, with its post in the middle.
TEST_F(SupplyActionsTest, ThePostWindowCoversTheWindowAsItIsNow) {
  openListWith(3);
  window->resize(690, 950);
  QCoreApplication::processEvents();
  home->supplyOrDemandCellPressedWithRow(0);
  ShowPushWindow *w = home->showPushWindow();
  ASSERT_TRUE(w->isVisible());
  ASSERT_NE(w->popView1(), nullptr);
  // The first size is the one the window already has and so tests the opening after a resize. The
  // other two shrink and then enlarge the window while the post is open.
  for (const QSize size : {QSize(690, 950), QSize(320, 480), QSize(375, 667)}) {
    SCOPED_TRACE(size.width());
    window->resize(size);
    QCoreApplication::processEvents();
    // Mapped into the app window's coordinates, so that the position counts as well as the size.
    EXPECT_EQ(QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()), QRect(QPoint(0, 0), size));
    // QRect::center gives whole pixels, so each axis may be off by a pixel through rounding; a
    // combined distance of 2 allows for that.
    EXPECT_LE((w->popView1()->geometry().center() - w->rect().center()).manhattanLength(), 2);
  }
}

}  // namespace supply_home_actions_test
