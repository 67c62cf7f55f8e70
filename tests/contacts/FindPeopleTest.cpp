// Finding people: the address book's numbers cleaned and matched, rows by
// "sState", friend requests and SMS invitations from the list, the pick for
// a letter; the add-friend page's search by phone or ID-card number, the
// reply per search kind, the messaging account registration and the checks
// before a request; and, end to end, one seed member asking another.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "AddPersonViewController.h"
#include "AddressBook.h"
#include "ContactCell.h"
#include "AddressBookRows.h"
#include "ContactsFixture.h"
#include "ImageView.h"
#include "LetterCommonCell.h"
#include "LettersWriteViewController.h"
#include "Manager.h"
#include "MyContactListViewController.h"
#include "SmsComposer.h"
#include "StandinStore.h"
#include "StatusHud.h"
#include "TableView.h"
#include "TableViewSectionIndex.h"
#include "Value.h"

namespace {
// Builds one entry of the match reply as JSON text. `cruid` goes in raw, so the caller chooses its
// JSON type: "\"100231\"" makes a string and "0" a bare number. A null `head` becomes the JSON
// word null. The first arg() call fills %1 to %4 in one pass, so the later arg(state) finds only
// %5 left.
QString matchEntry(const char *name, const char *phone, const char *cruid, int state, const char *head = nullptr) {
  return QStringLiteral(R"({"Name":"%1","Phone":"%2","HeadImg":%3,"CRUID":%4,"sState":%5})")
      .arg(QString::fromUtf8(name), QString::fromLatin1(phone),
           head ? QStringLiteral("\"%1\"").arg(QString::fromLatin1(head)) : QStringLiteral("null"),
           QString::fromLatin1(cruid))
      .arg(state);
}

// Compares the whole message, never the title, and gives nullptr when no visible alert matches.
// That lets callers use it both as a plain check and as the condition of a waitFor.
ui::AlertView *alertViewWith(const QString &text) {
  for (ui::AlertView *a : ui::AlertView::visibleAlerts())
    if (a->message() == text) return a;
  return nullptr;
}
}  // namespace

// The address book and the SMS outbox are files, and the access status and the ability to send
// texts are static switches. All of them would outlive a single test, so this fixture sets a known
// start and puts the switches back at the end.
class FindPeopleTest : public ContactsSuite {
 protected:
  void SetUp() override {
    ContactsSuite::SetUp();
    // A file left by an earlier run would mislead the tests. The invitation test, for one, takes
    // the mere existence of the outbox file as proof that a text was sent.
    QFile::remove(AddressBook::bookPath());
    QFile::remove(SmsComposer::outboxPath());
    // With access already granted the page reads the book without asking. A test about refusal or
    // the prompt sets its own status after this.
    AddressBook::simulateStatus(AddressBook::AuthorizationStatus::Authorized);
  }
  // Gives the simulated status and SMS ability back and hides the status display before the base
  // class tears down, so that the next suite in the same process doesn't inherit them.
  void TearDown() override {
    AddressBook::useStoredStatus();
    SmsComposer::useDeviceAbility();
    ui::StatusHud::hideStatus();
    QFile::remove(AddressBook::bookPath());
    QFile::remove(SmsComposer::outboxPath());
    ContactsSuite::TearDown();
  }
  // Opens the page on the test's navigation stack. Type 0 is the ordinary list with its add and
  // invite buttons; type 1 picks a contact for a letter. The type is set before the push, so the
  // page already has it when its view is asked for.
  MyContactListViewController *openContactList(int type = 0) {
    auto *page = new MyContactListViewController;
    page->setType(type);
    nav->pushViewController(page, false);
    page->view();
    return page;
  }
  void signInAsSun(bool standinApi) {
    ImClient &sun = signedIn(contactsseed::kSun);
    actAs(contactsseed::kSun, sun, standinApi);
    // The record is a local copy, so it has to be stored again after the insert. Starting from the
    // stored one keeps its other keys. The name is needed because the SMS invitation begins with
    // it.
    QVariantMap record = Preferences::standard().dictionaryForKey("userInfo");
    record.insert("sName", "孙丽");
    Preferences::standard().setObject("userInfo", record);
  }
};

// An empty `sent` means the number is dropped. Country prefixes are cut and blanks, hyphens, dots
// and brackets removed, so "0086 136 0013 6002" becomes "13600136002". Other characters are not
// removed: the "#" in "138123#5678" costs the whole number.
TEST_F(FindPeopleTest, NumbersAreCleanedOrDropped) {
  const struct {
    const char *stored, *sent;
  } cases[] = {
      {"+8613812345678", "13812345678"},
      {"+86 138-1234-5678", "13812345678"},
      {"+86 138 1234 5678", "13812345678"},  // every common form: blanks between the groups
      {"+86 13600136002", "13600136002"},
      {"0086 136 0013 6002", "13600136002"},
      {"8613600136002", "13600136002"},
      {"(136) 0013-6002", "13600136002"},
      {"136.0013.6002", "13600136002"},
      {"138-1234-5678", "13812345678"},
      {"1381234567", ""},          // 10 digits
      {"12812345678", ""},         // below 13000000000
      {"138123#5678", ""},
      {"+86138", ""},              // too short for its cut
      {"", ""},
      {"1381234567801", "1381234567801"},  // 13 characters
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(MyContactListViewController::cleanedPhone(QString::fromUtf8(c.stored)), QString::fromLatin1(c.sent));
  }
}

