// The publish form on a real window offscreen, against a scripted host: the
// field checks in their order, pictures and the album limit, the address
// and category texts, the sending sequence with its uploads and replies, and
// the rules page.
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
#include "SupplyHomeFixture.h"
#include "TabBar.h"
#include "UIAlertViewShow.h"
#include "WebReady.h"

namespace {

const QString kUploadPath = QStringLiteral("/img/home/Upload");
const QString kAddPath = QStringLiteral("/api/ViewData/SupplyDemand_Add");
const QString kReportPath = QStringLiteral("/API/RefrshUserPoint");

std::string json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

QImage picture(int hue) {
  QImage img(40, 30, QImage::Format_RGB32);
  img.fill(QColor::fromHsv(hue, 200, 200));
  return img;
}

class SupplyPublishTest : public SupplyHomeFixture {
 protected:
  void SetUp() override {
    SupplyHomeFixture::SetUp();
    openForm();
  }

  void openForm() {
    form = PublishSupplyAndDemandViewController::initWithData(
        {QVariantMap{{"id", 1}, {"name", "农林牧渔"}}, QVariantMap{{"id", "7"}, {"name", "房产租赁"}}});
    form->setTitle(QStringLiteral("发布供需"));
    hubNav->pushViewController(form, false);
    form->loadViewIfNeeded();
    settle();
  }

  // A form every check passes.
  void fillValid() {
    form->supplyButton()->click();
    form->titleTaextField()->setText(QStringLiteral("供应茶叶"));
    form->detailtextView()->setPlainText(QStringLiteral("明前龙井，欢迎联系。"));
    form->phoneTextField()->setText(QStringLiteral("13912345678"));
    form->didSelectRow(form->picker(), 1, 0);
    form->didChooseAddress(QStringLiteral("北京市"), QStringLiteral("北京市东城区东长安街"), 30.25, 120.5);
    form->didFinishEditWithString(QStringLiteral("茶叶,礼盒"));
  }

  void addPictures(const QList<QImage> &pictures) {
    QVariantList infos;
    for (const QImage &p : pictures) infos << MediaInfo::infoForCameraImage(p);
    form->didFinishSelectedImages(infos);
  }

  QList<TestHost::Request> requestsTo(const QString &path) const {
    QList<TestHost::Request> out;
    for (const TestHost::Request &r : host.requests())
      if (r.path == path) out << r;
    return out;
  }

  // Lets queued work run without moving the clock (hints last 2 seconds of it).
  static void pump() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  bool waitIdle() {
    const bool idle = TestSupport::waitUntil([] { return networkIdle(); });
    settle();
    return idle;
  }

  static QStringList alertMessages() {
    QStringList out;
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) out << a->message();
    return out;
  }

  QPointer<PublishSupplyAndDemandViewController> form;
};

