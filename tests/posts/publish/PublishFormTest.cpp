// The status-post publishing form against a scripted host: its checks in
// order, line breaks and the counter, the picture strip, the visibility
// choice as the post carries it, the place, the parameters, the two
// notifications and the replies.
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "AddStateViewController.h"
#include "HubPageFixture.h"
#include "LocationGeocoder.h"
#include "LocationManager.h"
#include "LocationReporter.h"
#include "MediaInfo.h"
#include "NSStringNow.h"
#include "NotificationCenter.h"
#include "WhoCanSeeViewController.h"

namespace publishform {

using hubpagetest::json;

// The host answers by path. No answer for this one is set up in the fixture, so each test that
// really posts scripts its own.
const QString kAddPath = QStringLiteral("/API/AddSincerityring2");
const QString kReportPath = QStringLiteral("/API/RefrshUserPoint");
// The keys of the map that didAddNewState carries. The test sorts both sides, so the order here is
// free. The request itself also has yl1, which the announcement leaves out.
const QStringList kSixteen{"fbz_ID", "fbz_Name", "Content", "tType", "Imgs", "Point", "Addresss", "qxState",
                           "tx_CRUIDs", "bf_CRUIDs", "bzk_CRUIDs", "yl2", "yl3", "yl9", "yl8", "yl0"};

// One flat colour per picture lets a test recognise it by a single pixel, and the default 40 by 30
// differs from the upright 30 by 40 of the camera test.
QImage picture(QColor colour, int w = 40, int h = 30) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  return img;
}

QVariantMap friendRecord(const QString &id, const QString &name) { return {{"cruID", id}, {"name", name}}; }

// Each test starts with a fresh form already open, no place available and both notifications
// recorded. The tests drive the form through the entry points its pickers and choosers call, then
// read the requests the host received.
class PublishFormTest : public HubPageFixture {
 protected:
  void SetUp() override {
    HubPageFixture::SetUp();
    LoginManager::sharedManager()->setIsOver(true);
    // A publish also sends reports to this path, so it has an answer in every test.
    host.on(kReportPath, {.body = json({{"Result", 1}, {"Data", ""}, {"Message", ""}})});
    // Location is off and denied unless a test turns it on, so no post carries a place by
    // accident.
    LocationManager::simulateDevice(false, LocationManager::AuthorizationStatus::Denied);
    // Names are appended as they arrive, so heard also shows the order of the two notifications.
    NotificationCenter::defaultCenter().addObserver(&observer, "didAddNewState", [this](const Notification &n) {
      heard << "didAddNewState";
      newState = n.objectValue.toMap();
    });
    NotificationCenter::defaultCenter().addObserver(&observer, "addControllerDidSendSeccess",
                                                    [this](const Notification &) { heard << "addControllerDidSendSeccess"; });
    // Opened this way the form is a friends' post: the row reads "所有好友可见" and qxState goes out as
    // "5".
    form = AddStateViewController::initWithisAll(true);
    form->setPublishType(1);
    open(form.data());
  }
  void TearDown() override {
    // The order matters: the observers write to this fixture's members, so they go first; the
    // requests must end while the host is still up, so the base TearDown comes last.
    NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_TRUE(TestSupport::waitUntil([] { return networkIdle(); })) << "the form's requests ended";
    LocationManager::useDeviceSource();
    HubPageFixture::TearDown();
  }

