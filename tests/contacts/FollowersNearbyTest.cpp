// The followers tab: both lists from the host with their hints, follow back,
// unfollow per segment, a failure that puts the button back, and the feed a
// row opens. People nearby: the position sent longitude first (and only a
// real one), the member's own entry by "YS", the hiding switch with the six
// privacy parameters and its undoing when the host refuses it; and, end to
// end, a member who hides leaves the other's list.
#include <QPointer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include "ApiHttpClient.h"
#include "BarButtonItem.h"
#include "ContactsFixture.h"
#include "FollowedIdList.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "LocationManager.h"
#include "MyAttentionViewController.h"
#include "MyGroupTableViewCell.h"
#include "NetworkIdle.h"
#include "OperationQueue.h"
#include "PeoplenearByMeViewController.h"
#include "PersonShowDetailViewController.h"
#include "PersonTableViewCell.h"
#include "RemoteImage.h"
#include "StandinStore.h"
#include "StatusHud.h"
#include "TabStrip.h"
#include "TableView.h"
#include "Value.h"
#include "WXViewController.h"

namespace {
// Order and duplicates are kept, so comparing the result with a QStringList checks the sequence of
// the rows as well as who is in them.
QStringList followIds(const QVariantList &list) {
  QStringList out;
  for (const QVariant &v : list) out << Value::str(v.toMap().value("cruID"));
  return out;
}
// The first entry with this id decides. An id that is not in the list gives "-", which can't be
// mistaken for a relation such as "2" or "4", so a vanished row fails the comparison.
QString followRelation(const QVariantList &list, const QString &id) {
  for (const QVariant &v : list)
    if (Value::str(v.toMap().value("cruID")) == id) return Value::str(v.toMap().value("yl5"));
  return "-";
}
}  // namespace