TEST_F(SupplyPublishTest, ChecksRefuseInTheirOrderWithTheirHints) {
  struct Case {
    const char *name;
    std::function<void(PublishSupplyAndDemandViewController *)> change;
    const char *hint;  // "" when the form passes
  };
  const QString hintText = QStringLiteral("(200字以内)");
  const Case cases[] = {
      {"valid", [](auto *) {}, ""},
      {"no kind", [](auto *f) { f->supplyButton()->click(); }, "请选择准确的供需类别"},
      {"demand chosen", [](auto *f) { f->needButton()->click(); }, ""},
      {"empty title", [](auto *f) { f->titleTaextField()->clear(); }, "请输入标题"},
      {"15 title", [](auto *f) { f->titleTaextField()->setText(QString(15, QChar(0x8336))); }, ""},
      {"16 title", [](auto *f) { f->titleTaextField()->setText(QString(16, QChar(0x8336))); }, "标题请控制在15字以内"},
      {"200 content", [](auto *f) { f->detailtextView()->setPlainText(QString(200, QChar(0x8336))); }, ""},
      {"201 content", [](auto *f) { f->detailtextView()->setPlainText(QString(201, QChar(0x8336))); },
       "内容请控制在200字以内"},
      {"hint content", [&](auto *f) { f->detailtextView()->setPlainText(hintText); }, "请输入发布内容"},
      {"blank content", [](auto *f) { f->detailtextView()->clear(); }, "请输入发布内容"},
      {"content of blanks and line breaks", [](auto *f) { f->detailtextView()->setPlainText(QStringLiteral(" \n ")); },
       "请输入发布内容"},
      {"a title of blanks", [](auto *f) { f->titleTaextField()->setText(QStringLiteral("   ")); }, "请输入标题"},
      {"title leading space", [](auto *f) { f->titleTaextField()->setText(QStringLiteral(" 茶叶")); },
       "文字内容首尾不能为空格"},
      {"content trailing space", [](auto *f) { f->detailtextView()->setPlainText(QStringLiteral("茶叶 ")); },
       "文字内容首尾不能为空格"},
      {"empty phone", [](auto *f) { f->phoneTextField()->clear(); }, ""},
      {"1 and letters", [](auto *f) { f->phoneTextField()->setText(QStringLiteral("1abcdefghij")); }, ""},
      {"ten digits", [](auto *f) { f->phoneTextField()->setText(QStringLiteral("1391234567")); }, "请输入正确的手机号"},
      {"starts with 2", [](auto *f) { f->phoneTextField()->setText(QStringLiteral("23912345678")); },
       "请输入正确的手机号"},
      {"no category", [](auto *f) { f->typeTextField()->clear(); }, "请选择发布类型"},
      {"untouched category confirmed",
       [](auto *f) {
         f->typeTextField()->clear();
         f->typeTextField()->setFocus();
         f->confirmTypeButton()->click();
       },
       ""},
      {"no address", [](auto *f) { f->addressTextField()->clear(); }, "请选择发布地址"},
      {"no keywords", [](auto *f) { f->didFinishEditWithString(QString()); }, "请输入关键字"},
      {"unticked rules", [](auto *f) { f->selectRuleButton()->click(); }, "请查看并遵循规则"},
  };
  host.on(kAddPath, {.body = json({{"Result", 0}, {"Message", "x"}})});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    hubNav->popToRootViewController(false);
    settle();
    openForm();
    EXPECT_TRUE(form->selectRuleButton()->isChecked());
    fillValid();
    c.change(form);
    EXPECT_EQ(form->firstRefusal(), QString::fromUtf8(c.hint));
    const int before = int(requestsTo(kAddPath).size());
    form->submiteButtonPressed();
    settle();
    if (*c.hint) {
      EXPECT_TRUE(hints().contains(QString::fromUtf8(c.hint)));
      EXPECT_EQ(requestsTo(kAddPath).size(), before);
    } else {
      EXPECT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == before + 1; }));
    }
    waitIdle();
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    ShownAlerts::dismissAll();
  }
}

TEST_F(SupplyPublishTest, FieldsGivePositionKeywordsAndCategoryTexts) {
  form->didChooseAddress(QStringLiteral("杭州市"), QStringLiteral("西湖区文三路"), 30.25, 120.5);
  EXPECT_EQ(form->LLstr(), QString::asprintf("%lf,%lf", 120.5, 30.25));
  EXPECT_EQ(form->lng(), QString::asprintf("%lf", 120.5));
  EXPECT_EQ(form->lat(), QString::asprintf("%lf", 30.25));
  EXPECT_EQ(form->cityName(), QStringLiteral("杭州市"));
  EXPECT_EQ(form->addressTextField()->text(), QStringLiteral("西湖区文三路"));

  EXPECT_EQ(form->getIDFromTypeString(QStringLiteral("农林牧渔")), QStringLiteral("1"));
  EXPECT_EQ(form->getIDFromTypeString(QStringLiteral("房产租赁")), QStringLiteral("7"));
  EXPECT_EQ(form->getIDFromTypeString(QStringLiteral("其他")), QString());
  EXPECT_EQ(form->getIDFromTypeString(QString()), QString());

  // Keywords whose chips do not fit are kept all the same.
  QStringList many;
  for (int i = 0; i < 12; ++i) many << QStringLiteral("关键字%1").arg(i);
  form->didFinishEditWithString(many.join(','));
  EXPECT_EQ(form->items(), many);
  EXPECT_EQ(form->itemLabels().size(), many.size());
  int shown = 0;
  for (QLabel *chip : form->itemLabels()) {
    if (chip->parent() != form->tagtextField()) continue;
    ++shown;
    EXPECT_LE(chip->geometry().right() + 1, int(ui::Screen::width()) - 20);
  }
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, many.size());
  form->didFinishEditWithString(QString());
  EXPECT_TRUE(form->items().isEmpty());
  EXPECT_TRUE(form->itemLabels().isEmpty());
}