  // What the member types: the field takes the focus (the hint goes), then the text.
  void type(const QString &text) {
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(form->textView(), &in);
    form->textView()->setPlainText(text);
  }
  void setPictures(int n) {
    QVariantList list;
    // Steps of 30 in hue give each picture its own colour; the tenth has 270, still within the 0
    // to 359 that QColor takes.
    for (int i = 0; i < n; ++i) list << QVariant::fromValue(picture(QColor::fromHsv(i * 30, 200, 200)));
    // The same call the picture viewer makes on its confirm button. It replaces the strip, so n is
    // the new total and 0 empties it.
    form->yesButtonPressedWithImages(list);
  }
  // The form uses two kinds of alert. These are the controller ones; ShownAlerts holds the
  // one-button ones, and the tests check that the right kind was shown.
  static QStringList controllerAlerts() {
    QStringList out;
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) out << a->message();
    return out;
  }
  // Both kinds are closed, so that the next case of a loop sees only its own message.
  static void closeAlerts() {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    ShownAlerts::dismissAll();
  }
  // Presses publish and waits for the post to go and its answer to be handled.
  TestHost::Request publish() {
    // Counting from the requests already sent lets a test publish repeatedly: with two behind it,
    // the call waits for the third and returns that one.
    const int before = int(requestsTo(kAddPath).size());
    form->releaseButtonPressed();
    EXPECT_TRUE(waitFor(kAddPath, before + 1));
    settle();
    const QList<TestHost::Request> sent = requestsTo(kAddPath);
    // If nothing arrived, the empty request makes the caller's field checks fail normally, where
    // last() on an empty list would not be valid.
    return sent.isEmpty() ? TestHost::Request{} : sent.last();
  }
  ShowShowShow *viewerIn(QWidget *w) {
    // Earlier viewers may still be children of the widget; siblings are listed in child order, so
    // the last one found is taken as the newest.
    const QList<ShowShowShow *> all = w->findChildren<ShowShowShow *>();
    return all.isEmpty() ? nullptr : all.last();
  }

  // Turns null if the form is destroyed after being popped, so the tests can compare it with the
  // top page at any time.
  QPointer<AddStateViewController> form;
  QObject observer;
  QStringList heard;
  QVariantMap newState;
};