// Signs a member in, opens the followers tab and works on its two lists. NearbyTest derives from
// it for the same clean-up.
class FollowersNearbyTest : public ContactsSuite {
 protected:
  // The location source and the status HUD are set through static calls and belong to no fixture
  // object, so each test must put them back itself, before the base class takes down the rest.
  void TearDown() override {
    LocationManager::useDeviceSource();
    ui::StatusHud::hideStatus();
    ContactsSuite::TearDown();
  }
  void seedFollows(const QJsonObject &follows) {
    standin->store().update("follows", [&](QJsonObject &doc) {
      doc = follows;
      return true;
    });
  }
  // Opening the page is what asks for the lists, so the session, the "userInfo" record and the
  // seeded follows or canned replies must be in place before this call.
  MyAttentionViewController *openFollowers() {
    auto *page = new MyAttentionViewController;
    nav->pushViewController(page, false);
    page->view();
    return page;
  }
  // The row counts within the segment now shown, and the cast is unchecked, so it must exist.
  // Asking the table anew for each use avoids holding a cell across a change of the list.
  PersonTableViewCell *followCell(MyAttentionViewController *page, int row) {
    return static_cast<PersonTableViewCell *>(page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
  }
  // Both lists answered (the HUD goes with the second reply).
  void waitForLists(MyAttentionViewController *page) {
    // A hidden HUD counts as answered, so this belongs right after openFollowers(), while the HUD
    // is still up. ASSERT_TRUE needs a void function, and a timeout ends only this helper, not the
    // calling test.
    ASSERT_TRUE(waitFor([&] { return !ui::StatusHud::isVisible(); }));
    settle();
  }
};

TEST_F(FollowersNearbyTest, EmptyListsSayWhoIsMissing) {
  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(contactsseed::kSun, sun);
  seedFollows({});
  MyAttentionViewController *page = openFollowers();
  EXPECT_EQ(page->title(), "关注者");
  EXPECT_EQ(page->segmentControl()->sectionTitles(), QStringList({"我关注的", "关注我的"}));
  waitForLists(page);
  EXPECT_TRUE(hints().contains("您还没有关注别人呢"));
  EXPECT_FALSE(hints().contains("您还没有被别人关注呢"));
  // Setting the index is followed by a direct call of the page's handler, so the switch does not
  // depend on the control announcing a change made from code.
  page->segmentControl()->setSelectedSegmentIndex(1);
  page->segmentedControlChangedValue(1);
  EXPECT_TRUE(hints().contains("您还没有被别人关注呢"));
}

TEST_F(FollowersNearbyTest, ListsComeOnlyForTheSignedInMember) {
  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(contactsseed::kSun, sun);
  // This gives 100231 one followed member. Were the request below served, iAttentionData() would
  // hold 100300; the empty list therefore shows a refusal and not a lack of data.
  seedFollows({{"100231", QJsonArray{"100300"}}});
  // Another member's "cruid" under 孙丽's session is refused.
  Preferences::standard().setObject("userInfo", QVariantMap{{"cruID", "100231"}});
  MyAttentionViewController *page = openFollowers();
  waitForLists(page);
  EXPECT_TRUE(page->iAttentionData().isEmpty());
  EXPECT_TRUE(page->attentionMeData().isEmpty());
}

TEST_F(FollowersNearbyTest, FollowingBackAndUnfollowingPerSegment) {
  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(contactsseed::kSun, sun);
  seedFollows({{"100300", QJsonArray{"1002417", "100231"}},
               {"100231", QJsonArray{"100300"}},
               {"10025839", QJsonArray{"100300"}}});
  // The host does not know this follow and no step below removes it, so the empty stored list at
  // the end also shows that the id was dropped on the way.
  FollowedIdList::add("999");  // followed from a feed
  MyAttentionViewController *page = openFollowers();
  waitForLists(page);
  EXPECT_EQ(followIds(page->iAttentionData()), QStringList({"1002417", "100231"}));
  EXPECT_EQ(followIds(page->attentionMeData()), QStringList({"100231", "10025839"}));

  // Segment 1: 张伟 follows back (selected), 王芳 does not.
  page->segmentControl()->setSelectedSegmentIndex(1);
  page->segmentedControlChangedValue(1);
  // 100231 is in both seeded directions: he follows 100300 and is followed by her. 10025839 only
  // follows her, so his row starts unselected.
  EXPECT_TRUE(followCell(page, 0)->attentionButton()->property("selected").toBool());
  EXPECT_FALSE(followCell(page, 1)->attentionButton()->property("selected").toBool());
  // Follow 王芳 back.
  followCell(page, 1)->attentionButton()->click();
  // Checked without waiting: the button turns at the click, while the lists change later, when the
  // request has been answered. Hence the wait on the next line, from two followed members to
  // three.
  EXPECT_TRUE(followCell(page, 1)->attentionButton()->property("selected").toBool());
  ASSERT_TRUE(waitFor([&] { return page->iAttentionData().size() == 3; }));
  EXPECT_EQ(followRelation(page->attentionMeData(), "10025839"), "2");
  EXPECT_TRUE(FollowedIdList::contains("10025839"));
  // Unfollow 张伟 here: the row stays, "yl5" "4".
  followCell(page, 0)->attentionButton()->click();
  // The row count can't serve as the signal here, since unfollowing in this segment leaves the row
  // in place. The other list does shrink: 1002417, 100231, 10025839 becomes 1002417, 10025839.
  ASSERT_TRUE(waitFor([&] { return followRelation(page->attentionMeData(), "100231") == "4"; }));
  EXPECT_EQ(followIds(page->attentionMeData()), QStringList({"100231", "10025839"}));
  EXPECT_EQ(followIds(page->iAttentionData()), QStringList({"1002417", "10025839"}));
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 2);