TEST_F(SupplyPublishTest, FilledFormDrawsChipsAndThumbnails) {
  fillValid();
  addPictures({picture(0), picture(120)});
  settle();
  const QImage shot = window->grab().toImage();
  Screenshots::keep(shot, QStringLiteral("supply-publish-form.png"));
  auto inWindow = [&](QWidget *w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
  // Two chips in the keyword field, two pictures in the strip after the add button.
  ASSERT_EQ(form->itemLabels().size(), 2);
  EXPECT_GT(Screenshots::inkInside(shot, inWindow(form->itemLabels().at(1)), qRgb(255, 255, 255)), 100);
  QRect thumbs = inWindow(form->imgButtons().at(0));
  EXPECT_GT(Screenshots::inkInside(shot, thumbs.adjusted(5, 5, -5, -5), qRgb(255, 255, 255)), 500);
}

TEST_F(SupplyPublishTest, AlbumLimitAndViewerConfirmAndCancel) {
  EXPECT_EQ(form->albumLimit(), 9);
  addPictures({picture(0), picture(60), picture(120), picture(180)});
  EXPECT_EQ(form->albumLimit(), 5);
  EXPECT_EQ(form->stripContentWidth(), 55 * 5);
  EXPECT_EQ(form->imgButtons().at(1)->geometry(), QRect(110, 0, 50, 50));
  addPictures({picture(200), picture(220), picture(240), picture(260), picture(280), picture(300)});
  EXPECT_EQ(form->albumLimit(), 0);

  // The viewer's "取消" drops its deletions; "确认" keeps what is left.
  const QList<QImage> before = form->thumbnailImages();
  form->showShowShowShow();
  settle();
  form->noButtonPressed();
  EXPECT_EQ(form->thumbnailImages().size(), 10);
  QVariantList left{QVariant::fromValue(before.at(2)), QVariant::fromValue(before.at(0))};
  form->yesButtonPressedWithImages(left);
  ASSERT_EQ(form->imgButtons().size(), 2);
  EXPECT_EQ(form->thumbnailImages().at(0), before.at(2));
  EXPECT_EQ(form->stripContentWidth(), 55 * 3);
  EXPECT_EQ(form->albumLimit(), 7);
}

TEST_F(SupplyPublishTest, SheetAlbumAllowsWhatIsLeftAndFieldsOpenTheirPages) {
  addPictures({picture(0), picture(60), picture(120), picture(180)});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    form->addImgButton()->click();
    settle();
    ASSERT_FALSE(ui::AlertController::visibleAlertControllers().isEmpty());
    ui::AlertController *sheet = ui::AlertController::visibleAlertControllers().last();
    QStringList titles;
    for (const ui::AlertAction &a : sheet->actions()) titles << a.title();
    EXPECT_EQ(titles, (QStringList{"照相", "相册", "取消"}));
    ASSERT_TRUE(sheet->tapButton(QStringLiteral("相册")));
    settle();
    ASSERT_NE(form->multiImagePicker(), nullptr);
    EXPECT_EQ(form->multiImagePicker()->maximumNumberOfSelection(), 5u);
    form->multiImagePicker()->dismissViewController(false);
    form->didCancelSelect();
    settle();
  }

  // The address field opens the map page; what it hands back fills the form.
  form->addressTextField()->setFocus();
  settle();
  auto *map = qobject_cast<SelectedMyAddressViewController *>(hubNav->topViewController());
  ASSERT_NE(map, nullptr);
  map->tappedMapViewBlock()(QStringLiteral("杭州市"), QStringLiteral("文三路"), 30.25, 120.5);
  EXPECT_EQ(form->addressTextField()->text(), QStringLiteral("文三路"));
  hubNav->popViewController(false);
  settle();

  // The keyword field opens the tag editor with the current keywords.
  form->didFinishEditWithString(QStringLiteral("茶叶"));
  form->tagtextField()->setFocus();
  settle();
  auto *editor = qobject_cast<AddCircleItemViewController *>(hubNav->topViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->dataSource(), QStringList{"茶叶"});
  EXPECT_EQ(editor->delegate(), form.data());
}