// One form goes through all the cases. A text that passes its checks is recognised by the message
// of the next check, the one for pictures, so nothing is ever posted.
TEST_F(PublishFormTest, ChecksRunInOrderAndTheFirstFailureStopsThePost) {
  struct Case {
    const char *what;
    QString text;  // null: the hint left as it is
    int pictures;
    QString message;
    bool controllerAlert;  // else the one-button alert
  };
  // The shortest text that is accepted; "四个字啊" with four characters is refused.
  const QString five = QStringLiteral("五个字啊呀");
  // Cases with two faults fix the order: 301 letters and a space report the space, not the length.
  // Five blanks or five line breaks count as nothing written although they are long enough, and
  // line breaks at the ends pass where spaces do not.
  const std::vector<Case> cases{
      {"the hint", QString(), 1, "总要说点什么吧", true},
      {"empty", "", 1, "总要说点什么吧", true},
      {"blanks", "     ", 1, "总要说点什么吧", true},
      {"line breaks", "\n\n\n\n\n", 1, "总要说点什么吧", true},
      {"the hint typed", "说点什么吧...", 1, "总要说点什么吧", true},
      {"a leading space", " 今天天气不错", 1, "发布内容首尾不能为空格", true},
      {"a trailing space over 300", QString(301, 'a') + " ", 1, "发布内容首尾不能为空格", true},
      {"301 characters", QString(301, 'a'), 1, "字数太多啦，目前最多300字哦", true},
      {"four characters", "四个字啊", 1, "太少啦，多说点话吧", true},
      {"line breaks at the ends pass, no picture", "\n今天天气不错\n", 0, "无图无真相，请至少上传一张图片哦", false},
      {"300 characters pass, no picture", QString(300, 'a'), 0, "无图无真相，请至少上传一张图片哦", false},
      {"five characters pass, no picture", five, 0, "无图无真相，请至少上传一张图片哦", false},
      {"ten pictures", five, 10, "最多只能传九张哦", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Only a null text skips typing. The empty string is not null, so it takes the hint away and
    // leaves the field really empty.
    if (!c.text.isNull()) type(c.text);
    setPictures(c.pictures);
    form->releaseButtonPressed();
    settle();
    // Comparing with a list of one proves that the first failing check also stopped the later
    // ones.
    EXPECT_EQ(c.controllerAlert ? controllerAlerts() : ShownAlerts::messages(), QStringList{c.message});
    EXPECT_TRUE((c.controllerAlert ? ShownAlerts::messages() : controllerAlerts()).isEmpty());
    EXPECT_TRUE(form->view()->isEnabled());
    EXPECT_EQ(form->imagesNumber(), c.pictures);  // nothing the member chose is lost
    closeAlerts();
  }
  EXPECT_TRUE(requestsTo(kAddPath).isEmpty());
}

// The limit is ten line breaks, and line breaks count as characters.
TEST_F(PublishFormTest, TheEleventhLineBreakIsRefusedAndTheCounterFollowsTheText) {
  EXPECT_EQ(form->textView()->toPlainText(), AddStateViewController::kHint);
  type("");
  EXPECT_EQ(form->contentSum()->text(), "当前0字, 最多300字");
  // Real key events, unlike type(), so each Return passes through the field's own key handling.
  QTest::keyClicks(form->textView(), "ab");
  for (int i = 0; i < 10; ++i) QTest::keyClick(form->textView(), Qt::Key_Return);
  EXPECT_EQ(form->textView()->toPlainText().count('\n'), 10);
  // Two letters and ten line breaks make 12; the refused eleventh must leave both numbers as they
  // are.
  EXPECT_EQ(form->contentSum()->text(), "当前12字, 最多300字");
  QTest::keyClick(form->textView(), Qt::Key_Return);
  EXPECT_EQ(form->textView()->toPlainText().count('\n'), 10);
  EXPECT_TRUE(hints().contains("不能再换行啦"));
  EXPECT_EQ(form->contentSum()->text(), "当前12字, 最多300字");
  // Other typing goes on.
  QTest::keyClicks(form->textView(), "c");
  EXPECT_EQ(form->contentSum()->text(), "当前13字, 最多300字");
  // Ending the edit with nothing typed brings the hint back.
  form->textView()->clear();
  // The hint comes back on losing the focus, not on clearing the text, so the event is sent by
  // hand.
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(form->textView(), &out);
  EXPECT_EQ(form->textView()->toPlainText(), AddStateViewController::kHint);
}

// The line limit holds for every change, however the text came: a paste or
// an input method's text past ten line breaks is refused as a typed Return is.
TEST_F(PublishFormTest, TheLineLimitHoldsForPastesAndInputMethodsToo) {
  type("");
  QTest::keyClicks(form->textView(), "ab");
  struct Change {
    const char *how;
    std::function<void()> apply;
  };
  // Both changes bring eleven line breaks at once, one over the limit, by ways that involve no
  // Return key.
  const QList<Change> changes{
      {"paste", [&] {
         QGuiApplication::clipboard()->setText(QString(11, QLatin1Char('\n')));
         form->textView()->paste();
       }},
      {"input method", [&] {
         QInputMethodEvent typed;
         typed.setCommitString(QStringLiteral("一\n二\n三\n四\n五\n六\n七\n八\n九\n十\n十一\n"));
         QCoreApplication::sendEvent(form->textView(), &typed);
       }},
  };
  for (const Change &c : changes) {
    SCOPED_TRACE(c.how);
    c.apply();
    settle();
    // The whole change is undone, not cut to ten lines, so the second case starts from "ab" again.
    EXPECT_EQ(form->textView()->toPlainText(), "ab");
    EXPECT_TRUE(hints().contains("不能再换行啦"));
    EXPECT_EQ(form->contentSum()->text(), "当前2字, 最多300字");
  }
  // Within the limit a paste is taken whole, and the counter follows it.
  QGuiApplication::clipboard()->setText(QStringLiteral("c\nd"));
  form->textView()->paste();
  // The text lands behind "ab", so the refused changes also left the cursor at the end. Three
  // letters, one line break and one letter make the 5 of the counter.
  EXPECT_EQ(form->textView()->toPlainText(), "abc\nd");
  EXPECT_EQ(form->contentSum()->text(), "当前5字, 最多300字");
}

// The place needs a province and a district; a place without a city (one
// under the province itself) is taken, and a result without the others says
// the lookup failed instead of "获取位置中..." for good.
TEST_F(PublishFormTest, ThePlaceTakesAResultWithoutACity) {
  // The last three strings of a placemark are province, city and district; the first stays empty
  // in all the cases.
  struct Case {
    Placemark place;
    QString row, province, city, area;
  };
  const QList<Case> cases{
      {{"", "北京市", "", "朝阳区"}, "北京市朝阳区", "北京市", "", "朝阳区"},
      {{"", "广东省", "深圳市", "南山区"}, "广东省深圳市南山区", "广东省", "深圳市", "南山区"},
      {{"", "", "深圳市", "南山区"}, "获取失败,点击重试", "", "", ""},
      {{"", "广东省", "深圳市", ""}, "获取失败,点击重试", "", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row.toStdString());
    // A new page for each case, so a place taken earlier cannot pass for the result of this one.
    AddStateViewController *page = open(AddStateViewController::initWithisAll(true));
    page->takePlacemarks({c.place});
    EXPECT_EQ(page->locationText(), c.row);
    // A refused result leaves nothing behind: "广东省" and "深圳市" without a district are both dropped,
    // so a post could not carry half a place.
    EXPECT_EQ(page->province(), c.province);
    EXPECT_EQ(page->city(), c.city);
    EXPECT_EQ(page->area(), c.area);
  }
  // No result at all reads the same as an incomplete one.
  form->takePlacemarks({});
  EXPECT_EQ(form->locationText(), "获取失败,点击重试");
}

TEST_F(PublishFormTest, TheAlbumOffersWhatIsLeftAndTheStripHoldsTheLastConfirmedPictures) {
  // Goes the member's whole way: tile, sheet, album, viewer, confirm. The strip changes only at
  // the last step.
  auto pick = [&](int n) {
    form->addPictureTile();
    settle();
    // value(0) gives null when no sheet is open, which the next line reports, where first() would
    // not be valid.
    ui::AlertController *sheet = ui::AlertController::visibleAlertControllers().value(0);
    ASSERT_TRUE(sheet);
    QStringList titles;
    for (const ui::AlertAction &a : sheet->actions()) titles << a.title();
    EXPECT_EQ(titles, (QStringList{"照相", "图片", "返回"}));
    ASSERT_TRUE(sheet->tapButton("图片"));
    settle();
    ASSERT_TRUE(form->multiImagePicker());
    // Nine pictures less those in the strip: 9 on the first round, 6 on the second, after three
    // were confirmed.
    EXPECT_EQ(form->multiImagePicker()->maximumNumberOfSelection(), 9ul - form->imagesNumber());
    QVariantList infos;
    for (int i = 0; i < n; ++i) infos << MediaInfo::infoForCameraImage(picture(Qt::green));
    form->imagePickerController(form->multiImagePicker(), infos);
    settle();
    // Searched from the window, because this viewer need not lie inside the form's own view as the
    // others do.
    ShowShowShow *viewer = viewerIn(form->view()->window());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->images().size(), n);
    viewer->yesButtonPressed();
    settle();
  };
  pick(3);
  ASSERT_EQ(form->imagesNumber(), 3);
  pick(2);
  // Three, then two, leaves two and not five: a confirmed choice replaces the strip.
  EXPECT_EQ(form->imagesNumber(), 2);
  EXPECT_TRUE(form->selectedImages().isEmpty());
  const QList<QWidget *> views = form->pictureViews();
  ASSERT_EQ(views.size(), 2);
  // Tiles are 60 wide and 65 apart, so the pictures start at 5 and 70 and the add button follows
  // at 135.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(views[i]->geometry(), QRect(5 + 65 * i, 5, 60, 60));
  EXPECT_EQ(form->imageButton()->geometry(), QRect(5 + 65 * 2, 5, 60, 60));
  // The content is 200 wide: the button ends at 195, with the margin of 5 behind it.
  EXPECT_EQ(form->scrollView()->widget()->width(), 65 * 2 + 70);
  // The picker is closed again, so it no longer holds back a forced log-off.
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());

  // A tap on a strip picture opens it with deleting; what is left stays.
  qobject_cast<QPushButton *>(views[1])->click();
  settle();
  ShowShowShow *viewer = viewerIn(form->view());
  ASSERT_TRUE(viewer);
  EXPECT_TRUE(viewer->shouldDeleteDelegate());
  EXPECT_EQ(viewer->images().size(), 2);
  // Stands for the viewer's answer after deleting: it hands back what is left, and the red pixel
  // shows that this picture, not an old one, is in the strip.
  form->yesButtonPressedWithImages({QVariant::fromValue(picture(Qt::red))});
  EXPECT_EQ(form->imagesNumber(), 1);
  EXPECT_EQ(form->stripImages().first().pixel(0, 0), QColor(Qt::red).rgb());
}