// A card with only its formatted name ("FN") still has that name.
TEST_F(FindPeopleTest, ACardWithOnlyAFormattedNameKeepsIt) {
  // The first card has no N line, so FN has to supply the name. The second has both, and N wins:
  // "李;四" gives 李四, not the 李四先生 of its FN. The checks join family and given name, so they don't
  // fix which of the two fields receives an FN.
  const QList<AddressBook::Person> people = AddressBook::parseVCards(QStringLiteral(
      "BEGIN:VCARD\nVERSION:3.0\nFN:王小二\nTEL;TYPE=CELL:+86 13600136002\nEND:VCARD\n"
      "BEGIN:VCARD\nVERSION:3.0\nN:李;四;;;\nFN:李四先生\nTEL:13800138000\nEND:VCARD\n"));
  ASSERT_EQ(people.size(), 2);
  EXPECT_EQ(people[0].familyName + people[0].givenName, QStringLiteral("王小二"));
  EXPECT_EQ(people[1].familyName + people[1].givenName, QStringLiteral("李四"));
  EXPECT_EQ(MyContactListViewController::cleanedPhone(people[0].phones.value(0)), "13600136002");
}

TEST_F(FindPeopleTest, TheMatchSendsTheKeptNumbersAndRowsReadByState) {
  // Follows one book through the whole match: numbers cleaned, request sent, reply merged with the
  // book, rows sorted into sections. The second card's number is dropped, which makes positions in
  // the book differ from positions in the request and shows which of the two the reply is matched
  // against.
  signInAsSun(false);
  addressbook::writeAddressBook({{"张三", "+86 138-0013-8001"},
                    {"坏号", "12812345678"},
                    {"李四", "13912345672"},
                    {"alice", "13700000001"},
                    {"孙", "13600136000"},
                    {"", "13700000002"}});
  // Entries answer the kept numbers by position. The second entry belongs to the second number
  // sent, 13912345672, which is the third card because 坏号 was dropped. Counting cards instead
  // would give this 游客 row the name 坏号 rather than 李四.
  api.on("/api/ViewData/MachContacts_app",
         {.body = ("{\"Result\":1,\"Data\":[" + matchEntry("张伟", "13800138001", "\"100231\"", 1) + "," +
                   matchEntry("游客_5202417", "13912345672", "\"1002417\"", 2) + "," +
                   matchEntry("", "13700000001", "0", 3) + "," + matchEntry("孙丽", "13600136000", "\"100300\"", 1) +
                   "," + matchEntry("", "13700000002", "0", 3) + "]}")
                      .toStdString()});
  MyContactListViewController *page = openContactList();
  ASSERT_TRUE(waitFor([&] { return !api.requestsTo("/api/ViewData/MachContacts_app").isEmpty(); }));
  settle();
  const TestHost::Request req = api.requestsTo("/api/ViewData/MachContacts_app")[0];
  // Five numbers for six cards, in book order. The "ids" field is a separate list: it holds her
  // messaging friends, such as 100301, and has nothing to do with the number of cards.
  EXPECT_EQ(req.form("phones"), "13800138001,13912345672,13700000001,13600136000,13700000002");
  EXPECT_EQ(req.form("ids"), "100301,100302,100303,100304,100305,100306");
  EXPECT_EQ(req.form("cruid"), "100300");
  EXPECT_EQ(page->title(), "通讯录");
  // Names of "游客" or empty come from the address book at the same place;
  // each row in the section of its own letter, an empty name under "#".
  // Sort texts in character order: a lower-case Latin name comes after the
  // upper-cased initials of Chinese names.
  EXPECT_EQ(page->sectionHeadsKeys(), QStringList({"#", "L", "S", "Z", "A"}));
  EXPECT_EQ(page->sectionIndex()->titles(), page->sectionHeadsKeys());
  // State 1 reads 添加, 2 reads 已添加 and 3 reads 邀请. Her own entry also has state 1, but its id
  // 100300 is the signed-in member's, so the row reads 自己. The first card shows the reply's 张伟,
  // not the book's 张三, because a usable name in the reply wins.
  EXPECT_EQ(addressbook::contactRows(page), QStringList({":邀请", "李四:已添加", "孙丽:自己", "张伟:添加", "alice:邀请"}));
}