TEST_F(SupplyPublishTest, WithoutPicturesPublishesAtOnceAndReportsThenPops) {
  host.on(kAddPath, {.body = json({{"Result", 2}, {"Message", ""}})});
  host.on(kReportPath, {.body = json({{"Result", 1}})});
  LocationManager::simulatePosition(supplytest::kLat, supplytest::kLng);
  fillValid();
  form->submiteButtonPressed();
  EXPECT_FALSE(form->isOverlayUp());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == 1; }));
  EXPECT_TRUE(requestsTo(kUploadPath).isEmpty());
  const TestHost::Request add = requestsTo(kAddPath).at(0);
  const QList<QPair<QString, QString>> expected{
      {"CRUID", "100231"}, {"yl2", "13912345678"}, {"Title", "供应茶叶"}, {"sy_dq", "北京市"},
      {"yl1", "1"}, {"yl3", "张伟"}, {"yl5", "7"}, {"Content", "明前龙井，欢迎联系。"},
      {"dataPublishPoint", QString::asprintf("%lf,%lf", 120.5, 30.25)},
      {"lng", QString::asprintf("%lf", 120.5)}, {"lat", QString::asprintf("%lf", 30.25)},
      {"keyword", "茶叶,礼盒"}, {"dataSource", "IOS"}, {"Img", ""}, {"yl7", "0"},
      {"dataPublishAddress", "北京市东城区东长安街"}};
  for (const auto &[key, value] : expected) {
    SCOPED_TRACE(key.toStdString());
    EXPECT_TRUE(add.hasForm(key));
    EXPECT_EQ(add.form(key), value);
  }
  EXPECT_EQ(ApiHttpClient::sharedClient()->timeoutInterval(), 999u);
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
  host.on(kAddPath, {.body = json({{"Result", 0}, {"Message", "稍后再试"}}), .hold = true});
  fillValid();
  QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
  QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
  ASSERT_TRUE(host.waitForHeld(1));
  settle();
  EXPECT_EQ(requestsTo(kAddPath).size(), 1);
  host.release();
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(hints().contains(QStringLiteral("发布失败")));
  host.on(kAddPath, {.body = json({{"Result", 0}, {"Message", "稍后再试"}})});
  QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == 2; }));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(requestsTo(kAddPath).size(), 2);
}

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
  ASSERT_TRUE(host.waitForRequests(3));
  EXPECT_TRUE(requestsTo(kAddPath).isEmpty());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == 1; }));
  const QList<TestHost::Request> uploads = requestsTo(kUploadPath);
  ASSERT_EQ(uploads.size(), 3);
  const QString paths[] = {"uploads/a.jpg#40#30,", "uploads/b.jpg#40#30,", "uploads/c.jpg#40#30,"};
  QStringList expected;
  for (const QImage &p : form->thumbnailImages()) {
    const QString sent = NSStringNow::imageStringFromImages({p});
    for (int k = 0; k < 3; ++k)
      if (uploads.at(k).form("imgs") == sent) expected << paths[k];
    EXPECT_EQ(uploads.at(0).form("type"), QStringLiteral("6"));
  }
  ASSERT_EQ(expected.size(), 3);
  EXPECT_EQ(requestsTo(kAddPath).at(0).form("Img"), expected.join(','));
  ASSERT_TRUE(waitIdle());
  // Refused: "发布失败" and the server's message; the form stays filled in.
  EXPECT_TRUE(hints().contains(QStringLiteral("发布失败")));
  EXPECT_TRUE(alertMessages().contains(QStringLiteral("稍后再试")) ||
              ShownAlerts::messages().contains(QStringLiteral("稍后再试")));
  EXPECT_FALSE(form->isOverlayUp());
  EXPECT_EQ(hubNav->topViewController(), form.data());
  // Submitting again uploads the same pictures again: the host lets a
  // refused post's uploads go.
  host.on(kUploadPath, {.body = json({{"Result", 1}, {"path", "uploads/d.jpg#40#30,"}})});
  form->submiteButtonPressed();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == 2; }));
  EXPECT_EQ(requestsTo(kUploadPath).size(), 6);
  EXPECT_EQ(requestsTo(kAddPath).at(1).form("Img"), QStringList(3, QStringLiteral("uploads/d.jpg#40#30,")).join(','));
  // New pictures drop the stored paths: everything uploads again.
  addPictures({picture(300)});
  EXPECT_TRUE(form->imgPaths().isEmpty());
}

