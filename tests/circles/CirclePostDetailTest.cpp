// A circle post's detail against a scripted host: loading and paging the
// floors, folding, whom a comment answers and where it lands, who may delete
// which row, likes, pinning and the seen-post cache, the report panel and
// the comment bar over the keyboard.
#include <QTest>
#include <QTextEdit>

#include "BackGroundView.h"
#include "BarButtonItem.h"
#include "CengPLCell.h"
#include "CircleShuoShuoDetailAndPLViewController.h"
#include "CircleShuoShuoFooterView.h"
#include "CirclesFixture.h"
#include "LouPLCell.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "PullRefresh.h"
#include "ReportTableView.h"
#include "SeenPostCache.h"
#include "ShowAllCell.h"
#include "ShuoShuoHeaderCell.h"
#include "ShuoShuoMiddleCell.h"
#include "Util.h"
#include "Value.h"

// A namespace of its own: the test programs are built in unity batches.
namespace circle_post_detail_test {

using circlestest::envelope;
using circlestest::kMe;

// Loads the post together with its first floors; the path below brings further floors only.
const QString kPostLoadPath = QStringLiteral("/API/GetSincerityRingByID");
const QString kPostPagesPath = QStringLiteral("/API/GetSincerityRingByID_GetPages");
const QString kPostLikePath = QStringLiteral("/API/AddSincerityRingZan");
const QString kPostUnlikePath = QStringLiteral("/API/DeleteSincerityRingZan");
const QString kPostCommentPath = QStringLiteral("/API/AddSincerityRing_discuss");
const QString kPostDeletePath = QStringLiteral("/API/DeleteSincerityRing_discuss");
const QString kPostPinPath = QStringLiteral("/API/SettingsMyCircleTop");
const QString kPostReportPath = QStringLiteral("/API/ReportInfo");

// Floors and the replies under them have the same shape. A floor's replies sit in "zipl", and
// "showAllPL" is not sent: the page adds it.
QJsonObject detailComment(int id, const QString &writer, const QString &name, const QString &text,
                    const QJsonArray &replies = {}) {
  return {{"ID", id},           {"DiscussCRUID", writer},         {"DiscussCRUName", name},
          {"discussContent", text}, {"createTime", "2026-11-02 09:30:00"}, {"zipl", replies},
          {"byDiscussCRUName", "刘洋"}};
}

// Floors: 801 by 陈静 with three replies, 802 by me with two, 803 by the
// author with none. The author is 刘洋 (100264).
QJsonArray threeFloors() {
  // Three, two and no replies, chosen around the limit of two that a folded floor shows. Each
  // writer also appears where a test needs a row that is, or is not, the signed-in user's.
  return {detailComment(801, "100275", "陈静", "第一年最大的坑是什么？",
                  {detailComment(811, "100264", "刘洋", "压货太多。"), detailComment(812, kMe, "张伟", "我也是。"),
                   detailComment(813, "100275", "陈静", "学到了。")}),
          detailComment(802, kMe, "张伟", "说得好", {detailComment(821, "100264", "刘洋", "谢谢"), detailComment(822, "100300", "孙丽", "+1")}),
          detailComment(803, "100264", "刘洋", "补充一句")};
}

// A complete post whose fields can be replaced one by one through extra, so that a test names only
// what it is about.
QJsonObject postRecord(const QJsonArray &floors, const QJsonObject &extra = {}) {
  QJsonObject p{{"ID", 3023},
                {"Title", "创业经验分享"},
                {"Content", "做了三年小生意，说说踩过的坑。"},
                {"fbz_ID", "100264"},
                {"fbz_Name", "刘洋"},
                {"createTime", "2026-11-27 10:07:00"},
                {"Imgs", ""},
                {"Addresss", "北京市朝阳区"},
                {"Count", 12},
                {"yl3", "诚信圈·北京"},
                {"yl4", QJsonValue::Null},
                {"IsCurrentZan", false},
                {"pl", 5},
                {"zan", 3},
                {"discuss", floors}};
  // insert replaces a value whose key is already there, so extra wins over the defaults.
  for (auto it = extra.begin(); it != extra.end(); ++it) p.insert(it.key(), it.value());
  return p;
}

// Default reply of openPost: an unpinned post, not liked, with the three floors.
std::string loaded(const QJsonArray &floors = threeFloors(), const QJsonObject &extra = {}) {
  return envelope(1, postRecord(floors, extra));
}

// A page of floors has only "discuss" in its data, without the post's own fields.
std::string floorPage(const QJsonArray &floors) { return envelope(1, QJsonObject{{"discuss", floors}}); }

// Opens a post on a scripted reply and drives the page through its own table methods. It also
// reads and writes the entry of post 3023 in the seen-post cache.
class CirclePostDetailTest : public CirclesFixture {
 protected:
  CircleShuoShuoDetailAndPLViewController *openPost(const std::string &body = loaded(), bool manager = false) {
    host.on(kPostLoadPath, {.body = body});
    auto *page = new CircleShuoShuoDetailAndPLViewController;
    page->setShuoShuoId(QStringLiteral("3023"));
    page->setCircleId(QStringLiteral("301"));
    page->setIsManager(manager);
    // Several tests open a page for each case without clearing the record, so the wait is for one
    // load more than before.
    const int before = int(requestsTo(kPostLoadPath).size());
    open(page);
    EXPECT_TRUE(waitFor(kPostLoadPath, before + 1));
    return page;
  }

  ui::TableView *table(CircleShuoShuoDetailAndPLViewController *page) { return page->shuoShuoTable(); }

  // Asks the page for the cell rather than the table, so a row can be checked without being
  // scrolled into view. Tests that care about what is on screen ask the table instead.
  ui::TableViewCell *cellAt(CircleShuoShuoDetailAndPLViewController *page, const ui::IndexPath &path) {
    return page->cellForRowAtIndexPath(table(page), path);
  }

  // Selects the row through the page's own method. TappedRowsChooseTheirTarget is the test that
  // uses real mouse clicks.
  void tap(CircleShuoShuoDetailAndPLViewController *page, const ui::IndexPath &path) {
    page->didSelectRowAtIndexPath(table(page), path);
    settle();
  }

