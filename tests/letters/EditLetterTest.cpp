// The letter editor against a scripted host: the checks of "保存" in their
// order, the type codes, a second save that changes the stored draft, the
// picture limits and uploads, failures that hand the page back, the
// delivery date and its confirmation, and the return to the letters home.
#include "ExpectedGrowth.h"
#include "BarButtonItem.h"
#include "DatePicker.h"
#include "LetterContentCoding.h"
#include "LetterFixture.h"
#include "LetterDatePickerView.h"
#include "LettersShowDetailViewController.h"
#include "LetterTypeCell.h"
#include "NavigationItem.h"
#include "MultiImagePicker.h"
#include "TableView.h"

// A namespace of its own: the test programs are built in unity batches.
namespace edit_letter_test {
using namespace lettertest;

class EditLetterTest : public LetterFixture {
 protected:
  QVariantMap lastAction() const {
    QVariantMap out;
    const QList<TestHost::Request> sent = requestsTo(kActionPath);
    if (sent.isEmpty()) return out;
    for (const auto &[k, v] : sent.last().formFields) out.insert(k, v);
    return out;
  }
  void saveReplies(int tag) {
    host.on(kActionPath, {.body = json({{"Result", 1}, {"Message", ""}, {"Tag", tag}})});
  }
  // "保存", its reply, and the alert that follows.
  void saveOnce(int expectedRequests) {
    editor->commitButtonPressed();
    ASSERT_TRUE(waitFor(kActionPath, expectedRequests)) << [&] {
      std::string paths;
      for (const TestHost::Request &r : host.requests()) paths += r.path.toStdString() + " ";
      return paths + " hints: " + hints().join(",").toStdString();
    }();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
      pump();
      return alertButtons().contains("预览");
    }));
  }
  // A new letter saved as draft 42, then "预览": the reader on top, or null.
  LettersShowDetailViewController *savedAndPreviewed() {
    openNewLetter();
    fillValid();
    saveReplies(42);
    saveOnce(1);
    if (testing::Test::HasFatalFailure()) return nullptr;
    EXPECT_TRUE(tapAlert("预览"));
    settle();
    return qobject_cast<LettersShowDetailViewController *>(nav->topViewController());
  }
};

TEST_F(EditLetterTest, SaveChecksInTheirOrder) {
  openNewLetter();
  const QString ten = QStringLiteral("一二三四五六七八九十");
  const QString twenty = ten + ten;
  const QString emoji = QStringLiteral("😀");
  struct Case {
    const char *what;
    ui::IndexPath row;
    QString value;
    const char *hint;  // "" when the save goes ahead
  };
  const std::vector<Case> cases{
      {"salutation of 10", {1, 2}, ten, ""},
      {"salutation of 11", {1, 2}, ten + "一", "称呼不能超过10个字"},
      {"an emoji counts two", {1, 2}, QStringLiteral("一二三四五六七八九") + emoji, "称呼不能超过10个字"},
      {"four emoji and two", {1, 2}, emoji + emoji + emoji + emoji + "一二", ""},
      {"greeting of 20", {1, 3}, twenty, ""},
      {"greeting of 21", {1, 3}, twenty + "一", "问候语不能超过20个字"},
      {"wishes of 20", {3, 0}, twenty, ""},
      {"wishes of 21", {3, 0}, twenty + "一", "祝福语不能超过20个字"},
      {"empty wishes", {3, 0}, "", ""},
      {"signature of 10", {3, 1}, ten, ""},
      {"signature of 11", {3, 1}, ten + "一", "落款不能超过10个字"},
      {"empty subject", {1, 1}, "", "主题不能为空"},
      {"empty salutation", {1, 2}, "", "称呼不能为空"},
      {"empty greeting", {1, 3}, "", "问候语不能为空"},
      {"empty body", {2, 0}, "", "书信正文不能为空"},
      {"empty signature", {3, 1}, "", "落款不能为空"},
      {"a blank subject", {1, 1}, "  ", "主题不能为空"},
      {"a blank salutation", {1, 2}, "\u3000", "称呼不能为空"},
      {"a blank greeting", {1, 3}, " \n", "问候语不能为空"},
      {"a body of line breaks", {2, 0}, "\n\n\n", "书信正文不能为空"},
      {"a blank signature", {3, 1}, "   ", "落款不能为空"},
      // The host's limit, in its words.
      {"body of 10000", {2, 0}, QString(10000, QChar(0x4E66)), ""},
      {"body of 10001", {2, 0}, QString(10001, QChar(0x4E66)), "书信正文不能超过10000个字"},
  };
  for (const Case &c : cases) {
    fillValid();
    if (c.row.section == 2) editor->textviewDidEndEditingWithString(c.value, c.row);
    else editor->inputMessageDidEditEndWithString(c.value, c.row);
    EXPECT_EQ(editor->firstRefusal(), QString::fromUtf8(c.hint)) << c.what;
  }
  // Length checks come before the empty ones.
  fillValid();
  editor->inputMessageDidEditEndWithString("", {1, 1});
  editor->inputMessageDidEditEndWithString(ten + "一", {3, 1});
  EXPECT_EQ(editor->firstRefusal(), "落款不能超过10个字");

  // A refused save shows its hint and sends nothing.
  editor->commitButtonPressed();
  pump();
  EXPECT_TRUE(hints().contains("落款不能超过10个字"));
  EXPECT_TRUE(editor->view()->isEnabled());
  EXPECT_EQ(host.requestCount(), 0);
}

