// The plain friend picker (equal names ticked apart, the names line, the
// confirm checks), the older group page's order, group name and submit
// checks, application records kept per user, and the sectioned choose list
// (no sort text, marks, a delegate that keeps the page open).
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "AddGroupViewController.h"
#include "ChoosePerosonSeeOrNoViewController.h"
#include "ChoosePersonTableViewCell.h"
#include "ContactsFixture.h"
#include "EMChooseViewController.h"
#include "InvitationManager.h"
#include "Screenshots.h"
#include "TableView.h"
#include "UIAlertViewShow.h"
#include "Value.h"

namespace {
// Runs the friend picker, the older group page and the choose list inside the fixture's window,
// and the application records on their own. The first two pages read this roster from the scripted
// host, so a test scripts the reply, pushes the page and waits for four rows before it touches
// any. Ticks go through the row buttons, and results are read from the page's names text, its
// alerts or a recording delegate. The choose list takes its records straight from its delegate
// instead. The roster holds two friends of the same name and one whose name is the start of
// theirs, so matching by name would show.
const char *const kTwoLinasRoster =
    R"([{"cruID":"1002417","yl3":"李娜","yl2":null},{"cruID":"100231","yl3":"张伟","yl2":null},)"
    R"({"cruID":"900001","yl3":"李娜","yl2":null},{"cruID":"900002","yl3":"李","yl2":null}])";

// Reduces entries to their ids in the order given. The tests compare ids because two roster names
// are equal and could not show which friend was meant.
QStringList pickIds(const QVariantList &entries) {
  QStringList out;
  for (const QVariant &v : entries) out << Value::str(v.toMap().value("cruID"));
  return out;
}

// Keeps every call rather than the last one, so a test can tell that the refused confirmation
// handed over nothing and the accepted one came once.
struct PickResult : ChoosePerosonSeeOrNoViewControllerDelegate {
  QList<QVariantList> calls;
  void didChsedPersons(const QVariantList &persons) override { calls << persons; }
};
}  // namespace

