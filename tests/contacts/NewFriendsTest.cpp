// Friend requests: the tab looks the requester up and keeps one entry per
// member in the signed-in member's own store; answers on "新的朋友"; the
// notices of answers to the member's own requests; and, end to end, one
// member asking another who accepts on the page.
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

#include "AddPersonViewController.h"

#include "ContactsFixture.h"
#include "UnderWay.h"
#include "NetworkIdle.h"
#include "NewFriendEntry.h"
#include "PersonTableViewCell.h"
#include "PersonsAndGroupViewController.h"
#include "TabBarItem.h"
#include "TabItemsDelegate.h"
#include "TestSupport.h"
#include "TableView.h"
#include "TheNewFreindsViewController.h"
#include "Value.h"

namespace {
// Gives one string per entry in the order of the list, so comparing the result with an expected
// list checks the order of the entries as well as their values.
QStringList newFriendsField(const QVariantList &entries, const char *key) {
  QStringList out;
  for (const QVariant &e : entries) out << Value::text(e.toMap().value(QLatin1String(key)));
  return out;
}

// The answer controls a new-friends row shows: button titles, or the state label.
QStringList newFriendsControls(PersonTableViewCell *cell) {
  QStringList out;
  for (QObject *o : cell->contentView()->children()) {
    // Only children carrying this property count as answer controls. On an object without it,
    // property() gives an invalid QVariant, whose toBool() is false, so the row's other children
    // are passed over.
    if (!o->property("newFriendControl").toBool()) continue;
    if (auto *b = qobject_cast<QPushButton *>(o)) out << b->text();
    else if (auto *l = qobject_cast<QLabel *>(o)) out << l->text();
  }
  // Sorting makes the result independent of the order in which the row created its children. The
  // order is by code point, so a waiting row reads {"拒绝", "接受"}, and expected lists must be
  // written that way round.
  out.sort();
  return out;
}
}  // namespace

// Adds to the contacts fixture a set of tab items installed as the app's current ones. The tests
// call or drive the pages, then read the badge back from items.person.
class NewFriendsTest : public ContactsSuite {
 protected:
  void SetUp() override {
    ContactsSuite::SetUp();
    AppDelegateAccess::setCurrent(&items);
  }
  void TearDown() override {
    // items is a member of this fixture and dies with it, so the global pointer to it has to be
    // cleared for each test.
    AppDelegateAccess::setCurrent(nullptr);
    ContactsSuite::TearDown();
  }
  // Builds the host's answer to a member lookup. A null name becomes the JSON literal null, while
  // "" becomes an empty JSON string, so both kinds of missing name can be tested. Values are put
  // in unescaped and must not hold quotes or backslashes.
  static QString lookupReply(const QString &cruID, const char *name, const char *suid) {
    return QStringLiteral(R"({"Result":1,"Message":"","Data":{"cruID":"%1","yl3":%2,"yl2":null,"SUID":"%3"}})")
        .arg(cruID, name ? QStringLiteral("\"%1\"").arg(QString::fromUtf8(name)) : QStringLiteral("null"),
             QString::fromLatin1(suid));
  }
  TabItemsDelegate items;
};