// The two refusals differ. An access already denied stops the page before any request, while a
// refusal given at the prompt still lets the match go out, with an empty list of numbers.
TEST_F(FindPeopleTest, AccessRefusedBeforeSendsNothingAndAtThePromptSendsNoNumbers) {
  signInAsSun(false);
  addressbook::writeAddressBook({{"张三", "13800138001"}});
  api.on("/api/ViewData/MachContacts_app", {.body = R"({"Result":1,"Data":[]})"});
  AddressBook::simulateStatus(AddressBook::AuthorizationStatus::Denied);
  MyContactListViewController *page = openContactList();
  // There is no event to wait for when nothing should happen, so the test gives a stray request
  // time to show up before it checks that none came.
  settle(40);
  EXPECT_TRUE(api.requestsTo("/api/ViewData/MachContacts_app").isEmpty());
  EXPECT_EQ(page->contactTable()->numberOfSections(), 0);
  nav->popViewController(false);

  AddressBook::simulateStatus(AddressBook::AuthorizationStatus::NotDetermined);
  openContactList();
  ui::AlertController *prompt = nullptr;
  // The condition also does the search: it stores the matching controller in `prompt`, which the
  // following steps use once the wait succeeds.
  ASSERT_TRUE(waitFor([&] {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers())
      if (a->title() == AddressBook::promptText()) prompt = a;
    return prompt != nullptr;
  }));
  EXPECT_TRUE(api.requestsTo("/api/ViewData/MachContacts_app").isEmpty());
  ASSERT_TRUE(prompt->tapButton("不允许"));
  ASSERT_TRUE(waitFor([&] { return !api.requestsTo("/api/ViewData/MachContacts_app").isEmpty(); }));
  // A null and an empty QString compare equal, so this holds for an empty "phones" field and would
  // not tell it from an absent one.
  EXPECT_EQ(api.requestsTo("/api/ViewData/MachContacts_app")[0].form("phones"), "");
}

// An empty address book says so rather than leaving a blank page.
TEST_F(FindPeopleTest, AnEmptyAddressBookSaysSo) {
  signInAsSun(false);
  addressbook::writeAddressBook({});
  api.on("/api/ViewData/MachContacts_app", {.body = R"({"Result":1,"Data":[]})"});
  MyContactListViewController *page = openContactList();
  // The request is made even though the book has no numbers; the hint depends on the answer and
  // not on the book alone.
  ASSERT_TRUE(api.waitForRequests(1));
  ASSERT_TRUE(waitFor([&] { return hints().contains("手机联系人还没有合适的朋友哦!!!"); }));
  EXPECT_EQ(page->contactTable()->numberOfSections(), 0);
}

// Two kinds of failure, a well-formed refusal with Result 0 and an HTTP 500 with a body that isn't
// JSON, must end the same way. The hint is the one for an empty match, but here the table is
// hidden as well.
TEST_F(FindPeopleTest, AFailedMatchHidesTheListWithAHint) {
  signInAsSun(false);
  addressbook::writeAddressBook({{"张三", "13800138001"}});
  for (const TestHost::Reply &reply : {TestHost::Reply{.body = R"({"Result":0,"Data":null})"},
                                       TestHost::Reply{.status = 500, .body = "oops", .contentType = "text/plain"}}) {
    api.on("/api/ViewData/MachContacts_app", reply);
    // Without this the second round's waitForRequests(1) would be satisfied at once by the request
    // of the first round.
    api.clearRequests();
    MyContactListViewController *page = openContactList();
    ASSERT_TRUE(api.waitForRequests(1));
    ASSERT_TRUE(waitFor([&] { return page->contactTable()->isHidden(); }));
    EXPECT_TRUE(hints().contains("手机联系人还没有合适的朋友哦!!!"));
    nav->popViewController(false);
  }
}

