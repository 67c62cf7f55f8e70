// The member detail page against a scripted API host and the suite's
// messaging host: what it asks for (the record, the posts as a friend's or
// anyone's), what its header and rows show, where its rows and header lead,
// the friend menu (delete, add, report) and what a failure shows.
#include <gtest/gtest.h>

#include <QSet>
#include <QTest>

#include "../contacts/ContactsFixture.h"
#include "BusinessCardViewController.h"
#include "Button.h"
#include "NavigationItem.h"
#include "ChatViewController.h"
#include "ImHubStore.h"
#include "MyShowDetailViewController.h"
#include "MyVelquorViewController.h"
#include "NotificationCenter.h"
#include "PersonShowDetailViewController.h"
#include "PersonalCellKit.h"
#include "PersonalHeaderCell.h"
#include "PersonalInformationCell.h"
#include "PersonalShuoShuoCell.h"
#include "RemoteImage.h"
#include "ShownAlerts.h"
#include "StatusHud.h"
#include "WebReady.h"
#include "WXViewController.h"
#include "WXViewDetailController.h"

namespace {
// CUID and cruID differ on purpose, so a test can tell which id a page was given. The same goes
// for the names: sName fills the header, while yl3 titles the chat. yl2 is a relative path that
// the page joins to the host's base URL.
const char *kLiRecord =
    R"({"Result":1,"Data":{"cruID":"1002417","CUID":"C1002417","SUID":"5202417","sName":"李娜","yl3":"娜娜",)"
    R"("yl2":"Upload/Head/7.jpg","_yl2":"Upload/Head/big7.jpg","sex":0,"qm":"诚信为本","sPhone":"13912345672",)"
    R"("sCode":"ZX1002417","sProvicne":"上海市","createTime":"2015-06-02 14:05:10","yhzhdf_Total":650}})";
// The two posts mix JSON types: ID and qxState come as numbers in the first and as strings in the
// second, and the page must read both. The second has no picture, yet it still counts and gets its
// own tile.
const char *kPosts = R"({"Result":1,"Data":[{"ID":501,"Imgs":"Upload/p1.jpg#640#480","qxState":1},)"
                     R"({"ID":"502","Imgs":"","qxState":"5"}]})";
}  // namespace

// Each test calls open, which leaves the pushed page in the page member; header, infoRow and
// tapRow then work on that pointer without checking it, so they must not run earlier. The replies
// scripted in SetUp are defaults, and a test replaces one by calling api.on again for the same
// path.
class PersonShowDetailTest : public ContactsSuite {
 protected:
  void SetUp() override {
    ContactsSuite::SetUp();
    // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs with
    // half of its replies scripted.
    ASSERT_TRUE(kWebReady);
    zhang = &signedIn(imseed::kZhang);
    actAs(imseed::kZhang, *zhang, false);
    // Marks the viewer's own profile as complete. Tests that need the gate for an incomplete
    // viewer switch this to false themselves.
    LoginManager::sharedManager()->setIsOver(true);
    api.on("/API/GetUsersInfoByCRUID", {.body = kLiRecord});
    api.on("/api/ViewData/GetSincerityRings_All", {.body = kPosts});
    api.on("/API/ReportInfo", {.body = R"({"Result":1})"});
    api.on("/API/CheckIsUserVelquor", {.body = R"({"Result":1})"});
  }
  // The status HUD is reached through static calls and is not owned by the fixture, so one left
  // showing by a test is hidden here before the base class tears down.
  void TearDown() override {
    ui::StatusHud::hideStatus();
    ContactsSuite::TearDown();
  }
  // Pushes the page and waits for its record and posts requests.
  PersonShowDetailViewController *open(const QString &id, std::function<void(PersonShowDetailViewController *)> before = {}) {
    // Several tests open more than one page, so older requests are dropped first; otherwise the
    // wait below would be met at once by the previous page's traffic.
    api.clearRequests();
    page = PersonShowDetailViewController::initWithUserCRUID(id);
    // Runs after creation but before the push, so switches set by the caller are in place when the
    // view loads.
    if (before) before(page);
    nav->pushViewController(page, false);
    // This waits for the requests to reach the host, not for their replies, so a held or failing
    // reply passes too. It is an EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(waitFor([&] {
      return !api.requestsTo("/API/GetUsersInfoByCRUID").isEmpty() &&
             !api.requestsTo("/api/ViewData/GetSincerityRings_All").isEmpty();
    }));
    // Gives the replies time to reach the page, so that callers can check its rows directly.
    settle();
    return page;
  }
  // Returns the first recorded request for the path, or a default one if there is none, in which
  // case the caller's field checks are what fail.
  TestHost::Request requestTo(const QString &path) {
    for (const TestHost::Request &r : api.requests())
      if (r.path == path) return r;
    return {};
  }
  // Null if the table has no cell there or one of another class, so a test that depends on it
  // should assert first.
  PersonalHeaderCell *header() {
    return qobject_cast<PersonalHeaderCell *>(page->personalTable()->cellForRowAtIndexPath({0, 0}));
  }
  // Scrolls the row into view before asking for its cell. The table stays scrolled afterwards,
  // which matters to checks on the upper sections that follow.
  PersonalInformationCell *infoRow(int row) {
    page->personalTable()->scrollToRowAtIndexPath({2, row}, ui::TableView::ScrollPosition::Bottom);
    return qobject_cast<PersonalInformationCell *>(page->personalTable()->cellForRowAtIndexPath({2, row}));
  }
  // Calls the table's selection handler directly, so the row need not be visible. Rows are those
  // of section 2, the same numbering as infoRow.
  void tapRow(int row) { page->didSelectRowAtIndexPath(page->personalTable(), {2, row}); }

  // Borrowed from signedIn, which returns a reference; the fixture does not delete it.
  ImClient *zhang = nullptr;
  PersonShowDetailViewController *page = nullptr;
};