  // Segment 0: unfollowing removes rows; after the last the stored list is empty.
  page->segmentControl()->setSelectedSegmentIndex(0);
  page->segmentedControlChangedValue(0);
  // Row 0 is clicked both times because the next row moves up after a removal: first 1002417 goes
  // and one row is left, then 10025839 goes and none is. Waiting for each size keeps the second
  // click from hitting the old row.
  for (int left : {1, 0}) {
    followCell(page, 0)->attentionButton()->click();
    ASSERT_TRUE(waitFor([&] { return page->iAttentionData().size() == left; }));
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), left);
  }
  // Unfollowing in segment 0 must also reach the list that is not shown: 10025839 still follows
  // her, so his entry stays and its relation goes from "2" to "4".
  EXPECT_EQ(followRelation(page->attentionMeData(), "10025839"), "4");
  EXPECT_TRUE(FollowedIdList::ids().isEmpty());
  EXPECT_TRUE(standin->store().document("follows").value("100300").toArray().isEmpty());
}

TEST_F(FollowersNearbyTest, AFailedUnfollowPutsTheButtonBackAndRowsShowTheirBadges) {
  ImClient &sun = signedIn(contactsseed::kSun);
  // With false the canned replies given to api answer the requests, which lets the test script a
  // refusal.
  actAs(contactsseed::kSun, sun, false);
  // The ids and "yl6" come once as numbers and once as texts, so the page has to read both forms.
  api.on("/API/GetCloseLyData",
         {.body = R"({"Result":1,"Data":[{"cruID":100231,"yl3":"张伟","yl4":"1","yl5":"1","yl6":600},)"
                  R"({"cruID":"1002417","yl3":"李娜","yl4":"2","yl5":"1","yl6":"601"}]})"});
  api.on("/API/ActioncloselyUser", {.body = R"({"Result":0})"});
  MyAttentionViewController *page = openFollowers();
  waitForLists(page);
  // Each list request carries the session.
  for (const TestHost::Request &r : api.requests())
    if (r.path == "/API/GetCloseLyData") EXPECT_FALSE(r.header("token").trimmed().isEmpty());
  PersonTableViewCell *zhang = followCell(page, 0);
  // "yl4" chooses badge 1 and "yl6" badge 2: the number 600 still shows "xinhui", the text "601"
  // already "xinliang".
  EXPECT_EQ(zhang->badge(1)->image(), ui::Image::named("nan"));
  EXPECT_EQ(zhang->badge(2)->image(), ui::Image::named("xinhui"));
  EXPECT_TRUE(followCell(page, 1)->badge(1)->image().isNull()) << "a sex the record does not say (\"2\") shows no sign";
  EXPECT_EQ(followCell(page, 1)->badge(2)->image(), ui::Image::named("xinliang"));
  zhang->attentionButton()->click();
  EXPECT_FALSE(zhang->attentionButton()->property("selected").toBool());
  // The click has already cleared the selection; the reply with Result 0 sets it again. The same
  // cell pointer is used throughout, so the test counts on the page changing this button in place.
  ASSERT_TRUE(waitFor([&] { return zhang->attentionButton()->property("selected").toBool(); }));
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 2);
  const TestHost::Request follow = api.requestsTo("/API/ActioncloselyUser").last();
  EXPECT_EQ(follow.form("b_cruid"), "100231");
  // Type "2" goes with an unfollow, and the id that arrived as a number is sent as plain digits.
  EXPECT_EQ(follow.form("type"), "2");

  // A row opens that member's feed.
  page->didSelectRowAtIndexPath(page->tableView(), ui::IndexPath{0, 1});
  auto *feed = qobject_cast<WXViewController *>(nav->topViewController());
  ASSERT_NE(feed, nullptr);
  // The id is looked for among the values only, so the test does not fix the key under which the
  // feed receives it.
  EXPECT_TRUE(feed->getPragma().values().contains(QVariant("1002417")));
}

// ---- 附近的人 ----

