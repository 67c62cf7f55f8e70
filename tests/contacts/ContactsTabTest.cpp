// The contacts tab over a signed-in member's contacts: rows and summaries in
// one order, the badges of each row's own member, the caches, the search by
// either key, deleting a friend (and a refused delete), and roster replies
// that must not empty the list.
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include "ContactsFixture.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NetworkIdle.h"
#include "NotificationCenter.h"
#include "PersonTableViewCell.h"
#include "PersonsAndGroupViewController.h"
#include "SearchDisplayController.h"
#include "TableView.h"
#include "Value.h"

namespace {
// The default start skips the fixed rows and leaves only the friends; pass 0 to read the fixed
// rows too.
QStringList tabNames(const QVariantList &rows, int from = PersonsAndGroupViewController::kFixedRows) {
  QStringList out;
  for (int i = from; i < rows.size(); ++i) out << rows[i].toMap().value("name").toString();
  return out;
}
// Ids go through Value::text because a reply may carry them as numbers or as strings. The start
// differs by list: 3 for dataSource, which opens with the fixed rows, and 0 for detailData, which
// holds friends only.
QStringList tabIds(const QVariantList &rows, const char *key, int from) {
  QStringList out;
  for (int i = from; i < rows.size(); ++i) out << Value::text(rows[i].toMap().value(QLatin1String(key)));
  return out;
}
}  // namespace

// SetUp signs the member in but builds no page, so a test can still change preferences, contacts
// or canned replies before showTab loads the list. The tab pointer is null until then, and the
// other helpers use it unchecked.
class ContactsTabTest : public ContactsSuite {
 protected:
  void SetUp() override {
    ContactsSuite::SetUp();
    sun = &signedIn(contactsseed::kSun);
    actAs(contactsseed::kSun, *sun);
  }
  // The tab shown as the navigation's root page, loaded.
  PersonsAndGroupViewController *showTab() {
    tab = new PersonsAndGroupViewController;
    nav->pushViewController(tab, false);
    return tab;
  }
  // Waits on the row count alone: loaded(6) is true at 3 + 6 = 9 rows. It cannot tell a reload
  // that leaves the count unchanged from one that has not happened yet.
  [[nodiscard]] bool loaded(int friends) {
    return waitFor([&] { return tab->dataSource().size() == PersonsAndGroupViewController::kFixedRows + friends; });
  }
  // Friends are section 1, so row 0 here is index 3 of dataSource.
  PersonTableViewCell *friendCell(int row) {
    return static_cast<PersonTableViewCell *>(tab->tableView()->cellForRowAtIndexPath({1, row}));
  }
  void type(const QString &text) {
    QLineEdit *field = tab->searchBar()->searchField();
    QTest::mouseClick(field, Qt::LeftButton);
    // With the old text selected, the committed text replaces it, so each call searches for its
    // own text and not for both joined.
    field->selectAll();
    // Chinese comes from the input method as committed text, as a phone's keyboard sends it.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
  }

  ImClient *sun = nullptr;
  PersonsAndGroupViewController *tab = nullptr;
};

TEST_F(ContactsTabTest, RowsAndSummariesFollowOneKeyAndFillTheCaches) {
  // Turned on first so that the false expected below shows that loading the list switched it off.
  Preferences::standard().setBool("groupCanRefresh", true);
  showTab();
  ASSERT_TRUE(loaded(6));
  // Latin first ("#"), the empty name (","), then by letters; 单 as a surname
  // reads s, 曾 z; equal initials (zw) by id.
  EXPECT_EQ(tabNames(tab->dataSource()), (QStringList{"Amy", "", "单雄信", "赵薇", "周文", "曾小明"}));
  EXPECT_EQ(tabIds(tab->dataSource(), "cruID", 3), tabIds(tab->detailData(), "cruID", 0));
  // Each key is the initials, a comma and the id, and the rows follow their plain text order: "#"
  // sorts before ",", and "," before the letters. "zw,100305" comes before "zw,100306" by id, and
  // both come before "zxm,100302" because w precedes x.
  EXPECT_EQ(tab->tempPYArray(),
            (QStringList{"###,100303", ",100304", "sxx,100301", "zw,100305", "zw,100306", "zxm,100302"}));
  // The unfiltered copy, fixed rows included, which a cancelled search puts back.
  EXPECT_EQ(tab->tempArray(), tab->dataSource());
  // The summaries as stored: nulls as empty texts.
  for (const QVariant &s : tab->detailData())
    for (const QVariant &v : s.toMap()) EXPECT_FALSE(Value::isNull(v));
  EXPECT_EQ(Preferences::standard().objectForKey("selectFreinds").toList(), tab->detailData());
  EXPECT_TRUE(Preferences::standard().boolForKey("freindCanSelect"));
  EXPECT_FALSE(Preferences::standard().boolForKey("groupCanRefresh"));
  EXPECT_EQ(tab->tableView()->numberOfRowsInSection(0), 3);
  EXPECT_EQ(tab->tableView()->numberOfRowsInSection(1), 6);
}