TEST_F(PersonShowDetailTest, KeepsItsOwnIdAndSendsNothingBeforeItsViewLoads) {
  QString id = QStringLiteral("1002417");
  auto *p = PersonShowDetailViewController::initWithUserCRUID(id);
  // Changes the caller's string after the page was made: a page that kept a reference would now
  // report 9002417.
  id[0] = QLatin1Char('9');
  EXPECT_EQ(p->userCRUID(), "1002417");
  EXPECT_EQ(p->edgesForExtendedLayout(), int(ui::ViewController::EdgeBottom));
  EXPECT_EQ(api.requestCount(), 0);
  // This page was not pushed, so no navigation controller has taken it and the test deletes it
  // itself.
  delete p;
}

TEST_F(PersonShowDetailTest, AFriendsPageShowsHisRecordAndAsksForHisPostsAsAFriend) {
  open("1002417");
  EXPECT_EQ(page->title(), "详细资料");
  const TestHost::Request record = requestTo("/API/GetUsersInfoByCRUID");
  EXPECT_EQ(record.method, "POST");
  EXPECT_EQ(record.form("cruid"), "1002417");
  const TestHost::Request posts = requestTo("/api/ViewData/GetSincerityRings_All");
  // Type 4 together with the Friends field is how a friend's posts are requested; for anyone else
  // the type is 5 and Friends is left out.
  EXPECT_EQ(posts.form("type"), "4");
  EXPECT_EQ(posts.form("Friends"), "1002417");
  EXPECT_EQ(posts.form("cruid"), "100231");
  EXPECT_EQ(posts.form("PageIndex"), "1");
  const QStringList ids = posts.form("ids").split(',');
  // The viewer's own id must come first. The order of the remaining ids is not part of the
  // contract, so they are compared as a set.
  EXPECT_EQ(ids.first(), "100231");
  EXPECT_EQ(QSet<QString>(ids.begin() + 1, ids.end()), (QSet<QString>{"1002417", "10025839"}));

  PersonalHeaderCell *cell = header();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->nameLabel()->text(), "李娜");
  EXPECT_EQ(cell->signLabel()->text(), "个性签名:诚信为本");
  EXPECT_EQ(cell->chatButton()->currentTitle(), "会 话");
  EXPECT_FALSE(cell->chatButton()->isHidden());
  EXPECT_EQ(RemoteImage::currentURL(cell->iconButton()), api.baseUrl() + "Upload/Head/7.jpg");
  EXPECT_NE(page->navigationItem()->rightBarButtonItem(), nullptr);

  // Entry 0 is an empty placeholder that keeps the list index equal to the table row, so want[1]
  // is the phone in row 1. The phone is masked and createTime is cut to its date.
  const QStringList want = {"", "139****5672", "ZX1002417", "上海市", "注册时间：2015-06-02", "商务名片", "Sundra信用",
                            "会员等级"};
  EXPECT_EQ(page->detailMutArr(), want);
  // This list has no placeholder, hence icons[row - 1] in the loop below.
  const QStringList icons = {"shoujihao", "zhengjian", "dizhi", "shijian", "mingpian", "dengji", "wodexinyong"};
  for (int row = 1; row <= 7; ++row) {
    SCOPED_TRACE(row);
    PersonalInformationCell *info = infoRow(row);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->detailLabel()->text(), want[row]);
    EXPECT_EQ(info->imgString(), icons[row - 1]);
    // Rows 5 to 7 lead to other pages and carry the arrow; rows 1 to 4 are plain text and must
    // not.
    EXPECT_EQ(info->accessoryType() == ui::TableViewCell::AccessoryType::DisclosureIndicator, row >= 5);
  }
  auto *thumbs = qobject_cast<PersonalShuoShuoCell *>(page->personalTable()->cellForRowAtIndexPath({1, 1}));
  // The loop above has scrolled the table down to the information rows, so the posts cell may be
  // gone by now. Its checks run only if it is still there; the thumbnail test asserts it on an
  // unscrolled page.
  if (thumbs) {
    EXPECT_EQ(thumbs->shuoShuoArr().size(), 2);
    EXPECT_FALSE(thumbs->tileWithTag(100)->isHidden());
    // The "more" tile follows the two posts: a left margin of 10, then twice a tile and its gap of
    // 10. With a side of 60 that is 10 + 2 * 70 = 150.
    EXPECT_EQ(thumbs->moreTile()->geometry().x(), qRound(10 + 2 * (PersonalShuoShuoCell::tileSide(thumbs->width()) + 10)));
  }
}

