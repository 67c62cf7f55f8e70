// The profile detail: own profile against another member's, the photo
// pager's counter, the follow button with its rollback, the card rows built
// once, and a failed load closing the page.
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include "BarButtonItem.h"
#include "Button.h"
#include "DataCardView.h"
#include "DatingDetailHeaderTableViewCell.h"
#include "DatingFixture.h"
#include "DatingMyAttentionViewController.h"
#include "DatingShowDetailFooterView.h"
#include "DatingShowDetailViewController.h"
#include "NavigationBar.h"
#include "NavigationItem.h"
#include "TabStrip.h"

namespace {

using datingtest::detailBody;
using datingtest::kAttention;
using datingtest::kById;
using datingtest::profile;

class DatingDetailTest : public DatingFixture {
 protected:
  // Type and id are set before the page is opened, because its request carries them. The function
  // returns once the host has seen the load, so the rows can be read straight away. It returns a
  // value, which rules out ASSERT, so a missed load is only recorded and the test goes on.
  DatingShowDetailViewController *openDetail(int type, const QString &cruid = {}) {
    auto *page = new DatingShowDetailViewController;
    page->setType(type);
    if (type == 1) page->setCruid(cruid);
    open(page);
    EXPECT_TRUE(waitFor(kById, ++byIdCount));
    return page;
  }
  template <typename Cell>
  static Cell *row(DatingShowDetailViewController *page, int r) {
    // Gives null when the row has no cell or one of another class, which is why callers assert the
    // result before using it.
    return qobject_cast<Cell *>(page->tableView()->cellForRowAtIndexPath({0, r}));
  }
  // Counts the loads of one test, not of one case: the host keeps its earlier requests, so the
  // third page has to wait for the third one. A load that does not go through openDetail() would
  // put the count out of step.
  int byIdCount = 0;
};

TEST_F(DatingDetailTest, OwnProfileAgainstAnotherMembers) {
  struct Case {
    int type;
    QString cruid;
    const char *askedId;
    const char *title;
    // Which controls must exist. Following and greeting make sense only for another member,
    // editing and the follow overview only for oneself.
    bool follow, edit, greet, attentionItem;
    // The footer is 320 wide. Two buttons are centred on its quarters, 80 and 240, while the like
    // button alone sits in the middle at 160.
    int likeCentre;
  };
  const Case cases[] = {
      {1, "200105", "200105", "个人资料", true, false, true, false, 80},
      {0, "", "100231", "我", false, true, false, true, 160},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    // Set before the page opens, since the load would otherwise meet the answer of the case
    // before.
    host.on(kById, {.body = detailBody(profile(QString::fromLatin1(c.askedId).toInt()))});
    DatingShowDetailViewController *page = openDetail(c.type, c.cruid);
    const TestHost::Request r = requestsTo(kById).last();
    // The asking member stays the same in both cases and only "id" changes, so for the own profile
    // the two are equal.
    EXPECT_EQ(queryValue(r, "cruid"), "100231");
    EXPECT_EQ(queryValue(r, "id"), QString::fromLatin1(c.askedId));
    EXPECT_EQ(page->title(), QString::fromUtf8(c.title));
    auto *second = row<DatingDetailSecondTableViewCell>(page, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->attentionButton() != nullptr, c.follow);
    EXPECT_EQ(second->editButton() != nullptr, c.edit);
    EXPECT_EQ(second->nameLabel()->text(), "赵敏");
    // The phone number keeps its first three and last four digits.
    EXPECT_EQ(second->telePhonelabel()->text(), "139****0001");
    // The card number keeps its first six and last four characters, with the eight in between
    // hidden.
    EXPECT_EQ(second->codeDetailLabel()->text(), "110101********0001");
    EXPECT_EQ(second->myDetailDetailLabel()->toPlainText(), "喜欢旅行。");
    EXPECT_TRUE(second->myDetailDetailLabel()->isReadOnly());
    EXPECT_EQ(page->navigationItem()->rightBarButtonItem() != nullptr, c.attentionItem);
    DatingShowDetailFooterView *footer = page->footerView();
    EXPECT_EQ(footer->height(), 48);
    EXPECT_EQ(footer->geometry().bottom(), page->view()->rect().bottom());
    EXPECT_EQ(footer->ChatButton() != nullptr, c.greet);
    // QRect::center() rounds down: for an even width it lies one point left of the true middle, 79
    // instead of 80, which the added 1 makes up for.
    EXPECT_EQ(footer->DZButton()->geometry().center().x() + 1, c.likeCentre);
    if (c.greet) EXPECT_EQ(footer->ChatButton()->geometry().center().x() + 1, 240);
    // The cards show no edit button on this page.
    auto *third = row<DatingDetailThirdTableViewCell>(page, 2);
    ASSERT_NE(third, nullptr);
    ASSERT_NE(third->card(), nullptr);
    EXPECT_EQ(third->card()->editButton(), nullptr);
    EXPECT_EQ(third->card()->geometry(), QRect(5, 5, 310, 140));
    EXPECT_EQ(page->tableView()->rectForRowAtIndexPath({0, 0}).height(), 256);
    // Closes the page so that the next case starts again from the hub instead of stacking a second
    // detail page.
    hubNav->popViewController(false);
    settle();
  }
}

TEST_F(DatingDetailTest, AttentionItemOpensTheFollowOverview) {
  host.on(kById, {.body = detailBody(profile(100231))});
  DatingShowDetailViewController *page = openDetail(0);
  // Fires the item's action directly, so the test does not depend on where the bar places the
  // button.
  page->navigationItem()->rightBarButtonItem()->trigger();
  settle();
  auto *overview = qobject_cast<DatingMyAttentionViewController *>(hubNav->topViewController());
  ASSERT_NE(overview, nullptr);
  EXPECT_EQ(overview->title(), "我");
  TabStrip *strip = overview->segmentControl();
  EXPECT_EQ(strip->sectionTitles(), (QStringList{"关注我的", "我关注的", "谁看过我", "我看过谁"}));
  EXPECT_EQ(strip->geometry(), QRect(0, 64, 320, 44));
  EXPECT_EQ(strip->selectedSegmentIndex(), 0);
  EXPECT_EQ(strip->selectedTitleColor(), QColor(255, 64, 129));
  EXPECT_EQ(strip->selectionIndicatorColor(), QColor(255, 64, 129));
  // Clicks the centre of the third title, whose index is 2; the strip works out the segment from
  // the position of the click.
  QTest::mouseClick(strip, Qt::LeftButton, {}, strip->segmentRect(2).center().toPoint());
  EXPECT_EQ(overview->chosenIndex(), 2);
  EXPECT_EQ(hubNav->topViewController(), overview) << "choosing a title opens nothing";
}

TEST_F(DatingDetailTest, PagerCountsItsPhotos) {
  struct Case {
    const char *name;
    // Undefined stands for a record without the key and Null for a key that holds null. The two
    // are different in JSON but must look the same on the page.
    QJsonValue img;
    int pages;
    const char *counter;
  };
  // The photos come as one text split at commas. Without any photo there is still one page, so the
  // counter never reads "1/0".
  const Case cases[] = {
      {"no Img", QJsonValue(QJsonValue::Undefined), 1, "1/1"},
      {"empty Img", "", 1, "1/1"},
      {"null Img", QJsonValue::Null, 1, "1/1"},
      {"one photo", "dating/7_1.jpg", 1, "1/1"},
      {"three photos", "dating/7_1.jpg,dating/7_2.jpg,dating/7_3.jpg", 3, "1/3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QJsonObject p = profile(7);
    // The undefined case skips the insert, so the record stays as profile(7) made it.
    if (!c.img.isUndefined()) p.insert("Img", c.img);
    host.on(kById, {.body = detailBody(p)});
    DatingShowDetailViewController *page = openDetail(1, "7");
    auto *header = row<DatingDetailHeaderTableViewCell>(page, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->pages().size(), c.pages);
    EXPECT_EQ(header->label()->text(), QString::fromLatin1(c.counter));
    EXPECT_EQ(header->label()->geometry(), QRect(10, 226, 30, 20));
    if (c.pages == 3) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(header->pages()[i]->geometry(), QRect(320 * i, 0, 320, 256));
      // A page is 320 wide, so offset 320 is page 320 / 320 + 1 = 2, and 640 is page 3. Moving the
      // scroll bar changes the offset without a drag.
      header->scrollView()->horizontalScrollBar()->setValue(320);
      EXPECT_EQ(header->label()->text(), "2/3");
      header->scrollView()->horizontalScrollBar()->setValue(640);
      EXPECT_EQ(header->label()->text(), "3/3");
      // Scrolled out of sight and back: still one page a photo, counted anew.
      page->tableView()->setContentOffset(QPoint(0, 600));
      page->tableView()->setContentOffset(QPoint(0, 0));
      // The cell is fetched again because the table may have given the row another one while it
      // was out of sight; the old pointer must not be used any more.
      header = row<DatingDetailHeaderTableViewCell>(page, 0);
      ASSERT_NE(header, nullptr);
      // Refilling the row must replace the pages, not add to them: six here would mean that the
      // old ones were kept, and the width below would no longer be 3 * 320 = 960.
      EXPECT_EQ(header->pages().size(), 3);
      EXPECT_EQ(header->label()->text(), "1/3");
      EXPECT_EQ(header->scrollView()->widget()->width(), 960);
    }
    hubNav->popViewController(false);
    settle();
  }
}

TEST_F(DatingDetailTest, FollowFlipsAtOnceSendsItsTypeFlipsBackOnFailureAndKeepsATakenChange) {
  // followed is the state before the tap, type the value sent to the host, after the state once
  // the answer is in, and hint whether the failure text appears.
  struct Case {
    const char *name;
    bool followed;
    TestHost::Reply reply;
    const char *type;
    bool after;
    bool hint;
  };
  // Type "0" follows and "2" stops following. Both true and 1 count as taken, and the state then
  // stays flipped. A zero, a missing field or a server error brings the old state back, together
  // with the hint.
  const Case cases[] = {
      {"follow", false, {.body = R"({"success":true})"}, "0", true, false},
      {"stop following", true, {.body = R"({"success":1})"}, "2", false, false},
      {"refused", false, {.body = R"({"success":0})"}, "0", false, true},
      {"no success", true, {.body = R"({"message":"x"})"}, "2", true, true},
      {"server error", false, {.status = 500, .body = ""}, "0", false, true},
  };
  // Runs on across the cases, as the load count does, because the host keeps all the requests of
  // the test.
  int posts = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a hint left by a refused case would still be listed and hide a wrong result in
    // the next one.
    clearHints();
    host.on(kById, {.body = detailBody(profile(200105, {{"IsAttention", c.followed}}))});
    host.on(kAttention, c.reply);
    DatingShowDetailViewController *page = openDetail(1, "200105");
    auto *second = row<DatingDetailSecondTableViewCell>(page, 1);
    ASSERT_NE(second, nullptr);
    ui::Button *button = second->attentionButton();
    EXPECT_EQ(button->isSelected(), c.followed);
    EXPECT_EQ(button->geometry(), QRect(240, 10, 60, 22));
    QTest::mouseClick(button, Qt::LeftButton);
    // Read before waiting for the request, so it is the tap alone, not the answer, that has turned
    // the button.
    EXPECT_EQ(button->isSelected(), !c.followed) << "flips before the reply";
    ASSERT_TRUE(waitFor(kAttention, ++posts));
    const TestHost::Request r = requestsTo(kAttention).last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.form("cruid"), "100231");
    EXPECT_EQ(r.form("id"), "200105");
    EXPECT_EQ(r.form("type"), QString::fromLatin1(c.type));
    EXPECT_EQ(button->isSelected(), c.after);
    EXPECT_EQ(hints().contains("操作失败"), c.hint) << hints().join('|').toStdString();
    // The page's record keeps what the host took, so a refilled row shows it.
    EXPECT_EQ(page->data().value("IsAttention").toBool(), c.after);
    // Makes the table fill its rows again from the page's record. A change made only on the button
    // would be lost here, and the old state would come back.
    page->tableView()->reloadData();
    settle();
    auto *refilled = row<DatingDetailSecondTableViewCell>(page, 1);
    ASSERT_NE(refilled, nullptr);
    EXPECT_EQ(refilled->attentionButton()->isSelected(), c.after) << "after the row is refilled";
    hubNav->popViewController(false);
    settle();
  }
}