// Upload names serve one publish: after any publish that did not go
// through (refused, refused for a word, no answer) the next one uploads its
// pictures again and names only the new uploads.
TEST_F(SupplyPublishTest, EveryPublishThatFailsUploadsItsPicturesAgainNextTime) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
    const char *hint;
  };
  const Case cases[] = {
      {"refused", {.body = json({{"Result", 0}, {"Message", "图片已过期，请重新上传"}})}, "发布失败"},
      {"sensitive", {.body = json({{"Result", -23}, {"Message", "包含敏感词汇"}})}, "标题或内容或关键字包含敏感词汇，发布失败"},
      {"no reply", {.fault = TestHost::Reply::Fault::CloseAfterHeaders}, "网络故障"},
  };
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
    const int uploads = int(requestsTo(kUploadPath).size()), adds = int(requestsTo(kAddPath).size());
    form->submiteButtonPressed();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
      pump();
      return hints().contains(QString::fromUtf8(c.hint));
    }, 15000)) << hints().join('|').toStdString();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(requestsTo(kUploadPath).size(), uploads + 2);
    host.on(kUploadPath, {.body = json({{"Result", 1}, {"path", "uploads/again.jpg#40#30,"}})});
    host.on(kAddPath, {.body = json({{"Result", 1}})});
    form->submiteButtonPressed();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == adds + 2; }));
    EXPECT_EQ(requestsTo(kUploadPath).size(), uploads + 4);
    EXPECT_EQ(requestsTo(kAddPath).at(adds + 1).form("Img"), QStringLiteral("uploads/again.jpg#40#30,,uploads/again.jpg#40#30,"));
    ASSERT_TRUE(waitIdle());
  }
}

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
  ApiHttpClient::sharedClient()->POST(elsewhere.url("api/Other"), QVariantMap{},
                                      [&](const QVariant &, const WebResponse &, const WebError &) { otherDone = true; });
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
  EXPECT_EQ(requestsTo(kAddPath).at(0).form("Img"), QStringList(3, QStringLiteral("uploads/d.jpg#1#1,")).join(','));
}

TEST_F(SupplyPublishTest, UndecodablePicturesNeverReachTheStripAndTheOverlayEnds) {
  host.on(kUploadPath, {.body = json({{"Result", 1}, {"path", "uploads/a.jpg#40#30,"}})});
  host.on(kAddPath, {.body = json({{"Result", 1}})});
  QTemporaryDir album;
  ASSERT_TRUE(album.isValid());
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
  form->didFinishSelectedImages(
      {MediaInfo::infoForAsset(empty), MediaInfo::infoForAsset(good), MediaInfo::infoForAsset(corrupt)});
  settle();
  ASSERT_EQ(form->imgButtons().size(), 1) << "only the picture that decodes is on the strip";
  EXPECT_FALSE(form->thumbnailImages().at(0).isNull());
  EXPECT_EQ(form->stripContentWidth(), 2 * PublishSupplyAndDemandViewController::kStripStep);
  EXPECT_TRUE(hints().contains(QString::fromUtf8("图片无法读取,已略过")));

  form->submiteButtonPressed();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == 1; }));
  EXPECT_EQ(requestsTo(kUploadPath).size(), 1);
  EXPECT_EQ(requestsTo(kAddPath).at(0).form("Img"), QStringLiteral("uploads/a.jpg#40#30,"));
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
  form->uploadImgsWithArray({picture(0), QImage()});
  EXPECT_TRUE(form->isOverlayUp());
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return !form->isOverlayUp();
  }));
  EXPECT_TRUE(hints().contains(QStringLiteral("上传图片失败")));
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(requestsTo(kAddPath).isEmpty());
  EXPECT_TRUE(form->imgPaths().isEmpty());
}