TEST_F(PersonShowDetailTest, AnyoneElsesPostsAreAskedAsType5AndTheOwnPageHasNoMenuOrChat) {
  struct Case {
    const char *name;
    QString id;
    bool own;
  };
  // Ids are compared as text: 01002417 equals the friend's id as a number but must be treated as a
  // stranger. The viewer's own page also asks with type 5, but has neither menu nor visible chat
  // button.
  for (const Case &c : {Case{"not a friend", "100264", false}, Case{"leading zero is another id", "01002417", false},
                        Case{"own page", "100231", true}}) {
    SCOPED_TRACE(c.name);
    open(c.id);
    const TestHost::Request posts = requestTo("/api/ViewData/GetSincerityRings_All");
    EXPECT_EQ(posts.form("type"), "5");
    EXPECT_EQ(posts.form("ids"), c.id);
    EXPECT_FALSE(posts.hasForm("Friends"));
    EXPECT_EQ(page->navigationItem()->rightBarButtonItem() == nullptr, c.own);
    EXPECT_EQ(header()->chatButton()->isHidden(), c.own);
    EXPECT_EQ(header()->chatButton()->currentTitle(), "临时会话");
    nav->popViewController(false);
  }
}

TEST_F(PersonShowDetailTest, OpenersSwitchesHideTheMenuOrTheChatButton) {
  // Each switch must hide its own control and leave the other alone, so both are checked after
  // each opening.
  open("1002417", [](PersonShowDetailViewController *p) { p->setCanNotAddFriend(true); });
  EXPECT_EQ(page->navigationItem()->rightBarButtonItem(), nullptr);
  EXPECT_FALSE(header()->chatButton()->isHidden());
  nav->popViewController(false);
  open("1002417", [](PersonShowDetailViewController *p) { p->setDonotShowChatButton(true); });
  EXPECT_NE(page->navigationItem()->rightBarButtonItem(), nullptr);
  EXPECT_TRUE(header()->chatButton()->isHidden());
}

