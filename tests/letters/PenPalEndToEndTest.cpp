// Pen pals against the in-process stand-in: 孙丽 publishes her declaration;
// 李娜 finds it by search and asks; 孙丽 sees the request counted on "新的笔友"
// and accepts; 李娜 writes to her from the pen-friend row; 孙丽's letters home
// shows the red dot.
#include <QJsonObject>
#include <QPointer>
#include <optional>

#include "ApiRequestHandle.h"
#include "BarButtonItem.h"
#include "Button.h"
#include "DatePicker.h"
#include "EditLetterViewController.h"
#include "LeaveMessageTable.h"
#include "LeaveMessageViewController.h"
#include "LetterDatePickerView.h"
#include "LetterFixture.h"
#include "LoginService.h"
#include "NavigationItem.h"
#include "PenPalRequests.h"
#include "PencilFriendViewController.h"
#include "PublishMessageViewController.h"
#include "Screenshots.h"
#include "StandinRequestLog.h"
#include "StandinStore.h"
#include "StandinWindowFixture.h"
#include "TabStrip.h"
#include "TheNewPenPalTableViewCell.h"
#include "TheNewPenPalsViewController.h"

// A namespace of its own: the test programs are built in unity batches.
namespace pen_pal_end_to_end_test {
using namespace lettertest;

class PenPalEndToEndTest : public StandinWindowFixture {
 protected:
  // Suite and tests start from the same kStart, so the fixed delivery date picked in the stories
  // keeps its distance from the starting time.
  static void SetUpTestSuite() { startSuiteAt(kStart); }
  static void TearDownTestSuite() { endSuiteOnClock(); }
  void SetUp() override {
    clock = SessionTestState::begin(kStart);
    pointAllAtStandin();
    openWindow(2, 1);
  }
  void TearDown() override { closeWindow(); }

  // A fresh pen-pal page over the letters home, its board loaded.
  PencilFriendViewController *openPenPals() {
    // Clears away the previous member's pages, so that nothing loaded for him is still on top when
    // the next member's page opens.
    nav->popToRootViewController(false);
    LetterFixture::pump();
    home = new LettersViewController;
    nav->pushViewController(home, false);
    home->loadViewIfNeeded();
    auto *page = new PencilFriendViewController;
    nav->pushViewController(page, false);
    page->loadViewIfNeeded();
    // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros need a function returning void.
    // An empty board never meets the condition, so the board needs at least one declaration.
    EXPECT_TRUE(until([&] { return !page->leaveMessagesArr().isEmpty(); }));
    return page;
  }
  void showFriends(PencilFriendViewController *page) {
    TabStrip *strip = page->segmentControl();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->segmentRect(1).center().toPoint());
    // A member with no pen friends keeps an empty list even after the answer, so a badge text also
    // counts as loaded; "0" is a text too and is enough.
    EXPECT_TRUE(until([&] { return !page->myPencilFriendsArr().isEmpty() || !page->badgeValue().isEmpty(); }));
  }
  // Pumps before each check so that waiting answers are handled. The result is false when time
  // runs out, and nodiscard keeps a caller from overlooking that.
  [[nodiscard]] static bool until(const std::function<bool()> &done) {
    return TestSupport::waitUntil([&] {
      LetterFixture::pump();
      return done();
    }, 15000);
  }
  // Gives the first row with this member id, or -1. Callers therefore test >= 0 for "is listed"
  // and == 0 for "stands at the top", and must rule out -1 before using the row as an index.
  static int rowOf(const QVariantList &list, const QString &id) {
    for (int i = 0; i < list.size(); ++i)
      if (Value::str(list.at(i).toMap().value("CRUID")) == id) return i;
    return -1;
  }
  // Several hints can be up at once, so the stories look for a caption with contains() instead of
  // comparing the whole list.
  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get()))
      if (h->isVisible()) out << h->caption();
    return out;
  }

  // The letters home pushed last; null until openPenPals() or a test sets it, and replaced
  // whenever a new one is pushed.
  LettersViewController *home = nullptr;
};

