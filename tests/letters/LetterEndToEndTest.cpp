// Writing a letter against the in-process stand-in: 张伟 types a letter to
// 李娜 with two pictures, saves it twice and sends it. The host then holds
// one letter in his name, sent, whose body decodes to what he typed and
// whose pictures follow the order he picked them in.
#include <QJsonObject>
#include <optional>

#include "ApiRequestHandle.h"
#include "DatePicker.h"
#include "LetterCommitCell.h"
#include "LetterContentCoding.h"
#include "LetterFixture.h"
#include "LoginService.h"
#include "Screenshots.h"
#include "StandinStore.h"
#include "StandinWindowFixture.h"
#include "LettersSentViewController.h"
#include "LettersShowDetailViewController.h"
#include "NavigationItem.h"
#include "TextPageLayout.h"
#include "BarButtonItem.h"
#include "LetterRecord.h"
#include "TableView.h"

// A namespace of its own: the test programs are built in unity batches.
namespace letter_end_to_end_test {
using namespace lettertest;

// Runs the real screens over the store of the in-process host. Tests act through the window or the
// request calls, then read the host's letters back to see what was stored.
class LetterEndToEndTest : public StandinWindowFixture {
 protected:
  static void SetUpTestSuite() { startSuiteAt(kStart); }
  static void TearDownTestSuite() { endSuiteOnClock(); }

  void SetUp() override {
    // The session starts at the same instant as the suite, so delivery dates can be reckoned from
    // kStart.
    clock = SessionTestState::begin(kStart);
    pointAllAtStandin();
    openWindow(2, 1);
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    home = new LettersViewController;
    nav->pushViewController(home, false);
    // Noted before a test writes anything, since written() tells the test's letters from the seed
    // ones by these ids alone.
    seeded = standin->store().document("letters").value("items").toObject().keys();
  }
  void TearDown() override { closeWindow(); }

  // Types into a row of the form as the member does, then leaves it.
  void typeInto(const ui::IndexPath &row, const QString &text) {
    // The row is brought into view and the queued layout run before its cell is asked for.
    editor->tableView()->scrollToRowAtIndexPath(row, ui::TableView::ScrollPosition::Middle);
    LetterFixture::pump();
    QWidget *cell = editor->tableView()->cellForRowAtIndexPath(row);
    // A failed assertion returns from this helper only; the calling test goes on.
    ASSERT_NE(cell, nullptr);
    // Section 2 holds the letter's body in a text view with a cell class of its own. The casts are
    // unchecked, so a change in the form's sections has to be followed here.
    QWidget *input = row.section == 2 ? static_cast<QWidget *>(static_cast<LetterMainMessageCell *>(cell)->letterMainMessageTV())
                                      : static_cast<LetterCommonCell *>(cell)->inputTF();
    input->setFocus();
    typeText(input, text);
    // Losing the focus ends the editing, and with it the form takes the text over.
    input->clearFocus();
  }

  // The letters the test wrote: the host's letters but the seed ones.
  QJsonObject written() const {
    QJsonObject items = standin->store().document("letters").value("items").toObject();
    for (const QString &id : seeded) items.remove(id);
    return items;
  }

  [[nodiscard]] bool waitForLetter(const std::function<bool(const QJsonObject &)> &done) {
    // Asks for exactly one new letter. If a second save made another letter instead of updating
    // the first, the count would be 2 and the wait would run out after 15 seconds.
    return TestSupport::waitUntil([&] {
      LetterFixture::pump();
      const QJsonObject items = written();
      return items.size() == 1 && done(items.begin().value().toObject());
    }, 15000);
  }