TEST_F(EditLetterTest, LoveSendsFiveAndASecondSaveChangesTheSameDraft) {
  openNewLetter();
  fillValid();
  editor->selectedRow(3);
  EXPECT_EQ(editor->valueAt(1, 0), "爱情");
  saveReplies(42);
  saveOnce(1);
  QVariantMap first = lastAction();
  EXPECT_EQ(first.value("tType"), "5");
  EXPECT_EQ(first.value("actionType"), "1");
  EXPECT_EQ(first.value("ID"), "");
  EXPECT_EQ(first.value("Image"), "");
  EXPECT_EQ(first.value("CRUID"), "100231");
  EXPECT_EQ(first.value("formName"), "张伟");
  EXPECT_EQ(first.value("AddresseeCRUID"), "1002417");
  EXPECT_EQ(LetterContentCoding::decodedContent(first), "见字如面。");
  EXPECT_EQ(editor->letterId(), "42");
  EXPECT_EQ(alertButtons(), (QStringList{"预览", "发送"}));
  EXPECT_TRUE(editor->view()->isEnabled());

  closeAlerts();
  editor->textviewDidEndEditingWithString(QStringLiteral("改过的正文"), {2, 0});
  saveOnce(2);
  const QVariantMap second = lastAction();
  EXPECT_EQ(second.value("actionType"), "2");
  EXPECT_EQ(second.value("ID"), "42");
  EXPECT_NE(second.value("Coding"), first.value("Coding"));
  EXPECT_EQ(LetterContentCoding::decodedContent(second), "改过的正文");
}

TEST_F(EditLetterTest, PreviewPushesTheReaderWithTheKeptRecord) {
  LettersShowDetailViewController *reader = savedAndPreviewed();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->title(), "预览");  // a preview offers its send
  EXPECT_EQ(reader->data().value("content"), "见字如面。");  // the plain body
  EXPECT_EQ(reader->para(), reader->data());
  EXPECT_EQ(reader->type(), 1);
  EXPECT_TRUE(reader->edited());
  EXPECT_EQ(reader->letterId(), "42");
  EXPECT_EQ(reader->receverName(), "李娜");
  EXPECT_EQ(reader->receverTel(), "13912345672");
  EXPECT_EQ(reader->writeDate(), editor->writeDate());
}