// Calls the tab's contact-request handler directly, once per case, and compares the whole store
// and the badge after each. The store is not emptied between cases, so they depend on their order,
// and each one's expected lists include what the earlier ones left.
TEST_F(NewFriendsTest, RequestsAreLookedUpKeptOncePerMemberAndCounted) {
  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(contactsseed::kSun, sun, false);
  PersonsAndGroupViewController tab;
  struct Case {
    const char *name;
    QString account, message;
    TestHost::Reply lookup;
    // The expected columns of the store after the case, newest entry first. In types, "2" is a
    // request still waiting for an answer, "1" an accepted one and "0" a declined one.
    QStringList ids, names, messages, types;
    bool lookedUp;
    // The badge counts the waiting entries as text: three entries of type "2" give "3".
    QString badge;
  };
  // Traced: 1002417 is stored and the badge is "1"; its repeat changes nothing, not even the
  // message; 100231 goes in ahead of it for "2"; 10025839 goes in front again for "3"; the
  // unreadable lookup for 100264 leaves all three entries and the "3" as they were.
  const Case cases[] = {
      {"a request", "1002417", "我是李娜", {.body = lookupReply("1002417", "李娜", "5202417").toStdString()},
       {"1002417"}, {"李娜"}, {"我是李娜"}, {"2"}, true, "1"},
      {"a repeat while it waits is neither kept nor looked up", "1002417", "再加一次", {.body = "{}"},
       {"1002417"}, {"李娜"}, {"我是李娜"}, {"2"}, false, "1"},
      {"the marker text, and no name", "100231", "!lunaro!", {.body = lookupReply("100231", nullptr, "520231").toStdString()},
       {"100231", "1002417"}, {"游客_520231", "李娜"}, {"什么也没说", "我是李娜"}, {"2", "2"}, true, "2"},
      {"an empty message", "10025839", "", {.body = lookupReply("10025839", "", "52025839").toStdString()},
       {"10025839", "100231", "1002417"}, {"游客_52025839", "游客_520231", "李娜"}, {"什么也没说", "什么也没说", "我是李娜"},
       {"2", "2", "2"}, true, "3"},
      {"a lookup that is not JSON drops the event", "100264", "hi", {.body = "<html>", .contentType = "text/html"},
       {"10025839", "100231", "1002417"}, {"游客_52025839", "游客_520231", "李娜"}, {"什么也没说", "什么也没说", "我是李娜"},
       {"2", "2", "2"}, true, "3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    api.on("/API/GetUsersInfoByCRUID", c.lookup);
    // Forgets the earlier cases' requests, so the wait for exactly one lookup and the check for
    // none count this case alone.
    api.clearRequests();
    tab.onContactRequest(c.account, c.message);
    // The lookup reached the host; what its reply does shows once it is handled.
    if (c.lookedUp)
      ASSERT_TRUE(waitFor([&] { return api.requestsTo("/API/GetUsersInfoByCRUID").size() == 1 && TestSupport::networkIdle(); }))
          << "the lookup's reply was not handled (" << api.requestsTo("/API/GetUsersInfoByCRUID").size()
          << " requests; waiting: " << TestSupport::requestsInFlight() << ")";
    // Where no lookup is expected there is nothing to wait for, so the page is given time to
    // settle before the absence of a request is checked.
    settle();
    if (c.lookedUp) EXPECT_EQ(api.requestsTo("/API/GetUsersInfoByCRUID")[0].form("cruid"), c.account);
    else EXPECT_EQ(api.requestsTo("/API/GetUsersInfoByCRUID").size(), 0);
    const QVariantList stored = NewFriendEntry::stored();
    EXPECT_EQ(newFriendsField(stored, "cruID"), c.ids);
    EXPECT_EQ(newFriendsField(stored, "name"), c.names);
    EXPECT_EQ(newFriendsField(stored, "message"), c.messages);
    EXPECT_EQ(newFriendsField(stored, "type"), c.types);
    // No entry has an image here; the expected list is made as long as ids, with an empty string
    // for each entry.
    EXPECT_EQ(newFriendsField(stored, "image"), QStringList(c.ids.size(), QString()));
    EXPECT_EQ(items.person->badgeValue(), c.badge);
  }
  EXPECT_TRUE(hints().contains("您有新的好友请求,点击‘新的朋友’查看"));
  // The store is 孙丽's: another member's is apart.
  EXPECT_TRUE(Preferences::standard().contains("100300_newF"));
  // stored() takes no member as argument: changing cruID in userInfo is enough to make it read
  // another member's store, here one with nothing in it.
  Preferences::standard().setObject("userInfo", QVariantMap{{"cruID", "1002417"}});
  EXPECT_TRUE(NewFriendEntry::stored().isEmpty());
  tab.caculateNumber();
  // With nothing waiting the badge is an empty text, not "0".
  EXPECT_EQ(items.person->badgeValue(), "");
}

// Two lookups, the second after the host's own event has crossed the
// messaging link: a few hops, each slow beside busy loops.
constexpr int kTwoLookupsMs = 10000;

// Tells apart two kinds of bad lookup. A JSON answer without a member record makes the tab refuse
// the request on the host, so the asker hears of it; an answer that is not JSON leaves the request
// open. Neither stores an entry.
TEST_F(NewFriendsTest, ALookupWithoutAMemberRecordRefusesTheRequestOnTheHost) {
  ImClient &sun = signedIn(contactsseed::kSun);
  ImEventLog *liLog = nullptr;
  ImClient &li = signedIn(imseed::kLi, &liLog);
  (void)li;
  actAs(contactsseed::kSun, sun, false);
  PersonsAndGroupViewController tab;
  for (const char *reply : {R"({"Result":0,"Message":"用户不存在","Data":null})", "{}"}) {
    SCOPED_TRACE(reply);
    api.clearRequests();
    // Puts a real request on the host, so that the tab's refusal has something to answer. The
    // hub's calls return an empty string on success and otherwise an error word, such as
    // "noRequest" below.
    ASSERT_EQ(standin->hub().requestContact("1002417", "100300", "hi"), QString());
    api.on("/API/GetUsersInfoByCRUID", {.body = reply});
    bool rejected = false;
    // Listens on 李娜's client and raises the flag only when the refusal comes from 孙丽, account
    // 100300.
    struct Watch : ImChatListener {
      bool *flag;
      void onContactRequestRejected(const QString &a) override { *flag = a == "100300"; }
    } watch;
    // The flag is set before the listener is attached, so no notice can arrive while the pointer
    // is still uninitialised.
    watch.flag = &rejected;
    li.chatService().attachListener(&watch);
    tab.onContactRequest("1002417", "hi");
    EXPECT_TRUE(waitFor([&] { return rejected; }));
    // The tab hears the host's own event too and looks the member up a second
    // time: that answer must be in before the next request, or it refuses it.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return api.requestsTo("/API/GetUsersInfoByCRUID").size() == 2 && TestSupport::networkIdle(); }, kTwoLookupsMs))
        << "the second lookup's reply was not handled (" << api.requestsTo("/API/GetUsersInfoByCRUID").size()
        << " requests; waiting: " << TestSupport::requestsInFlight() << ")";
    settle();
    li.chatService().detachListener(&watch);
    EXPECT_TRUE(NewFriendEntry::stored().isEmpty());
    // Answered: the host holds no request to accept any more.
    EXPECT_EQ(standin->hub().answerContactRequest("100300", "1002417", true), "noRequest");
  }
  // A lookup that is not JSON is no answer at all: the request still waits.
  ASSERT_EQ(standin->hub().requestContact("1002417", "100300", "hi"), QString());
  api.on("/API/GetUsersInfoByCRUID", {.body = "<html>502</html>", .contentType = "text/html"});
  api.clearRequests();
  tab.onContactRequest("1002417", "hi");
  // Two lookups again, one for the direct call and one for the host's own event. The first stores
  // no entry, so the second event is not taken for a repeat and is looked up as well.
  ASSERT_TRUE(TestSupport::waitUntil(
      [&] { return api.requestsTo("/API/GetUsersInfoByCRUID").size() == 2 && TestSupport::networkIdle(); }, kTwoLookupsMs))
      << "the lookups' replies were not handled (" << api.requestsTo("/API/GetUsersInfoByCRUID").size()
      << " requests; waiting: " << TestSupport::requestsInFlight() << ")";
  settle(40);
  EXPECT_TRUE(NewFriendEntry::stored().isEmpty());
  // Declining succeeds only while the host still holds the request, so the empty result proves
  // that the tab had not refused it. After a refusal the answer would be "noRequest", as in the
  // loop above.
  EXPECT_EQ(standin->hub().answerContactRequest("100300", "1002417", false), QString());
}

// Feeds the tab a refusal and then an acceptance from the same member, followed by two group
// notices. The store is updated at once, but the acceptance is not announced while the refusal's
// alert is still open.
TEST_F(NewFriendsTest, NoticesOfAnswersToTheMembersOwnRequests) {
  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(contactsseed::kSun, sun, false);
  api.on("/API/GetUsersInfoByCRUID", {.body = lookupReply("1002417", "李娜", "5202417").toStdString()});
  api.on("/mobile/InstantMessaging/GetImListByIMIDStr", {.body = "[]"});
  auto *shown = new PersonsAndGroupViewController;
  nav->pushViewController(shown, false);
  PersonsAndGroupViewController &tab = *shown;
  tab.onContactRequestRejected("1002417");
  ASSERT_TRUE(waitFor([&] { return alertWith("李娜 拒绝了您的好友请求") != nullptr; }));
  EXPECT_EQ(newFriendsField(NewFriendEntry::stored(), "type"), QStringList{"0"});
  EXPECT_EQ(newFriendsField(NewFriendEntry::stored(), "message"), QStringList{""});
  // Marks how many requests have been made so far. Only those after this point are searched below,
  // so a friends' load from before the acceptance cannot pass for the reload.
  const int rosters = api.requestCount();
  tab.onContactRequestAccepted("1002417");
  // Told once the member has closed the refusal he still reads.
  ASSERT_TRUE(waitFor([] { return UnderWay::total() == 0; })) << UnderWay::describe().toStdString();
  // The list holds "1" alone, not "1" and "0": the acceptance takes the place of the refusal's
  // entry, since the store keeps one per member.
  EXPECT_EQ(newFriendsField(NewFriendEntry::stored(), "type"), QStringList{"1"});
  EXPECT_FALSE(hints().contains("李娜 同意了您的好友请求"));
  ASSERT_TRUE(alertWith("李娜 拒绝了您的好友请求")->tapButton("好的"));
  ASSERT_TRUE(waitFor([&] { return hints().contains("李娜 同意了您的好友请求"); }));
  EXPECT_TRUE(waitFor([&] {
    for (const TestHost::Request &r : api.requests().mid(rosters))
      if (r.path == "/mobile/InstantMessaging/GetImListByIMIDStr") return true;
    return false;
  })) << "the friends are loaded again";

  ImGroup g;
  g.groupId = "1445330000001";
  g.title = "诚信一家";
  // Both group notices are called directly with a default ImError, and their texts take the
  // group's name from its title.
  tab.onJoinedGroupByInvitation(g, ImError());
  tab.onGroupLeft(g, 0, ImError());
  EXPECT_TRUE(hints().contains("您已被拉入“诚信一家”群组"));
  EXPECT_TRUE(hints().contains("您被“诚信一家”的管理员移除群"));
}

// Answers three stored entries on the page: one accepted, one declined, and one the host knows
// nothing of. An answer changes the store only when the host agrees to it.
TEST_F(NewFriendsTest, AnswersOnThePageAndAFailedAnswerKeepsTheEntryWaiting) {
  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(contactsseed::kSun, sun);
  ASSERT_EQ(standin->hub().requestContact("1002417", "100300", "我是李娜"), QString());
  ASSERT_EQ(standin->hub().requestContact("10025839", "100300", ""), QString());
  // The stored order is the row order: 王芳 in row 0, 李娜 in row 1, 刘洋 in row 2. Only the first two
  // have a request on the host, which makes the third the failing case.
  NewFriendEntry::store({NewFriendEntry::make("10025839", {{"yl3", "王芳"}}, "2", "什么也没说"),
                         NewFriendEntry::make("1002417", {{"yl3", "李娜"}}, "2", "我是李娜"),
                         NewFriendEntry::make("100264", {{"yl3", "刘洋"}}, "2", "没有这个请求")});
  // Counts what the page reports to its delegate. Only a successful acceptance does so, which is
  // why the count stays at 1 after the later refusal and the failed answer.
  struct Accepted : TheNewFreindsViewControllerDelegate {
    int count = 0;
    void userDidAccept() override { ++count; }
  } delegate;
  auto *page = new TheNewFreindsViewController;
  page->setDelegate(&delegate);
  page->setChatService(&sun.chatService());
  nav->pushViewController(page, false);
  EXPECT_EQ(page->title(), "新的朋友");
  // Cells are fetched afresh at each use, because an answered entry moves and the same row number
  // then shows another member.
  auto cellAt = [&](int row) { return static_cast<PersonTableViewCell *>(page->tableView()->cellForRowAtIndexPath({0, row})); };
  // Finds an answer button by its title, and gives nullptr when the row has none. The state label
  // of an answered row is never returned, as it is no QPushButton.
  auto button = [&](int row, const QString &title) -> QPushButton * {
    for (QObject *o : cellAt(row)->contentView()->children())
      if (auto *b = qobject_cast<QPushButton *>(o); b && b->text() == title && b->property("newFriendControl").toBool()) return b;
    return nullptr;
  };
  ASSERT_EQ(newFriendsControls(cellAt(1)), (QStringList{"拒绝", "接受"}));
  EXPECT_EQ(cellAt(1)->detail()->text(), "我是李娜");

  QTest::mouseClick(button(1, "接受"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return hints().contains("操作成功"); }));
  // An answered entry moves to the front. 李娜 goes from row 1 to row 0, which pushes 王芳 down to row
  // 1 and leaves 刘洋 in row 2.
  EXPECT_EQ(newFriendsField(page->dataSource(), "cruID"), (QStringList{"1002417", "10025839", "100264"}));
  EXPECT_EQ(newFriendsField(NewFriendEntry::stored(), "type"), (QStringList{"1", "2", "2"}));
  EXPECT_EQ(newFriendsControls(cellAt(0)), QStringList{"已接受"});
  EXPECT_EQ(delegate.count, 1);
  EXPECT_TRUE(standin->hub().hubStore().areContacts("100300", "1002417"));
  EXPECT_TRUE(sun.chatService().contactList().contains(ImContact{"1002417"}));

  // Row 1 is now 王芳, after the move above.
  QTest::mouseClick(button(1, "拒绝"), Qt::LeftButton);
  // Waits on the entry itself: once the refusal has gone through, 王芳 is first again, with type
  // "0".
  ASSERT_TRUE(waitFor([&] { return newFriendsField(page->dataSource(), "type").first() == "0"; }));
  EXPECT_EQ(newFriendsField(page->dataSource(), "cruID"), (QStringList{"10025839", "1002417", "100264"}));
  EXPECT_EQ(newFriendsControls(cellAt(0)), QStringList{"已拒绝"});
  EXPECT_FALSE(standin->hub().hubStore().areContacts("100300", "10025839"));

  // No such request on the host: refused, and the entry still waits.
  QTest::mouseClick(button(2, "接受"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return hints().contains("操作失败"); }));
  // The failed answer neither moves 刘洋's entry to the front nor changes its "2".
  EXPECT_EQ(newFriendsField(NewFriendEntry::stored(), "type"), (QStringList{"0", "1", "2"}));
  EXPECT_EQ(delegate.count, 1);

  // A swipe deletes the entry from the store.
  page->tableView()->showDeleteConfirmationForRowAtIndexPath({0, 2});
  QTest::mouseClick(static_cast<QPushButton *>(cellAt(2)->deleteConfirmationButton()), Qt::LeftButton);
  EXPECT_EQ(newFriendsField(NewFriendEntry::stored(), "cruID"), (QStringList{"10025839", "1002417"}));
}

