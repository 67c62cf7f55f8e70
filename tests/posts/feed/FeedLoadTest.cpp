// The feed's pages against a scripted host: the first load, pull-down and
// pull-up with refusals, empty pages and dropped connections, one request
// at a time, the order menu, the search and where a row tap leads.
#include <QLineEdit>
#include <QPushButton>

#include "AddStateViewController.h"
#include "FeedFixture.h"
#include "NotificationCenter.h"
#include "PullRefresh.h"
#include "WXViewController.h"
#include "WXViewDetailController.h"

namespace {

using feedtest::envelope;

// The feed kinds loaded here share this one path; what tells them apart is the form's "type": 1
// for the circle, 3 for the followed, 9 for a search.
const QString kListPath = QStringLiteral("/api/ViewData/GetSincerityRings_All");
// Cuts the connection after the headers, so the load ends as a failure of the network and not as a
// refusal with a status. The two give different alerts.
const TestHost::Reply kDropped{.fault = TestHost::Reply::Fault::CloseAfterHeaders};

// A record with the author and "qxState" left open, as the detail kind of a row tap hangs on these
// two. The lists "yl0", "yl9" and "yl13" travel as JSON written into a text, so their empty value
// is the text "[]" and not an array.
QJsonObject post(int id, const QString &author = QStringLiteral("1002417"), int qx = 1) {
  return {{"ID", id},          {"Content", QStringLiteral("动态%1").arg(id)}, {"Imgs", ""},
          {"fbz_ID", author},  {"fbz_Name", "李娜"},                          {"Time", "2026-12-13 09:10"},
          {"qxState", qx},     {"yl0", "[]"},                                 {"yl9", "[]"},
          {"yl13", "[]"},      {"Despise", 0},                                {"HeadImg", QJsonValue::Null}};
}

// Keeps the ids in the order given, so a case can compare the rows' order. With no ids the data is
// an empty array; an answer whose data is null has to be built with envelope().
std::string page(const QList<int> &ids) {
  QJsonArray data;
  for (int id : ids) data.append(post(id));
  return envelope(1, data);
}

// Keeps order and duplicates, so one comparison shows both where a page was added and whether a
// page came twice.
QList<int> idsOf(const QVariantList &posts) {
  QList<int> out;
  for (const QVariant &v : posts) out << v.toMap().value("ID").toInt();
  return out;
}

// Each case sets the host's answer with host.on() before the step that sends the request. The
// number given to waitFor() counts the requests of the whole case, over all its screens, so it
// goes up by one with each load.
class FeedLoadTest : public FeedFixture {
 protected:
  WXViewController *openCircleFeed() {
    return open(WXViewController::initWithWXControllerType(WXViewController::kCircleFriendsFeed, ""));
  }
  QStringList pagesAsked() const {
    QStringList out;
    for (const TestHost::Request &r : requestsTo(kListPath)) out << r.form("PageIndex");
    return out;
  }
  // Collects the visible alerts' messages, so comparing the whole list also catches an alert too
  // many.
  QStringList alerts() const {
    QStringList out;
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) out << a->message();
    return out;
  }
  // A case that reads alerts() again must call this first, or the old message would still be in
  // the list.
  void closeAlerts() {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    settle();
  }
  // Needs a table, which exists only once a load has brought rows. Down asks again from page one,
  // up asks for the next page.
  void pull(WXViewController *vc, bool down) {
    PullRefresh *p = PullRefresh::of(vc->mainTable());
    down ? p->beginPullDown() : p->beginPullUp();
  }
  bool hudShown(WXViewController *vc) const { return !ui::OverlayHud::hudsIn(vc->view()).isEmpty(); }
};