TEST_F(EditLetterTest, PictureLimits) {
  QStringList nine;
  for (int i = 0; i < 9; ++i) nine << QStringLiteral("uploads/p%1.jpg#40#30").arg(i);
  openDraft(nine);
  EXPECT_EQ(editor->urlImagesArr().size(), 9);
  editor->addImgButtonPressed();
  pump();
  EXPECT_TRUE(hints().contains("最多只能选9张"));
  EXPECT_TRUE(ui::AlertController::visibleAlertControllers().isEmpty());
  nav->popViewController(false);
  settle();

  openDraft(nine.mid(0, 5));
  addPictures({picture(0), picture(120)});
  EXPECT_EQ(editor->imagesArr().size(), 2);
  editor->addImgButtonPressed();
  settle();
  ASSERT_EQ(ui::AlertController::visibleAlertControllers().size(), 1);
  EXPECT_TRUE(ui::AlertController::visibleAlertControllers().at(0)->tapButton("图片"));
  settle();
  EXPECT_EQ(editor->maxNumber(), 2);
  // A picker that hands back more than the places left adds only what fits.
  QVariantList three;
  for (int hue : {10, 20, 30}) three << MediaInfo::infoForCameraImage(picture(hue));
  editor->didFinishSelectedImages(three);
  ASSERT_NE(editor->pictureViewer(), nullptr);
  editor->pictureViewer()->yesButtonPressed();
  EXPECT_EQ(editor->imagesArr().size(), 4);

  // Deleting in the viewer: stored places first, then the added ones.
  editor->deleteImgWithIndex(1);
  editor->deleteImgWithIndex(5);
  EXPECT_EQ(editor->urlImagesArr(), (QStringList{nine[0], nine[2], nine[3], nine[4]}));
  EXPECT_EQ(editor->imagesArr().size(), 3);
}

TEST_F(EditLetterTest, DraftWithoutPicturesSavesAnEmptyImageAsAnUpdate) {
  openDraft({});
  EXPECT_EQ(editor->valueAt(2, 1), " ");
  EXPECT_EQ(editor->valueAt(3, 0), "");  // JSON-null wishes
  EXPECT_EQ(editor->selectedRow(), 2);
  saveReplies(77);
  saveOnce(1);
  const QVariantMap saved = lastAction();
  EXPECT_EQ(saved.value("actionType"), "2");
  EXPECT_EQ(saved.value("ID"), "77");
  EXPECT_EQ(saved.value("Image"), "");
  EXPECT_EQ(saved.value("tType"), "3");
  EXPECT_EQ(saved.value("Blessing"), "");
}

TEST_F(EditLetterTest, AFailedUploadSendsNoSaveAndTouchesWaitForEveryUpload) {
  openNewLetter();
  fillValid();
  addPictures({picture(0), picture(120)});
  // The first upload to arrive fails at once, the second waits.
  host.onSequence(kUploadPath, {{.body = R"({"Result":0,"Message":"上传失败"})"},
                                {.body = R"({"Result":1,"path":"uploads/b.jpg#40#30,"})", .hold = true}});
  editor->commitButtonPressed();
  EXPECT_FALSE(editor->view()->isEnabled());
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return hints().contains("图片上传失败");
  }, 10000));
  EXPECT_FALSE(editor->view()->isEnabled()) << "one upload is still out " << requestsTo(kUploadPath).size();
  // A reply is held from its arrival: release only once the second has come.
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return requestsTo(kUploadPath).size() == 2;
  }));
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return editor->view()->isEnabled();
  }));
  pump();
  EXPECT_TRUE(requestsTo(kActionPath).isEmpty());
  EXPECT_FALSE(editor->flag());
}

TEST_F(EditLetterTest, FailedSaveOrSendHandsThePageBack) {
  openNewLetter();
  fillValid();
  host.on(kActionPath, {.body = R"({"Result":0,"Message":"收信人手机号无效"})"});
  editor->commitButtonPressed();
  EXPECT_FALSE(editor->view()->isEnabled());
  ASSERT_TRUE(waitFor(kActionPath, 1));
  EXPECT_TRUE(editor->view()->isEnabled());
  EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
  // No save fails without a word: the host's own words.
  EXPECT_EQ(hints(), QStringList{"收信人手机号无效"});
  clock->advance(3);  // the hint goes

  saveReplies(42);
  saveOnce(2);
  ASSERT_TRUE(tapAlert("发送"));
  settle();
  host.on(kActionPath, {.status = 500, .body = ""});
  editor->okButtonPressedWithDateString("2025-12-20", QDateTime(QDate(2025, 12, 20), QTime(8, 0)));
  ASSERT_TRUE(tapAlert("发送"));
  EXPECT_FALSE(editor->view()->isEnabled());
  ASSERT_TRUE(waitFor(kActionPath, 3));
  EXPECT_TRUE(editor->view()->isEnabled());
  EXPECT_EQ(nav->topViewController(), editor.data());
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
  EXPECT_EQ(ui::AlertView::visibleAlerts().first()->title(), "发送失败");
  EXPECT_EQ(ui::AlertView::visibleAlerts().first()->message(), "数据请求失败,请重试\n信件仍在草稿箱中，可稍后再发送");
}