TEST_F(FindPeopleTest, AddingAndInvitingFromTheList) {
  signInAsSun(true);
  addressbook::writeAddressBook({{"张三", "13800138001"}, {"路人", "13700000001"}});
  MyContactListViewController *page = openContactList();
  ASSERT_TRUE(waitFor([&] { return page->contactTable()->numberOfSections() == 2; }));
  EXPECT_EQ(addressbook::contactRows(page), QStringList({"路人:邀请", "张伟:添加"}));

  // The friend request goes to the messaging host; the row reads "已请求".
  ImEventLog *zhangLog = nullptr;
  signedIn(imseed::kZhang, &zhangLog);
  addressbook::contactCellNamed(page, "张伟")->actionBtn()->click();
  ASSERT_TRUE(waitFor([&] { return hints().contains("发送成功，请耐心等待对方回应"); }));
  EXPECT_EQ(addressbook::contactCellNamed(page, "张伟")->actionBtn()->text(), "已请求");
  addressbook::contactCellNamed(page, "张伟")->actionBtn()->click();  // nothing more
  settle();

  // A phone that cannot send texts says so.
  SmsComposer::simulateCanSendText(false);
  // The ability to send is checked before a composer is made: the tap brings up the alert and
  // composer() stays null.
  addressbook::contactCellNamed(page, "路人")->actionBtn()->click();
  EXPECT_NE(alertViewWith("设备不支持短信功能"), nullptr);
  EXPECT_EQ(page->composer(), nullptr);
  SmsComposer::simulateCanSendText(true);
  ShownAlerts::tapFirstButtons();

  // Cancelled: the row stays; sent: "已邀请".
  HostConfig::setDownloadHost("http://dl.example/");
  // The download host is set before this tap because the text is already complete when the
  // composer opens. It joins the member's name from the preferences record with that host.
  addressbook::contactCellNamed(page, "路人")->actionBtn()->click();
  ASSERT_NE(page->composer(), nullptr);
  EXPECT_EQ(page->composer()->recipients(), QStringList({"13700000001"}));
  EXPECT_EQ(page->composer()->body(), "孙丽邀请您加入Tessaly，开启诚信社交之旅！TessalyApp下载地址：http://dl.example/");
  page->composer()->cancel();
  settle();
  EXPECT_EQ(addressbook::contactCellNamed(page, "路人")->actionBtn()->text(), "邀请");
  EXPECT_FALSE(hints().contains("邀请成功"));
  // The next tap has to present a composer again, so the cancelled one must have left the screen
  // first.
  ASSERT_TRUE(waitFor([&] { return page->presentedViewController() == nullptr; }));
  addressbook::contactCellNamed(page, "路人")->actionBtn()->click();
  ASSERT_NE(page->composer(), nullptr);
  page->composer()->send();
  ASSERT_TRUE(waitFor([&] { return hints().contains("邀请成功"); }));
  EXPECT_EQ(addressbook::contactCellNamed(page, "路人")->actionBtn()->text(), "已邀请");
  EXPECT_TRUE(QFile::exists(SmsComposer::outboxPath()));
}

// In this mode both rows offer 选择 whatever their state, here 2 and 3. A tap calls the block at
// once with name, phone and id, and the page closes itself a moment later.
TEST_F(FindPeopleTest, PickingForALetterHandsBackTheContactAndCloses) {
  signInAsSun(false);
  addressbook::writeAddressBook({{"张三", "13800138001"}, {"路人", "13700000001"}});
  api.on("/api/ViewData/MachContacts_app",
         {.body = ("{\"Result\":1,\"Data\":[" + matchEntry("张伟", "13800138001", "\"100231\"", 2) + "," +
                   matchEntry("", "13700000001", "0", 3) + "]}")
                      .toStdString()});
  MyContactListViewController *page = openContactList(1);
  QStringList picked;
  page->setChooseFriendToLetterBlock([&](const QString &n, const QString &p, const QString &id) { picked = {n, p, id}; });
  ASSERT_TRUE(waitFor([&] { return page->contactTable()->numberOfSections() == 2; }));
  EXPECT_EQ(addressbook::contactRows(page), QStringList({"路人:选择", "张伟:选择"}));
  addressbook::contactCellNamed(page, "路人")->actionBtn()->click();
  // The reply's id for this contact is the number 0, meaning no member, and the block receives it
  // as an empty string. The name comes from the book because the reply's is empty.
  EXPECT_EQ(picked, QStringList({"路人", "13700000001", ""}));
  // The test clock stops on both sides of the closing delay: at 0.4 seconds the page is still on
  // top, and at 0.6 in all it has gone. A delay changed to lie outside that range fails one of the
  // two checks.
  clock->advance(0.4);
  settle();
  EXPECT_EQ(nav->topViewController(), page);
  clock->advance(0.2);
  ASSERT_TRUE(waitFor([&] { return nav->topViewController() == root; }));
}

// ---- 添加好友 ----

namespace {
const char *const kIdCard = "11010519491231002X";  // a valid check character
}

// The shape of the text decides the request field: 11 digits of a mobile number go out as "phone",
// an ID-card number as "code". Anything else, such as the 10 digits of "1380013800", raises the
// alert and sends nothing. The fixed reply -6 makes each search that is sent end in a known alert.
TEST_F(FindPeopleTest, TheSearchKindFollowsTheTypedNumber) {
  signInAsSun(false);
  api.on("/mobile/InstantMessaging/AddFriends", {.body = R"({"Result":-6,"Data":null})"});
  auto *page = new AddPersonViewController;
  nav->pushViewController(page, false);
  page->view();
  const struct {
    const char *typed, *key;
  } cases[] = {{"13800138001", "phone"}, {kIdCard, "code"}, {"1380013800", nullptr}, {"abc", nullptr}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    api.clearRequests();
    page->numberText()->setText(QString::fromLatin1(c.typed));
    page->sureButtonPressed();
    if (!c.key) {
      settle();
      EXPECT_TRUE(api.requestsTo("/mobile/InstantMessaging/AddFriends").isEmpty());
      EXPECT_EQ(ShownAlerts::messages(), QStringList{"请输入正确的号码"});
      ShownAlerts::tapFirstButtons();
      continue;
    }
    ASSERT_TRUE(waitFor([&] { return !api.requestsTo("/mobile/InstantMessaging/AddFriends").isEmpty(); }));
    const TestHost::Request search = api.requestsTo("/mobile/InstantMessaging/AddFriends")[0];
    EXPECT_EQ(search.form(QString::fromLatin1(c.key)), QString::fromLatin1(c.typed));
    // Checks the field of the other kind: for key "phone" this reads "code", and the other way
    // round. It must be empty, so that a search never goes out as both kinds.
    EXPECT_EQ(search.form(QString::fromLatin1(c.key[0] == 'p' ? "code" : "phone")), QString());
    // The member closes what the answer says before he types again.
    ASSERT_TRUE(waitFor([&] { return ShownAlerts::messages() == QStringList{"没有找到该用户"}; }));
    ShownAlerts::tapFirstButtons();
  }
}