  // The post as last opened, in the seen-post cache, with its counts.
  void seenPost(int pl, int zan) {
    // Puts the post into the cache with known counts, so that a later change by a comment or a
    // like can be told from the starting values.
    SeenPostCache::recordVisit({{"ID", 3023}, {"pl", pl}, {"zan", zan}});
  }
  // Gives an empty map when the post isn't in the cache; its counts then read as empty strings and
  // a comparison fails.
  QVariantMap seenEntry() const {
    for (const QVariant &v : SeenPostCache::entries())
      if (Value::longLongValue(v.toMap().value("ID")) == 3023) return v.toMap();
    return {};
  }
};

// ---- loading and paging ----

TEST_F(CirclePostDetailTest, LoadAsksForThePostAndFoldsItsFloors) {
  // Pinned, liked and opened as a manager, so the flags taken from the reply can be told from the
  // page's defaults.
  auto *page = openPost(loaded(threeFloors(), {{"yl4", 1}, {"IsCurrentZan", true}}), true);
  const TestHost::Request load = requestsTo(kPostLoadPath).last();
  EXPECT_EQ(load.method, "POST");
  EXPECT_EQ(load.form("id"), "3023");
  EXPECT_EQ(load.form("cruid"), kMe);

  EXPECT_EQ(page->title(), "帖子详情");
  EXPECT_TRUE(table(page)->isVisible());
  EXPECT_TRUE(page->circleShuoShuoFooterView()->isVisible());
  EXPECT_TRUE(page->isAlreadyTopPost());
  EXPECT_TRUE(page->isYesOrNo());
  // The first load brought floors, so the next pull asks for page 2.
  EXPECT_EQ(page->pageIndex(), 2);
  ASSERT_EQ(page->PLMutableArray().size(), 3);
  // The page adds the folding mark itself: 0 is folded, 1 unfolded.
  for (const QVariant &f : page->PLMutableArray()) EXPECT_EQ(f.toMap().value("showAllPL").toInt(), 0);

  // Section 0 is the head, 1 the pictures, 2 the middle row, and each floor has a section of its
  // own from 3 on. Three floors make 6.
  ASSERT_EQ(table(page)->numberOfSections(), 6);
  EXPECT_EQ(table(page)->numberOfRowsInSection(1), 0);  // no pictures
  EXPECT_EQ(table(page)->numberOfRowsInSection(3), 4);  // floor, two replies, 显示更多
  EXPECT_EQ(table(page)->numberOfRowsInSection(4), 3);  // two replies, no 显示更多
  EXPECT_EQ(table(page)->numberOfRowsInSection(5), 1);
  EXPECT_NE(qobject_cast<ShowAllCell *>(cellAt(page, {3, 3})), nullptr);
  EXPECT_NE(qobject_cast<CengPLCell *>(cellAt(page, {4, 2})), nullptr);
  auto *floor = qobject_cast<LouPLCell *>(cellAt(page, {5, 0}));
  ASSERT_NE(floor, nullptr);
  // The number shown is the section less 2, so section 5 is the third floor.
  EXPECT_EQ(floor->floorLabel()->text(), "3楼");

  auto *head = qobject_cast<ShuoShuoHeaderCell *>(cellAt(page, {0, 0}));
  ASSERT_NE(head, nullptr);
  // The cell may not be on screen, so this asks whether the button was hidden and not whether it
  // is visible.
  EXPECT_FALSE(head->topPostBtn()->isHidden());
  EXPECT_EQ(head->topPostBtn()->currentTitle(), "取消置顶");
  // The middle row on screen shows the like at once.
  auto *middle = qobject_cast<ShuoShuoMiddleCell *>(table(page)->cellForRowAtIndexPath({2, 0}));
  ASSERT_NE(middle, nullptr);
  EXPECT_EQ(middle->likeImageName(), "dainzh");
}

// The mark arrives as a number or as text, and "1" must count like 1. Other values, null among
// them, mean not pinned.
TEST_F(CirclePostDetailTest, PinnedOnlyWhenYl4IsOne) {
  const struct {
    QJsonValue yl4;
    bool pinned;
  } cases[] = {{1, true}, {"1", true}, {QJsonValue::Null, false}, {2, false}, {0, false}};
  for (const auto &c : cases) {
    auto *page = openPost(loaded(threeFloors(), {{"yl4", c.yl4}}));
    EXPECT_EQ(page->isAlreadyTopPost(), c.pinned) << c.yl4.toVariant().toString().toStdString();
    hubNav->popViewController(false);
    settle();
  }
}

// Checks both ends of the one-second wait with a clock the test moves itself.
TEST_F(CirclePostDetailTest, DeletedPostHidesTheViewsAndClosesAfterOneSecond) {
  // The reply is held so that the state before it can be seen. openPost would wait for the answer,
  // so the page is opened by hand here.
  host.on(kPostLoadPath, {.body = envelope(-300, QJsonValue::Null), .hold = true});
  auto *page = new CircleShuoShuoDetailAndPLViewController;
  page->setShuoShuoId(QStringLiteral("3023"));
  hubNav->pushViewController(page, false);
  page->loadViewIfNeeded();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kPostLoadPath).size() == 1; }));
  EXPECT_FALSE(table(page)->isVisible());  // hidden until the reply
  host.release();
  // The clock stands still until the reply is handled.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return hints().contains("帖子已被删除"); }));
  EXPECT_FALSE(table(page)->isVisible());
  EXPECT_FALSE(page->circleShuoShuoFooterView()->isVisible());
  // The page is still there 0.9 seconds after the hint and gone at 1.1, which brackets the one
  // second without depending on the exact instant.
  clock->advance(0.9);
  QCoreApplication::processEvents();
  EXPECT_EQ(top(), page);
  clock->advance(0.2);
  QCoreApplication::processEvents();
  EXPECT_NE(top(), page);
}

// The user leaves before the second is over. The close still pending must not take away whatever
// page is on top by then.
TEST_F(CirclePostDetailTest, ThePendingCloseDoesNothingOnceThePageIsGone) {
  openPost(envelope(-300, QJsonValue::Null));
  hubNav->popViewController(false);
  settle();
  // Deletes the popped page for real; processEvents alone may leave deferred deletions waiting.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Something on top for a stray close to take. Without it the last check could not fail.
  auto *other = new ui::ViewController;
  hubNav->pushViewController(other, false);
  clock->advance(2);
  QCoreApplication::processEvents();
  EXPECT_EQ(top(), other);
}