class ContactsPeripheryTest : public ContactsSuite {
 protected:
  // Scrolls the row into view first because callers use the cell without a null check. Callers ask
  // again for each use, so no cell pointer is held across a scroll. It is a template because the
  // two pages share no base class here, but both must use this cell type in section 0.
  template <class Page>
  ChoosePersonTableViewCell *pickCell(Page *page, int row) {
    page->tableView()->scrollToRowAtIndexPath(ui::IndexPath{0, row}, ui::TableView::ScrollPosition::Middle);
    return static_cast<ChoosePersonTableViewCell *>(page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
  }
};

TEST_F(ContactsPeripheryTest, ThePickerTicksFriendsApartEvenWithEqualNames) {
  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(contactsseed::kSun, sun, false);
  api.on("/mobile/InstantMessaging/GetImListByIMIDStr", {.body = kTwoLinasRoster});
  PickResult result;
  auto *page = new ChoosePerosonSeeOrNoViewController;
  page->setDelegate(&result);
  nav->pushViewController(page, false);
  page->view();
  // The roster arrives over a real socket, so the rows have to be waited for.
  ASSERT_TRUE(waitFor([&] { return page->tableView() && page->tableView()->numberOfRowsInSection(0) == 4; }));
  EXPECT_EQ(page->title(), "选择好友");
  // Reply order, not sorted.
  EXPECT_EQ(pickIds(page->dataSource()), QStringList({"1002417", "100231", "900001", "900002"}));

  // Confirming with nothing ticked is refused.
  page->didChosedFreinds();
  EXPECT_NE(alertWith("请至少选择一个好友"), nullptr);
  EXPECT_EQ(nav->topViewController(), page);

  pickCell(page, 2)->selectButton()->click();  // the second 李娜
  EXPECT_FALSE(pickCell(page, 0)->selectButton()->isChecked());
  EXPECT_TRUE(pickCell(page, 2)->selectButton()->isChecked());
  EXPECT_FALSE(pickCell(page, 3)->selectButton()->isChecked());  // "李" is part of "李娜"
  pickCell(page, 1)->selectButton()->click();
  // The names stand in the order of ticking, not of the list: row 2 was ticked before row 1.
  EXPECT_EQ(page->friends()->text(), "李娜、张伟");
  pickCell(page, 3)->selectButton()->click();
  pickCell(page, 3)->selectButton()->click();  // and back
  EXPECT_EQ(page->friends()->text(), "李娜、张伟");
  Screenshots::keep(window->grab().toImage(), "friend-picker.png");
  page->didChosedFreinds();
  ASSERT_EQ(result.calls.size(), 1);
  // 900001 shows that the second 李娜 was handed over and not her namesake 1002417. The order is
  // again that of ticking.
  EXPECT_EQ(pickIds(result.calls[0]), QStringList({"900001", "100231"}));
  EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(ContactsPeripheryTest, TheOlderGroupPageOrdersByInitialsAndChecksItsSubmit) {
  const QVariantList entries{QVariantMap{{"name", "张伟"}, {"cruID", "1"}}, QVariantMap{{"name", "李娜"}, {"cruID", "2"}},
                             QVariantMap{{"name", "赵伟"}, {"cruID", "3"}}, QVariantMap{{"name", "李四"}, {"cruID", "4"}},
                             QVariantMap{{"name", "刘娜"}, {"cruID", "5"}}};
  // "zw" twice and "ln" twice all stay, equal texts in reply order.
  EXPECT_EQ(pickIds(AddGroupViewController::ordered(entries)), QStringList({"2", "5", "4", "1", "3"}));
  for (const char *name : {"孙丽", ""}) {
    // The group's name is built from the stored user's yl3, and an empty one leaves just the
    // suffix.
    Preferences::standard().setObject("userInfo", QVariantMap{{"cruID", "100300"}, {"yl3", QString::fromUtf8(name)}});
    EXPECT_EQ(AddGroupViewController::groupSubject(), QString::fromUtf8(name) + "的群");
  }

  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(contactsseed::kSun, sun, false);
  api.on("/mobile/InstantMessaging/GetImListByIMIDStr", {.body = kTwoLinasRoster});
  // One ticked friend is enough when adding members, while creating a group asks for two. The same
  // first steps therefore lead to no alert in one pass and to a refusal in the other.
  for (bool isAdd : {true, false}) {
    SCOPED_TRACE(isAdd);
    AddGroupViewController *page = AddGroupViewController::initWithIsAdd(isAdd);
    nav->pushViewController(page, false);
    page->view();
    EXPECT_EQ(page->title(), isAdd ? "新增成员" : "添加群组");
    ASSERT_TRUE(waitFor([&] { return page->tableView()->numberOfRowsInSection(0) == 4; }));
    pickCell(page, 0)->selectButton()->click();
    EXPECT_TRUE(page->friends()->toPlainText().startsWith("已选择好友："));
    page->addGroupButtonPressed();
    settle(2);
    if (isAdd) {
      EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
    } else {
      ASSERT_FALSE(ui::AlertView::visibleAlerts().isEmpty());
      EXPECT_EQ(ui::AlertView::visibleAlerts().last()->message(), "请选择至少两个好友");
      pickCell(page, 1)->selectButton()->click();
      page->addGroupButtonPressed();
      ASSERT_NE(page->alert(), nullptr);
      // The question embeds the whole friends text, including its own "已选择好友：" prefix.
      EXPECT_EQ(page->alert()->message(), "是否创建群，包含好友：" + page->friends()->toPlainText());
      Screenshots::keep(window->grab().toImage(), "older-group-page.png");
    }
    // Alerts are listed globally, so they are removed before the next pass. The settle below lets
    // the deferred deletions run.
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->deleteLater();
    nav->popViewController(false);
    settle(2);
  }
}

TEST_F(ContactsPeripheryTest, ApplicationRecordsAreKeptPerUser) {
  InvitationManager &m = InvitationManager::sharedInstance();
  EXPECT_TRUE(m.applyEmtitiesWithloginUser("alice").isEmpty());
  ApplyEntity a;
  a.applicantUsername = "100231";
  a.reason = "加我";
  a.receiverUsername = "100300";
  a.style = 2;
  a.groupId = "g1";
  // The two records differ in the receiver alone, which makes the receiver decide the removals
  // below.
  ApplyEntity b = a;
  b.receiverUsername = "100301";
  m.addInvitation(a, "alice");
  m.addInvitation(b, "alice");
  m.addInvitation(a, "bob");
  ASSERT_EQ(m.applyEmtitiesWithloginUser("alice"), (QList<ApplyEntity>{a, b}));
  // Same group, another receiver: nothing removed.
  ApplyEntity other = a;
  other.receiverUsername = "100264";
  m.removeInvitation(other, "alice");
  EXPECT_EQ(m.applyEmtitiesWithloginUser("alice").size(), 2);
  m.removeInvitation(b, "alice");
  EXPECT_EQ(m.applyEmtitiesWithloginUser("alice"), (QList<ApplyEntity>{a}));
  // The same record was added for both users, so this shows that removing from alice's list leaves
  // bob's alone.
  EXPECT_EQ(m.applyEmtitiesWithloginUser("bob"), (QList<ApplyEntity>{a}));
}

namespace {
// Serves the records and logs each finished selection before answering, so a refused selection can
// be checked as well. The answer decides whether the page may close.
struct ChooseSource : EMChooseViewDelegate {
  QVariantList records;
  bool answer = true;
  QList<QVariantList> finished;
  QVariantList viewControllerLoadDataSource(EMChooseViewController *) override { return records; }
  bool viewControllerDidFinishSelectedSources(EMChooseViewController *, const QVariantList &s) override {
    finished << s;
    return answer;
  }
};
}  // namespace

TEST_F(ContactsPeripheryTest, TheChooseListSectionsMarksAndAsksBeforeClosing) {
  ChooseSource source;
  source.records = {"banana", "apple", "Cherry", "avocado"};
  // Without a sort text every section is empty; only showAllIndex lists them.
  for (bool all : {false, true}) {
    auto *page = new EMChooseViewController;
    page->setDelegate(&source);
    page->setShowAllIndex(all);
    nav->pushViewController(page, false);
    page->view();
    // The letter sections exist even when no record falls into them, which is why the rows are
    // counted separately.
    EXPECT_GT(page->sectionTitles().size(), 20);
    int rows = 0;
    for (const QVariantList &s : page->dataSource()) rows += int(s.size());
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(page->sectionIndexTitles().isEmpty(), !all);
    EXPECT_EQ(page->heightForHeaderInSection(page->tableView(), 1), all ? 22 : 0);
    nav->popViewController(false);
    settle(2);
  }

  auto *page = new EMChooseViewController;
  page->setDelegate(&source);
  // These hooks are set before the page is pushed and its view asked for, since the records are
  // sorted into sections from them. This one gives the text that picks a record's section, and the
  // next one orders records within a section.
  page->objectComparisonStringBlock = [](const QVariant &r) { return r.toString(); };
  page->comparisonObjectSelector = [](const QVariant &a, const QVariant &b) { return a.toString() < b.toString(); };
  // The row hook looks its record up by section and then row, so dataSource must hold one list per
  // section, empty ones included.
  page->cellForRowAtIndexPathBlock = [page](ui::TableView *t, const ui::IndexPath &p) {
    ui::TableViewCell *c = t->dequeueReusableCellWithIdentifier("Cell", p);
    c->textLabel()->setText(page->dataSource()[p.section][p.row].toString());
    return c;
  };
  nav->pushViewController(page, false);
  page->view();
  const int a = int(page->sectionTitles().indexOf("A"));
  // indexOf gives -1 for a missing title, which must not reach the indexing below.
  ASSERT_GE(a, 0);
  EXPECT_EQ(page->dataSource()[a], QVariantList({"apple", "avocado"}));
  // Without showAllIndex the index lists just the letters that have records.
  EXPECT_EQ(page->sectionIndexTitles(), QStringList({"A", "B", "C"}));
  EXPECT_EQ(page->sectionForString(""), -1);
  EXPECT_EQ(page->sectionForString("apple"), a);
  EXPECT_EQ(page->rightButton()->text(), "选择");

  page->rightButton()->click();  // marking
  EXPECT_TRUE(page->isMarking());
  EXPECT_EQ(page->rightButton()->text(), "完成");
  const ui::IndexPath avocado{a, 1}, apple{a, 0};
  page->didSelectRowAtIndexPath(page->tableView(), avocado);
  page->didSelectRowAtIndexPath(page->tableView(), apple);
  // Marks are kept in the order of tapping, so avocado in row 1 comes before apple in row 0.
  EXPECT_EQ(page->selectedIndexPaths(), (QList<ui::IndexPath>{avocado, apple}));
  page->markRow(apple);  // marked twice: one entry
  EXPECT_EQ(page->selectedIndexPaths(), (QList<ui::IndexPath>{avocado, apple}));
  page->didSelectRowAtIndexPath(page->tableView(), avocado);  // a tap on a marked row unmarks it
  page->markRow(avocado);
  // Unmarking dropped avocado and marking it again put it at the end, which reverses the earlier
  // order.
  EXPECT_EQ(page->selectedIndexPaths(), (QList<ui::IndexPath>{apple, avocado}));
  Screenshots::keep(window->grab().toImage(), "choose-list.png");
  // A delegate that says no keeps the page and its marks.
  source.answer = false;
  // In marking mode the same button finishes instead of starting. It passes the marked records to
  // the delegate in marking order.
  page->rightButton()->click();
  ASSERT_EQ(source.finished.size(), 1);
  EXPECT_EQ(source.finished[0], QVariantList({"apple", "avocado"}));
  EXPECT_EQ(nav->topViewController(), page);
  EXPECT_EQ(page->selectedIndexPaths().size(), 2);
  source.answer = true;
  // The marks survived the refusal, so the page can finish directly and is popped once the
  // delegate agrees.
  page->doneAction();
  EXPECT_EQ(nav->topViewController(), root);
}