// One follow a tap: the second click of a double click while the follow is
// out does not unfollow; the answer opens the button again.
TEST_F(DatingDetailTest, ADoubleClickOnFollowSendsOneRequest) {
  host.on(kById, {.body = detailBody(profile(200105, {{"IsAttention", false}}))});
  // The hold keeps the answer at the host until release(), which gives the second click a time
  // when the first request is surely still open.
  host.on(kAttention, {.body = R"({"success":true})", .hold = true});
  DatingShowDetailViewController *page = openDetail(1, "200105");
  auto *second = row<DatingDetailSecondTableViewCell>(page, 1);
  ASSERT_NE(second, nullptr);
  ui::Button *button = second->attentionButton();
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(host.waitForHeld(1));
  settle();
  // A second click that counted would have sent type "2" and undone the follow just made.
  EXPECT_EQ(requestsTo(kAttention).size(), 1);
  EXPECT_TRUE(button->isSelected());
  host.release();
  ASSERT_TRUE(waitFor(kAttention, 1));
  EXPECT_TRUE(button->isSelected());
  EXPECT_TRUE(page->data().value("IsAttention").toBool());
  // Replaces the held answer with one sent at once, so the next tap can run to its end without
  // another release().
  host.on(kAttention, {.body = R"({"success":true})"});
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(waitFor(kAttention, 2));
  // Type "2" shows that the button works again and that the tap started from the followed state
  // the page had stored.
  EXPECT_EQ(requestsTo(kAttention).last().form("type"), "2");
  EXPECT_FALSE(button->isSelected());
}