namespace {
// Builds the host's list with its awkward forms: an id as number and as text, a null name, a null
// picture. withOwn puts the entry of 100300 in front, making three records instead of two.
QString nearbyReply(bool withOwn) {
  QString data = R"({"CRUID":100231,"Name":"张伟","HeadImg":null,"Apart":"120米"},)"
                 R"({"CRUID":"1002417","Name":null,"HeadImg":"Upload/Head/1002417.jpg","Apart":"1.5公里"})";
  if (withOwn) data = R"({"CRUID":"100300","Name":"孙丽","HeadImg":null,"Apart":"0米"},)" + data;
  return R"({"Result":1,"Data":[)" + data + "]}";
}

MyGroupTableViewCell *nearbyCell(PeoplenearByMeViewController *page, int row) {
  return static_cast<MyGroupTableViewCell *>(page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
}
// Reads the texts the cells really show and not the data source, so replaced names and distances
// are tested too. A row reads like "张伟:120米".
QStringList nearbyRows(PeoplenearByMeViewController *page) {
  QStringList out;
  for (int r = 0; r < page->tableView()->numberOfRowsInSection(0); ++r)
    out << nearbyCell(page, r)->nameLabel()->text() + ":" + nearbyCell(page, r)->address()->text();
  return out;
}
}  // namespace

// A separate suite for the people nearby page; the inherited TearDown ends the simulated device
// after each test.
class NearbyTest : public FollowersNearbyTest {
 protected:
  PeoplenearByMeViewController *openNearby() {
    auto *page = new PeoplenearByMeViewController;
    nav->pushViewController(page, false);
    page->view();
    return page;
  }
  // The record is read after actAs() and extended, so the fields already in it survive. Only the
  // phone comes from m; the name and code are fixed, and the code is what the hiding test expects
  // as "c_r_u_code".
  void actAsWithPhone(const imseed::Member &m, bool standinApi) {
    ImClient &c = signedIn(m);
    actAs(m, c, standinApi);
    QVariantMap record = Preferences::standard().dictionaryForKey("userInfo");
    record.insert("sPhone", QString::fromLatin1(m.phone));
    record.insert("sName", "孙丽");
    record.insert("sCode", "ZX100300");
    Preferences::standard().setObject("userInfo", record);
  }
};

TEST_F(NearbyTest, ThePositionGoesLongitudeFirstAndOnlyOnceKnown) {
  actAsWithPhone(contactsseed::kSun, false);
  Preferences::standard().setObject("YS", "1");
  api.on("/API/GetPeopleNearby", {.body = nearbyReply(false).toStdString()});
  LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
  // Permission without a position: the page can start locating but has nothing to send. Both
  // simulate calls must precede openNearby(), or the page would meet another device state.
  LocationManager::simulateNoFix();
  PeoplenearByMeViewController *page = openNearby();
  settle();
  EXPECT_TRUE(api.requestsTo("/API/GetPeopleNearby").isEmpty());  // never "0.000000,0.000000"
  LocationManager::simulatePosition(39.908823, 116.39747);
  ASSERT_TRUE(waitFor([&] { return !api.requestsTo("/API/GetPeopleNearby").isEmpty(); }));
  // The position was given latitude first, 39.908823 and 116.39747. The request turns the order
  // round and writes six decimals, which pads the longitude to 116.397470.
  EXPECT_EQ(api.requestsTo("/API/GetPeopleNearby")[0].form("point"), "116.397470,39.908823");
  EXPECT_FALSE(api.requestsTo("/API/GetPeopleNearby")[0].header("token").trimmed().isEmpty());
  ASSERT_TRUE(waitFor([&] { return page->tableView()->numberOfRowsInSection(0) == 2; }));
  // The null name is shown as "无名", and the null picture of the first row leaves no URL to load.
  EXPECT_EQ(nearbyRows(page), QStringList({"张伟:120米", "无名:1.5公里"}));
  EXPECT_EQ(RemoteImage::currentURL(nearbyCell(page, 0)->headerView()), QString());
}

TEST_F(NearbyTest, TheOwnEntryFollowsTheSwitch) {
  actAsWithPhone(contactsseed::kSun, false);
  api.on("/API/GetPeopleNearby", {.body = nearbyReply(true).toStdString()});
  LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
  LocationManager::simulatePosition(39.9, 116.4);
  // The host's reply is the same in each case and always holds the own entry; "YS" alone decides
  // whether the page keeps it. Kept, it reads "自己" in place of "0米", and the hint counts it: 3
  // people against 2.
  const struct {
    const char *name;
    QVariant ys;
    QString title;
    QStringList rows;
    const char *hint;
  } cases[] = {
      {"visible", "1", "开启隐身", {"孙丽:自己", "张伟:120米", "无名:1.5公里"}, "共找到3个人在您附近"},
      {"hidden", "0", "关闭隐身", {"张伟:120米", "无名:1.5公里"}, "共找到2个人在您附近"},
      {"missing reads as hidden", QVariant(), "关闭隐身", {"张伟:120米", "无名:1.5公里"}, "共找到2个人在您附近"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Preferences::standard().setObject("YS", c.ys);
    // Without this the requests of the previous case would satisfy waitForRequests(1) at once.
    api.clearRequests();
    PeoplenearByMeViewController *page = openNearby();
    EXPECT_EQ(page->title(), "附近的人");
    EXPECT_EQ(page->rightItem()->title(), c.title);
    ASSERT_TRUE(api.waitForRequests(1));
    ASSERT_TRUE(waitFor([&] { return hints().contains(QString::fromUtf8(c.hint)); }));
    EXPECT_EQ(page->dataSource().size(), c.rows.size());
    EXPECT_EQ(nearbyRows(page), c.rows);
    nav->popViewController(false);
    // Hints stay up on the virtual clock: the next case looks for its own.
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get())) delete hud;
    settle(2);
  }
}