TEST_F(SupplyPublishTest, ConfirmingThePickerChoosesTheRowItShows) {
  window->show();
  form->typeTextField()->setFocus();
  settle();
  ASSERT_TRUE(form->typeInputView()->isVisible());
  // Untouched, the wheel shows its first row: that row is the choice.
  form->confirmTypeButton()->click();
  settle();
  EXPECT_EQ(form->typeTextField()->text(), QStringLiteral("农林牧渔"));
  EXPECT_EQ(form->getIDFromTypeString(form->typeTextField()->text()), QStringLiteral("1"));
  // Turned to another row and confirmed: that row.
  form->typeTextField()->setFocus();
  settle();
  form->picker()->selectRow(1, 0);
  form->confirmTypeButton()->click();
  EXPECT_EQ(form->typeTextField()->text(), QStringLiteral("房产租赁"));

  // The picker and its "确定" stand clear of the picture strip's "+" tile.
  form->typeTextField()->setFocus();
  settle();
  clock->advance(PublishSupplyAndDemandViewController::kCategoryLiftSeconds + 0.1);
  settle();
  const QRect plus(form->addImgButton()->mapTo(window.get(), QPoint(0, 0)), form->addImgButton()->size());
  const QRect picker(form->typeInputView()->mapTo(window.get(), QPoint(0, 0)), form->typeInputView()->size());
  EXPECT_FALSE(plus.intersects(picker)) << "plus " << plus.y() << "-" << plus.bottom() << " picker " << picker.y();
  hubNav->popToRootViewController(false);
  settle();

  // With no categories there is nothing to choose.
  form = PublishSupplyAndDemandViewController::initWithData({});
  hubNav->pushViewController(form, false);
  form->loadViewIfNeeded();
  settle();
  form->typeTextField()->setFocus();
  form->confirmTypeButton()->click();
  EXPECT_TRUE(form->typeTextField()->text().isEmpty());
}

TEST_F(SupplyPublishTest, TheRulesBoxShowsTickedAndUntickedApart) {
  window->show();
  settle();
  QPushButton *box = form->selectRuleButton();
  // As the member sees it: the box on the form.
  const auto onForm = [&] { return box->parentWidget()->grab(box->geometry()).toImage(); };
  const auto greenPixels = [&] {
    const QImage shot = onForm();
    int green = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.green() > 150 && c.red() < 60 && c.blue() < 90) ++green;
      }
    return green;
  };
  const auto greyBackground = [&] {
    // A pressed-looking button fills its face with grey; the box stands on white.
    const QImage shot = onForm();
    const QColor c = shot.pixelColor(shot.width() - 4, shot.height() / 2);
    return c.red() < 235 && qAbs(c.red() - c.green()) < 8 && qAbs(c.green() - c.blue()) < 8;
  };
  ASSERT_TRUE(box->isChecked()) << "the form opens agreed";
  EXPECT_GT(greenPixels(), 40) << "ticked: a green box";
  EXPECT_FALSE(greyBackground());
  box->click();
  settle();
  ASSERT_FALSE(box->isChecked());
  EXPECT_EQ(greenPixels(), 0) << "not agreed: an empty box";
  EXPECT_FALSE(greyBackground());
  box->click();
  settle();
  EXPECT_GT(greenPixels(), 40);
}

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
    EXPECT_EQ(hubNav->topViewController() != form.data(), c.pops);
  }
}

TEST_F(SupplyPublishTest, PickedPhotosLeaveOnlyTheir600WideCopyOnTheForm) {
  // A big photo in two colours, left half red and right half blue.
  QImage photo(4000, 3000, QImage::Format_RGB32);
  photo.fill(Qt::red);
  for (int y = 0; y < photo.height(); ++y)
    std::fill_n(reinterpret_cast<QRgb *>(photo.scanLine(y)) + 2000, 2000, qRgb(0, 0, 255));
  form->showImageControlWith(form->albumLimit());
  settle();
  ASSERT_NE(form->multiImagePicker(), nullptr);
  form->imagePickerController(form->multiImagePicker(),
                              QVariantList{MediaInfo::infoForCameraImage(photo), MediaInfo::infoForCameraImage(photo)});
  settle();
  ASSERT_EQ(form->imgButtons().size(), 2);
  // The page does not keep the picker's full-size pictures.
  EXPECT_TRUE(form->selectedImages().isEmpty());
  for (const QImage &kept : form->thumbnailImages()) {
    EXPECT_EQ(kept.size(), QSize(600, 450));
    EXPECT_FALSE(kept.hasAlphaChannel());
    EXPECT_EQ(kept.pixel(150, 225), qRgb(255, 0, 0));
    EXPECT_EQ(kept.pixel(450, 225), qRgb(0, 0, 255));
  }
  for (QPushButton *b : form->imgButtons()) EXPECT_FALSE(b->icon().isNull());
}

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
      QImage p(80, 60, QImage::Format_RGB32);
      p.fill(QColor::fromHsv(k * 40, 220, 220));
      for (int y = 0; y < p.height(); ++y)
        std::fill_n(reinterpret_cast<QRgb *>(p.scanLine(y)) + 40, 40, QColor::fromHsv(k * 40 + 180, 220, 120).rgb());
      pictures << p;
    }
    addPictures(pictures);
    if (c.textsReadyFirst) {
      QThreadPool::globalInstance()->waitForDone(5000);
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
      const qsizetype at = thumbs.indexOf(sent.convertToFormat(QImage::Format_RGB32));
      EXPECT_GE(at, 0);
      if (at >= 0) thumbs.removeAt(at);
    }
    EXPECT_TRUE(thumbs.isEmpty());
    ASSERT_TRUE(waitIdle());
    host.clearRequests();
  }
}