  LettersViewController *home = nullptr;
  // Turns null when the navigation stack deletes the screen, so it never dangles.
  QPointer<EditLetterViewController> editor;
  QStringList seeded;
};

TEST_F(LetterEndToEndTest, ALetterWithTwoPicturesSavedTwiceThenSent) {
  signIn("13800138001", "zhangwei123");
  // The addressee and type are set before the push, so they are in place when the view loads.
  editor = new EditLetterViewController;
  editor->setType(1);
  editor->setReceverName(QStringLiteral("李娜"));
  editor->setReceverTel(QStringLiteral("13912345672"));
  editor->setCruid(QStringLiteral("1002417"));
  nav->pushViewController(editor, false);
  editor->loadViewIfNeeded();
  LetterFixture::pump();

  // Index paths are section and row. Section 1 holds the title, the address and the greeting,
  // section 2 the body, section 3 the blessing and the signature.
  typeInto({1, 1}, QStringLiteral("冬日问候"));
  typeInto({1, 2}, QStringLiteral("亲爱的李娜"));
  typeInto({1, 3}, QStringLiteral("你好！"));
  const QString body = QStringLiteral("北京下雪了，想起我们一起看雪的日子。");
  typeInto({2, 0}, body);
  typeInto({3, 0}, QStringLiteral("平安喜乐"));
  typeInto({3, 1}, QStringLiteral("老同学张伟"));
  // Rows count from 0 and stored types from 1: row 1 is expected on the host as tType "2".
  editor->selectedRow(1);
  // A tall red and a wide blue picture: the stored sizes tell them apart.
  QVariantList picked{MediaInfo::infoForCameraImage(picture(0, 30, 60)),
                      MediaInfo::infoForCameraImage(picture(240, 80, 40))};
  // Picking only opens the viewer; the pictures join the letter when its yes button is pressed.
  editor->didFinishSelectedImages(picked);
  ASSERT_NE(editor->pictureViewer(), nullptr);
  editor->pictureViewer()->yesButtonPressed();
  ASSERT_EQ(editor->imagesArr().size(), 2);
  // The strip shows them once their upload texts are made.
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    LetterFixture::pump();
    return editor->preparedUploadCount() == 2;
  }));

  editor->tableView()->scrollToRowAtIndexPath({0, 0}, ui::TableView::ScrollPosition::Top);
  LetterFixture::pump();
  Screenshots::keep(window->grab().toImage(), QStringLiteral("letter-editor.png"));

  // Presses the form's own button at the foot of the table and takes the alert offering 预览 as the
  // sign that the save was answered.
  auto save = [&] {
    editor->tableView()->scrollToRowAtIndexPath({4, 0}, ui::TableView::ScrollPosition::Bottom);
    LetterFixture::pump();
    auto *commit = static_cast<LetterCommitCell *>(editor->tableView()->cellForRowAtIndexPath({4, 0}));
    ASSERT_NE(commit, nullptr);
    QTest::mouseClick(commit->commitButton(), Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
      LetterFixture::pump();
      return LetterFixture::alertButtons().contains("预览");
    }, 15000));
  };
  save();
  // The first alert has to go before the second save, as its 预览 button would end that wait at
  // once.
  LetterFixture::closeAlerts();
  save();
  // Two saves and still one letter: the second one updated the first.
  ASSERT_TRUE(waitForLetter([](const QJsonObject &) { return true; }));
  // 发送 is tapped twice, first on the alert of the save, which brings up the date panel, then on
  // the alert confirming the chosen date.
  ASSERT_TRUE(LetterFixture::tapAlert("发送"));
  editor->datePickerView()->datePicker()->setDate(QDate(2025, 12, 24));
  editor->datePickerView()->okButtonPressed();
  ASSERT_TRUE(LetterFixture::tapAlert("发送"));
  // The confirmed send shows on the host as sState "4"; the fields are read only after that.
  ASSERT_TRUE(waitForLetter([](const QJsonObject &l) { return l.value("sState").toString() == "4"; }));

  const QJsonObject items = written();
  ASSERT_EQ(items.size(), 1);
  const QJsonObject letter = items.begin().value().toObject();
  // The test never gave the editor the sender's id or phone; both come from the signed-in member.
  EXPECT_EQ(letter.value("CRUID").toString(), "100231");
  EXPECT_EQ(letter.value("SenderPhone").toString(), "13800138001");
  EXPECT_EQ(letter.value("AddresseeCRUID").toString(), "1002417");
  EXPECT_EQ(letter.value("Title").toString(), "冬日问候");
  EXPECT_EQ(letter.value("Blessing").toString(), "平安喜乐");
  EXPECT_EQ(letter.value("tType").toString(), "2");
  EXPECT_EQ(letter.value("sendTime").toString(), "2025-12-24");
  // The coding is drawn anew on each save, so the stored text cannot be compared itself. Decoding
  // it with the Coding and k stored beside it has to give the typed body.
  EXPECT_EQ(LetterContentCoding::decodedContent(letter.toVariantMap()), body);
  // Image is a comma-separated list whose entries have three parts split by '#', the last two
  // being width and height. The 30 × 60 picture therefore has a larger third part than second, the
  // 80 × 40 one a smaller.
  const QStringList pictures = letter.value("Image").toString().split(',', Qt::SkipEmptyParts);
  ASSERT_EQ(pictures.size(), 2);
  const QStringList first = pictures.at(0).split('#'), second = pictures.at(1).split('#');
  ASSERT_EQ(first.size(), 3);
  ASSERT_EQ(second.size(), 3);
  EXPECT_GT(first.at(2).toInt(), first.at(1).toInt());   // the tall one first
  EXPECT_LT(second.at(2).toInt(), second.at(1).toInt());

  // Half a second after the send the letters home is back on top.
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    LetterFixture::pump();
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get()))
      if (h->caption() == QStringLiteral("发送成功")) return true;
    return false;
  }));
  // The hint is looked for before the clock moves, since hints expire by that clock. Two separate
  // steps give whatever the first second starts a second of its own to finish.
  clock->advance(1);
  LetterFixture::pump();
  clock->advance(1);
  LetterFixture::pump();
  EXPECT_EQ(nav->topViewController(), home);
}