TEST_F(NearbyTest, HidingSendsTheSixSwitchesAndARefusalUndoesIt) {
  actAsWithPhone(contactsseed::kSun, false);
  Preferences::standard().setObject("YS", "1");
  for (const char *key : {"sousuo", "sousuo_code", "chakan", "tongzhi"}) Preferences::standard().setObject(key, "1");
  // "shibie" is missing.
  api.on("/API/GetPeopleNearby", {.body = nearbyReply(true).toStdString()});
  api.on("/API/UpdateUserSecurity", {.body = R"({"Result":1})"});
  LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
  LocationManager::simulatePosition(39.9, 116.4);
  PeoplenearByMeViewController *page = openNearby();
  ASSERT_TRUE(waitFor([&] { return page->tableView()->numberOfRowsInSection(0) == 3; }));
  // Drops the requests made while opening, so that what is searched below comes from the switch.
  api.clearRequests();
  page->dealYS();
  // Title, stored value and rows are checked before any wait: the page switches first and asks the
  // host afterwards.
  EXPECT_EQ(page->rightItem()->title(), "关闭隐身");
  EXPECT_EQ(Preferences::standard().stringForKey("YS"), "0");
  EXPECT_EQ(nearbyRows(page), QStringList({"张伟:120米", "无名:1.5公里"}));
  TestHost::Request sent;
  // An empty path means nothing has arrived yet. Other requests may come in between, so the right
  // one is picked by its path.
  ASSERT_TRUE(waitFor([&] {
    for (const TestHost::Request &r : api.requests())
      if (r.path == "/API/UpdateUserSecurity") sent = r;
    return !sent.path.isEmpty();
  }));
  EXPECT_EQ(sent.path, "/API/UpdateUserSecurity");
  EXPECT_EQ(sent.form("c_r_u_name"), "13600136000");
  EXPECT_EQ(sent.form("c_r_u_code"), "ZX100300");
  // The new state is sent, not the one before the tap: "YS" went from "1" to "0". A switch with no
  // stored value is not left out but goes as the text "(null)", as "isFaceSearch" shows.
  EXPECT_EQ(sent.form("isPeopleNearby"), "0");
  EXPECT_EQ(sent.form("isFaceSearch"), "(null)");
  EXPECT_EQ(sent.form("isPhoneSearch"), "1");
  settle();
  // Showing again puts the member on top.
  page->dealYS();
  EXPECT_EQ(nearbyRows(page).first(), "孙丽:自己");
  EXPECT_EQ(Preferences::standard().stringForKey("YS"), "1");
  settle();

  // Refused by the host, or unanswered: everything goes back.
  for (const TestHost::Reply &reply : {TestHost::Reply{.body = R"({"Result":0})"},
                                       TestHost::Reply{.fault = TestHost::Reply::Fault::CloseAfterHeaders}}) {
    api.on("/API/UpdateUserSecurity", reply);
    // Each round starts visible, with three rows, because the round before was undone. That is why
    // one expected title before the reply and one after it fit both faults.
    const QStringList before = nearbyRows(page);
    page->dealYS();
    EXPECT_EQ(page->rightItem()->title(), "关闭隐身");
    ASSERT_TRUE(waitFor([&] { return hints().contains("设置失败，请重试"); }));
    ASSERT_TRUE(waitFor([&] { return page->rightItem()->title() == "开启隐身"; }));
    EXPECT_EQ(Preferences::standard().stringForKey("YS"), "1");
    EXPECT_EQ(nearbyRows(page), before);
    // The failure hint would otherwise still be found in the next round and end its wait before
    // that round's own reply.
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get())) delete hud;
    settle(2);
  }
}

