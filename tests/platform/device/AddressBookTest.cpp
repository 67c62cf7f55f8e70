// The address book and the message composer of the desktop: the vCard file
// read in card order with folded lines and escapes, the access answered
// once at a prompt and kept, the answer delivered off the main thread, and
// a composed message that reaches the outbox only when sent.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

#include "AddressBook.h"
#include "AlertController.h"
#include "Preferences.h"
#include "SmsComposer.h"
#include "TestSupport.h"
#include "ViewController.h"
#include "Window.h"

// A namespace of its own: the test programs are built in unity batches.
namespace address_book_test {
// Runs the address book and the message composer against a temporary data directory, from raw
// vCard text up to a message in the outbox. The parser is tested on its own, then people() behind
// each access status, then the prompt that sets that status, and last the composer with its
// delegate. Data directory, preferences and simulated status are static and shared by the whole
// program, so every test starts from cleared ones and puts them back when it ends.
class AddressBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    oldDir = Preferences::dataDirectory();
    Preferences::setDataDirectory(dir.path());
    // Cleared only after the directory is redirected, and in TearDown before it is put back, so
    // both clears happen while the temporary directory is set.
    Preferences::standard().clear();
    AddressBook::useStoredStatus();
  }
  void TearDown() override {
    // Alerts may stay up when a test stops early. deleteLater leaves them alive until the event
    // loop runs, so the list is not changed while it is walked.
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->deleteLater();
    AddressBook::useStoredStatus();
    SmsComposer::useDeviceAbility();
    Preferences::standard().clear();
    Preferences::setDataDirectory(oldDir);
  }
  // Returns void because ASSERT_TRUE needs it. The QFile closes on return, so the text is on disk
  // before people() reads it.
  void writeBook(const QByteArray &text) {
    QFile f(AddressBook::bookPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QTemporaryDir dir;
  QString oldDir;
};

TEST_F(AddressBookTest, CardsAreReadInOrderWithFoldedLinesEscapesAndEveryNumber) {
  const QList<AddressBook::Person> people = AddressBook::parseVCards(QStringLiteral(
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:张;伟;;;\r\nTEL;TYPE=CELL:+86 138-0013-8001\r\nTEL:010-1234\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\nN:O\\;Brien;Pat\\, Jr.\nitem1.TEL:139\n 1234 5672\nEND:VCARD\n"
      "TEL:13000000000\n"  // outside any card
      "BEGIN:VCARD\nFN:只有名字\nEND:VCARD\n"));
  // Three cards, not four: the TEL line between the second and third card is dropped and joins
  // neither neighbour.
  ASSERT_EQ(people.size(), 3);
  EXPECT_EQ(people[0].familyName, "张");
  EXPECT_EQ(people[0].givenName, "伟");
  EXPECT_EQ(people[0].phones, QStringList({"+86 138-0013-8001", "010-1234"}));
  // The escaped semicolon is part of the name: "O\;Brien;Pat\, Jr." splits at its second semicolon
  // only.
  EXPECT_EQ(people[1].familyName, "O;Brien");
  EXPECT_EQ(people[1].givenName, "Pat, Jr.");
  // Unfolding removes the line break and the one space after it, so "139" and "1234 5672" join to
  // "1391234 5672" with the inner space kept. The "item1." group prefix does not hide the TEL.
  EXPECT_EQ(people[1].phones, QStringList({"1391234 5672"}));
  // FN does not fill the name fields, yet the card still counts as a person.
  EXPECT_TRUE(people[2].familyName.isEmpty());
  EXPECT_TRUE(people[2].phones.isEmpty());
}

TEST_F(AddressBookTest, OnlyAnAuthorizedAppReadsTheBook) {
  // Written before the loop, so the empty lists below come from the status and not from a missing
  // file.
  writeBook("BEGIN:VCARD\nN:李;娜\nTEL:13912345672\nEND:VCARD\n");
  for (auto status : {AddressBook::AuthorizationStatus::NotDetermined, AddressBook::AuthorizationStatus::Restricted,
                      AddressBook::AuthorizationStatus::Denied}) {
    AddressBook::simulateStatus(status);
    EXPECT_TRUE(AddressBook::people().isEmpty());
  }
  AddressBook::simulateStatus(AddressBook::AuthorizationStatus::Authorized);
  ASSERT_EQ(AddressBook::people().size(), 1);
  EXPECT_EQ(AddressBook::people()[0].phones, QStringList({"13912345672"}));
}

TEST_F(AddressBookTest, ThePromptAsksOnceKeepsTheAnswerAndAnswersOffTheMainThread) {
  ui::Window window;
  auto *page = new ui::ViewController;
  window.setRootViewController(page);
  window.makeKeyAndVisible();
  struct Case {
    const char *button;
    bool granted;
    AddressBook::AuthorizationStatus kept;
  };
  for (const Case &c : {Case{"不允许", false, AddressBook::AuthorizationStatus::Denied},
                        Case{"好", true, AddressBook::AuthorizationStatus::Authorized}}) {
    SCOPED_TRACE(c.button);
    // Forgets the answer of the round before; otherwise the second round would start as Denied and
    // not prompt.
    Preferences::standard().clear();
    ASSERT_EQ(AddressBook::authorizationStatus(), AddressBook::AuthorizationStatus::NotDetermined);
    std::atomic<int> answers{0};
    // Starts as the opposite of the expected answer, and onMain as true, so a callback that leaves
    // them unset fails the checks. They are atomic because the callback runs on another thread.
    std::atomic<bool> granted{!c.granted};
    std::atomic<bool> onMain{true};
    QThread *mainThread = QThread::currentThread();
    AddressBook::requestAccess(page, [&](bool yes) {
      granted = yes;
      onMain = QThread::currentThread() == mainThread;
      // Counted last: once the waiting loop sees the new count, granted and onMain are already
      // written.
      ++answers;
    });
    QList<ui::AlertController *> alerts;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      alerts = ui::AlertController::visibleAlertControllers();
      return !alerts.isEmpty();
    }));
    ASSERT_TRUE(alerts.last()->tapButton(QString::fromUtf8(c.button)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1; }));
    EXPECT_EQ(granted, c.granted);
    EXPECT_FALSE(onMain);
    EXPECT_EQ(AddressBook::authorizationStatus(), c.kept);
    // Decided: no second prompt, the same answer.
    TestSupport::pauseThenCheckNothing(50);
    // Compared with a count taken now and not with zero, so the check holds even if the answered
    // alert is still listed.
    const int shown = int(ui::AlertController::visibleAlertControllers().size());
    AddressBook::requestAccess(page, [&](bool yes) {
      granted = yes;
      ++answers;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 2; }));
    EXPECT_EQ(granted, c.granted);
    EXPECT_EQ(int(ui::AlertController::visibleAlertControllers().size()), shown);
  }
}