TEST_F(PersonShowDetailTest, RowTextsForOddRecords) {
  // The mask keeps the first three characters, puts four stars and appends what follows the
  // seventh: 139, ****, 5672.
  EXPECT_EQ(PersonShowDetailViewController::maskedPhone("13912345672"), "139****5672");
  // Shorter than seven characters: masked as far as it goes, never past its end.
  EXPECT_EQ(PersonShowDetailViewController::maskedPhone("12345"), "123****");
  EXPECT_EQ(PersonShowDetailViewController::maskedPhone("12"), "12****");
  // An empty number stays empty rather than turning into four stars, so a member without a phone
  // gets a blank row.
  EXPECT_EQ(PersonShowDetailViewController::maskedPhone(""), "");
  api.on("/API/GetUsersInfoByCRUID",
         {.body = R"({"Result":1,"Data":{"cruID":"100264","sName":null,"sCode":null,"sPhone":null,"createTime":"2016-01-01"}})"});
  open("100264");
  // Null and missing fields are not treated alike: a null code reads "未知", while the null phone
  // and the absent province stay blank. A createTime without a time part is shown whole.
  EXPECT_EQ(page->detailMutArr().mid(1, 4), (QStringList{"", "未知", "", "注册时间：2016-01-01"}));
  EXPECT_EQ(header()->nameLabel()->text(), "未知");
}

TEST_F(PersonShowDetailTest, UnusableRepliesLeaveThePageAsBuiltFromAnEmptyRecord) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
  };
  // The refused reply carries a Data object on purpose: the page has to go by Result and ignore
  // the data beside it.
  const Case cases[] = {
      {"refused", {.body = R"({"Result":-1,"Data":{"yl3":"x"}})"}},
      {"no record", {.body = R"({"Result":1,"Data":null})"}},
      {"not JSON", {.body = "oops", .contentType = "text/plain"}},
      {"server error", {.status = 500, .body = "{}"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    api.on("/API/GetUsersInfoByCRUID", c.reply);
    api.on("/api/ViewData/GetSincerityRings_All", c.reply);
    open("1002417");
    EXPECT_TRUE(page->personalInfoDic().isEmpty());
    // Just the placeholder of row 0 is left, yet the table still has its information rows. Asking
    // for row 5 below therefore checks that a row beyond the end of the list is drawn blank.
    EXPECT_EQ(page->detailMutArr(), QStringList{QString()});
    EXPECT_TRUE(page->shuoShuoArr().isEmpty());
    EXPECT_TRUE(header()->nameLabel()->text().isEmpty());
    EXPECT_TRUE(infoRow(5)->detailLabel()->text().isEmpty());
    // Nothing to open before the record has come.
    tapRow(7);
    EXPECT_EQ(nav->topViewController(), page);
    nav->popViewController(false);
  }
}

TEST_F(PersonShowDetailTest, VerifiedPagesNeedAVerifiedMemberAndACompleteViewer) {
  struct Case {
    const char *name;
    const char *sex;
    bool viewerComplete;
  };
  // Each case breaks one condition and keeps the other: sex -1 is the unverified member seen by a
  // complete viewer, and sex 1 a verified member seen by an incomplete one. Both give the same
  // hint.
  for (const Case &c : {Case{"member without verified identity", "-1", true}, Case{"incomplete viewer", "1", false}}) {
    SCOPED_TRACE(c.name);
    api.on("/API/GetUsersInfoByCRUID",
           {.body = QStringLiteral(R"({"Result":1,"Data":{"cruID":"1002417","CUID":"C1002417","sex":%1}})")
                        .arg(c.sex)
                        .toStdString()});
    LoginManager::sharedManager()->setIsOver(c.viewerComplete);
    open("1002417");
    // Drops the requests made by opening the page, so the count below covers the taps alone.
    api.clearRequests();
    for (int row : {5, 6}) {
      tapRow(row);
      EXPECT_EQ(nav->topViewController(), page) << row;
      EXPECT_TRUE(hints().contains("该用户还没有实名认证，不能查看")) << row;
    }
    // A request sent by mistake needs time to reach the host; without this pause the zero count
    // could pass too early.
    settle();
    EXPECT_EQ(api.requestCount(), 0);
    // The level row is outside the gate and opens in both cases, receiving the member's record.
    tapRow(7);
    auto *level = qobject_cast<MyShowDetailViewController *>(nav->topViewController());
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->info().value("cruID"), "1002417");
    // Two pages lie above the root here, the member page and the level page, and both must go
    // before the next case.
    nav->popToRootViewController(false);
  }
}