// Only the answer -300 means a deleted post. Any of these failures shows the page with its three
// fixed sections and no floors, and it stays open.
TEST_F(CirclePostDetailTest, OtherFailuresShowAnEmptyPage) {
  const std::pair<const char *, TestHost::Reply> cases[] = {
      {"refused", {.body = envelope(0, QJsonValue::Null)}},
      {"not json", {.body = "<html>"}},
      {"dropped", {.fault = TestHost::Reply::Fault::CloseAfterHeaders}},
  };
  for (const auto &[name, reply] : cases) {
    host.on(kPostLoadPath, reply);
    auto *page = new CircleShuoShuoDetailAndPLViewController;
    page->setShuoShuoId("3023");
    const int before = int(requestsTo(kPostLoadPath).size());
    open(page);
    ASSERT_TRUE(waitFor(kPostLoadPath, before + 1)) << name;
    EXPECT_TRUE(table(page)->isVisible()) << name;
    EXPECT_TRUE(page->circleShuoShuoFooterView()->isVisible()) << name;
    EXPECT_EQ(table(page)->numberOfSections(), 3) << name;
    // Nothing was loaded, so the next pull starts from page 1.
    EXPECT_EQ(page->pageIndex(), 1) << name;
    EXPECT_FALSE(hints().contains("帖子已被删除")) << name;
    // Twice the delay after which a deleted post closes, to show that no close is pending.
    clock->advance(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(top(), page) << name;
    hubNav->popViewController(false);
    settle();
  }
}

// Starts with a post without floors, so the first pull must ask for page 1 rather than 2. The
// number then goes 1, 1, 2, 2 over the load and three pulls.
TEST_F(CirclePostDetailTest, PagingRisesOnlyWithFloorsAndAsksPageOneAfterAnEmptyLoad) {
  auto *page = openPost(loaded(QJsonArray()));
  EXPECT_EQ(page->pageIndex(), 1);

  // An empty page, a page with one floor, and a refusal.
  host.onSequence(kPostPagesPath, {{.body = floorPage({})},
                               {.body = floorPage({detailComment(804, "100300", "孙丽", "新楼", {detailComment(841, "1", "甲", "a"),
                                                                                        detailComment(842, "2", "乙", "b"),
                                                                                        detailComment(843, "3", "丙", "c")})})},
                               {.body = envelope(0, QJsonValue::Null)}});
  PullRefresh::of(table(page))->beginPullUp();
  ASSERT_TRUE(waitFor(kPostPagesPath, 1));
  EXPECT_EQ(requestsTo(kPostPagesPath).last().form("pageIndex"), "1");
  EXPECT_EQ(requestsTo(kPostPagesPath).last().form("id"), "3023");
  EXPECT_EQ(requestsTo(kPostPagesPath).last().form("cruid"), kMe);
  EXPECT_TRUE(hints().contains("到底了"));
  EXPECT_EQ(page->pageIndex(), 1);
  // The footer has to end on an empty page as well, or the next pull could not start.
  EXPECT_FALSE(PullRefresh::isPullingUp(table(page)));

  PullRefresh::of(table(page))->beginPullUp();
  ASSERT_TRUE(waitFor(kPostPagesPath, 2));
  EXPECT_EQ(requestsTo(kPostPagesPath).last().form("pageIndex"), "1");
  EXPECT_EQ(page->pageIndex(), 2);
  ASSERT_EQ(page->PLMutableArray().size(), 1);
  // Floors from a later page get the folding mark too: the floor, two of its three replies, and
  // the row that shows more.
  EXPECT_EQ(table(page)->numberOfRowsInSection(3), 4);  // arrives folded

  // A refused page changes nothing and ends the footer.
  PullRefresh::of(table(page))->beginPullUp();
  ASSERT_TRUE(waitFor(kPostPagesPath, 3));
  // The number has moved on by now. The refusal below keeps it at 2, so the same page can be asked
  // for again.
  EXPECT_EQ(requestsTo(kPostPagesPath).last().form("pageIndex"), "2");
  EXPECT_EQ(page->pageIndex(), 2);
  EXPECT_EQ(page->PLMutableArray().size(), 1);
  EXPECT_FALSE(PullRefresh::isPullingUp(table(page)));
}

// ---- folding ----

TEST_F(CirclePostDetailTest, ShowMoreUnfoldsAFloorForGood) {
  // Row 3 of section 3 is the row that shows more as long as the floor is folded, and the third
  // reply afterwards.
  auto *page = openPost();
  tap(page, {3, 3});
  EXPECT_EQ(page->PLMutableArray().first().toMap().value("showAllPL").toInt(), 1);
  // Still 4 rows, but made up differently: the floor and three replies instead of the floor, two
  // replies and the row that shows more.
  EXPECT_EQ(table(page)->numberOfRowsInSection(3), 4);
  EXPECT_NE(qobject_cast<CengPLCell *>(cellAt(page, {3, 3})), nullptr);
  EXPECT_FALSE(page->isShowAllRow({3, 3}));
  // Unfolding picks no target.
  EXPECT_EQ(page->PLType(), "1");
  // -1 means that no row is chosen and the comment goes to the post.
  EXPECT_EQ(page->selectedSection(), -1);
  // A later tap on the row answers the third reply.
  tap(page, {3, 3});
  // The same position now holds reply 813, so the tap picks it as the target.
  EXPECT_EQ(page->byPLShuoShuoId(), "813");
  EXPECT_EQ(page->PLMutableArray().first().toMap().value("showAllPL").toInt(), 1);
}

// ---- comment targets and sending ----

TEST_F(CirclePostDetailTest, TargetsParametersAndWhereTheCommentLands) {
  // One case for each kind of target: what is tapped, what the bar then says, the fields that go
  // out, and where the new comment must turn up.
  struct Case {
    const char *name;
    QList<ui::IndexPath> taps;
    bool scrollAfter;
    QString hint;
    QString type, byId, byName, yl1;
    int section;     // where it lands: -1 a new last floor
    int replyIndex;  // its place in the floor's replies
    // The id of the person answered as kept in the page's own record. For a comment on the post it
    // is the author's, although the request leaves that field empty.
    QString recordById;
  };
  // An answer to a floor goes behind its last reply, to place 3 of section 3. An answer to a reply
  // goes right behind that one: row 2 is reply 812 at place 1, so the new one lands at 2. The last
  // case shows that scrolling drops the target.
  const Case cases[] = {
      {"no target", {}, false, "评论楼主", "1", "", "", "", -1, -1, "100264"},
      {"a floor", {{3, 0}}, false, "回复陈静", "2", "100275", "陈静", "801", 3, 3, "100275"},
      {"a reply", {{3, 2}}, false, "回复张伟", "2", kMe, "张伟", "812", 3, 2, kMe},
      {"a floor, then another reply", {{5, 0}, {4, 1}}, false, "回复刘洋", "2", "100264", "刘洋", "821", 4, 1,
       "100264"},
      {"a floor, then a scroll", {{3, 0}}, true, "评论楼主", "1", "", "", "", -1, -1, "100264"},
  };
  // Requests are not cleared between the cases, so the count runs on.
  int sent = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto *page = openPost();
    CircleShuoShuoFooterView *bar = page->circleShuoShuoFooterView();
    for (const ui::IndexPath &p : c.taps) tap(page, p);
    if (c.scrollAfter) page->scrollViewDidScroll(table(page));
    // Until a target has been set the bar has no hint of its own and shows its starting text,
    // which stands for the same thing.
    EXPECT_EQ(bar->placeHolder().isNull() ? QStringLiteral("评论楼主") : bar->placeHolder(), c.hint);

    // Held so that the send button can be seen disabled while the comment is out. "Tag" is the id
    // the server gives the new comment.
    host.on(kPostCommentPath, {.body = envelope(1, QJsonValue::Null, {{"Tag", "9001"}}), .hold = true});
    page->sendBtnPressedWithString(QStringLiteral("新的评论"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kPostCommentPath).size() == sent + 1; }));
    ++sent;
    EXPECT_FALSE(bar->sendBtn()->isEnabled());
    const TestHost::Request r = requestsTo(kPostCommentPath).last();
    const QList<QPair<QString, QString>> expected{
        {"srId", "3023"},         {"byDiscussCRUID", c.byId},      {"byDiscussCRUName", c.byName},
        {"DiscussCRUID", kMe},    {"DiscussCRUName", "张伟"},      {"DiscussType", c.type},
        {"yl1", c.yl1},           {"discussContent", "新的评论"}, {"sState", "1"}};
    // Comparing the number of fields as well catches one that should not have been sent.
    EXPECT_EQ(r.formFields.size(), expected.size());
    for (const auto &[key, value] : expected) EXPECT_EQ(r.form(key), value) << key.toStdString();

    host.release();
    ASSERT_TRUE(waitFor(kPostCommentPath, sent));
    EXPECT_TRUE(bar->sendBtn()->isEnabled());
    EXPECT_TRUE(hints().contains("评论成功"));
    QVariantMap record;
    if (c.section < 0) {
      ASSERT_EQ(page->PLMutableArray().size(), 4);
      record = page->PLMutableArray().last().toMap();
      // The fourth floor adds a section: 3 fixed ones and 4 floors.
      EXPECT_EQ(table(page)->numberOfSections(), 7);
    } else {
      // Floors start at section 3, so the section less 3 is the floor's place in the list.
      const QVariantList replies = page->PLMutableArray().at(c.section - 3).toMap().value("zipl").toList();
      record = replies.value(c.replyIndex).toMap();
    }
    // The record is built by the page, not loaded again: its id comes from "Tag", its text and
    // writer from what was sent.
    EXPECT_EQ(Value::text(record.value("ID")), "9001");
    EXPECT_EQ(Value::text(record.value("discussContent")), "新的评论");
    EXPECT_EQ(Value::text(record.value("DiscussCRUID")), kMe);
    EXPECT_EQ(Value::text(record.value("byDiscussCRUID")), c.recordById);
    EXPECT_EQ(record.value("showAllPL").toInt(), 0);
    // Back to commenting on the post.
    EXPECT_EQ(page->PLType(), "1");
    EXPECT_EQ(page->selectedSection(), -1);
    EXPECT_EQ(page->selectedRow(), -1);
    // The target has to be cleared after a success, otherwise the next comment would answer the
    // same row once more.
    EXPECT_EQ(page->byPLShuoShuoId(), "");
    EXPECT_EQ(bar->placeHolder(), "评论楼主");
    hubNav->popViewController(false);
    settle();
  }
}