TEST_F(PublishFormTest, ACameraShotConfirmedLeavesExactlyThatPicture) {
  // Three pictures beforehand, so that the single one at the end shows replacing and not adding.
  setPictures(3);
  // Set beforehand, so that finding it false after the shot proves the camera's end cleared it.
  Preferences::standard().setBool("isShowPicker", true);
  CameraPicker::setCameraAvailableOverride(true);
  form->addPictureTile();
  settle();
  ASSERT_TRUE(ui::AlertController::visibleAlertControllers().value(0));
  ASSERT_TRUE(ui::AlertController::visibleAlertControllers().first()->tapButton("照相"));
  settle();
  CameraPicker *camera = form->imagePicker();
  // The override is static and would outlast this test, so it is taken back as soon as the camera
  // exists, ahead of the next ASSERT.
  CameraPicker::setCameraAvailableOverride(std::nullopt);
  ASSERT_TRUE(camera);
  // A forced log-off waits while the camera is open.
  EXPECT_FALSE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  camera->finishWithImage(picture(Qt::blue, 30, 40));
  settle();
  EXPECT_FALSE(Preferences::standard().boolForKey("isShowPicker"));
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  ShowShowShow *viewer = viewerIn(form->view());
  ASSERT_TRUE(viewer);
  viewer->yesButtonPressed();
  settle();
  ASSERT_EQ(form->imagesNumber(), 1);
  EXPECT_EQ(form->stripImages().first().size(), QSize(30, 40));
}