// The same result code can mean different things for the two kinds. -19 tells a phone searcher
// that the member forbids it, but an ID-card searcher only that the number is wrong. Result 0 with
// a nameless record counts as an incomplete profile for a phone and as a wrong number for an ID
// card.
TEST_F(FindPeopleTest, TheReplyIsReadPerSearchKind) {
  signInAsSun(false);
  auto *page = new AddPersonViewController;
  nav->pushViewController(page, false);
  page->view();
  const QString found = R"({"cruID":"100231","yl2":null,"yl3":"张伟","HXstate":1})";
  const QString unnamed = R"({"cruID":"100231","yl2":null,"yl3":null,"HXstate":1})";
  const struct {
    const char *typed;
    int result;
    QString data;
    const char *alert;  // null: the member is shown
  } cases[] = {
      {"13800138001", 1, found, nullptr},
      {kIdCard, 1, found, nullptr},
      {"13800138001", 1, unnamed, "该用户未完善信息，不予显示"},
      {"13800138001", -19, "null", "该用户禁止别人搜索到他"},
      {kIdCard, -19, "null", "请输入正确的号码"},
      {"13800138001", -6, "null", "没有找到该用户"},
      {kIdCard, -6, "null", "没有找到该用户"},
      {"13800138001", 0, unnamed, "该用户未完善信息，不予显示"},
      {"13800138001", 0, "null", "请输入正确的号码"},
      {kIdCard, 0, unnamed, "请输入正确的号码"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(c.typed)).arg(c.result).arg(c.data).toStdString());
    // Neighbouring rows can expect the same message, as the two with -6 do, so an alert left from
    // the last row would pass for the new one. deleteLater only takes effect in the event loop,
    // hence the settle that follows.
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->deleteLater();
    settle(2);
    api.on("/mobile/InstantMessaging/AddFriends",
           {.body = QStringLiteral(R"({"Result":%1,"Data":%2})").arg(c.result).arg(c.data).toStdString()});
    page->numberText()->setText(QString::fromLatin1(c.typed));
    page->sureButtonPressed();
    // The display must be up as soon as the tap returns. The wait below relies on this: it takes
    // the display's disappearance as the sign that the answer was handled.
    EXPECT_TRUE(ui::StatusHud::isVisible());
    EXPECT_EQ(ui::StatusHud::statusText(), "正在查找...");
    ASSERT_TRUE(waitFor([&] { return !ui::StatusHud::isVisible(); }));
    settle(2);
    if (c.alert) {
      EXPECT_NE(alertViewWith(QString::fromUtf8(c.alert)), nullptr);
      // All rows share one page, and the first two leave a member on show. This therefore also
      // proves that a new search takes the earlier result away.
      EXPECT_FALSE(page->isShowingResult());
    } else {
      EXPECT_TRUE(page->isShowingResult());
      EXPECT_EQ(page->userName()->text(), "张伟");
      EXPECT_EQ(page->cruID(), "100231");
    }
  }
}

// The host breaks the connection after the headers, so there is no result code to read. The page
// has to take this as a network error and still remove its search display.
TEST_F(FindPeopleTest, ASearchFailingInTransportSaysSo) {
  signInAsSun(false);
  auto *page = new AddPersonViewController;
  nav->pushViewController(page, false);
  page->view();
  api.on("/mobile/InstantMessaging/AddFriends", {.fault = TestHost::Reply::Fault::CloseAfterHeaders});
  page->numberText()->setText("13800138001");
  page->sureButtonPressed();
  ASSERT_TRUE(waitFor([&] { return alertViewWith("网络异常") != nullptr; }));
  EXPECT_FALSE(ui::StatusHud::isVisible());
}