// A tap lands on the row wherever it falls on it, the reply line too.
TEST_F(CirclePostDetailTest, TappedRowsChooseTheirTarget) {
  // Clicks with the mouse on three rows, to show that the labels inside a cell don't swallow the
  // tap.
  auto *page = openPost();
  ui::TableView *t = table(page);
  const struct {
    ui::IndexPath path;
    QString target, hint;
  } cases[] = {{{3, 2}, "812", "回复张伟"}, {{3, 0}, "801", "回复陈静"}, {{4, 1}, "821", "回复刘洋"}};
  for (const auto &c : cases) {
    // A click needs the row on screen; rows further down may lie outside the view at first.
    t->scrollToRowAtIndexPath(c.path, ui::TableView::ScrollPosition::None);
    // On whatever the row shows at its middle, as a finger would.
    const QPoint at = t->rectForRowAtIndexPath(c.path).center() - t->contentOffset();
    QWidget *under = t->viewport()->childAt(at);
    ASSERT_NE(under, nullptr);
    // childAt finds the widget under the point, and the click needs the point in that widget's own
    // coordinates.
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(t->viewport(), at));
    settle();
    EXPECT_EQ(page->byPLShuoShuoId(), c.target);
    EXPECT_EQ(page->selectedSection(), c.path.section);
    EXPECT_EQ(page->selectedRow(), c.path.row);
    EXPECT_EQ(page->PLType(), "2");
    EXPECT_EQ(page->circleShuoShuoFooterView()->placeHolder(), c.hint);
  }
}

// A refused comment says the host's words and keeps the text.
TEST_F(CirclePostDetailTest, ACommentOnADeletedPostSaysSo) {
  // The refusal comes with a "Message", which is shown as the hint. The text stays in the bar and
  // the button comes back.
  auto *page = openPost();
  CircleShuoShuoFooterView *bar = page->circleShuoShuoFooterView();
  bar->PLTF()->setPlainText("还在吗");
  host.on(kPostCommentPath, {.body = envelope(-300, QJsonValue::Null, {{"Message", "帖子已被删除"}})});
  page->sendBtnPressedWithString(bar->PLTF()->toPlainText());
  ASSERT_TRUE(waitFor(kPostCommentPath, 1));
  EXPECT_TRUE(hints().contains("帖子已被删除")) << hints().join('|').toStdString();
  EXPECT_EQ(bar->PLTF()->toPlainText(), "还在吗");
  EXPECT_TRUE(bar->sendBtn()->isEnabled());
}