// Sent from the preview while the network is down: "发送中" until the
// request gives up, then the page says so and keeps saying it; the letter
// stays a draft.
TEST_F(EditLetterTest, ASendFromThePreviewThatGetsNoAnswerSaysItFailed) {
  LettersShowDetailViewController *reader = savedAndPreviewed();
  ASSERT_NE(reader, nullptr);
  host.on(kActionPath, {.body = R"({"Result":1,"Message":""})", .hold = true});
  reader->navigationItem()->rightBarButtonItem()->trigger();
  settle();
  reader->datePickerView()->okButtonPressed();
  settle();
  ASSERT_TRUE(tapAlert("发送"));
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return requestsTo(kActionPath).size() == 2;
  }));
  EXPECT_EQ(ui::StatusHud::statusText(), "发送中");
  clock->advance(WebRequest::kDefaultTimeoutSeconds);
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return !ui::AlertView::visibleAlerts().isEmpty();
  })) << hints().join('|').toStdString();
  const ui::AlertView *said = ui::AlertView::visibleAlerts().first();
  EXPECT_EQ(said->title(), "发送失败");
  EXPECT_EQ(said->message(), "数据请求失败,请重试\n信件仍在草稿箱中，可稍后再发送");
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_EQ(nav->topViewController(), reader);
  EXPECT_EQ(reader->title(), "预览");
  EXPECT_TRUE(reader->view()->isEnabled());
  clock->advance(10);
  pump();
  EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1) << "it stays until the member closes it";
  host.release();
}

TEST_F(EditLetterTest, DeliveryDateStartsTheDayAfterTheLettersDate) {
  openNewLetter();
  fillValid();
  const QDateTime shown = editor->writeDate();
  EXPECT_EQ(shown.toSecsSinceEpoch(), qint64(kStart));  // the moment it was shown
  saveReplies(42);
  saveOnce(1);
  EXPECT_EQ(editor->datePickerView()->minDate(), shown.addSecs(86400));
  EXPECT_EQ(editor->datePickerView()->datePicker()->minimumDate(), shown.date().addDays(1));
  closeAlerts();

  // A letter dated by the date row: the delivery starts the day after that date.
  editor->didSelectRowAtIndexPath(editor->tableView(), {3, 2});
  settle();
  EXPECT_TRUE(editor->isDatePickerUp());
  EXPECT_EQ(editor->datePickerView()->titleString(), "请选择写信日期");
  EXPECT_TRUE(editor->datePickerView()->cancelButton()->isVisible());
  editor->datePickerView()->datePicker()->setDate(QDate(2026, 3, 1));
  editor->datePickerView()->okButtonPressed();
  EXPECT_EQ(editor->valueAt(3, 2), "2026-03-01");
  saveOnce(2);
  EXPECT_EQ(lastAction().value("SignatureTime"), "2026-03-01");
  EXPECT_EQ(editor->datePickerView()->datePicker()->minimumDate(), QDate(2026, 3, 2));

  ASSERT_TRUE(tapAlert("发送"));
  EXPECT_EQ(editor->datePickerView()->titleString(), "请选择送达日期");
  EXPECT_EQ(editor->datePickerView()->okButtonString(), " 确定 ");
  EXPECT_FALSE(editor->datePickerView()->cancelButton()->isVisible());
  EXPECT_TRUE(editor->isDatePickerUp());
}