TEST_F(NearbyTest, AMemberWhoHidesLeavesTheOthersList) {
  // Both stand near each other.
  standin->store().update("points", [](QJsonObject &doc) {
    // The first two points lie about a thousandth of a degree apart; the third is several degrees
    // off and must appear in no list.
    doc.insert("100300", QJsonObject{{"lat", 39.9}, {"lng", 116.4}});
    doc.insert("100231", QJsonObject{{"lat", 39.901}, {"lng", 116.401}});
    doc.insert("1002417", QJsonObject{{"lat", 31.2}, {"lng", 121.5}});  // far away
    return true;
  });
  LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
  LocationManager::simulatePosition(39.9005, 116.4005);
  // Sorted, because this test is about who is listed and not about the order of the rows.
  const auto nearbyIds = [](PeoplenearByMeViewController *page) {
    QStringList out;
    for (const QVariant &v : page->dataSource()) out << Value::str(v.toMap().value("CRUID"));
    out.sort();
    return out;
  };
  actAsWithPhone(imseed::kZhang, true);
  Preferences::standard().setObject("YS", "1");
  PeoplenearByMeViewController *zhangPage = openNearby();
  // Two entries are 张伟 himself, kept because "YS" is "1", and 孙丽. This is the state that her
  // hiding must change.
  ASSERT_TRUE(waitFor([&] { return zhangPage->dataSource().size() == 2; }));
  EXPECT_EQ(nearbyIds(zhangPage), QStringList({"100231", "100300"}));
  nav->popViewController(false);

  actAsWithPhone(contactsseed::kSun, true);
  Preferences::standard().setObject("YS", "1");
  PeoplenearByMeViewController *sunPage = openNearby();
  ASSERT_TRUE(waitFor([&] { return sunPage->dataSource().size() == 2; }));
  sunPage->dealYS();
  // Her switch is answered (and so stored on the host) before 张伟 asks.
  ASSERT_TRUE(waitFor([] { return TestSupport::networkIdle(); }))
      << "the switch's reply was not handled; waiting: " << TestSupport::requestsInFlight();
  settle();
  EXPECT_FALSE(hints().contains("设置失败，请重试"));
  nav->popViewController(false);

  actAsWithPhone(imseed::kZhang, true);
  // The preferences are shared by both sign-ins, and 孙丽's switch left "YS" at "0". Without setting
  // it again 张伟's own entry would be dropped too, and the list would be empty instead of holding
  // him alone.
  Preferences::standard().setObject("YS", "1");
  zhangPage = openNearby();
  ASSERT_TRUE(waitFor([&] { return hints().contains("共找到1个人在您附近"); }));
  EXPECT_EQ(nearbyIds(zhangPage), QStringList({"100231"}));
}