TEST_F(CirclePostDetailTest, AFailedSendKeepsTheTextAndTheStateAndFoldsNothing) {
  // The cache starts with 5 comments, so one counted by mistake after a failure, or counted twice
  // after a success, shows at once.
  seenPost(5, 3);
  auto *page = openPost();
  // Picks reply 811 as the target, which must also survive the failures.
  tap(page, {3, 1});
  CircleShuoShuoFooterView *bar = page->circleShuoShuoFooterView();
  bar->PLTF()->setPlainText("还在这里");
  const std::pair<const char *, TestHost::Reply> cases[] = {
      {"refused", {.body = envelope(0, QJsonValue::Null)}},
      {"dropped", {.fault = TestHost::Reply::Fault::CloseAfterHeaders}},
  };
  int n = 0;
  for (const auto &[name, reply] : cases) {
    host.on(kPostCommentPath, reply);
    page->sendBtnPressedWithString(bar->PLTF()->toPlainText());
    ASSERT_TRUE(waitFor(kPostCommentPath, ++n)) << name;
    EXPECT_TRUE(bar->sendBtn()->isEnabled()) << name;
    EXPECT_EQ(bar->PLTF()->toPlainText(), "还在这里") << name;
    // "2" is an answer to a floor or a reply, "1" a comment on the post. Keeping "2" lets the user
    // simply send again.
    EXPECT_EQ(page->PLType(), "2") << name;
    EXPECT_EQ(page->PLMutableArray().first().toMap().value("zipl").toList().size(), 3) << name;
    EXPECT_EQ(seenEntry().value("pl").toString(), "5") << name;
  }
  // A success folds the comment once.
  host.on(kPostCommentPath, {.body = envelope(1, QJsonValue::Null, {{"Tag", 9002}})});
  // The third send goes out with the kept text and the kept target. "Tag" comes as a number this
  // time, while the test of the targets sends it as text.
  page->sendBtnPressedWithString(bar->PLTF()->toPlainText());
  ASSERT_TRUE(waitFor(kPostCommentPath, ++n));
  // 5 + 1, although the comment was sent three times.
  EXPECT_EQ(seenEntry().value("pl").toString(), "6");
  EXPECT_EQ(bar->PLTF()->toPlainText(), "评论楼主");  // the hint again
}

TEST_F(CirclePostDetailTest, AnEmptyTextOrTheStartingHintSendsNothing) {
  // The starting hint sits in the bar as real text, so sending it must be told apart from sending
  // a comment.
  auto *page = openPost();
  for (const QString &text : {QString(""), QStringLiteral("评论楼主"), QStringLiteral("  "), QStringLiteral("\n \n")}) {
    // The hint has to be gone before each round, or the one from the round before would satisfy
    // the check.
    clock->advance(3);  // the last hint gone
    settle();
    page->sendBtnPressedWithString(text);
    settle();
    EXPECT_TRUE(hints().contains("说点什么吧!!!")) << text.toStdString();
    EXPECT_TRUE(page->circleShuoShuoFooterView()->sendBtn()->isEnabled());
  }
  // The bar hands its starting hint over as text before any hint is set.
  QTest::mouseClick(page->circleShuoShuoFooterView()->sendBtn(), Qt::LeftButton);
  settle();
  // Covers the four texts and the click on the button with an untouched bar.
  EXPECT_TRUE(requestsTo(kPostCommentPath).isEmpty());
  // Blanks and line breaks are no comment; a word between them is.
  host.on(kPostCommentPath, {.body = envelope(0, QJsonValue::Null)});
  // The check ignores the blanks around the word, but the text is sent as typed, blanks included.
  page->sendBtnPressedWithString(" 好 ");
  EXPECT_TRUE(waitFor(kPostCommentPath, 1));
  EXPECT_EQ(requestsTo(kPostCommentPath).first().form("discussContent"), " 好 ");
}

// ---- deleting ----

TEST_F(CirclePostDetailTest, DeleteRightsFollowTheAuthorAndTheWriters) {
  // The post's author may delete any floor or reply, others only what they wrote themselves. Rows
  // that are not comments can't be deleted by anyone.
  struct Case {
    const char *name;
    QString author;
    ui::IndexPath path;
    bool editable;
  };
  // The id 000100231 must match the signed-in 100231, so the comparison is not one of plain text.
  // Row 2 of section 4 is someone else's reply under the user's own floor: owning the floor gives
  // no right over its replies.
  const Case cases[] = {
      {"author: another's floor", kMe, {3, 0}, true},
      {"author: another's reply", kMe, {3, 1}, true},
      {"author: 显示更多", kMe, {3, 3}, false},
      {"author: the post head", kMe, {0, 0}, false},
      {"author: the middle row", kMe, {2, 0}, false},
      {"author as 000100231", "000100231", {5, 0}, true},
      {"own floor", "100264", {4, 0}, true},
      {"own reply", "100264", {3, 2}, true},
      {"another's floor", "100264", {3, 0}, false},
      {"another's reply", "100264", {4, 2}, false},
      {"显示更多", "100264", {3, 3}, false},
      {"head", "100264", {0, 0}, false},
      {"pictures", "100264", {1, 0}, false},
  };
  for (const Case &c : cases) {
    // Opened as a manager in each case, which shows that managing the circle gives no right to
    // delete comments here.
    auto *page = openPost(loaded(threeFloors(), {{"fbz_ID", c.author}}), /*manager=*/true);
    EXPECT_EQ(page->canEditRowAtIndexPath(table(page), c.path), c.editable) << c.name;
    hubNav->popViewController(false);
    settle();
  }
}

TEST_F(CirclePostDetailTest, ADeleteRemovesTheRowOnlyOnSuccess) {
  // The signed-in user is made the author, who may delete rows written by others.
  auto *page = openPost(loaded(threeFloors(), {{"fbz_ID", kMe}}));
  // The row about to be deleted is also the comment's target, so the test can see when the target
  // is dropped.
  tap(page, {3, 1});
  host.on(kPostDeletePath, {.body = envelope(0, QJsonValue::Null)});
  page->commitEditingStyle(table(page), ui::TableViewCell::EditingStyle::Delete, {3, 1});
  ASSERT_TRUE(waitFor(kPostDeletePath, 1));
  EXPECT_EQ(requestsTo(kPostDeletePath).last().form("id"), "811");
  EXPECT_EQ(page->PLMutableArray().first().toMap().value("zipl").toList().size(), 3);
  // After the refusal the reply is still there and can still be answered.
  EXPECT_EQ(page->PLType(), "2");

  host.on(kPostDeletePath, {.body = envelope(1, QJsonValue::Null)});
  page->commitEditingStyle(table(page), ui::TableViewCell::EditingStyle::Delete, {3, 1});
  ASSERT_TRUE(waitFor(kPostDeletePath, 2));
  const QVariantList replies = page->PLMutableArray().first().toMap().value("zipl").toList();
  // Reply 811 is gone from the floor's list and 812 has moved up to first place.
  ASSERT_EQ(replies.size(), 2);
  EXPECT_EQ(Value::text(replies.first().toMap().value("ID")), "812");
  // With two replies left nothing is folded away, so the floor and its replies make 3 rows.
  EXPECT_EQ(table(page)->numberOfRowsInSection(3), 3);  // no 显示更多 left
  // The target no longer exists, so the bar goes back to commenting on the post.
  EXPECT_EQ(page->PLType(), "1");

  // Row 0 of a floor's section is the floor itself; deleting it takes the whole section away.
  page->commitEditingStyle(table(page), ui::TableViewCell::EditingStyle::Delete, {4, 0});
  ASSERT_TRUE(waitFor(kPostDeletePath, 3));
  EXPECT_EQ(requestsTo(kPostDeletePath).last().form("id"), "802");
  ASSERT_EQ(page->PLMutableArray().size(), 2);
  // 3 fixed sections and 2 floors.
  EXPECT_EQ(table(page)->numberOfSections(), 5);
  EXPECT_EQ(Value::text(page->PLMutableArray().last().toMap().value("ID")), "803");
  // The floors after it keep their rows and heights.
  EXPECT_EQ(page->heightForRowAtIndexPath(table(page), {4, 0}),
            LouPLCell::heightForFloor(page->PLMutableArray().last().toMap(), table(page)->viewport()->width()));
}