// pageIndex() is the page to ask for next: 2 after the first load, 3 after the second, still 3
// after the empty page and 2 again after the refresh. The host therefore sees pages 1, 2, 3, 1.
TEST_F(FeedLoadTest, FirstLoadPagesOnAndRefreshStartsOver) {
  host.on(kListPath, {.body = page({3, 2, 1})});
  WXViewController *vc = openCircleFeed();
  ASSERT_TRUE(waitFor(kListPath, 1));
  const TestHost::Request first = requestsTo(kListPath).first();
  EXPECT_EQ(first.form("type"), "1");
  EXPECT_EQ(first.form("cruid"), feedtest::kMe);
  EXPECT_EQ(vc->title(), "圈友动态");
  EXPECT_EQ(idsOf(vc->dataSource()), (QList<int>{3, 2, 1}));
  // The records, the item models and the row layouts are parallel lists under the same row number,
  // so their sizes must agree after a load.
  EXPECT_EQ(vc->contentDataSource().size(), 3);
  EXPECT_EQ(vc->tableDataSource().size(), 3);
  EXPECT_EQ(vc->pageIndex(), 2);
  ASSERT_NE(vc->mainTable(), nullptr);
  EXPECT_EQ(vc->mainTable()->numberOfRowsInSection(0), 3);
  EXPECT_FALSE(hudShown(vc));
  EXPECT_TRUE(vc->selectedButton()->isEnabled());
  EXPECT_EQ(vc->selectedButton()->text(), "圈友动态");

  host.on(kListPath, {.body = page({6, 5})});
  pull(vc, false);
  ASSERT_TRUE(waitFor(kListPath, 2));
  // The new page goes below the old one as it came: 6 and 5 stay last although their ids are
  // higher than 3, 2 and 1.
  EXPECT_EQ(idsOf(vc->dataSource()), (QList<int>{3, 2, 1, 6, 5}));
  EXPECT_EQ(vc->tableDataSource().size(), 5);
  EXPECT_EQ(vc->pageIndex(), 3);

  // An empty page stays on the same page number.
  host.on(kListPath, {.body = page({})});
  pull(vc, false);
  ASSERT_TRUE(waitFor(kListPath, 3));
  EXPECT_TRUE(hints().contains("没有更多数据了"));
  EXPECT_EQ(vc->pageIndex(), 3);
  EXPECT_EQ(vc->dataSource().size(), 5);

  host.on(kListPath, {.body = page({9})});
  pull(vc, true);
  ASSERT_TRUE(waitFor(kListPath, 4));
  // A refresh replaces the rows and does not merge them: five rows become the one in the answer.
  EXPECT_EQ(idsOf(vc->dataSource()), QList<int>{9});
  EXPECT_EQ(vc->tableDataSource().size(), 1);
  EXPECT_EQ(vc->pageIndex(), 2);
  EXPECT_EQ(pagesAsked(), (QStringList{"1", "2", "3", "1"}));
}

TEST_F(FeedLoadTest, PagingKeepsTheLayoutsOfLoadedRows) {
  host.on(kListPath, {.body = page({3, 2})});
  WXViewController *vc = openCircleFeed();
  ASSERT_TRUE(waitFor(kListPath, 1));
  // A row the member unfolded stays unfolded when the next page lands.
  const_cast<YMTextData &>(vc->tableDataSource().at(0)).foldOrNot = false;
  host.on(kListPath, {.body = page({1})});
  pull(vc, false);
  ASSERT_TRUE(waitFor(kListPath, 2));
  ASSERT_EQ(vc->tableDataSource().size(), 3);
  EXPECT_FALSE(vc->tableDataSource().at(0).foldOrNot);
  // Index 2 is post 1, the first row of the new page. It starts folded, so the member's choice on
  // row 0 has not spread to it.
  EXPECT_TRUE(vc->tableDataSource().at(2).foldOrNot);
}