// One chain over five sign-ins, in which each part needs what the part before it stored. That is
// why most steps are asserted: after a failed one the rest would have nothing to work on.
TEST_F(PenPalEndToEndTest, PublishFindAskAcceptWrite) {
  const QString sunli = QStringLiteral("100300"), lina = QStringLiteral("1002417");
  // 孙丽 publishes.
  signIn("13600136000", "sunli2026");
  PencilFriendViewController *page = openPenPals();
  Screenshots::keep(window->grab().toImage(), QStringLiteral("pen-pals-flow-board.png"));
  page->rightItemPressed();
  auto *publish = qobject_cast<PublishMessageViewController *>(nav->topViewController());
  ASSERT_NE(publish, nullptr);
  // The title and detail views are filled next, so the page's view has to be loaded first.
  publish->loadViewIfNeeded();
  publish->titleView()->setText(QStringLiteral("寻找爱写信的朋友"));
  publish->detailView()->setPlainText(QStringLiteral("在杭州做茶叶生意，喜欢手写信，想认识诚信经营的朋友。"));
  Screenshots::keep(window->grab().toImage(), QStringLiteral("pen-pals-flow-publish.png"));
  publish->publish();
  // Waits for both effects of publishing: the publish page has given way to the board, and the
  // reloaded board has the new declaration in its first row.
  ASSERT_TRUE(until([&] { return nav->topViewController() == page && rowOf(page->leaveMessagesArr(), sunli) == 0; }));

  // 李娜 finds it by search and asks.
  signIn("13912345672", "lina888888");
  page = openPenPals();
  ui::SearchBar *bar = page->leaveMessageTable()->headerSearchBar();
  bar->setText(QStringLiteral("茶叶"));
  bar->searchField()->setFocus();
  // The search is started with Return in the field, the way a member would do it.
  QTest::keyClick(bar->searchField(), Qt::Key_Return);
  // 茶叶 stands in the text published above, not in its title, so the search has to look into the
  // declaration itself to find this row.
  ASSERT_TRUE(until([&] { return page->leaveMessagesArr().size() == 1; }));
  ASSERT_EQ(rowOf(page->leaveMessagesArr(), sunli), 0);
  page->tableViewDidSelectedRowAtIndexPath({0, 0});
  auto *declaration = qobject_cast<LeaveMessageViewController *>(nav->topViewController());
  ASSERT_NE(declaration, nullptr);
  declaration->loadViewIfNeeded();
  clock->advance(3);  // the publish hint has gone
  LetterFixture::pump();
  Screenshots::keep(window->grab().toImage(), QStringLiteral("pen-pals-flow-declaration.png"));
  QTest::mouseClick(declaration->addPenPalButton(), Qt::LeftButton);
  ASSERT_TRUE(until([&] { return hints().contains(QStringLiteral("发送请求成功")); }));
  clock->advance(3);

  // 孙丽 sees one request and accepts it.
  signIn("13600136000", "sunli2026");
  page = openPenPals();
  showFriends(page);
  ASSERT_TRUE(until([&] { return page->badgeValue() == "1"; }));
  {
    // The page builds this cell for the test, which owns it and frees it at the end of the block.
    // The cast below is unchecked and relies on section 0, row 0 being the row of new requests.
    std::unique_ptr<ui::TableViewCell> row(page->cellForRowAtIndexPath(page->myPencilFriendsTable(), {0, 0}));
    auto *cell = static_cast<NewPencilFriendsCell *>(row.get());
    EXPECT_FALSE(cell->badgeLabel()->isHidden());
    EXPECT_EQ(cell->badgeLabel()->text(), "1");
  }
  // Section 0 leads to the waiting requests; the pen friends themselves are in section 1, as used
  // further down.
  page->didSelectRowAtIndexPath(page->myPencilFriendsTable(), {0, 0});
  auto *requests = qobject_cast<TheNewPenPalsViewController *>(nav->topViewController());
  ASSERT_NE(requests, nullptr);
  requests->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return requests->dataSource().size() == 1; }));
  clock->advance(1);
  LetterFixture::pump();
  Screenshots::keep(window->grab().toImage(), QStringLiteral("pen-pals-flow-requests.png"));
  {
    // The cell is gone right after its click, so the wait that follows watches the controller's
    // list and not the cell.
    std::unique_ptr<ui::TableViewCell> row(requests->cellForRowAtIndexPath(requests->tableView(), {0, 0}));
    static_cast<TheNewPenPalTableViewCell *>(row.get())->allowButton()->click();
  }
  ASSERT_TRUE(until([&] { return requests->dataSource().isEmpty(); }));
  // The callback reloaded her pen friends: 李娜 is one, and nothing waits.
  ASSERT_TRUE(until([&] { return rowOf(page->myPencilFriendsArr(), lina) >= 0 && page->badgeValue() == "0"; }));

  // 李娜 writes to her from the pen-friend row.
  signIn("13912345672", "lina888888");
  page = openPenPals();
  showFriends(page);
  ASSERT_TRUE(until([&] { return rowOf(page->myPencilFriendsArr(), sunli) >= 0; }));
  LetterFixture::pump();
  Screenshots::keep(window->grab().toImage(), QStringLiteral("pen-pals-flow-friends.png"));
  // The wait above has already shown that the row is not -1.
  page->didSelectRowAtIndexPath(page->myPencilFriendsTable(), {1, rowOf(page->myPencilFriendsArr(), sunli)});
  auto *editor = qobject_cast<EditLetterViewController *>(nav->topViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Cruid(), sunli);
  EXPECT_EQ(editor->receverName(), "孙丽");
  editor->loadViewIfNeeded();
  LetterFixture::pump();
  // The index path says which field was edited: section 1, rows 1 to 3 for the short opening
  // lines, {2, 0} for the body and {3, 1} for the signature. The editor is told of finished edits
  // directly, without typing.
  editor->inputMessageDidEditEndWithString(QStringLiteral("问候"), {1, 1});
  editor->inputMessageDidEditEndWithString(QStringLiteral("孙丽你好"), {1, 2});
  editor->inputMessageDidEditEndWithString(QStringLiteral("您好！"), {1, 3});
  editor->textviewDidEndEditingWithString(QStringLiteral("见到你的交友宣言，很想和你通信。"), {2, 0});
  editor->inputMessageDidEditEndWithString(QStringLiteral("李娜"), {3, 1});
  editor->commitButtonPressed();
  // Sending takes two confirmations with the same button text: the first leads to the date picker,
  // and the picker's OK leads to the second, which sends.
  ASSERT_TRUE(until([] { return LetterFixture::alertButtons().contains("发送"); }));
  ASSERT_TRUE(LetterFixture::tapAlert("发送"));
  ASSERT_NE(editor->datePickerView(), nullptr);
  editor->datePickerView()->datePicker()->setDate(QDate(2025, 12, 15));
  editor->datePickerView()->okButtonPressed();
  ASSERT_TRUE(LetterFixture::tapAlert("发送"));
  ASSERT_TRUE(until([&] { return hints().contains(QStringLiteral("发送成功")); }));
  // 2 * 86400 = 172800 seconds: two days pass between sending and the addressee's next look.
  clock->advance(2 * 86400);

  // 孙丽's letters home shows the red dot.
  signIn("13600136000", "sunli2026");
  nav->popToRootViewController(false);
  LetterFixture::pump();
  // A new home is built after the sign-in, so its red dot comes from what is loaded for 孙丽 and not
  // from an older page.
  home = new LettersViewController;
  nav->pushViewController(home, false);
  home->loadViewIfNeeded();
  // The flag is waited for, since it depends on an answer; the label is checked only once the flag
  // is set.
  ASSERT_TRUE(until([&] { return home->hasNew(); }));
  EXPECT_FALSE(home->redLabel()->isHidden());
}
// A declaration invites letters: 张伟, no pen friend of 孙丽, writes to her
// from her declaration. The letter goes by 孙丽's member id; her phone never
// reaches a stranger.
TEST_F(PenPalEndToEndTest, AStrangerWritesToADeclarationsOwner) {
  const QString sunli = QStringLiteral("100300");
  signIn("13600136000", "sunli2026");
  PencilFriendViewController *page = openPenPals();
  page->rightItemPressed();
  auto *publish = qobject_cast<PublishMessageViewController *>(nav->topViewController());
  ASSERT_NE(publish, nullptr);
  publish->loadViewIfNeeded();
  publish->titleView()->setText(QStringLiteral("等一封信"));
  publish->detailView()->setPlainText(QStringLiteral("欢迎来信。"));
  publish->publish();
  ASSERT_TRUE(until([&] { return nav->topViewController() == page && rowOf(page->leaveMessagesArr(), sunli) == 0; }));
  clock->advance(3);

  signIn("13800138001", "zhangwei123");
  page = openPenPals();
  const int row = rowOf(page->leaveMessagesArr(), sunli);
  // Stops here if she is not on the board, since -1 would be out of range for at() below.
  ASSERT_GE(row, 0);
  // The phone is already blank in the board's data, so the editor opened from this row has only
  // the member id to address her by.
  EXPECT_EQ(Value::text(page->leaveMessagesArr().at(row).toMap().value("phone")), "");
  page->tableViewDidSelectedRowAtIndexPath({0, row});
  auto *declaration = qobject_cast<LeaveMessageViewController *>(nav->topViewController());
  ASSERT_NE(declaration, nullptr);
  declaration->loadViewIfNeeded();
  QTest::mouseClick(declaration->writeLetterButton(), Qt::LeftButton);
  auto *editor = qobject_cast<EditLetterViewController *>(nav->topViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Cruid(), sunli);
  editor->loadViewIfNeeded();
  LetterFixture::pump();
  editor->inputMessageDidEditEndWithString(QStringLiteral("来信"), {1, 1});
  editor->inputMessageDidEditEndWithString(QStringLiteral("孙丽你好"), {1, 2});
  editor->inputMessageDidEditEndWithString(QStringLiteral("您好！"), {1, 3});
  editor->textviewDidEndEditingWithString(QStringLiteral("读了你的交友宣言，给你写信。"), {2, 0});
  editor->inputMessageDidEditEndWithString(QStringLiteral("张伟"), {3, 1});
  editor->commitButtonPressed();
  // If the alert does not come, the visible hints are printed, which can tell why the editor held
  // the letter back.
  ASSERT_TRUE(until([] { return LetterFixture::alertButtons().contains("发送"); })) << hints().join('|').toStdString();
  ASSERT_TRUE(LetterFixture::tapAlert("发送"));
  editor->datePickerView()->datePicker()->setDate(QDate(2025, 12, 15));
  editor->datePickerView()->okButtonPressed();
  // The missing phone must not make the editor treat the letter as incomplete once the date is
  // confirmed.
  EXPECT_FALSE(hints().contains(QStringLiteral("信息不完整哦!")));
  ASSERT_TRUE(LetterFixture::tapAlert("发送"));
  ASSERT_TRUE(until([&] { return hints().contains(QStringLiteral("发送成功")); })) << hints().join('|').toStdString();
  // Stored for 孙丽 by her id, without her phone.
  bool stored = false;
  const QJsonObject items = standin->store().document("letters").value("items").toObject();
  for (auto it = items.begin(); it != items.end(); ++it) {
    const QJsonObject l = it.value().toObject();
    // toString() gives empty text for a JSON number, so the state matches only when it is stored
    // as the text "4".
    if (l.value("CRUID").toString() == "100231" && l.value("AddresseeCRUID").toString() == sunli &&
        l.value("sState").toString() == "4")
      stored = l.value("AddresseePhone").toString().isEmpty();
  }
  EXPECT_TRUE(stored);
  clock->advance(2 * 86400);

  signIn("13600136000", "sunli2026");
  nav->popToRootViewController(false);
  LetterFixture::pump();
  home = new LettersViewController;
  nav->pushViewController(home, false);
  home->loadViewIfNeeded();
  // The letter reaches her though only her id was on it.
  ASSERT_TRUE(until([&] { return home->hasNew(); }));
}