// Floors asked (a pull-up) before the member deleted his floor and answered
// after the delete: taken without it, never asked again by their number.
TEST_F(CirclePostDetailTest, FloorsAskedBeforeADeleteNeverBringItBack) {
  // The floors are asked for first and the delete is answered first, so the page that arrives
  // still contains floor 802.
  auto *page = openPost();
  host.on(kPostDeletePath, {.body = envelope(1, QJsonValue::Null)});
  host.onSequence(kPostPagesPath, {{.body = floorPage({detailComment(802, kMe, "张伟", "说得好"),
                                                     detailComment(804, "100300", "孙丽", "新楼")}),
                                    .hold = true}});
  PullRefresh::of(table(page))->beginPullUp();
  // Makes sure that the floors were asked for before the delete goes out.
  ASSERT_TRUE(host.waitForHeld(1));
  page->commitEditingStyle(table(page), ui::TableViewCell::EditingStyle::Delete, {4, 0});  // floor 802
  ASSERT_TRUE(TestSupport::waitUntil([&] { return page->PLMutableArray().size() == 2; })) << "the delete answered";
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return page->PLMutableArray().size() == 3; })) << "the floors taken";
  QStringList floors;
  for (const QVariant &f : page->PLMutableArray()) floors << Value::text(f.toMap().value("ID"));
  // Of the 802 and 804 that arrived only 804 is appended, behind 801 and 803.
  EXPECT_EQ(floors, (QStringList{"801", "803", "804"}));
  EXPECT_EQ(requestsTo(kPostPagesPath).size(), 1);
}

// ---- likes and pinning ----

TEST_F(CirclePostDetailTest, LikesFlipOnlyOnSuccessAndFoldTheCacheOnce) {
  // The cache starts with 3 likes and must read 3, 4 and 3 again over a refusal, a like and its
  // withdrawal.
  seenPost(5, 3);
  auto *page = openPost();
  // Refused: nothing flips, nothing is folded.
  host.on(kPostLikePath, {.body = envelope(0, QJsonValue::Null)});
  page->giveYesOrCancelYesBtnPressed();
  ASSERT_TRUE(waitFor(kPostLikePath, 1));
  EXPECT_FALSE(page->isYesOrNo());
  EXPECT_EQ(seenEntry().value("zan").toString(), "3");

  // A second tap while the like is out sends nothing.
  host.on(kPostLikePath, {.body = envelope(1, QJsonValue::Null), .hold = true});
  page->giveYesOrCancelYesBtnPressed();
  // Held, so this waits for the request to arrive. The next tap then falls while the like is still
  // out.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kPostLikePath).size() == 2; }));
  // If this tap were taken, it would show as a third like or as an unlike; the two counts below
  // rule out both.
  page->giveYesOrCancelYesBtnPressed();
  settle();
  host.release();
  ASSERT_TRUE(waitFor(kPostLikePath, 2));
  EXPECT_EQ(requestsTo(kPostLikePath).size(), 2);
  EXPECT_TRUE(requestsTo(kPostUnlikePath).isEmpty());
  const TestHost::Request like = requestsTo(kPostLikePath).last();
  EXPECT_EQ(like.form("srID"), "3023");
  EXPECT_EQ(like.form("sState"), "1");
  EXPECT_EQ(like.form("CRUID"), kMe);
  EXPECT_EQ(like.form("CRUName"), "张伟");
  EXPECT_TRUE(page->isYesOrNo());
  EXPECT_TRUE(hints().contains("点赞成功"));
  EXPECT_EQ(seenEntry().value("zan").toString(), "4");
  // Reads the cell the table has on screen: the picture must change there, not just in a newly
  // made cell.
  EXPECT_EQ(qobject_cast<ShuoShuoMiddleCell *>(table(page)->cellForRowAtIndexPath({2, 0}))->likeImageName(),
            "dainzh");

  host.on(kPostUnlikePath, {.body = envelope(1, QJsonValue::Null)});
  // The same button now withdraws the like, through a different path whose fields are "id" and
  // "cruid" instead of "srID" and "CRUID".
  page->giveYesOrCancelYesBtnPressed();
  ASSERT_TRUE(waitFor(kPostUnlikePath, 1));
  EXPECT_EQ(requestsTo(kPostUnlikePath).last().form("id"), "3023");
  EXPECT_EQ(requestsTo(kPostUnlikePath).last().form("cruid"), kMe);
  EXPECT_FALSE(page->isYesOrNo());
  EXPECT_TRUE(hints().contains("取消赞成功"));
  EXPECT_EQ(seenEntry().value("zan").toString(), "3");
  EXPECT_EQ(qobject_cast<ShuoShuoMiddleCell *>(table(page)->cellForRowAtIndexPath({2, 0}))->likeImageName(),
            "dianz");
}