// The four failures hit the same screen one after another, so each also shows that the one before
// left the screen able to load again.
TEST_F(FeedLoadTest, RefusalsAndFailuresKeepTheRowsAndFreeTheTitle) {
  host.on(kListPath, {.body = page({3, 2})});
  WXViewController *vc = openCircleFeed();
  ASSERT_TRUE(waitFor(kListPath, 1));

  // A refusal, with status 0 or -1, reads the same for either pull. A dropped connection names the
  // pull: 刷新失败 for down, 加载失败 for up.
  struct {
    bool down;
    TestHost::Reply reply;
    QString alert;
  } cases[] = {
      {true, {.body = envelope(0, QJsonArray{})}, "数据拉取失败,请稍后再试"},
      {false, {.body = envelope(-1, QJsonArray{})}, "数据拉取失败,请稍后再试"},
      {true, kDropped, "刷新失败"},
      {false, kDropped, "加载失败"},
  };
  // Starts at 1 for the opening load, so the cases wait for requests 2 to 5.
  int n = 1;
  for (const auto &c : cases) {
    host.on(kListPath, c.reply);
    pull(vc, c.down);
    ASSERT_TRUE(waitFor(kListPath, ++n));
    EXPECT_EQ(alerts(), QStringList{c.alert});
    EXPECT_EQ(idsOf(vc->dataSource()), (QList<int>{3, 2}));
    // A failed refresh keeps the shown rows' page: no page comes twice.
    EXPECT_EQ(vc->pageIndex(), 2);
    EXPECT_FALSE(hudShown(vc));
    EXPECT_TRUE(vc->selectedButton()->isEnabled());
    // A load still marked as running would make the next pull-up send nothing, and the following
    // case would wait in vain.
    EXPECT_FALSE(vc->isLoading());
    closeAlerts();
  }
}

// Status 1 with null data is a success without rows: a hint and no alert, no table made, and page
// 1 still the next to ask for.
TEST_F(FeedLoadTest, EmptyAndFailedFirstLoads) {
  host.on(kListPath, {.body = envelope(1, QJsonValue::Null)});
  WXViewController *vc = openCircleFeed();
  ASSERT_TRUE(waitFor(kListPath, 1));
  EXPECT_TRUE(hints().contains("没有数据"));
  EXPECT_EQ(vc->mainTable(), nullptr);
  EXPECT_EQ(vc->pageIndex(), 1);
  EXPECT_FALSE(hudShown(vc));

  host.on(kListPath, kDropped);
  WXViewController *second = openCircleFeed();
  ASSERT_TRUE(waitFor(kListPath, 2));
  // The first screen's empty answer must not have raised an alert either, since alerts of both
  // screens would be counted here.
  EXPECT_EQ(alerts().size(), 1);
  EXPECT_FALSE(hudShown(second));
  EXPECT_TRUE(second->selectedButton()->isEnabled());
}

// Three requests: the opening page, a next page whose answer is held, and a refresh that overtakes
// it. Had the late answer been added, the rows would be 8, 7, 1 instead of 8, 7.
TEST_F(FeedLoadTest, ARefreshSupersedesARunningPageRequest) {
  host.on(kListPath, {.body = page({3, 2})});
  WXViewController *vc = openCircleFeed();
  ASSERT_TRUE(waitFor(kListPath, 1));
  host.on(kListPath, {.body = page({1}), .hold = true});
  pull(vc, false);
  // The request must have reached the host before the answer is replaced below, or it could be
  // given the refresh's page and nothing would be held.
  ASSERT_TRUE(host.waitForHeld(1)) << "the next page asked for";
  // A second pull-up while the first is out sends nothing.
  pull(vc, false);
  // Gives a wrongly sent request time to arrive before the count is read.
  settle();
  EXPECT_EQ(requestsTo(kListPath).size(), 2);
  host.on(kListPath, {.body = page({8, 7})});
  pull(vc, true);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kListPath).size() == 3; })) << "the refresh asked for";
  host.release();
  // Both answers must have been handled before the rows are read; otherwise the check could pass
  // merely because the late one had not come yet.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return networkIdle(); }));
  settle();
  // The held page's reply came last but was dropped.
  EXPECT_EQ(idsOf(vc->dataSource()), (QList<int>{8, 7}));
  EXPECT_EQ(vc->tableDataSource().size(), 2);
  EXPECT_EQ(vc->pageIndex(), 2);
}