// The reply differs from an ordinary hit by its HXstate of 0. The member must appear as usual for
// both kinds of search, with no alert at all.
TEST_F(FindPeopleTest, AFoundMemberWithoutAMessagingAccountIsShownWithoutRegisteringOne) {
  signInAsSun(false);
  auto *page = new AddPersonViewController;
  nav->pushViewController(page, false);
  page->view();
  // 张伟's account may not be registered with 孙丽's session: he is shown as
  // found, and nothing says that 孙丽's own sign-in ended.
  for (const char *typed : {"13800138001", kIdCard}) {
    SCOPED_TRACE(typed);
    api.on("/mobile/InstantMessaging/AddFriends",
           {.body = R"({"Result":1,"Data":{"cruID":"100231","yl2":null,"yl3":"某人","HXstate":0}})"});
    page->numberText()->setText(QString::fromLatin1(typed));
    page->sureButtonPressed();
    ASSERT_TRUE(waitFor([&] { return !ui::StatusHud::isVisible(); }));
    settle(2);
    EXPECT_TRUE(page->isShowingResult());
    EXPECT_EQ(page->userName()->text(), "某人");
    EXPECT_EQ(page->cruID(), "100231");
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(alertViewWith("登录已失效，请重新登录"), nullptr);
  }
}

// Walks through the checks on a single page, using showWithDic to put a member in place without a
// search. The refusals for nobody, oneself and an overlong text are hints that are there when the
// tap returns; the one for an existing friend is an alert and is waited for.
TEST_F(FindPeopleTest, TheRequestIsCheckedBeforeItGoes) {
  signInAsSun(true);
  auto *page = new AddPersonViewController;
  nav->pushViewController(page, false);
  page->view();
  // Nobody kept yet.
  page->addButtonPressed();
  EXPECT_TRUE(hints().contains("发送好友申请失败,请稍后重试"));
  // Himself.
  page->showWithDic({{"cruID", "100300"}, {"yl3", "孙丽"}});
  page->addButtonPressed();
  EXPECT_TRUE(hints().contains("不能添加自己为好友"));
  // A friend already: refused without a request.
  page->showWithDic({{"cruID", "100301"}, {"yl3", "单雄信"}});
  page->addButtonPressed();
  ASSERT_TRUE(waitFor([&] { return alertViewWith("发送失败,对方已经是您的好友") != nullptr; }));
  EXPECT_TRUE(page->addButton()->isEnabled());
  ShownAlerts::tapFirstButtons();
  // 21 characters are too many; 20 go.
  ImEventLog *zhangLog = nullptr;
  ImClient &zhang = signedIn(imseed::kZhang, &zhangLog);
  page->showWithDic({{"cruID", "100231"}, {"yl3", "张伟"}});
  // The limit counts characters, not bytes. This character is one QChar but three bytes in UTF-8,
  // so 20 of them, 60 bytes, must still go through while 21 are refused.
  page->saySomething()->setText(QString(21, QChar(u'好')));
  page->addButtonPressed();
  EXPECT_TRUE(hints().contains("字数不要超过20字噢"));
  EXPECT_TRUE(page->addButton()->isEnabled());
  page->saySomething()->setText(QString(20, QChar(u'好')));
  page->addButtonPressed();
  // The button is off while the request is out, so a second tap can't send it twice. On success
  // the page leaves the stack by itself.
  EXPECT_FALSE(page->addButton()->isEnabled());
  ASSERT_TRUE(waitFor([&] { return hints().contains("发送成功，请耐心等待对方回应"); }));
  ASSERT_TRUE(waitFor([&] { return nav->topViewController() == root; }));
  // The other accepts: they are friends on the host.
  bool accepted = false;
  zhang.chatService().acceptContactRequest("100300", [&](const ImError &e) { accepted = !e.isError(); });
  ASSERT_TRUE(waitFor([&] { return accepted; }));
  EXPECT_TRUE(standin->hub().hubStore().contactsOf("100300").contains("100231"));
}

// Offline, the request cannot go: the member is told at the first failure,
// under "发送失败", and the button takes taps again.
TEST_F(FindPeopleTest, ARequestSentOfflineSaysItFailed) {
  signInAsSun(true);
  ImChatService &sun = ChatSendHelper::chatService();
  auto *page = new AddPersonViewController;
  nav->pushViewController(page, false);
  page->view();
  page->showWithDic({{"cruID", "100231"}, {"yl3", "张伟"}});
  standin->hub().dropAll();
  // Dropping the connections isn't noticed by the client at once. Waiting for Reconnecting makes
  // sure the tap meets a connection known to be down, not one that still looks alive.
  ASSERT_TRUE(waitFor([&] { return sun.state() == ImChatService::State::Reconnecting; }));
  page->addButtonPressed();
  EXPECT_FALSE(page->addButton()->isEnabled());
  ASSERT_TRUE(waitFor([&] { return !ui::AlertView::visibleAlerts().isEmpty(); }));
  // Gives any further alert time to appear, so that the count of one below means that the failure
  // was told exactly once.
  settle();
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
  EXPECT_EQ(ui::AlertView::visibleAlerts().first()->title(), "发送失败");
  EXPECT_EQ(ui::AlertView::visibleAlerts().first()->message(), "与服务器的连接已断开");
  EXPECT_TRUE(page->addButton()->isEnabled());
  EXPECT_EQ(nav->topViewController(), page);
}