// 李娜 asks 孙丽; 孙丽's tab counts it, she accepts on "新的朋友", 李娜 hears it
// and both lists hold each other.
TEST_F(NewFriendsTest, OneMemberAsksAnotherWhoAcceptsOnTheNewFriendsPage) {
  ImClient &li = signedIn(imseed::kLi);
  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(imseed::kLi, li);
  // 李娜's tab is made while she is the acting member, before the test switches to 孙丽, so that both
  // tabs live side by side in one process.
  PersonsAndGroupViewController liTab;
  actAs(contactsseed::kSun, sun);
  auto *sunTab = new PersonsAndGroupViewController;
  nav->pushViewController(sunTab, false);
  // Nine rows before the acceptance and ten after it: the difference is the new friend.
  ASSERT_TRUE(waitFor([&] { return sunTab->dataSource().size() == 9; }));

  bool asked = false;
  // asked turns true only for an answer without an error, so a refused request shows as a wait
  // that runs out.
  li.chatService().requestContact("100300", "我是李娜", [&](const ImError &e) { asked = !e.isError(); });
  ASSERT_TRUE(waitFor([&] { return asked; }));
  ASSERT_TRUE(waitFor([&] { return items.person->badgeValue() == "1"; }));
  EXPECT_TRUE(hints().contains("您有新的好友请求,点击‘新的朋友’查看"));
  // The cell may not exist yet when the badge is already set, so it is tested before its label is
  // read.
  ASSERT_TRUE(waitFor([&] { return sunTab->cell() && sunTab->cell()->numberLabel()->text() == "1"; }));
  EXPECT_TRUE(sunTab->cell()->numberLabel()->isVisible());

  // 孙丽 opens "新的朋友" from the tab and accepts.
  sunTab->didSelectRowAtIndexPath(sunTab->tableView(), {0, 1});
  auto *page = qobject_cast<TheNewFreindsViewController *>(nav->topViewController());
  ASSERT_TRUE(page);
  auto *cell = static_cast<PersonTableViewCell *>(page->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->nameLabel()->text(), "李娜");
  QPushButton *accept = nullptr;
  for (QObject *o : cell->contentView()->children())
    if (auto *b = qobject_cast<QPushButton *>(o); b && b->text() == "接受") accept = b;
  ASSERT_TRUE(accept);
  QTest::mouseClick(accept, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return hints().contains("操作成功"); }));

  // 孙丽's tab reloads through the delegate; 李娜's tab hears the acceptance.
  ASSERT_TRUE(waitFor([&] { return sunTab->dataSource().size() == 10; }));
  bool liHasSun = false;
  for (const QVariant &r : sunTab->dataSource()) liHasSun |= r.toMap().value("cruID") == "1002417";
  EXPECT_TRUE(liHasSun);
  actAs(imseed::kLi, li);
  ASSERT_TRUE(waitFor([&] { return hints().contains("孙丽 同意了您的好友请求"); }));
  ASSERT_TRUE(waitFor([&] {
    for (const QVariant &r : liTab.dataSource())
      if (r.toMap().value("cruID") == "100300") return true;
    return false;
  }));
  EXPECT_TRUE(li.chatService().contactList().contains(ImContact{"100300"}));
  EXPECT_TRUE(sun.chatService().contactList().contains(ImContact{"1002417"}));
}