TEST_F(DatingDetailTest, AFailedLoadClosesThePageWithItsHint) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
    // Whether the load counts as failed; the hint and the closing of the page go together, so one
    // flag covers both.
    bool closes;
  };
  // The success field alone decides. A zero or a missing one closes the page although data came
  // along, while 2 counts as success like 1. Data that is null under a good answer still counts as
  // loaded and keeps the page open.
  const Case cases[] = {
      {"success 0", {.body = R"({"success":0,"data":{"Id":1}})"}, true},
      {"no success", {.body = R"({"data":{"Id":1}})"}, true},
      {"server error", {.status = 500, .body = ""}, true},
      {"not JSON", {.body = "<html>", .contentType = "application/json"}, true},
      {"success 2", {.body = R"({"success":2,"data":{"Id":1}})"}, false},
      {"null data", {.body = R"({"success":1,"data":null})"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clearHints();
    host.on(kById, c.reply);
    DatingShowDetailViewController *page = openDetail(1, "1");
    // Compares the address only. Once closed, the page may already be deleted, so it is used
    // further down only when it stayed open.
    EXPECT_EQ(hubNav->topViewController() != page, c.closes);
    EXPECT_EQ(hints().contains("数据拉取失败"), c.closes);
    if (!c.closes) {
      EXPECT_TRUE(page->hasData());
      hubNav->popViewController(false);
      settle();
    }
  }
}

TEST_F(DatingDetailTest, CardCellsBuildTheirCardOnceFromTheFirstProfile) {
  // The second argument decides whether the cell's card gets an edit button: false for this one,
  // true for the next.
  DatingDetailThirdTableViewCell third(DatingDetailThirdTableViewCell::kIdentifier, false);
  DatingDetailLastTableViewCell last(DatingDetailLastTableViewCell::kIdentifier, true);
  EXPECT_EQ(third.card(), nullptr);
  third.setData({});
  EXPECT_EQ(third.card(), nullptr) << "a missing profile builds nothing";
  third.setData({{"Height", "160cm"}});
  last.setData({{"DfAge", "-18"}});
  ASSERT_NE(third.card(), nullptr);
  // Kept to prove that the second profile neither replaces this card nor adds another. The card
  // goes on showing 160cm, so a cell that must show a new profile needs a new card.
  DataCardView *card = third.card();
  third.setData({{"Height", "190cm"}});
  EXPECT_EQ(third.card(), card);
  EXPECT_EQ(third.findChildren<DataCardView *>().size(), 1);
  EXPECT_EQ(card->data().value("Height"), "160cm");
  // The two cells differ by the type they give their card, 0 for the basic data here and 1 for the
  // preferences in the last cell.
  EXPECT_EQ(card->type(), 0);
  EXPECT_EQ(card->editButton(), nullptr);
  ASSERT_NE(last.card(), nullptr);
  EXPECT_EQ(last.card()->type(), 1);
  ASSERT_NE(last.card()->editButton(), nullptr);

  struct Counter : DatingDetailLastTableViewCellDelegate {
    int taps = 0;
    void datingDetailLastTableViewCellEditAction() override { ++taps; }
  } counter;
  last.setDelegate(&counter);
  // Calls the card's own handler, and the press travels from the card to the cell, which is its
  // delegate, and from there to the counter.
  last.card()->editButtonPresed();
  EXPECT_EQ(counter.taps, 1);
}

}  // namespace