// One path both pins and unpins. The page keeps the present state and flips it on each success, so
// a refusal must leave it alone.
TEST_F(CirclePostDetailTest, PinningTogglesOnSuccessWithItsHint) {
  auto *page = openPost(loaded(), true);
  host.on(kPostPinPath, {.body = envelope(0, QJsonValue::Null)});
  // Starts from an unpinned post. The request names the circle in "mcid" and the post in "srID".
  page->topPostBtnPressed();
  ASSERT_TRUE(waitFor(kPostPinPath, 1));
  EXPECT_FALSE(page->isAlreadyTopPost());
  EXPECT_FALSE(hints().contains("置顶成功"));
  EXPECT_EQ(requestsTo(kPostPinPath).last().form("mcid"), "301");
  EXPECT_EQ(requestsTo(kPostPinPath).last().form("srID"), "3023");

  host.on(kPostPinPath, {.body = envelope(1, QJsonValue::Null)});
  page->topPostBtnPressed();
  ASSERT_TRUE(waitFor(kPostPinPath, 2));
  EXPECT_TRUE(page->isAlreadyTopPost());
  EXPECT_TRUE(hints().contains("置顶成功"));
  auto *head = qobject_cast<ShuoShuoHeaderCell *>(table(page)->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->topPostBtn()->currentTitle(), "取消置顶");

  // The scripted success still holds for this third request; only the page's own state makes it an
  // unpinning.
  page->topPostBtnPressed();
  ASSERT_TRUE(waitFor(kPostPinPath, 3));
  EXPECT_FALSE(page->isAlreadyTopPost());
  EXPECT_TRUE(hints().contains("取消置顶成功"));
}

// ---- report panel ----

TEST_F(CirclePostDetailTest, TheReportPanelSlidesUpAndSendsTheChosenReason) {
  // Opens the panel, cancels it, then opens it again and sends a reason. The clock is moved by
  // hand so that each slide has ended before positions are read.
  auto *page = openPost();
  EXPECT_EQ(page->bodyArray(), QStringList({"欺诈骗钱", "色情暴力", "广告骚扰", "其他"}));
  ReportTableView *panel = page->reportTable();
  const double u = ui::Screen::width() / 320;
  // The height follows from the texts: at a width of 320 u is 1, and with four reasons it is 14 +
  // 40 + 4 * 33 + 40 = 226.
  EXPECT_NEAR(panel->height(), 14 * u + 40 + 4 * (13 * u + 20) + 40 * u, 1);
  EXPECT_EQ(panel->x(), 10);
  EXPECT_EQ(panel->titleString(), "选择举报类型");

  page->navigationItem()->rightBarButtonItem()->trigger();
  EXPECT_TRUE(page->backgroundView()->isVisible());
  clock->advance(0.6);
  QCoreApplication::processEvents();
  EXPECT_EQ(static_cast<QWidget *>(panel)->geometry(), page->reportTableShownFrame());
  // QRect's bottom() is the last line inside, so 1 is added to get the edge. The panel ends
  // exactly at the page's lower edge.
  EXPECT_EQ(static_cast<QWidget *>(panel)->geometry().bottom() + 1, page->view()->height());

  page->cancelBtnPressed();
  clock->advance(0.6);
  QCoreApplication::processEvents();
  EXPECT_FALSE(page->backgroundView()->isVisible());
  // Hidden means moved just below the page, with its top at the page's height.
  EXPECT_EQ(panel->y(), page->view()->height());
  // Cancelling must close the panel without reporting anything.
  EXPECT_TRUE(requestsTo(kPostReportPath).isEmpty());

  host.on(kPostReportPath, {.body = envelope(1, QJsonValue::Null)});
  page->barButtonItemPressed();
  // Chosen right after opening, without waiting for the slide to end.
  page->okButtonPressedWithSelectedRow(1);
  ASSERT_TRUE(waitFor(kPostReportPath, 1));
  const TestHost::Request r = requestsTo(kPostReportPath).last();
  EXPECT_EQ(r.form("type"), "2");
  EXPECT_EQ(r.form("content"), "");
  EXPECT_EQ(r.form("cruid"), kMe);
  EXPECT_EQ(r.form("ztType"), "2");
  EXPECT_EQ(r.form("ztID"), "3023");
  EXPECT_TRUE(hints().contains("举报成功，等待审核"));
  // The panel's background goes away with the successful report.
  EXPECT_FALSE(page->backgroundView()->isVisible());
}

// ---- keyboard and row heights ----

TEST_F(CirclePostDetailTest, TheBarRidesOnTheKeyboard) {
  // Plays the keyboard by posting the notifications it would send. The page reacts within the
  // call, so no wait is needed before the checks.
  auto *page = openPost();
  CircleShuoShuoFooterView *bar = page->circleShuoShuoFooterView();
  EXPECT_EQ(bar->geometry().bottom() + 1, page->view()->height());
  NotificationCenter::defaultCenter().postNotificationName(
      "UIKeyboardWillShowNotification", nullptr,
      {{"UIKeyboardFrameEndUserInfoKey", QRectF(0, ui::Screen::height() - 216, ui::Screen::width(), 216)}});
  EXPECT_EQ(page->keyboardHeight(), 216);
  // The bar moves up by the 216 of the keyboard and keeps the full width.
  EXPECT_EQ(bar->geometry().bottom() + 1, page->view()->height() - 216);
  EXPECT_EQ(bar->width(), int(ui::Screen::width()));
  NotificationCenter::defaultCenter().postNotificationName("UIKeyboardWillHideNotification");
  EXPECT_EQ(page->keyboardHeight(), 0);
  // Hiding must bring back the exact resting place, not just a similar one.
  EXPECT_EQ(bar->geometry(), page->footerRestingFrame());
  EXPECT_EQ(bar->geometry().bottom() + 1, page->view()->height());

  // Tapping a floor focuses the bar, which empties its text: it keeps a
  // line's height, its text view inside it.
  window->activateWindow();
  // Lets the activation take effect; a widget gets the focus only in an active window.
  QCoreApplication::processEvents();
  tap(page, {3, 0});
  ASSERT_TRUE(bar->PLTF()->hasFocus());
  EXPECT_EQ(bar->PLTF()->toPlainText(), "");
  // An emptied text must not make the bar shrink below its resting size.
  EXPECT_EQ(bar->geometry(), page->footerRestingFrame());
  EXPECT_TRUE(bar->rect().contains(bar->PLTF()->geometry()));
}