TEST_F(ContactsTabTest, BadgesAreThoseOfEachRowsOwnMemberAlsoWhenFiltered) {
  actAs(contactsseed::kSun, *sun, false);
  // The fields vary in type on purpose: ids and flags as numbers or text, yl4 missing for Amy, yl6
  // null for 游客_88. The reply's order also differs from the shown one, so badges taken by position
  // in the reply would give Amy, shown first, the "nan" of 单雄信.
  api.on("/mobile/InstantMessaging/GetImListByIMIDStr",
         {.body = R"([{"cruID":100301,"yl3":"单雄信","yl2":null,"yl4":1,"yl6":601,"isOver":1},
                      {"cruID":"100302","yl3":"曾小明","yl2":"","yl4":"0","yl6":600,"isOver":"0"},
                      {"cruID":"100303","yl3":"游客_88","yl2":"","yl4":2,"yl6":null,"isOver":0},
                      {"cruID":"100304","yl3":"Amy","yl2":"","yl6":9999,"isOver":"1"}])"});
  showTab();
  ASSERT_TRUE(loaded(4));
  ASSERT_EQ(tabNames(tab->dataSource()), (QStringList{"Amy", "单雄信", "游客_88", "曾小明"}));
  const TestHost::Request roster = api.requestsTo("/mobile/InstantMessaging/GetImListByIMIDStr").last();
  // All six contacts are asked for, though the reply describes four; the rows follow the reply.
  EXPECT_EQ(roster.form("ids"), "100301,100302,100303,100304,100305,100306");
  EXPECT_EQ(roster.form("phone"), "1");
  struct Case {
    QString name, sex, credit, identity;
  };
  // Expected pictures by row: yl4 1 gives "nan", 0 gives "nv", and 2 or none leaves it empty; yl6
  // 601 gives "xinliang", 600 or null "xinhui". 游客_88 and 曾小明 both have a zero isOver yet differ
  // in the identity picture, so that badge does not follow from the flag's value alone.
  const Case cases[] = {{"Amy", "", "xinliang", "shen"},
                        {"单雄信", "nan", "xinliang", "shen"},
                        {"游客_88", "", "xinhui", "shenfen"},
                        {"曾小明", "nv", "xinhui", ""}};  // not verified: no "实"
  auto check = [&](const Case &c, int row) {
    SCOPED_TRACE(c.name.toStdString());
    PersonTableViewCell *cell = friendCell(row);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), c.name);
    EXPECT_EQ(cell->badge(1)->image(), c.sex.isEmpty() ? QImage() : ui::Image::named(c.sex));
    EXPECT_EQ(cell->badge(2)->image(), ui::Image::named(c.credit));
    EXPECT_EQ(cell->badge(3)->image(), c.identity.isEmpty() ? QImage() : ui::Image::named(c.identity));
    EXPECT_EQ(cell->badge(4)->image(), ui::Image::named("yinpai"));
    EXPECT_TRUE(cell->badge(5)->image().isNull());
    EXPECT_EQ(cell->backgroundColor(), row % 2 ? QColor(246, 246, 246) : QColor(Qt::white));
  };
  for (int i = 0; i < 4; ++i) check(cases[i], i);
  // Filtered to one row: that row still shows its own member's badges.
  type("z");
  ASSERT_EQ(tabNames(tab->dataSource()), QStringList{"曾小明"});
  ui::TableView *results = tab->searchController()->searchResultsTableView();
  ASSERT_TRUE(tab->searchController()->isShowingResults());
  // Row 0 of the results is 曾小明, while row 0 of the full list was Amy. Her first badge is empty
  // and her second "xinliang", so "nv" and "xinhui" below can only match if the cell uses the
  // filtered member.
  auto *cell = static_cast<PersonTableViewCell *>(results->cellForRowAtIndexPath({1, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->badge(1)->image(), ui::Image::named("nv"));
  EXPECT_EQ(cell->badge(2)->image(), ui::Image::named("xinhui"));
}

TEST_F(ContactsTabTest, OnlyAListReplacesTheFriends) {
  actAs(contactsseed::kSun, *sun, false);
  const std::string good = R"([{"cruID":"100301","yl3":"单雄信"},{"cruID":"100302","yl3":"曾小明"}])";
  api.on("/mobile/InstantMessaging/GetImListByIMIDStr", {.body = good});
  showTab();
  ASSERT_TRUE(loaded(2));
  // Rows and cache are saved after one good load, and each bad reply below must leave both equal
  // to these.
  const QVariantList rows = tab->dataSource();
  const QVariant cached = Preferences::standard().objectForKey("selectFreinds");
  struct Case {
    const char *name;
    TestHost::Reply reply;
  };
  // These fail in different ways: text that does not parse, JSON that is an object, JSON that is
  // null, and a valid list cut off before its end.
  const Case cases[] = {
      {"not JSON", {.body = "<html>busy</html>", .contentType = "text/html"}},
      {"a refused session", {.body = R"({"Result":-44,"Message":"登录已失效，请重新登录"})"}},
      {"JSON null", {.body = "null"}},
      {"closed mid-reply", {.body = good, .fault = TestHost::Reply::Fault::CloseMidBody}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    api.on("/mobile/InstantMessaging/GetImListByIMIDStr", c.reply);
    // Nothing on the page changes when a bad reply is ignored, so the wait counts requests
    // instead: one more than before, and then none in flight.
    const qsizetype before = api.requestsTo("/mobile/InstantMessaging/GetImListByIMIDStr").size();
    tab->getFriendsList();
    // Checked once the reply has been handled, not merely asked for.
    ASSERT_TRUE(waitFor([&] {
      return api.requestsTo("/mobile/InstantMessaging/GetImListByIMIDStr").size() > before && TestSupport::networkIdle();
    }))
        << "the roster's reply was not handled; waiting: " << TestSupport::requestsInFlight();
    settle();
    EXPECT_EQ(tab->dataSource(), rows);
    EXPECT_EQ(Preferences::standard().objectForKey("selectFreinds"), cached);
  }
  // An empty list is an answer: no friends.
  api.on("/mobile/InstantMessaging/GetImListByIMIDStr", {.body = "[]"});
  tab->getFriendsList();
  // Zero friends means the three fixed rows remain. Here the cache is emptied as well, unlike
  // after the bad replies.
  ASSERT_TRUE(loaded(0));
  EXPECT_TRUE(Preferences::standard().objectForKey("selectFreinds").toList().isEmpty());
}

TEST_F(ContactsTabTest, SearchFindsEitherReadingAndCancelRestores) {
  showTab();
  ASSERT_TRUE(loaded(6));
  struct Case {
    QString typed;
    QStringList names;
  };
  // 单 is found by both d and s, and 曾 by c here and z elsewhere. "X" shows that case is ignored
  // and that a match need not be at the start: it finds 雄信 and 小明 by their inner initials. "赵w" is
  // reduced to zw, so it also finds 周文.
  const Case cases[] = {
      {"单", {"单雄信"}},  {"d", {"单雄信"}},     {"s", {"单雄信"}},        {"zw", {"赵薇", "周文"}},
      {"12", {}},         {"曾", {"曾小明"}},     {"c", {"曾小明"}},        {"X", {"单雄信", "曾小明"}},
      {"赵w", {"赵薇", "周文"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    type(c.typed);
    // The fixed rows stay in front whatever is typed, even when no friend matches, so friend
    // indexes keep their offset of 3.
    EXPECT_EQ(tabNames(tab->dataSource(), 0).mid(0, 3), (QStringList{"添加好友", "新的朋友", "群聊天室"}));
    EXPECT_EQ(tabNames(tab->dataSource()), c.names);
  }
  // The text after a change that replaces a selection, not the former text less a character.
  QLineEdit *field = tab->searchBar()->searchField();
  field->setText("zwx");
  // Selects "wx" of "zwx", so typing x gives "zx" and finds only 曾小明 (zxm). Dropping the last
  // character instead would give "zw" and find 赵薇 and 周文.
  field->setSelection(1, 2);
  QTest::keyClicks(field, "x");
  ASSERT_EQ(field->text(), "zx");
  EXPECT_EQ(tabNames(tab->dataSource()), QStringList{"曾小明"});
  // Cancel: the whole list again.
  QTest::mouseClick(tab->searchBar()->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(tab->dataSource(), tab->tempArray());
  EXPECT_EQ(tabNames(tab->dataSource()).size(), 6);
  EXPECT_TRUE(tab->searchBar()->text().isEmpty());
  EXPECT_FALSE(tab->searchController()->isShowingResults());
}

TEST_F(ContactsTabTest, DeletingAFriendEndsThePairAndACancelledSearchDoesNotBringHimBack) {
  showTab();
  ASSERT_TRUE(loaded(6));
  type("zw");
  ASSERT_EQ(tabNames(tab->dataSource()), (QStringList{"赵薇", "周文"}));
  ui::TableView *results = tab->searchController()->searchResultsTableView();
  // Row 1 of the results is 周文, who is row 4 of the full friends section; taking the index from
  // the wrong list would delete 单雄信's neighbour, the empty name.
  results->showDeleteConfirmationForRowAtIndexPath({1, 1});
  ui::TableViewCell *row = results->cellForRowAtIndexPath({1, 1});
  ASSERT_TRUE(row && row->isShowingDeleteConfirmation());
  EXPECT_EQ(static_cast<QPushButton *>(row->deleteConfirmationButton())->text(), "删除好友");
  QTest::mouseClick(static_cast<QPushButton *>(row->deleteConfirmationButton()), Qt::LeftButton);
  QStringList told;
  QObject observer;
  // Registered before the confirming tap, so the notification cannot be posted unheard.
  NotificationCenter::defaultCenter().addObserver(&observer, "didDeleteFreindsWithCRUID",
                                                  [&](const Notification &n) { told << n.objectValue.toString(); });
  ui::AlertController *ask = alertWith("确定删除该好友？");
  ASSERT_TRUE(ask);
  ask->tapButton("好的");
  ASSERT_TRUE(waitFor([&] { return hints().contains("删除周文成功"); }));
  EXPECT_EQ(told, QStringList{"100306"});
  EXPECT_EQ(tabNames(tab->dataSource()), QStringList{"赵薇"});
  // The hub is asked in both directions, since the friendship must end for each side, and then the
  // client's own contact list is checked.
  EXPECT_FALSE(standin->hub().hubStore().areContacts("100300", "100306"));
  EXPECT_FALSE(standin->hub().hubStore().areContacts("100306", "100300"));
  EXPECT_FALSE(sun->chatService().contactList().contains(ImContact{"100306"}));
  QTest::mouseClick(tab->searchBar()->cancelButton(), Qt::LeftButton);
  // Cancelling restores the unfiltered copy, so the delete must have removed him there and not
  // only from the filtered rows. The keys, the summaries and the stored cache must lose the same
  // entry to stay in step.
  EXPECT_EQ(tabNames(tab->dataSource()), (QStringList{"Amy", "", "单雄信", "赵薇", "曾小明"}));
  EXPECT_EQ(tab->tempPYArray().size(), 5);
  EXPECT_FALSE(tab->tempPYArray().contains("zw,100306"));
  EXPECT_EQ(tabIds(tab->detailData(), "cruID", 0), (QStringList{"100303", "100304", "100301", "100305", "100302"}));
  EXPECT_EQ(Preferences::standard().objectForKey("selectFreinds").toList(), tab->detailData());

  // A delete the host refuses (the pair is gone there already) keeps the row.
  QList<ImHubStore::Queued> none;
  // The pair is removed on the hub behind the client's back, so the row is still shown but the
  // delete that follows has nothing to end.
  ASSERT_EQ(standin->hub().hubStore().removePair("100300", "100305", none), 1);
  // With 周文 gone, row 3 of the friends is 赵薇 (100305), after Amy, the empty name and 单雄信.
  tab->tableView()->showDeleteConfirmationForRowAtIndexPath({1, 3});
  row = tab->tableView()->cellForRowAtIndexPath({1, 3});
  ASSERT_TRUE(row);
  QTest::mouseClick(static_cast<QPushButton *>(row->deleteConfirmationButton()), Qt::LeftButton);
  ask = alertWith("确定删除该好友？");
  ASSERT_TRUE(ask);
  ask->tapButton("好的");
  // A refusal comes as an alert, where success was a hint. Waiting for it ensures that the row
  // count below is read after the answer.
  ASSERT_TRUE(waitFor([&] {
    for (ui::AlertView *a : ui::AlertView::visibleAlerts())
      if (a->message() == "删除赵薇失败") return true;
    return false;
  }));
  EXPECT_EQ(tabNames(tab->dataSource()).size(), 5);
}

TEST_F(ContactsTabTest, WithoutContactsOnlyTheFixedRowsShowAndTheCachesStay) {
  // One entry is planted so that a size of 1 at the end shows the cache was left alone. With no
  // contacts it stays, while an empty roster reply clears it.
  Preferences::standard().setObject("selectFreinds", QVariantList{QVariantMap{{"cruID", "1"}}});
  // 李娜's only contact is 张伟: without that pair she has none.
  QList<ImHubStore::Queued> none;
  ASSERT_EQ(standin->hub().hubStore().removePair("1002417", "100231", none), 1);
  ImClient &li = signedIn(imseed::kLi);
  actAs(imseed::kLi, li);
  ASSERT_TRUE(li.chatService().contactList().isEmpty());
  showTab();
  // The rows are not expected to change, so there is no condition to wait for; pending work is
  // simply given time to run.
  settle();
  EXPECT_EQ(tab->dataSource(), PersonsAndGroupViewController::fixedRows());
  EXPECT_EQ(Preferences::standard().objectForKey("selectFreinds").toList().size(), 1);
  type("li");
  EXPECT_EQ(tab->dataSource(), PersonsAndGroupViewController::fixedRows());
  QTest::mouseClick(tab->searchBar()->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(tab->dataSource(), PersonsAndGroupViewController::fixedRows());
}