// A declaration at its limit of 2000 Chinese characters (some 18 KB once
// form-encoded) reaches the stand-in whole and comes back on the board.
TEST_F(PenPalEndToEndTest, LongestDeclarationArrivesWhole) {
  const QString liuyang = QStringLiteral("100264");
  QString text;
  // The phrase has 10 characters, punctuation included, so i % 10 walks through it 200 times to
  // reach 2000. Each character is one QChar, so size() counts characters. In UTF-8 each takes 3
  // bytes, or 9 once percent-encoded: 2000 * 9 = 18000.
  for (int i = 0; text.size() < 2000; ++i) text += QStringLiteral("见字如面，以笔会友。").at(i % 10);
  signIn("18612345674", "liuyang2024");
  PencilFriendViewController *page = openPenPals();
  page->rightItemPressed();
  auto *publish = qobject_cast<PublishMessageViewController *>(nav->topViewController());
  ASSERT_NE(publish, nullptr);
  publish->loadViewIfNeeded();
  publish->titleView()->setText(QStringLiteral("见字如面"));
  publish->detailView()->setPlainText(text);
  // Makes sure the text view took the whole text, so that a shorter result later can only come
  // from the way to the host or back.
  ASSERT_EQ(publish->detailView()->toPlainText().size(), 2000);
  publish->publish();
  ASSERT_TRUE(until([&] {
    return nav->topViewController() == page && rowOf(page->leaveMessagesArr(), liuyang) == 0;
  })) << hints().join(",").toStdString();
  // first() is valid here because the wait above found his declaration in row 0.
  EXPECT_EQ(Value::str(page->leaveMessagesArr().first().toMap().value("DatingDeclaration")), text);
  // Declarations are kept under the member's id. A missing entry turns into an empty object, so
  // the comparisons below fail instead of crashing.
  const QJsonObject kept =
      standin->store().document("penpals").value("declarations").toObject().value(liuyang).toObject();
  // The stored text covers the way to the host, the board's text above the way back.
  EXPECT_EQ(kept.value("DatingDeclaration").toString(), text);
  EXPECT_EQ(kept.value("Title").toString(), QStringLiteral("见字如面"));
}