// Refused by the messaging host (no account of that id): the host's words in
// the usual "温馨提示" alert, not "发送失败", which is for a request that could
// not go; the page stays for another try.
TEST_F(FindPeopleTest, ARequestTheHostRefusesIsToldInThePlainAlert) {
  // The connection is up in this test and the refusal is the host's answer, for an id that has no
  // account. Only the alert's title tells this apart from a request that couldn't be sent.
  signInAsSun(true);
  auto *page = new AddPersonViewController;
  nav->pushViewController(page, false);
  page->view();
  page->showWithDic({{"cruID", "100999"}, {"yl3", "某人"}});
  page->addButtonPressed();
  EXPECT_FALSE(page->addButton()->isEnabled());
  ASSERT_TRUE(waitFor([&] { return !ui::AlertView::visibleAlerts().isEmpty(); }));
  settle();
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
  EXPECT_EQ(ui::AlertView::visibleAlerts().first()->title(), "温馨提示");
  EXPECT_EQ(ui::AlertView::visibleAlerts().first()->message(), "帐号不存在");
  EXPECT_TRUE(page->addButton()->isEnabled());
  EXPECT_EQ(nav->topViewController(), page);
  EXPECT_FALSE(hints().contains("发送成功，请耐心等待对方回应"));
}

TEST_F(FindPeopleTest, FoundByPhoneOnTheStandinAndAskedEndToEnd) {
  signInAsSun(true);
  ImClient &zhang = signedIn(imseed::kZhang);
  auto *tab = new AddPersonViewController;
  nav->pushViewController(tab, false);
  tab->view();
  tab->numberText()->setText("13800138001");
  tab->sureButtonPressed();
  ASSERT_TRUE(waitFor([&] { return tab->isShowingResult(); }));
  EXPECT_EQ(tab->userName()->text(), "张伟");
  tab->saySomething()->setText("我是孙丽");
  tab->addButton()->click();
  ASSERT_TRUE(waitFor([&] { return nav->topViewController() == root; }));
  bool accepted = false;
  zhang.chatService().acceptContactRequest("100300", [&](const ImError &e) { accepted = !e.isError(); });
  ASSERT_TRUE(waitFor([&] { return accepted; }));
  EXPECT_TRUE(standin->hub().hubStore().contactsOf("100231").contains("100300"));

  // A member who turned phone search off cannot be found by it.
  standin->store().update("members", [](QJsonObject &doc) {
    // QJsonObject has value semantics, so each level read here is a copy. The change has to be
    // inserted back from the inside out, record into entry, entry into the phone table, table into
    // the document, or it would be lost.
    QJsonObject all = doc.value("byPhone").toObject();
    QJsonObject entry = all.value("13912345672").toObject();
    QJsonObject record = entry.value("record").toObject();
    record.insert("isPhoneSearch", "0");
    entry.insert("record", record);
    all.insert("13912345672", entry);
    doc.insert("byPhone", all);
    return true;
  });
  // The first page left the stack once its request had gone, so the next searches need a page of
  // their own.
  auto *again = new AddPersonViewController;
  nav->pushViewController(again, false);
  again->view();
  again->numberText()->setText("13912345672");
  again->sureButtonPressed();
  ASSERT_TRUE(waitFor([&] { return alertViewWith("该用户禁止别人搜索到他") != nullptr; }));
  ShownAlerts::tapFirstButtons();
  // This number belongs to no member, and its message must differ from the one for a member who
  // turned phone search off.
  again->numberText()->setText("13700000009");
  again->sureButtonPressed();
  ASSERT_TRUE(waitFor([&] { return alertViewWith("没有找到该用户") != nullptr; }));
}

// A number copied from a message or a note often brings its line break or
// blanks along: pasted into 查找's field, it still finds the member.
TEST_F(FindPeopleTest, APastedNumberWithBlanksAroundItIsFound) {
  // Goes through the real clipboard and the field's own paste handling, because setText would skip
  // whatever the field does with pasted line breaks. The last text is the ID-card number of the
  // same member, so both kinds of search are covered.
  signInAsSun(true);
  auto *page = new AddPersonViewController;
  nav->pushViewController(page, false);
  page->view();
  settle();
  const char *pasted[] = {"13600136002\n", "13600136002\r\n", " 13600136002\t", "110102199308081631\n"};
  for (const char *text : pasted) {
    // Percent-encoding makes the invisible characters readable in a failure message: a trailing
    // line feed shows up as %0A.
    SCOPED_TRACE(QString::fromLatin1(text).toUtf8().toPercentEncoding().toStdString());
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->deleteLater();
    settle(2);
    // A paste inserts into what is already there, so the number of the last round has to go first.
    page->numberText()->clear();
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
    page->numberText()->setFocus();
    QTest::keySequence(page->numberText(), QKeySequence::Paste);
    ASSERT_TRUE(page->numberText()->text().contains(QStringLiteral("13600136002")) ||
                page->numberText()->text().contains(QStringLiteral("110102199308081631")))
        << "pasted: " << page->numberText()->text().toStdString();
    QTest::mouseClick(page->sureButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return page->isShowingResult() || !ui::AlertView::visibleAlerts().isEmpty(); }))
        << "neither the member nor an alert showed";
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty()) << ui::AlertView::visibleAlerts().value(0)->message().toStdString();
    EXPECT_EQ(page->userName()->text(), "曾小明");
    EXPECT_EQ(page->cruID(), "100302");
  }
}