TEST_F(PersonShowDetailTest, CreditCheckOpensThePageOnlyAfterAnAnswerThatIsNotARefusal) {
  open("1002417");
  // Refused: an alert, nothing opens.
  api.on("/API/CheckIsUserVelquor", {.body = R"({"Result":-18})"});
  tapRow(6);
  // The HUD is up as soon as the tap returns, before the host has answered; the answer has to take
  // it down again.
  EXPECT_EQ(ui::StatusHud::statusText(), "稍等...");
  ASSERT_TRUE(waitFor([] { return !ShownAlerts::messages().isEmpty(); }));
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"用户不允许别人查看他的Sundra信用"});
  // The check is made with the credit id, not with the member id that the page was opened with.
  EXPECT_EQ(requestTo("/API/CheckIsUserVelquor").form("cuid"), "C1002417");
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_EQ(nav->topViewController(), page);
  // The refusal alert must go now, because the next step expects that a dropped connection shows
  // no alert at all.
  ShownAlerts::dismissAll();
  // A dropped connection is no answer: a hint, nothing opens.
  api.on("/API/CheckIsUserVelquor", {.status = 200, .body = "", .fault = TestHost::Reply::Fault::CloseAfterHeaders});
  tapRow(6);
  ASSERT_TRUE(waitFor([&] { return hints().contains("数据请求失败,请重试"); }));
  EXPECT_EQ(nav->topViewController(), page);
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
  // Allowed: the credit data page of his credit id.
  api.on("/API/CheckIsUserVelquor", {.body = R"({"Result":1})"});
  tapRow(6);
  ASSERT_TRUE(waitFor([&] { return nav->topViewController() != page; }));
  auto *credit = qobject_cast<MyVelquorViewController *>(nav->topViewController());
  ASSERT_NE(credit, nullptr);
  EXPECT_EQ(credit->CUID(), "C1002417");
  nav->popViewController(false);
  // The business card of his member id.
  tapRow(5);
  auto *card = qobject_cast<BusinessCardViewController *>(nav->topViewController());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->cruID(), "1002417");
}

TEST_F(PersonShowDetailTest, ChatButtonOpensTheChatTitledWithTheMembersName) {
  open("1002417");
  header()->chatButton()->click();
  auto *chat = qobject_cast<ChatViewController *>(nav->topViewController());
  ASSERT_NE(chat, nullptr);
  // The title comes from yl3, although the header of the same page shows sName.
  EXPECT_EQ(chat->title(), "娜娜");
  EXPECT_EQ(chat->chatter(), "1002417");
}

TEST_F(PersonShowDetailTest, ChatButtonTalksToThePagesMemberBeforeOrWithoutHisRecord) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
  };
  const Case cases[] = {
      {"failed", {.status = 500, .body = "{}"}},
      {"still on its way", {.body = kLiRecord, .hold = true}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    api.on("/API/GetUsersInfoByCRUID", c.reply);
    open("1002417");
    ASSERT_NE(header(), nullptr);
    header()->chatButton()->click();
    auto *chat = qobject_cast<ChatViewController *>(nav->topViewController());
    ASSERT_NE(chat, nullptr);
    // The chat partner has to come from the id the page was created with, since in both cases no
    // record has arrived yet.
    EXPECT_EQ(chat->chatter(), "1002417");
    // One pop for the chat and one for the member page.
    nav->popViewController(false);
    nav->popViewController(false);
    // In the held case the record is let go after its page has left the stack, so the late reply
    // arrives when that page is no longer shown.
    api.release();
    settle();
  }
}