TEST_F(PublishFormTest, TheVisibilityIsSentAsChosenNotAsTheRowReads) {
  // This answer keeps the form open after each post, so one form can run through all the steps.
  host.on(kAddPath, {.body = json({{"Result", -23}, {"Message", "稍后再试"}})});
  type("今天天气不错呀");
  setPictures(1);
  const QVariantList two{friendRecord("1002417", "李娜"), friendRecord("10025839", "王芳")};
  // The name itself ends like the row of a list that may see the post. If the choice were read
  // back from the row's text, this step would give "3" instead of "4".
  const QVariantList sly{friendRecord("100264", "刘洋等人可见")};
  // The row shows the first name of a list, while qx, bf and bzk are the fields sent: flag "1"
  // puts the ids in bf with "3", flag "0" in bzk with "4", and a plain choice leaves both empty.
  struct Step {
    const char *what;
    std::function<void()> choose;
    QString row, qx, bf, bzk;
  };
  AddStateViewController *f = form.data();
  // The order counts, as each step starts from the state the former one left: a plain choice must
  // clear the ids of the list before it, and an empty list must keep the "2" chosen just before.
  const std::vector<Step> steps{
      {"as the form opens (a friends' post)", [] {}, "所有好友可见", "5", "", ""},
      {"全公开", [f] { f->cellDidClickedWithString("所有人员可见"); }, "所有人员可见", "1", "", ""},
      {"半公开", [f] { f->cellDidClickedWithString("所有好友可见"); }, "所有好友可见", "5", "", ""},
      {"私密", [f] { f->cellDidClickedWithString("仅自己可见"); }, "仅自己可见", "2", "", ""},
      {"部分可见", [f, two] { f->cellDidClickedWIthPersons({{"data", two}, {"flag", "1"}}); }, "李娜等人可见", "3",
       "1002417,10025839", ""},
      {"不给谁看", [f, two] { f->cellDidClickedWIthPersons({{"data", two}, {"flag", "0"}}); }, "李娜等人不可见", "4", "",
       "1002417,10025839"},
      {"a plain choice after a list", [f] { f->cellDidClickedWithString("仅自己可见"); }, "仅自己可见", "2", "", ""},
      {"an empty list changes nothing", [f] { f->cellDidClickedWIthPersons({{"data", QVariantList()}, {"flag", "1"}}); },
       "仅自己可见", "2", "", ""},
      {"a friend named like the row", [f, sly] { f->cellDidClickedWIthPersons({{"data", sly}, {"flag", "0"}}); },
       "刘洋等人可见等人不可见", "4", "", "100264"},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    s.choose();
    EXPECT_EQ(form->visibilityText(), s.row);
    const TestHost::Request r = publish();
    EXPECT_EQ(r.form("qxState"), s.qx);
    EXPECT_EQ(r.form("bf_CRUIDs"), s.bf);
    EXPECT_EQ(r.form("bzk_CRUIDs"), s.bzk);
    EXPECT_EQ(r.form("tx_CRUIDs"), "");
    // -23 shows the host's message and keeps the page ready.
    EXPECT_EQ(ShownAlerts::messages(), QStringList{"稍后再试"});
    EXPECT_TRUE(form->view()->isEnabled());
    EXPECT_EQ(top(), form.data());
    closeAlerts();
  }
  // The title follows a plain choice, red only for everybody.
  form->cellDidClickedWithString("所有人员可见");
  EXPECT_EQ(form->title(), "发布圈友动态");
  EXPECT_TRUE(form->visibilityIsRed());
  form->cellDidClickedWithString("所有好友可见");
  EXPECT_EQ(form->title(), "发布好友动态");
  EXPECT_FALSE(form->visibilityIsRed());
}