// One screen goes from time order to heat and then to the followed feed. Heat changes only "order"
// (1 to 2) and keeps "type" 1; the followed feed changes "type" to 3 and puts "order" back to 1.
TEST_F(FeedLoadTest, OrderMenuSwitchesBetweenHeatAndFollowed) {
  LoginManager::sharedManager()->setIsOver(true);
  host.on(kListPath, {.body = page({3})});
  WXViewController *vc = openCircleFeed();
  ASSERT_TRUE(waitFor(kListPath, 1));
  vc->selectButtonAction();
  // The test moves this clock by hand, so the menu is looked for only after an advance, both when
  // it opens and when it closes.
  clock->advance(1);
  ASSERT_NE(vc->selectMenuView(), nullptr);
  EXPECT_EQ(vc->selectMenuView()->dataSource(), (QStringList{"时间排序", "热度排序", "我的关注"}));
  // The marked title changes nothing.
  vc->cellDidSelectedWithIndex(0, "时间排序");
  clock->advance(1);
  settle();
  EXPECT_EQ(vc->selectMenuView(), nullptr);
  EXPECT_EQ(requestsTo(kListPath).size(), 1);

  vc->selectButtonAction();
  clock->advance(1);
  vc->cellDidSelectedWithIndex(1, "热度排序");
  clock->advance(1);
  ASSERT_TRUE(waitFor(kListPath, 2));
  EXPECT_EQ(requestsTo(kListPath).last().form("order"), "2");
  EXPECT_EQ(requestsTo(kListPath).last().form("type"), "1");

  vc->imgAction();
  clock->advance(1);
  vc->cellDidSelectedWithIndex(2, "我的关注");
  clock->advance(1);
  ASSERT_TRUE(waitFor(kListPath, 3));
  // The open screen itself changes its kind and title, so later loads from it ask for the followed
  // feed.
  EXPECT_EQ(vc->ViewControllerType(), WXViewController::kFollowedFeed);
  EXPECT_EQ(vc->title(), "我的关注");
  EXPECT_EQ(requestsTo(kListPath).last().form("type"), "3");
  EXPECT_EQ(requestsTo(kListPath).last().form("order"), "1");
}

// Unlike the other kinds, a search screen asks for nothing when it opens: the first request comes
// with the first keyword that is not blank.
TEST_F(FeedLoadTest, SearchAsksForTheKeywordFromPageOne) {
  host.on(kListPath, {.body = page({})});
  WXViewController *vc = open(WXViewController::initWithWXControllerType(WXViewController::kSearchFeed, feedtest::kMe));
  settle();
  EXPECT_EQ(vc->title(), "圈友动态检索");
  ASSERT_NE(vc->searchView(), nullptr);
  EXPECT_EQ(vc->searchView()->searchValue()->placeholderText(), "请输入搜索内容");
  EXPECT_TRUE(requestsTo(kListPath).isEmpty());
  for (const char *blank : {"", "  ", "\n"}) {
    clock->advance(3);  // the last hint gone
    settle();
    // Without this check the next one could pass on the hint left by the round before.
    ASSERT_FALSE(hints().contains("请输入关键字"));
    vc->doneButtonPressedWithValue(QString::fromUtf8(blank));
    EXPECT_TRUE(hints().contains("请输入关键字")) << '"' << blank << '"';
  }
  EXPECT_TRUE(requestsTo(kListPath).isEmpty());
  // A post published, deleted or acted on elsewhere loads nothing before a search.
  for (const char *name : {"addControllerDidSendSeccess", "didDeleteState", "shuoShuoActionChanged"})
    NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(name));
  settle();
  EXPECT_TRUE(requestsTo(kListPath).isEmpty());
  EXPECT_TRUE(ui::AlertController::visibleAlertControllers().isEmpty());

  vc->doneButtonPressedWithValue("装修");
  ASSERT_TRUE(waitFor(kListPath, 1));
  EXPECT_EQ(requestsTo(kListPath).last().form("search"), "装修");
  EXPECT_EQ(requestsTo(kListPath).last().form("type"), "9");
  // Nothing found: no table, and the next search loads afresh.
  EXPECT_EQ(vc->mainTable(), nullptr);
  host.on(kListPath, {.body = page({4})});
  vc->doneButtonPressedWithValue("市集");
  ASSERT_TRUE(waitFor(kListPath, 2));
  // The search that found nothing did not move the page on, and a new keyword starts at page 1.
  EXPECT_EQ(requestsTo(kListPath).last().form("PageIndex"), "1");
  EXPECT_EQ(requestsTo(kListPath).last().form("search"), "市集");
  EXPECT_EQ(idsOf(vc->dataSource()), QList<int>{4});
  ASSERT_NE(vc->mainTable(), nullptr);
}