TEST_F(PersonShowDetailTest, DeletingAFriendAsksFirstThenEndsThePairAndTheNextMenuOffersToAdd) {
  open("1002417");
  QVariant deleted;
  QObject owner;
  // The name is matched as a string, so it must stay spelled exactly as the page posts it. The
  // object value carries the id of the deleted member.
  NotificationCenter::defaultCenter().addObserver(&owner, "didDeleteFreindsWithCRUID",
                                                  [&](const Notification &n) { deleted = n.objectValue; });
  page->rightItemPressed();
  ASSERT_NE(page->rightNavWindow(), nullptr);
  EXPECT_EQ(page->rightNavWindow()->rightNavArr(), (QStringList{"删除好友", "举报此人"}));
  // "不" keeps the friend.
  page->rightNavWindow()->rightNavigationTableSelectedRow(0);
  EXPECT_EQ(page->rightNavWindow(), nullptr);
  ui::AlertController *ask = alertWith("确定删除该好友？");
  ASSERT_NE(ask, nullptr);
  ASSERT_TRUE(ask->tapButton("不"));
  settle();
  EXPECT_TRUE(page->isMyFriend());
  // "好的" ends it on the host for both.
  page->rightItemPressed();
  page->rightNavWindow()->rightNavigationTableSelectedRow(0);
  ask = alertWith("确定删除该好友？");
  ASSERT_NE(ask, nullptr);
  ASSERT_TRUE(ask->tapButton("好的"));
  ASSERT_TRUE(waitFor([&] { return hints().contains("删除成功"); }));
  // The success hint marks the end of the deletion, so the notification, the page's own state and
  // the hub's contact list are checked after it.
  EXPECT_EQ(deleted.toString(), "1002417");
  EXPECT_FALSE(page->isMyFriend());
  EXPECT_FALSE(standin->hub().hubStore().contactsOf("100231").contains("1002417"));
  EXPECT_EQ(header()->chatButton()->currentTitle(), "临时会话");
  // The menu is built anew at each press, so the same page now offers to add instead of delete.
  page->rightItemPressed();
  EXPECT_EQ(page->rightNavWindow()->rightNavArr(), (QStringList{"添加好友", "举报此人"}));
}

TEST_F(PersonShowDetailTest, AddingANonFriendSendsHimARequest) {
  open("100264");
  page->rightItemPressed();
  EXPECT_EQ(page->rightNavWindow()->rightNavArr(), (QStringList{"添加好友", "举报此人"}));
  page->rightNavWindow()->rightNavigationTableSelectedRow(0);
  EXPECT_EQ(page->rightNavWindow(), nullptr);
  ASSERT_TRUE(waitFor([&] { return hints().contains("发送请求成功"); }));
  bool asked = false;
  // The request is looked for in the hub's queue for 100264, recognised by its op and by the
  // viewer as sender.
  for (const ImHubStore::Queued &q : standin->hub().hubStore().queued("100264"))
    if (q.frame.value("op").toString() == "contactRequest" && q.frame.value("from").toString() == "100231") asked = true;
  EXPECT_TRUE(asked);
}