TEST_F(NearbyTest, AFixAwaitedByAPageThatLeftIsNoLongerAskedFor) {
  actAsWithPhone(contactsseed::kSun, false);
  api.on("/API/GetPeopleNearby", {.body = nearbyReply(false).toStdString()});
  LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
  LocationManager::simulateNoFix();
  PeoplenearByMeViewController *page = openNearby();
  settle();
  // The page owns its manager: once popped it may be gone with it.
  const QPointer<LocationManager> manager = page->locationManager();
  // Confirms that the page really was waiting for a position; otherwise the check after the pop
  // would prove nothing.
  EXPECT_TRUE(manager->isUpdating());
  nav->popViewController(false);
  settle();
  // QPointer turns null when its object is destroyed, so both outcomes pass: the manager went with
  // the page, or it lives on but has stopped.
  EXPECT_TRUE(!manager || !manager->isUpdating());
  // Location switched off afterwards: no alert for a page that is gone.
  LocationManager::simulateDevice(false, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
  settle();
  EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
  EXPECT_TRUE(api.requestsTo("/API/GetPeopleNearby").isEmpty());
}

TEST_F(NearbyTest, AFailedListIsAnnouncedOnlyWhileThePageIsShown) {
  actAsWithPhone(contactsseed::kSun, false);
  LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
  LocationManager::simulatePosition(39.9, 116.4);
  api.on("/API/GetPeopleNearby", {.body = R"({"Result":0})"});
  openNearby();
  // Counts only alerts with this message. The first one is never dismissed, so the count after the
  // second page must still be 1, not 0.
  const auto failures = [] {
    int n = 0;
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) n += a->message() == "获取用户列表失败";
    return n;
  };
  ASSERT_TRUE(waitFor([&] { return failures() == 1; }));
  nav->popViewController(false);
  settle(2);
  api.on("/API/GetPeopleNearby", {.body = R"({"Result":0})", .hold = true});
  api.clearRequests();
  openNearby();
  // The request must have reached the host before the page is popped; only then does the held
  // reply arrive for a page that has gone.
  ASSERT_TRUE(api.waitForHeld(1));
  nav->popViewController(false);  // gone before the answer
  api.release();
  // The answer has come back to the app: nothing of the shared client's is still out.
  ASSERT_TRUE(waitFor([] { return ApiHttpClient::sharedClient()->operationQueue()->operationCount() == 0; }));
  settle();
  EXPECT_EQ(failures(), 1);
}

// A click on a person's row opens his page (the page's own table, a real click).
TEST_F(NearbyTest, ClickingAPersonOpensHisPage) {
  actAsWithPhone(contactsseed::kSun, false);
  Preferences::standard().setObject("YS", "1");
  api.on("/API/GetPeopleNearby", {.body = nearbyReply(false).toStdString()});
  LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
  LocationManager::simulatePosition(39.9, 116.4);
  PeoplenearByMeViewController *page = openNearby();
  ASSERT_TRUE(waitFor([&] { return page->tableView()->numberOfRowsInSection(0) == 2; }));
  // Hints are timed by the virtual clock, so the test moves it on before clicking into the window.
  clock->advance(3);
  settle();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get())) << "the window active";
  MyGroupTableViewCell *row = nearbyCell(page, 0);
  ASSERT_TRUE(row);
  // The click is sent to the window and not to the row, so the row's centre is converted to window
  // coordinates and Qt finds the widget under that point, as for a real click.
  const QPoint at = row->mapTo(window.get(), row->rect().center());
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
  settle();
  auto *person = qobject_cast<PersonShowDetailViewController *>(nav->topViewController());
  ASSERT_NE(person, nullptr);
  // The reply was built without the own entry, so row 0 is 张伟, whose id came as a number and is
  // handed on as text.
  EXPECT_EQ(person->userCRUID(), "100231");
}