// Two rows differ only in the case of the final X and must find the same member, so a lower-case
// check character has to pass both the validation and the lookup.
TEST_F(FindPeopleTest, SeedMembersAreFoundByTheIdNumbersTheDocsGive) {
  signInAsSun(true);
  auto *page = new AddPersonViewController;
  nav->pushViewController(page, false);
  page->view();
  const struct {
    const char *typed, *name, *cruID;  // name null: he turned search by number off
  } cases[] = {
      {"110105198801011236", "张伟", "100231"},
      {"330106199405134324", "陈静", "100275"},
      {"11010119870707151X", "单雄信", "100301"},
      {"11010119870707151x", "单雄信", "100301"},
      {"110108198912122018", "周文", "100306"},
      {"310115199902042343", nullptr, nullptr},  // 李娜: "isCodeSearch" "0"
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->deleteLater();
    settle(2);
    // Checked apart from the search, so that a failure shows whether the number was rejected as
    // invalid or simply not found.
    EXPECT_TRUE(Manager::validateIdentityCard(QString::fromLatin1(c.typed)));
    page->numberText()->setText(QString::fromLatin1(c.typed));
    page->sureButtonPressed();
    ASSERT_TRUE(waitFor([&] { return page->isShowingResult() || !ui::AlertView::visibleAlerts().isEmpty(); }));
    if (!c.name) {
      // As written for a refused search by number.
      EXPECT_NE(alertViewWith("请输入正确的号码"), nullptr);
      EXPECT_FALSE(page->isShowingResult());
      continue;
    }
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty()) << ui::AlertView::visibleAlerts().value(0)->message().toStdString();
    EXPECT_EQ(page->userName()->text(), QString::fromUtf8(c.name));
    EXPECT_EQ(page->cruID(), QString::fromLatin1(c.cruID));
  }
  // The member code is no ID number: the field's own check refuses it before any request.
  for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->deleteLater();
  settle(2);
  page->numberText()->setText("ZX1002417");
  // The code contains a member's id, 1002417, but the letters in front make it neither a phone nor
  // an ID-card number.
  page->sureButtonPressed();
  settle();
  EXPECT_NE(alertViewWith("请输入正确的号码"), nullptr);
  EXPECT_FALSE(page->isShowingResult());
}

// Joins the two pages: the form's button opens the contact list in its picking mode, and the
// choice comes back into the form.
TEST_F(FindPeopleTest, TheLetterFormPicksItsRecipientFromTheAddressBook) {
  signInAsSun(false);
  addressbook::writeAddressBook({{"路人", "13700000001"}});
  api.on("/api/ViewData/MachContacts_app",
         {.body = ("{\"Result\":1,\"Data\":[" + matchEntry("", "13700000001", "0", 3) + "]}").toStdString()});
  auto *form = new LettersWriteViewController;
  nav->pushViewController(form, false);
  form->view();
  // Row 0 of section 0 is the recipient's name. The static_cast checks nothing, and the assertion
  // below only catches a missing row, so a change of cell type there has to be made here too.
  auto *nameRow = static_cast<LetterCommonCell *>(form->receverTable()->cellForRowAtIndexPath(ui::IndexPath{0, 0}));
  ASSERT_NE(nameRow, nullptr);
  EXPECT_TRUE(nameRow->isShowButton());
  EXPECT_EQ(nameRow->buttonString(), "通讯录好友");
  nameRow->actionButton()->click();
  auto *chooser = qobject_cast<MyContactListViewController *>(nav->topViewController());
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->type(), 1);
  ASSERT_TRUE(waitFor([&] { return chooser->contactTable()->numberOfSections() == 1; }));
  addressbook::contactCellNamed(chooser, "路人")->actionBtn()->click();
  EXPECT_EQ(form->inputMessageArr(), QStringList({"路人", "13700000001", ""}));
  // This is past the list's closing delay. The page beneath must be the form itself, so closing
  // may take off one page only and not return to the root.
  clock->advance(0.6);
  ASSERT_TRUE(waitFor([&] { return nav->topViewController() == form; }));
}