// In the circle feed the member's own post opens as type 3 and another's as type 1, whether its
// "qxState" is 1 or 5.
TEST_F(FeedLoadTest, RowTapsOpenTheDetailBehindTheGate) {
  QJsonArray data{post(1, feedtest::kMe), post(2, "1002417", 1), post(3, "1002417", 5)};
  host.on(kListPath, {.body = envelope(1, data)});
  WXViewController *vc = openCircleFeed();
  ASSERT_TRUE(waitFor(kListPath, 1));
  EXPECT_EQ(vc->detailTypeForRow(0), 3);
  EXPECT_EQ(vc->detailTypeForRow(1), 1);
  EXPECT_EQ(vc->detailTypeForRow(2), 1);

  // An incomplete profile sees the gate and stays.
  vc->didSelectRowAtIndexPath(vc->mainTable(), {0, 1});
  settle();
  EXPECT_EQ(top(), vc);
  EXPECT_EQ(alerts(), QStringList{"您没有完善资料，没有权限使用该功能，请前往完善资料"});
  closeAlerts();

  // From here the profile counts as complete, so a tap gets past the gate. Row 2 holds post 3,
  // whose number reaches the detail as the text "3".
  LoginManager::sharedManager()->setIsOver(true);
  vc->didSelectRowAtIndexPath(vc->mainTable(), {0, 2});
  settle();
  auto *detail = qobject_cast<WXViewDetailController *>(top());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->postId(), "3");
  EXPECT_EQ(detail->type(), 1);
  EXPECT_FALSE(detail->pl());
  EXPECT_EQ(detail->delegate(), vc);
  EXPECT_EQ(detail->title(), "动态详情");
}

// The same three records on other screens: the followed feed gives 2 for another's post, while a
// search goes by "qxState", 1 giving 1 and 5 giving 0.
TEST_F(FeedLoadTest, DetailTypesOfTheOtherKinds) {
  QJsonArray data{post(1, feedtest::kMe), post(2, "1002417", 1), post(3, "1002417", 5)};
  host.on(kListPath, {.body = envelope(1, data)});
  WXViewController *vc = open(WXViewController::initWithWXControllerType(WXViewController::kFollowedFeed, ""));
  ASSERT_TRUE(waitFor(kListPath, 1));
  EXPECT_EQ(vc->detailTypeForRow(0), 3);
  EXPECT_EQ(vc->detailTypeForRow(1), 2);
  WXViewController *search = open(WXViewController::initWithWXControllerType(WXViewController::kSearchFeed, feedtest::kMe));
  // The search screen has no rows to ask about until a search has loaded them.
  search->doneButtonPressedWithValue("动态");
  ASSERT_TRUE(waitFor(kListPath, 2));
  EXPECT_EQ(search->detailTypeForRow(1), 1);  // "qxState" 1
  EXPECT_EQ(search->detailTypeForRow(2), 0);
}

// The plus button stands behind the same gate as a row tap: the first press, with an incomplete
// profile, leaves the feed on top.
TEST_F(FeedLoadTest, PlusOpensThePublishFormForTheKind) {
  host.on(kListPath, {.body = page({3})});
  WXViewController *vc = openCircleFeed();
  ASSERT_TRUE(waitFor(kListPath, 1));
  vc->addStateViewController();
  settle();
  EXPECT_EQ(top(), vc);
  closeAlerts();
  LoginManager::sharedManager()->setIsOver(true);
  vc->addStateViewController();
  settle();
  auto *form = qobject_cast<AddStateViewController *>(top());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->publishType(), 0);
  EXPECT_TRUE(form->isAll());
  EXPECT_EQ(form->title(), "发布圈友动态");
}

}  // namespace