TEST_F(PublishFormTest, APostWithAPlaceSendsItAndAnnouncesTheSixteenKeysThenPops) {
  host.on(kAddPath, {.body = json({{"Result", 1}, {"Data", 60001}, {"Message", "发布成功"}})});
  // Takes back the denied state from SetUp, for this test alone.
  LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
  // Latitude comes first here, but the post sends longitude first, each with six decimals:
  // "116.400000,39.900000".
  LocationManager::simulatePosition(39.9, 116.4);
  form->tableView()->delegate()->didSelectRowAtIndexPath(form->tableView(), ui::IndexPath{0, 0});
  EXPECT_EQ(form->locationText(), "获取位置中...");
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    settle();
    return form->locationText() != "获取位置中...";
  }));
  EXPECT_EQ(form->locationText(), form->province() + form->city() + form->area());
  // The failure text would end the wait too; a district is there only when the lookup succeeded.
  EXPECT_FALSE(form->area().isEmpty());
  type("今天天气不错呀");
  setPictures(2);
  form->releaseButtonPressed();
  // The HUD is up, the page takes no touches, and nothing has gone yet: the
  // pictures are encoded in the queued step.
  EXPECT_TRUE(hints().contains("发布中..."));
  EXPECT_FALSE(form->view()->isEnabled());
  ASSERT_TRUE(waitFor(kAddPath, 1));
  const TestHost::Request r = requestsTo(kAddPath).first();
  EXPECT_EQ(r.form("fbz_ID"), "100231");
  EXPECT_EQ(r.form("fbz_Name"), "张伟");
  EXPECT_EQ(r.form("Content"), "今天天气不错呀");
  EXPECT_EQ(r.form("tType"), "1");
  EXPECT_EQ(r.form("Point"), "116.400000,39.900000");
  EXPECT_EQ(r.form("Addresss"), form->address());
  EXPECT_EQ(r.form("yl0"), form->province());
  EXPECT_EQ(r.form("yl9"), form->city());
  EXPECT_EQ(r.form("yl8"), form->area());
  // Sent with the post only; the announced map has no such key.
  EXPECT_EQ(r.form("yl1"), "1");
  EXPECT_EQ(r.form("yl2"), "");
  EXPECT_EQ(r.form("yl3"), "");
  // The plain Base64 arrives as it was made: escaped once on the way, never twice.
  EXPECT_EQ(r.form("Imgs"), NSStringNow::imageStringFromImages(form->stripImages()));
  // Base64 has no comma, so splitting at commas counts the pictures.
  EXPECT_EQ(r.form("Imgs").split(',').size(), 2);
  EXPECT_EQ(heard, (QStringList{"didAddNewState", "addControllerDidSendSeccess"}));
  QStringList keys = newState.keys();
  std::sort(keys.begin(), keys.end());
  QStringList sixteen = kSixteen;
  std::sort(sixteen.begin(), sixteen.end());
  EXPECT_EQ(keys, sixteen);
  // The announcement leaves the position and province empty although the request carried both, so
  // listeners cannot take the place from it.
  EXPECT_EQ(newState.value("Point").toString(), "");
  EXPECT_EQ(newState.value("yl0").toString(), "");
  EXPECT_EQ(newState.value("qxState").toString(), "5");
  EXPECT_FALSE(hints().contains("发布中..."));
  ASSERT_EQ(controllerAlerts(), QStringList{"发布成功"});
  // The reports: "2" at the press, "3" when the member confirms.
  ASSERT_TRUE(waitFor(kReportPath, 1));
  // Exactly one report before the alert is confirmed; the second belongs to the tap on "好的", which
  // also lets the page go.
  EXPECT_EQ(requestsTo(kReportPath).size(), 1);
  EXPECT_EQ(top(), form.data());
  ASSERT_TRUE(ui::AlertController::visibleAlertControllers().first()->tapButton("好的"));
  ASSERT_TRUE(waitFor(kReportPath, 2));
  const QList<TestHost::Request> reports = requestsTo(kReportPath);
  EXPECT_EQ(reports[0].form("sType"), "2");
  EXPECT_EQ(reports[1].form("sType"), "3");
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    settle();
    return top() != form.data();
  }));
}