// Collects results across several composers, so one list shows both their order and that none
// reported twice.
struct ComposerResults : SmsComposerDelegate {
  QList<Result> results;
  void messageComposeViewControllerDidFinishWithResult(SmsComposer *, Result r) override { results << r; }
};

TEST_F(AddressBookTest, AComposedMessageReachesTheOutboxOnlyWhenSent) {
  ComposerResults delegate;
  {
    SmsComposer composer;
    composer.setRecipients({"13912345672"});
    composer.setBody("来信用圈");
    composer.setMessageComposeDelegate(&delegate);
    composer.view();
    composer.cancel();
    // Must neither write to the outbox nor add a second result; the list checked below holds just
    // one entry for this composer.
    composer.send();  // finished already
  }
  EXPECT_FALSE(QFile::exists(SmsComposer::outboxPath()));
  {
    SmsComposer composer;
    composer.setRecipients({"13912345672"});
    composer.setBody("来信用圈");
    composer.setMessageComposeDelegate(&delegate);
    composer.view();
    composer.send();
  }
  ASSERT_EQ(delegate.results, (QList<SmsComposer::Result>{SmsComposer::Result::Cancelled, SmsComposer::Result::Sent}));
  QFile f(SmsComposer::outboxPath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The outbox holds one JSON object per line; trimming the final line break keeps split() from
  // adding an empty entry.
  const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
  ASSERT_EQ(lines.size(), 1);
  const QJsonObject sent = QJsonDocument::fromJson(lines[0]).object();
  EXPECT_EQ(sent.value("body").toString(), "来信用圈");
  EXPECT_EQ(sent.value("to").toArray().first().toString(), "13912345672");
  EXPECT_EQ(f.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

  // An outbox that cannot be written is a failure, never "sent".
  QFile::remove(SmsComposer::outboxPath());
  // A directory under the outbox's name makes opening it for writing fail whatever rights the user
  // has. The file has to go first, since mkdir cannot take a name in use.
  QDir(dir.path()).mkdir("sms-outbox.jsonl");
  SmsComposer composer;
  composer.setMessageComposeDelegate(&delegate);
  composer.send();
  EXPECT_EQ(delegate.results.last(), SmsComposer::Result::Failed);
}

}  // namespace address_book_test