// One request a tap, against a host that answers before the second click of
// a double click lands: 发布 publishes the declaration once, and 加为笔友
// asks once (the declaration page stays, its button shut for that ask).
TEST_F(PenPalEndToEndTest, ADoubleClickPublishesOnceAndAsksOnce) {
  const QString sunli = QStringLiteral("100300");
  signIn("13600136000", "sunli2026");
  PencilFriendViewController *page = openPenPals();
  page->rightItemPressed();
  // The page may close and be destroyed once the first click is answered; a QPointer turns null
  // then, where a plain pointer would dangle.
  QPointer<PublishMessageViewController> publish = qobject_cast<PublishMessageViewController *>(nav->topViewController());
  ASSERT_NE(publish, nullptr);
  publish->loadViewIfNeeded();
  publish->titleView()->setText(QStringLiteral("以信会友"));
  publish->detailView()->setPlainText(QStringLiteral("喜欢写信的朋友请来信。"));
  // Lets the loading of the pages finish first, so that only the double click's own traffic is at
  // work.
  ASSERT_TRUE(waitIdle());
  auto log = std::make_unique<StandinRequestLog>();
  // The second function tells when the first click has been answered: here, when one publish is in
  // the log.
  doubleClickAnsweredBetween(
      [&] {
        // For the second click the page may be gone already, and then there is nothing left to
        // trigger.
        if (publish) publish->navigationItem()->rightBarButtonItem()->trigger();
      },
      [&] { return log->count(PenPalRequests::kPublishPath) >= 1; });
  ASSERT_TRUE(until([&] { return nav->topViewController() == page && rowOf(page->leaveMessagesArr(), sunli) == 0; }));
  EXPECT_EQ(log->countOnce(PenPalRequests::kPublishPath), 1) << "one publish for one double click";
  // This log ends before the next member signs in; the asks get a new one that starts from zero.
  log.reset();
  clock->advance(3);

  signIn("13800138001", "zhangwei123");
  page = openPenPals();
  const int row = rowOf(page->leaveMessagesArr(), sunli);
  ASSERT_GE(row, 0);
  page->tableViewDidSelectedRowAtIndexPath({0, row});
  auto *declaration = qobject_cast<LeaveMessageViewController *>(nav->topViewController());
  ASSERT_NE(declaration, nullptr);
  declaration->loadViewIfNeeded();
  ASSERT_TRUE(waitIdle());
  log = std::make_unique<StandinRequestLog>();
  // Here the sign is the hint and not a logged request, so the second click lands after the page
  // itself has dealt with the answer.
  doubleClickAnsweredBetween([&] { QTest::mouseClick(declaration->addPenPalButton(), Qt::LeftButton); },
                             [&] { return hints().contains(PenPalRequests::kAskSent); });
  EXPECT_EQ(log->countOnce(PenPalRequests::kActionPath), 1) << "one ask for one double click";
  // Asked: the page stays, and its button asks no more.
  clock->advance(5);
  QTest::mouseClick(declaration->addPenPalButton(), Qt::LeftButton);
  // Gives a wrongly sent request time to reach the log before it is counted.
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(nav->topViewController(), declaration);
  EXPECT_EQ(log->countOnce(PenPalRequests::kActionPath), 1);
}

}  // namespace pen_pal_end_to_end_test