TEST_F(SupplyPublishTest, LeavingTheFormWhileTextsAreMadeSendsNothing) {
  fillValid();
  addPictures({picture(0), picture(120), picture(240)});
  form->submiteButtonPressed();
  EXPECT_EQ(form->uploadsSent(), 0);
  hubNav->popToRootViewController(false);
  // Gone before any text comes back from the pool.
  delete form.data();
  QThreadPool::globalInstance()->waitForDone(5000);
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(requestsTo(kUploadPath).isEmpty());
  EXPECT_TRUE(requestsTo(kAddPath).isEmpty());
}

TEST_F(SupplyPublishTest, EditingCategoryOrContentSlidesTheViewAndBack) {
  struct Case {
    const char *name;
    double screenWidth;
    bool content;  // else the category field
    int lift;
    double seconds;
  };
  const Case cases[] = {
      {"category on 375", 375, false, 30, 0.8},
      {"category on 320", 320, false, 30, 0.8},
      {"content on 375", 375, true, 0, 0.6},
      {"content on 320", 320, true, 150, 0.6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    window->resize(int(c.screenWidth), 667);
    QCoreApplication::processEvents();
    QWidget *v = form->view();
    ASSERT_EQ(v->width(), int(c.screenWidth));
    const int rest = v->y();
    QWidget *field = c.content ? static_cast<QWidget *>(form->detailtextView()) : form->typeTextField();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // Under way, not yet there: the shift is animated over its time.
    clock->advance(c.seconds / 2);
    if (c.lift > 0) {
      EXPECT_LT(v->y(), rest);
      EXPECT_GT(v->y(), rest - c.lift);
    }
    clock->advance(c.seconds / 2);
    EXPECT_EQ(v->y(), rest - c.lift);
    form->hideKeyBoard();
    clock->advance(c.seconds);
    EXPECT_EQ(v->y(), rest);
    // Leaving the field before the shift ends brings the view back all the same.
    field->setFocus();
    clock->advance(c.seconds / 4);
    form->titleTaextField()->setFocus();
    clock->advance(c.seconds);
    EXPECT_EQ(v->y(), rest);
    form->hideKeyBoard();
  }
}

// On a window too short for the form (320×480), the form scrolls: its rules
// and "发布" come into reach and publish. The tab bar stays hidden through
// every layout of the tabs, and the form is laid out again for each width.
TEST_F(SupplyPublishTest, ASmallWindowScrollsToSubmitAndTheTabBarStaysHidden) {
  EXPECT_FALSE(tabs->tabBar()->isVisible());
  window->resize(320, 480);
  QCoreApplication::processEvents();
  EXPECT_FALSE(tabs->tabBar()->isVisible());
  QWidget *v = form->view();
  EXPECT_EQ(form->submiteButton()->width(), v->width() - 20);
  const auto inWindow = [this](QWidget *w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
  EXPECT_FALSE(window->rect().contains(inWindow(form->submiteButton()))) << "below the window before scrolling";
  auto *scroller = qobject_cast<QScrollArea *>(form->submiteButton()->parentWidget()->parentWidget()->parentWidget());
  ASSERT_NE(scroller, nullptr);
  scroller->ensureWidgetVisible(form->submiteButton());
  QCoreApplication::processEvents();
  for (QWidget *w : {static_cast<QWidget *>(form->selectRuleButton()), static_cast<QWidget *>(form->ruleButton()),
                     static_cast<QWidget *>(form->submiteButton())})
    EXPECT_TRUE(window->rect().contains(inWindow(w))) << w->metaObject()->className();
  // A refused post keeps the form open for the rest of the test.
  host.on(kAddPath, {.body = json({{"Result", 0}, {"Message", "类别无效"}})});
  fillValid();
  QTest::mouseClick(form->submiteButton(), Qt::LeftButton);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kAddPath).size() == 1; }));
  ASSERT_TRUE(waitIdle());

  window->resize(690, 950);
  QCoreApplication::processEvents();
  EXPECT_FALSE(tabs->tabBar()->isVisible());
  EXPECT_EQ(form->submiteButton()->width(), 690 - 20);
  EXPECT_TRUE(window->rect().contains(inWindow(form->submiteButton())));
}