// Two dates, through the panel's own buttons: the 日期 row is the letter's
// date ("SignatureTime"), the delivery picked after "发送" is "sendTime" and the
// confirmation's "发件日期". Picking the delivery leaves the letter's date as
// written, also for a save after the confirmation's "取消".
TEST_F(EditLetterTest, TheLettersDateStaysBesideItsDeliveryDate) {
  openNewLetter();
  fillValid();
  // The rows show what was filled in, as typing leaves them, before the table scrolls.
  editor->tableView()->reloadData();
  settle();
  auto row = [&] {
    editor->tableView()->scrollToRowAtIndexPath({3, 2}, ui::TableView::ScrollPosition::Middle);
    settle();
    auto *cell = qobject_cast<LetterTypeCell *>(editor->tableView()->cellForRowAtIndexPath({3, 2}));
    return cell && cell->isVisible() ? cell->typeString() : QStringLiteral("<no row>");
  };
  EXPECT_EQ(row(), editor->writeDate().toString("yyyy-MM-dd"));
  editor->didSelectRowAtIndexPath(editor->tableView(), {3, 2});
  settle();
  editor->datePickerView()->datePicker()->setDate(QDate(2026, 3, 1));
  QTest::mouseClick(editor->datePickerView()->okButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(row(), "2026-03-01");
  saveReplies(42);
  saveOnce(1);
  EXPECT_EQ(lastAction().value("SignatureTime").toString(), "2026-03-01");
  EXPECT_EQ(lastAction().value("sendTime").toString(), "");

  // Picking a delivery date and taking the confirmation back.
  auto pickDelivery = [&](const QDate &date) {
    EXPECT_TRUE(tapAlert("发送"));
    settle();
    editor->datePickerView()->datePicker()->setDate(date);
    QTest::mouseClick(editor->datePickerView()->okButton(), Qt::LeftButton);
    settle();
  };
  pickDelivery(QDate(2026, 3, 5));
  ASSERT_FALSE(ui::AlertView::visibleAlerts().isEmpty());
  EXPECT_EQ(ui::AlertView::visibleAlerts().last()->message(), "收件人:李娜\n收件人电话:139****5672\n发件日期:2026-03-05");
  EXPECT_EQ(row(), "2026-03-01");
  ASSERT_TRUE(tapAlert("取消"));
  settle();
  EXPECT_EQ(row(), "2026-03-01");
  saveOnce(2);
  EXPECT_EQ(lastAction().value("SignatureTime").toString(), "2026-03-01");
  EXPECT_EQ(lastAction().value("sendTime").toString(), "");
  EXPECT_EQ(editor->datePickerView()->datePicker()->minimumDate(), QDate(2026, 3, 2));

  pickDelivery(QDate(2026, 3, 5));
  ASSERT_TRUE(tapAlert("发送"));
  ASSERT_TRUE(waitFor(kActionPath, 3));
  EXPECT_EQ(lastAction().value("actionType").toString(), "5");
  EXPECT_EQ(lastAction().value("SignatureTime").toString(), "2026-03-01");
  EXPECT_EQ(lastAction().value("sendTime").toString(), "2026-03-05");
}

TEST_F(EditLetterTest, IncompleteInformationKeepsThePickerUp) {
  // A number-only recipient without his number: nothing to deliver by.
  openNewLetter(QString(), QString());
  fillValid();
  saveReplies(42);
  saveOnce(1);
  ASSERT_TRUE(tapAlert("发送"));
  editor->datePickerView()->okButtonPressed();
  pump();
  EXPECT_TRUE(hints().contains("信息不完整哦!"));
  EXPECT_TRUE(editor->isDatePickerUp());
  EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
  EXPECT_EQ(requestsTo(kActionPath).size(), 1);
}

TEST_F(EditLetterTest, AMemberWithoutAPhoneIsWrittenToByHisId) {
  // A declaration's owner who is no pen friend yet: his id, no phone.
  openNewLetter(QStringLiteral("100300"), QString());
  fillValid();
  saveReplies(42);
  saveOnce(1);
  ASSERT_TRUE(tapAlert("发送"));
  editor->datePickerView()->okButtonPressed();
  pump();
  EXPECT_FALSE(hints().contains("信息不完整哦!"));
  EXPECT_TRUE(alertButtons().contains("发送"));
  EXPECT_EQ(lastAction().value("AddresseeCRUID"), "100300");
}

TEST_F(EditLetterTest, ConfirmationShowsThePhoneMaskedForMembers) {
  struct Case {
    QString cruid, tel, shown;
  };
  const Case cases[] = {
      {"1002417", "13912345672", "139****5672"},
      {"", "13912345672", "13912345672"},
      {"1002417", "1391234", "1391234"},  // too short to mask: never read past its end
      {"1002417", "", ""},
  };
  for (const Case &c : cases) {
    openNewLetter(c.cruid, c.tel);
    EXPECT_EQ(editor->shownPhone(), c.shown) << c.tel.toStdString();
    nav->popViewController(false);
    settle();
  }
  openNewLetter();
  fillValid();
  saveReplies(42);
  saveOnce(1);
  ASSERT_TRUE(tapAlert("发送"));
  editor->okButtonPressedWithDateString("2025-12-20", QDateTime(QDate(2025, 12, 20), QTime(8, 0)));
  const QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts.at(0)->message(), "收件人:李娜\n收件人电话:139****5672\n发件日期:2025-12-20");
  EXPECT_EQ(alertButtons(), (QStringList{"取消", "发送"}));
  EXPECT_FALSE(editor->isDatePickerUp());

  // "取消" hands the page back; the next "保存" stores the letter again first.
  ASSERT_TRUE(tapAlert("取消"));
  EXPECT_TRUE(editor->view()->isEnabled());
  EXPECT_EQ(editor->para().value("actionType"), "5");
  saveOnce(2);
  EXPECT_EQ(lastAction().value("actionType"), "2");
  EXPECT_EQ(lastAction().value("sendTime"), "");
}