// A greeting of nothing but blanks says nothing. Sent from 添加好友 it goes as
// none and the host keeps none; one of blanks from an older copy reads as
// none too. The row under the name says "什么也没说", never an empty line.
TEST_F(NewFriendsTest, AGreetingOfBlanksReadsAsNone) {
  ImClient &li = signedIn(imseed::kLi);
  ImClient &zhang = signedIn(imseed::kZhang);
  actAs(imseed::kLi, li);
  // This replaces the whole userInfo map, so cruID has to be given again beside the name.
  Preferences::standard().setObject("userInfo", QVariantMap{{"cruID", "1002417"}, {"sName", "李娜"}});
  auto *add = new AddPersonViewController;
  nav->pushViewController(add, false);
  add->view();
  settle();
  add->numberText()->setText(QStringLiteral("13600136000"));
  QTest::mouseClick(add->sureButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return add->isShowingResult(); })) << "孙丽 was not found by her phone";
  EXPECT_EQ(add->userName()->text(), "孙丽");
  // The blanks are of three kinds: ordinary spaces, a line break and U+3000, the full-width space.
  // They are pasted to bring them into the field together.
  QGuiApplication::clipboard()->setText(QStringLiteral("  \n\u3000 "));
  add->saySomething()->setFocus();
  QTest::keySequence(add->saySomething(), QKeySequence::Paste);
  // The field must really hold blanks here; with an empty one the check for an empty greeting on
  // the host would pass without testing anything.
  ASSERT_FALSE(add->saySomething()->text().isEmpty());
  QTest::mouseClick(add->addButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return hints().contains("发送成功，请耐心等待对方回应"); })) << hints().join('|').toStdString();
  using Request = QPair<QString, QString>;
  EXPECT_EQ(standin->hub().hubStore().requestsFor("100300"), QList<Request>({{"1002417", ""}}));

  // An older copy sends its blanks as they were typed; the host keeps them.
  bool asked = false;
  // Calls the chat service directly, past the page that turns blanks into no greeting, so the
  // blanks reach the host unchanged.
  zhang.chatService().requestContact("100300", " \n ", [&](const ImError &e) { asked = !e.isError(); });
  ASSERT_TRUE(waitFor([&] { return asked; }));
  EXPECT_EQ(standin->hub().hubStore().requestsFor("100300"), QList<Request>({{"1002417", ""}, {"100231", " \n "}}));

  // 孙丽 signs in: the waiting requests come with her sign-in.
  auto own = std::make_unique<ImClient>(QStringLiteral("msgBlankGreeting"));
  own->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort())));
  own->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
  own->chatService().setSessionToken(imseed::apiToken(standin->httpPort(), contactsseed::kSun));
  ImClient &sun = *own;
  // Moving the unique_ptr hands ownership to the fixture's list but leaves the client where it is
  // in memory, so the reference taken just before stays valid.
  clients.push_back(std::move(own));
  actAs(contactsseed::kSun, sun);
  // The tab is made before the sign-in, so that it is already there when the waiting requests
  // arrive. This is why the client is set up by hand above instead of through signedIn().
  auto *sunTab = new PersonsAndGroupViewController;
  nav->pushViewController(sunTab, false);
  signIn(sun, QString::fromLatin1(contactsseed::kSun.cruID));
  ASSERT_TRUE(waitFor([&] { return items.person->badgeValue() == "2"; })) << "both requests were not counted";
  sunTab->didSelectRowAtIndexPath(sunTab->tableView(), {0, 1});
  auto *page = qobject_cast<TheNewFreindsViewController *>(nav->topViewController());
  ASSERT_TRUE(page);
  QStringList rows;
  for (int r = 0; r < page->tableView()->numberOfRowsInSection(0); ++r) {
    auto *cell = static_cast<PersonTableViewCell *>(page->tableView()->cellForRowAtIndexPath({0, r}));
    ASSERT_TRUE(cell);
    rows << cell->nameLabel()->text() + ":" + cell->detail()->text();
  }
  // The two requests are looked up separately, so the test does not rely on their row order. By
  // code point 张 comes before 李, which gives the order of the expected list.
  rows.sort();
  EXPECT_EQ(rows, QStringList({"张伟:什么也没说", "李娜:什么也没说"}));
}