TEST_F(PersonShowDetailTest, MenuRowZeroFollowsAFreshFriendTest) {
  // The menu was built while 100264 was no friend; he became one since.
  open("100264");
  page->rightItemPressed();
  EXPECT_EQ(page->rightNavWindow()->rightNavArr(), (QStringList{"添加好友", "举报此人"}));
  bool done = false;
  ImClient &liu = signedIn(imseed::kLiu);
  // The friendship is made through the two chat services, behind the open menu. The done flag is
  // reset between the steps so that the second wait cannot be met by the first callback.
  zhang->chatService().requestContact("100264", "", [&](const ImError &) { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  done = false;
  liu.chatService().acceptContactRequest("100231", [&](const ImError &) { done = true; });
  // Waits for the page's own view of the friendship as well, since the accepting side may finish
  // before the viewer's client has heard of it.
  ASSERT_TRUE(waitFor([&] { return done && page->isMyFriend(); }));
  // The window still reads "添加好友", but the action is decided when the row is tapped, so the delete
  // question must appear.
  page->rightNavWindow()->rightNavigationTableSelectedRow(0);
  EXPECT_NE(alertWith("确定删除该好友？"), nullptr);
}

TEST_F(PersonShowDetailTest, ReportSendsTheChosenReasonAboutTheMember) {
  open("1002417");
  page->rightItemPressed();
  page->rightNavWindow()->rightNavigationTableSelectedRow(1);
  ASSERT_NE(page->reportWindow(), nullptr);
  // Unlike row 0, the report row leaves the menu window in place beneath the picker.
  EXPECT_NE(page->rightNavWindow(), nullptr);
  EXPECT_EQ(page->reportWindow()->titleString(), "请选择举报类型");
  // The chosen reason closes the picker and reaches the page.
  page->reportWindow()->closePopup();
  api.clearRequests();
  page->selectedRow(2);
  ASSERT_TRUE(waitFor([&] { return !api.requestsTo("/API/ReportInfo").isEmpty(); }));
  const TestHost::Request r = api.requestsTo("/API/ReportInfo")[0];
  // The index of the chosen row is sent as the type, so row 2 becomes "2". cruid is the reporting
  // viewer and ztID the reported member.
  EXPECT_EQ(r.form("type"), "2");
  EXPECT_EQ(r.form("content"), "");
  EXPECT_EQ(r.form("cruid"), "100231");
  EXPECT_EQ(r.form("ztType"), "2");
  EXPECT_EQ(r.form("ztID"), "1002417");
  ASSERT_TRUE(waitFor([&] { return hints().contains("举报成功，等待审核"); }));
}

TEST_F(PersonShowDetailTest, AContactListThatCannotBeFetchedClosesThePageAfterItsAlert) {
  // This client is not signed in, so the page's request for the contact list fails.
  ImClient offline(QStringLiteral("offline-profile"));
  ChatSendHelper::setChatService(&offline.chatService());
  api.clearRequests();
  // Pushed by hand instead of through open, which would wait for both page requests; this test
  // waits for the alert instead.
  page = PersonShowDetailViewController::initWithUserCRUID("1002417");
  nav->pushViewController(page, false);
  ASSERT_TRUE(waitFor([&] { return alertWith("好友列表拉取失败,退出重试") != nullptr; }));
  EXPECT_FALSE(page->isMyFriend());
  ASSERT_TRUE(alertWith("好友列表拉取失败,退出重试")->tapButton("好的"));
  ASSERT_TRUE(waitFor([&] { return nav->topViewController() == root; }));
  // The offline client is a local that is destroyed when the test ends, so the helper must not be
  // left pointing at its chat service.
  ChatSendHelper::setChatService(&zhang->chatService());
}

TEST_F(PersonShowDetailTest, ThumbnailsAndMoreOpenThePostsBehindTheProfileGate) {
  open("1002417");
  auto *thumbs = qobject_cast<PersonalShuoShuoCell *>(page->personalTable()->cellForRowAtIndexPath({1, 1}));
  ASSERT_NE(thumbs, nullptr);
  // An incomplete viewer gets the gate and stays.
  LoginManager::sharedManager()->setIsOver(false);
  thumbs->tileWithTag(100)->click();
  EXPECT_EQ(nav->topViewController(), page);
  ASSERT_TRUE(waitFor([&] { return alertWith("您没有完善资料，没有权限使用该功能，请前往完善资料") != nullptr; }));
  ASSERT_TRUE(alertWith("您没有完善资料，没有权限使用该功能，请前往完善资料")->tapButton("不"));
  settle();
  LoginManager::sharedManager()->setIsOver(true);
  struct Case {
    int tag;
    QString id;
    int type;
  };
  // Post 501 is visible to all ("qxState" 1): type 1; 502 is not: type 0.
  for (const Case &c : {Case{100, "501", 1}, Case{101, "502", 0}}) {
    SCOPED_TRACE(c.tag);
    // The cell is fetched again in each round, because the table may have rebuilt it while another
    // page was on top.
    thumbs = qobject_cast<PersonalShuoShuoCell *>(page->personalTable()->cellForRowAtIndexPath({1, 1}));
    ASSERT_NE(thumbs, nullptr);
    thumbs->tileWithTag(c.tag)->click();
    auto *detail = qobject_cast<WXViewDetailController *>(nav->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->postId(), c.id);
    EXPECT_EQ(detail->type(), c.type);
    EXPECT_FALSE(detail->pl());
    nav->popViewController(false);
    settle();
  }
  thumbs = qobject_cast<PersonalShuoShuoCell *>(page->personalTable()->cellForRowAtIndexPath({1, 1}));
  thumbs->moreTile()->click();
  auto *feed = qobject_cast<WXViewController *>(nav->topViewController());
  ASSERT_NE(feed, nullptr);
  EXPECT_EQ(feed->ViewControllerType(), 1);
  // The feed must be that of the member shown, not the viewer's own.
  EXPECT_EQ(feed->cruid(), "1002417");
}