TEST_F(EditLetterTest, ASentLetterReturnsToTheLettersHomeHalfASecondLater) {
  openNewLetter();
  fillValid();
  saveReplies(42);
  saveOnce(1);
  ASSERT_TRUE(tapAlert("发送"));
  host.on(kActionPath, {.body = R"({"Result":1,"Message":""})"});
  editor->okButtonPressedWithDateString("2025-12-20", QDateTime(QDate(2025, 12, 20), QTime(8, 0)));
  ASSERT_TRUE(tapAlert("发送"));
  ASSERT_TRUE(waitFor(kActionPath, 2));
  const QVariantMap sent = lastAction();
  EXPECT_EQ(sent.value("actionType"), "5");
  EXPECT_EQ(sent.value("sState"), "4");
  EXPECT_EQ(sent.value("sendTime"), "2025-12-20");
  EXPECT_EQ(sent.value("ID"), "42");
  EXPECT_TRUE(hints().contains("发送成功"));
  clock->advance(0.4);
  pump();
  EXPECT_EQ(nav->topViewController(), editor.data());
  clock->advance(0.2);
  pump();
  clock->advance(1);
  pump();
  EXPECT_EQ(nav->topViewController(), home);
}

// The date panel rests hidden below the page at every window size (a resize
// brings none of it into sight), rises to the page's bottom across its whole
// width when the date row is tapped, and is hidden again once it slid out.
TEST_F(EditLetterTest, TheDatePanelRestsHiddenAndRisesToTheBottomAtEverySize) {
  openNewLetter();
  LetterDatePickerView *panel = editor->datePickerView();
  EXPECT_TRUE(panel->isHidden());
  for (const QSize size : {QSize(690, 950), QSize(320, 480), QSize(375, 667)}) {
    SCOPED_TRACE(size.width());
    window->resize(size);
    settle();
    EXPECT_TRUE(panel->isHidden()) << "a resize leaves the resting panel out of sight";
    editor->didSelectRowAtIndexPath(editor->tableView(), {3, 2});
    settle();
    ASSERT_TRUE(panel->isVisible());
    const QSize page = editor->view()->size();
    // The bar 25 points scaled with the width (grown above 375 within the
    // window's height) + 10, over the 236-point wheel grown alike.
    const int h = qRound(25 * expectedgrowth::scaled(page.width(), size.height()) + 10) +
                  qRound(236 * expectedgrowth::points(page.width(), size.height()));
    EXPECT_EQ(panel->geometry(), QRect(0, page.height() - h, page.width(), h));
    const QRect ok(panel->okButton()->mapTo(window.get(), QPoint(0, 0)), panel->okButton()->size());
    EXPECT_TRUE(window->rect().contains(ok));
    EXPECT_EQ(panel->okButton()->geometry().right(), page.width() - 10 - 1);
    panel->cancelButtonPressed();
    settle();
    EXPECT_TRUE(panel->isHidden());
  }
}

}  // namespace edit_letter_test