// What the member typed stays: another window taking the focus is no keyboard
// hiding (the bar keeps its place and its focus), and a context menu's
// closing gives the focus back without emptying the text. Only a new comment
// (the hint in the bar) starts empty.
TEST_F(CirclePostDetailTest, ATypedCommentSurvivesAWindowSwitchAndAContextMenu) {
  // Types a text and then takes the focus away in two ways that must not count as the end of
  // typing. At the end it taps a floor, which does start a new comment.
  auto *page = openPost();
  CircleShuoShuoFooterView *bar = page->circleShuoShuoFooterView();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // Focus by mouse with the hint in the bar empties it, so that typing starts from nothing.
  bar->PLTF()->setFocus(Qt::MouseFocusReason);
  QCoreApplication::processEvents();
  ASSERT_TRUE(bar->PLTF()->hasFocus());
  EXPECT_EQ(bar->PLTF()->toPlainText(), "");
  QTest::keyClicks(bar->PLTF(), "abc");
  EXPECT_EQ(bar->PLTF()->toPlainText(), "abc");
  NotificationCenter::defaultCenter().postNotificationName(
      "UIKeyboardWillShowNotification", nullptr,
      {{"UIKeyboardFrameEndUserInfoKey", QRectF(0, ui::Screen::height() - 216, ui::Screen::width(), 216)}});
  // The place above the keyboard, kept to compare after the focus has left the window.
  const QRect overKeyboard = bar->geometry();

  // A real second window, as the loss of focus has to come from a window switch and not from a
  // hidden keyboard.
  QWidget other;
  other.resize(100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_EQ(bar->geometry(), overKeyboard) << "a window switch is no keyboard hiding";
  EXPECT_EQ(bar->PLTF()->toPlainText(), "abc");
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QCoreApplication::processEvents();
  EXPECT_TRUE(bar->PLTF()->hasFocus());
  EXPECT_EQ(bar->PLTF()->toPlainText(), "abc");

  // The context menu: the focus goes to it and comes back.
  QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
  QFocusEvent in(QEvent::FocusIn, Qt::PopupFocusReason);
  // Sent straight to the text view with the popup reason, as a closing menu would cause. The
  // reason is what sets this pair of events apart from a fresh start.
  QCoreApplication::sendEvent(bar->PLTF(), &out);
  QCoreApplication::sendEvent(bar->PLTF(), &in);
  EXPECT_EQ(bar->PLTF()->toPlainText(), "abc");

  // A floor tapped starts a new comment: its hint, emptied on focus.
  bar->PLTF()->clearFocus();
  tap(page, {3, 0});
  ASSERT_TRUE(bar->PLTF()->hasFocus());
  // The typed text gave way to the new target's hint, and the focus then emptied that.
  EXPECT_EQ(bar->PLTF()->toPlainText(), "");
}

TEST_F(CirclePostDetailTest, RowHeightsFollowTheCellsAndAreMeasuredOnce) {
  // One picture and no address, so that the pictures' section has a row and the middle row has to
  // measure its fallback text.
  auto *page = openPost(loaded(threeFloors(), {{"Imgs", "Upload/a.jpg#640#480"}, {"Addresss", QJsonValue::Null}}));
  ui::TableView *t = table(page);
  const QVariantMap post = page->sourceDataDic();
  const QVariantMap f0 = page->PLMutableArray().first().toMap();
  // Rows are measured for the list's width, which is the page's.
  const double w = t->viewport()->width(), u = w / 320;
  // The formulas below use the list's width, the page's cells the screen's scale; they agree only
  // if the two widths are equal.
  ASSERT_EQ(w, ui::Screen::width());
  QFont f12;
  f12.setPixelSize(qRound(12 * u));
  // The height of 1e7 stands for no limit, so the text is measured as it wraps at the width left
  // beside the fixed parts.
  const double addr = Util::sizeWithString("位置未知", QSizeF(w - 35 - 32 * u, 1e7), f12).height();
  EXPECT_DOUBLE_EQ(page->heightForRowAtIndexPath(t, {0, 0}), ShuoShuoHeaderCell::heightForPost(post, w));
  ASSERT_EQ(page->shuoShuoImgSizeArr().size(), 1);
  // Each picture has a row of its own, its height plus 5.
  EXPECT_DOUBLE_EQ(page->heightForRowAtIndexPath(t, {1, 0}), page->shuoShuoImgSizeArr().first().height() + 5);
  EXPECT_DOUBLE_EQ(page->heightForRowAtIndexPath(t, {2, 0}), 12 * u + 30 + std::max(12 * u, addr));
  EXPECT_DOUBLE_EQ(page->heightForRowAtIndexPath(t, {3, 0}), LouPLCell::heightForFloor(f0, w));
  EXPECT_DOUBLE_EQ(page->heightForRowAtIndexPath(t, {3, 1}),
                   CengPLCell::heightForReply(f0.value("zipl").toList().first().toMap(), "100264", "100275", w));
  // The row that shows more has a fixed height and is not measured.
  EXPECT_DOUBLE_EQ(page->heightForRowAtIndexPath(t, {3, 3}), 30);

  // 3 floors and 5 replies, each measured once however often the table asks.
  EXPECT_EQ(page->rowMeasurements(), 8);
  t->reloadData();
  t->reloadData();
  // Redrawing twice adds nothing, so the heights are kept and not worked out again.
  EXPECT_EQ(page->rowMeasurements(), 8);
}

// A new floor lands at the end of a long list: the list scrolls it into view
// above the comment bar.
TEST_F(CirclePostDetailTest, ANewFloorIsScrolledIntoViewAboveTheBar) {
  QJsonArray floors;
  // Twenty floors are more than fit on the screen, so the new one would land out of sight without
  // scrolling.
  for (int i = 0; i < 20; ++i) floors.append(detailComment(900 + i, "100275", "陈静", QStringLiteral("第%1楼").arg(i)));
  auto *page = openPost(loaded(floors));
  ui::TableView *t = table(page);
  settle();
  host.on(kPostCommentPath, {.body = envelope(1, QJsonValue::Null, {{"Tag", 9100}})});
  page->sendBtnPressedWithString(QStringLiteral("新的一楼"));
  ASSERT_TRUE(waitFor(kPostCommentPath, 1));
  settle();
  // A new floor is the last section, and its own text is row 0 of it.
  const ui::IndexPath last{t->numberOfSections() - 1, 0};
  EXPECT_EQ(page->PLMutableArray().last().toMap().value("discussContent").toString(), "新的一楼");
  // The table gives the row's place within its whole content. Taking off the scroll offset turns
  // that into a place in the visible part.
  const QRect row = t->rectForRowAtIndexPath(last).translated(0, -t->contentOffset().y());
  EXPECT_GE(row.top(), 0);
  EXPECT_LE(row.bottom(), t->viewport()->height()) << "the new floor is not under the bar";
  // The list ends where the bar begins, so a row inside the list's view can't lie behind the bar.
  EXPECT_LE(t->y() + t->height(), page->circleShuoShuoFooterView()->y());
}

}  // namespace circle_post_detail_test