// A missing place never blocks a post: the member is told that location is off, and the fields are
// still sent, only empty.
TEST_F(PublishFormTest, WithoutAPlaceThePointAndRegionGoEmpty) {
  host.on(kAddPath, {.body = json({{"Result", 1}, {"Message", ""}})});
  form->getLocation();
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"定位服务未打开，请前往设置-隐私-定位服务中打开"});
  closeAlerts();
  type("今天天气不错呀");
  setPictures(1);
  const TestHost::Request r = publish();
  for (const char *key : {"Point", "Addresss", "yl0", "yl9", "yl8"}) EXPECT_EQ(r.form(key), "") << key;
  EXPECT_EQ(r.form("qxState"), "5");
}

// The same text and picture serve every case, so each further attempt also shows that the failure
// before it lost nothing.
TEST_F(PublishFormTest, FailedRepliesShowTheirTextAndKeepTheForm) {
  struct Case {
    const char *what;
    TestHost::Reply reply;
    QString message;
  };
  // The host's own words are not shown for these results: "不告诉你" and "别的" both give way to the
  // fixed text, unlike -23, whose message is passed on.
  const std::vector<Case> cases{
      {"not JSON", {.body = "<html>busy</html>"}, "发布失败"},
      {"Result 0", {.body = json({{"Result", 0}, {"Message", "不告诉你"}})}, "发布失败"},
      {"-25", {.body = json({{"Result", -25}, {"Message", "别的"}})}, "发布失败"},
  };
  type("今天天气不错呀");
  setPictures(1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    host.on(kAddPath, c.reply);
    publish();
    EXPECT_EQ(controllerAlerts(), QStringList{c.message});
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_TRUE(form->view()->isEnabled());
    EXPECT_FALSE(hints().contains("发布中..."));
    closeAlerts();
  }
  // The connection drops after the headers, so no result can be read at all.
  host.on(kAddPath, {.fault = TestHost::Reply::Fault::CloseAfterHeaders});
  publish();
  ASSERT_EQ(controllerAlerts().size(), 1);
  // The wording of a transport error is left open; it only must not claim success.
  EXPECT_NE(controllerAlerts().first(), "发布成功");
  EXPECT_TRUE(form->view()->isEnabled());
  // After four failed attempts the text and the picture are still there to send again.
  EXPECT_EQ(form->textView()->toPlainText(), "今天天气不错呀");
  EXPECT_EQ(form->imagesNumber(), 1);
}

}  // namespace publishform