// 张伟 writes to 李娜's phone only; 李娜's home shows the dot, her inbox the
// letter, and opening it marks it read on the host.
TEST_F(LetterEndToEndTest, ALetterToAPhoneReachesTheInboxAndIsReadThere) {
  signIn("13800138001", "zhangwei123");
  ApiRequestHandle handle;
  // With AddresseeCRUID empty the host has only the phone number to find the addressee by.
  QVariantMap letter{{"AddresseeName", "李娜"}, {"AddresseePhone", "13912345672"}, {"AddresseeCRUID", ""},
                     {"CRUID", SessionStore::memberId()}, {"Title", "问候"}, {"content", "见字如面。"},
                     {"tType", 1}, {"formName", "张伟"}, {"actionType", "1"}, {"sState", "1"}};
  // An empty optional means that no reply has come yet, which keeps a refused request apart from a
  // pending one.
  std::optional<LetterActions::Reply> saved, sent;
  LetterActions::requestLetterActionWithPara(&handle, letter, QString(), [&](const LetterActions::Reply &r) { saved = r; });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return saved.has_value(); }));
  ASSERT_TRUE(saved->ok);
  // The save's reply carries the new letter's id in its tag. Passing it on makes the send act on
  // that letter.
  LetterActions::requestLetterActionWithPara(&handle, LetterActions::sendParameters(letter, "2025-12-20", saved->tag),
                                             QString(), [&](const LetterActions::Reply &r) { sent = r; });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return sent.has_value(); }));
  ASSERT_TRUE(sent->ok);

  signIn("13912345672", "lina888888");
  // Before its delivery date the letter waits on the host.
  {
    // Kept optional so that an empty inbox still counts as an answer.
    std::optional<QVariantList> inbox;
    handle.requestWithURL("api/ViewData/Get_c_CorrespondenceAction",
                          {{"CRUID", "1002417"}, {"ID", ""}, {"PageIndex", "1"}, {"sState", "2"}, {"tType", "1"}},
                          ApiRequestHandle::POST, QString(), QString(), QString(),
                          [&](const QVariant &r, bool) { inbox = r.toMap().value("Data").toList(); });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return inbox.has_value(); }));
    for (const QVariant &row : *inbox) EXPECT_NE(row.toMap().value("ID").toString(), saved->tag);
  }
  // Six days after 2025-12-14 08:00 UTC is 08:00 on the delivery date, so the letter is now due.
  clock->advance(6 * 86400);  // 2025-12-20
  // A fresh home, loaded after the change of member and date, asks for her unread letters.
  auto *letters = new LettersViewController;
  nav->pushViewController(letters, false);
  letters->loadViewIfNeeded();
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    LetterFixture::pump();
    return letters->hasNew();
  }, 15000));
  letters->didSelectRowAtIndexPath(letters->tableView(), {0, 1});
  auto *box = qobject_cast<LettersSentViewController *>(nav->topViewController());
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    LetterFixture::pump();
    return !box->dataSource().isEmpty();
  }, 15000));
  // Newest first: the letter to her phone above the earlier one to her id.
  EXPECT_EQ(box->dataSource().first().toMap().value("ID").toString(), saved->tag);
  // Counted before the letter is opened, because opening takes it off the unread list at once,
  // ahead of the host's answer.
  const qsizetype unread = box->dataSource().size();
  box->didSelectRowAtIndexPath(box->tableView(), {0, 0});
  EXPECT_EQ(box->dataSource().size(), unread - 1);
  // The dot goes only with the last unread letter: with 2 before, one remains and it stays; with 1
  // it goes out.
  EXPECT_EQ(letters->hasNew(), unread > 1);
  // The host learns of the reading by a request of its own, so its record is waited for.
  EXPECT_TRUE(TestSupport::waitUntil([&] {
    LetterFixture::pump();
    const QJsonObject items = standin->store().document("letters").value("items").toObject();
    return items.value(saved->tag).toObject().value("read").toBool();
  }, 15000));

  // She reads it and answers: the reply is addressed to its writer.
  auto *reader = qobject_cast<LettersShowDetailViewController *>(nav->topViewController());
  ASSERT_NE(reader, nullptr);
  LetterFixture::pump();
  EXPECT_TRUE(reader->textLayout()->text().contains("见字如面。"));
  ASSERT_EQ(reader->navigationItem()->rightBarButtonItem()->title(), "回信");
  reader->navigationItem()->rightBarButtonItem()->trigger();
  auto *reply = qobject_cast<EditLetterViewController *>(nav->topViewController());
  ASSERT_NE(reply, nullptr);
  // The id of 张伟 as the letter's writer, although the letter itself was addressed by phone only.
  EXPECT_EQ(reply->Cruid(), "100231");
  // The addressee is copied from the reply screen, so the screen's idea of the writer decides
  // where this answer goes.
  QVariantMap answer{{"AddresseeName", reply->receverName()}, {"AddresseePhone", reply->receverTel()},
                     {"AddresseeCRUID", reply->Cruid()}, {"CRUID", SessionStore::memberId()},
                     {"Title", "回信"}, {"content", "收到，谢谢。"}, {"tType", 1}, {"formName", "李娜"},
                     {"actionType", "1"}, {"sState", "1"}};
  std::optional<LetterActions::Reply> answerSaved, answerSent;
  LetterActions::requestLetterActionWithPara(&handle, answer, QString(), [&](const LetterActions::Reply &r) { answerSaved = r; });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return answerSaved.has_value(); }));
  ASSERT_TRUE(answerSaved->ok);
  // The delivery date is the clock's present day, so the answer is due without moving the clock
  // again.
  LetterActions::requestLetterActionWithPara(&handle, LetterActions::sendParameters(answer, "2025-12-20", answerSaved->tag),
                                             QString(), [&](const LetterActions::Reply &r) { answerSent = r; });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return answerSent.has_value(); }));
  ASSERT_TRUE(answerSent->ok);

  // 张伟 finds it among his unread letters.
  signIn("13800138001", "zhangwei123");
  // Takes away the screens opened in her session before his list is loaded. Index 1 counts from
  // the root screen at 0.
  nav->popToViewController(nav->viewControllers().at(1), false);
  auto *his = new LettersSentViewController;
  his->setType(0);
  nav->pushViewController(his, false);
  his->loadViewIfNeeded();
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    LetterFixture::pump();
    return !his->unReadDataSource().isEmpty();
  }, 15000));
  // Matching the id as well as the name shows that this very answer arrived, not a seed letter.
  EXPECT_EQ(his->unReadDataSource().first().toMap().value("ID").toString(), answerSaved->tag);
  EXPECT_EQ(his->unReadDataSource().first().toMap().value("formName").toString(), "李娜");
}

}  // namespace letter_end_to_end_test