// The page's view can go before its form (its owner deletes the widgets
// first): the field with the focus loses it on its way out, when it is no
// text box any more, and the form leaves it alone then. Shown under
// scripts/sanitize (UBSan: a member call on a destroyed text box).
class SupplyPublishClosingTest : public SupplyPublishTest, public testing::WithParamInterface<bool> {};

TEST_P(SupplyPublishClosingTest, AFocusedFieldGoingBeforeItsFormIsLeftAlone) {
  const bool content = GetParam();
  // The small window lifts the view for either field.
  window->resize(320, 667);
  QCoreApplication::processEvents();
  QPointer<QWidget> field = content ? static_cast<QWidget *>(form->detailtextView()) : form->typeTextField();
  if (content) form->detailtextView()->clear();
  field->setFocus();
  ASSERT_TRUE(field->hasFocus());
  clock->advance(1.0);
  delete form->view();
  EXPECT_TRUE(field.isNull());
  ASSERT_TRUE(form);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  clock->advance(1.0);
}

INSTANTIATE_TEST_SUITE_P(ContentAndCategory, SupplyPublishClosingTest, testing::Bool());

TEST_F(SupplyPublishTest, RulesPageLoadsUnderItsHudAndOffersReloadAfterAFailure) {
  constexpr int kLoadMs = 15000;
  ASSERT_TRUE(kWebReady);
  host.on(QStringLiteral("/helper/index"), {.body = "<html><body><h1>发布规则</h1></body></html>",
                                            .contentType = "text/html; charset=utf-8", .hold = true});
  form->ruleButton()->click();
  settle();
  auto *rules = qobject_cast<RuleViewController *>(hubNav->topViewController());
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(rules->URLStr(), host.baseUrl() + QStringLiteral("helper/index?t=ReleaseRules"));
  EXPECT_EQ(rules->title(), QStringLiteral("发布规则"));
  // The page fits the screen below the bar, neither wider nor under it.
  const QRect web(rules->webView()->mapTo(window.get(), QPoint(0, 0)), rules->webView()->size());
  EXPECT_EQ(web.width(), int(ui::Screen::width()));
  EXPECT_GE(web.top(), 64);
  EXPECT_LE(web.bottom() + 1, int(ui::Screen::height()));
  // The reply is held: the page is loading, under its sign, until it goes.
  ASSERT_TRUE(host.waitForHeld(1, kLoadMs));
  ASSERT_TRUE(TestSupport::waitUntil([] { return ui::StatusHud::isVisible(); }, kLoadMs));
  EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("加载中..."));
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }, kLoadMs));
  ASSERT_FALSE(requestsTo(QStringLiteral("/helper/index")).isEmpty());
  EXPECT_EQ(requestsTo(QStringLiteral("/helper/index")).at(0).query, QStringLiteral("t=ReleaseRules"));
  EXPECT_TRUE(alertMessages().isEmpty());

  // A host that refuses: the alert, and its "好的" loads the page again.
  TestHost gone;
  const QString address = gone.baseUrl();
  gone.stop();
  hubNav->popViewController(false);
  settle();
  HostConfig::setApiHost(address);
  form->ruleButton()->click();
  settle();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return alertMessages().contains(QString::fromUtf8("加载失败,点击重新加载")); },
                                     kLoadMs));
  ui::AlertController *alert = ui::AlertController::visibleAlertControllers().last();
  ASSERT_TRUE(alert->tapButton(QString::fromUtf8("好的")));
  settle();
  EXPECT_TRUE(TestSupport::waitUntil([&] { return !ui::AlertController::visibleAlertControllers().isEmpty(); }, kLoadMs));
  EXPECT_TRUE(TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }, kLoadMs));
}

}  // namespace
