// The post detail page against a scripted host: what it asks for by kind,
// the comments placed under what they answer, the row it shows, and a load
// that fails.
#include "HubPageFixture.h"
#include "FollowedIdList.h"
#include "NavigationItem.h"
#include "BarButtonItem.h"
#include "WXViewDetailController.h"
#include "YMReplyInputView.h"
#include "Screenshots.h"

namespace detailpage {

using hubpagetest::envelope;

// Opens a real WXViewDetailController on a scripted host and checks the requests, the row data and
// the widgets that come out. A test scripts the reply for kListPath first, then opens or refreshes
// the page, waits for the numbered request and lets the layout finish before reading anything. The
// records come from post() and comment(), which carry their lists as JSON text inside string
// fields. Recorded requests pile up within a test, so a wait must name the running total unless
// the test clears them. The signed-in member is "100231", and posts belong to someone else unless
// a test passes that id.
const QString kListPath = QStringLiteral("/api/ViewData/GetSincerityRings_All");

// "yl1" names what is answered and may be a number, a string or null, so tests can mix the forms.
// The answered person's id is a fixed "1" whenever a name is given, so it says nothing about who
// was really answered.
QJsonObject comment(int id, const QString &writerId, const QString &writer, const QJsonValue &answers = QJsonValue::Null,
                    const QJsonValue &answeredName = QJsonValue::Null) {
  return {{"ID", id},
          {"discussContent", QStringLiteral("评论%1").arg(id)},
          {"DiscussCRUID", writerId},
          {"DiscussCRUName", writer},
          {"byDiscussCRUID", answeredName.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue("1")},
          {"byDiscussCRUName", answeredName},
          {"yl1", answers}};
}

// Likers and comments sit in the record as strings holding JSON, not as nested arrays, so the page
// has to parse them a second time.
QString jsonText(const QJsonArray &list) { return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)); }

QJsonObject post(const QString &author = QStringLiteral("1002417"), const QJsonArray &comments = {},
                 const QJsonArray &likers = {}) {
  // "Imgs" ends with a comma on purpose, and "a" inside "yl7" is JSON text within JSON text. A
  // reader that splits or parses just once would get a blank third picture or miss the total of
  // 650.
  return {{"ID", 501},         {"Content", "今天天气不错"}, {"Imgs", "Upload/Moments/a.jpg,Upload/Moments/b.jpg,"},
          {"fbz_ID", author},  {"fbz_Name", "李娜"},        {"Time", "2026-12-13 09:10"},
          {"qxState", 1},      {"yl0", jsonText(likers)},   {"yl9", jsonText(comments)},
          {"yl13", "[]"},      {"Despise", 0},              {"HeadImg", QJsonValue::Null},
          {"yl11", 2},         {"yl7", R"({"goldMedalNum":1,"a":"{\"ybp_tj_total\":650}"})"}};
}

// Adds to the hub fixture a way to open the page and wait until its row is laid out, which the
// tests need before they touch the table.
class DetailPageTest : public HubPageFixture {
 protected:
  void SetUp() override {
    HubPageFixture::SetUp();
    LoginManager::sharedManager()->setIsOver(true);
  }
  // Scripts the reply before opening, because the page asks for its post as it loads. The checks
  // are EXPECT, since ASSERT cannot be used in a function that returns a value; a failed wait is
  // recorded and the page still comes back.
  WXViewDetailController *openDetail(const QJsonObject &record, int kind = 1, bool pl = false) {
    host.on(kListPath, {.body = envelope(1, record)});
    WXViewDetailController *page = open(WXViewDetailController::initWithID("501", kind, pl));
    EXPECT_TRUE(waitFor(kListPath, 1));
    EXPECT_TRUE(settleLayout(page));
    return page;
  }
  // The layout lands from a worker thread.
  [[nodiscard]] bool settleLayout(WXViewDetailController *page) {
    // Settling happens inside the condition, so isBusy() is read after pending work has had a
    // chance to run. The extra settle() below also runs when the wait timed out.
    const bool ok = TestSupport::waitUntil([&] {
      settle();
      return !page->isBusy();
    });
    settle();
    return ok;
  }
  // Needs a page whose load succeeded, because mainTable() stays null after a failed one. Gives
  // null if the first row has no cell of this class, which callers assert on.
  YMTableViewCell *cell(WXViewDetailController *page) {
    return qobject_cast<YMTableViewCell *>(page->mainTable()->cellForRowAtIndexPath({0, 0}));
  }
};

TEST_F(DetailPageTest, AsksForThePostByKind) {
  struct Case {
    int kind;
    QString type;
    QString ids;  // null: not sent
  };
  // Kind 0 has no messaging host here: the contact fetch fails and the
  // member's own id goes alone, after a comma.
  const QList<Case> cases{{0, "7", ",100231"}, {1, "8", QString()}, {2, "8", QString()}, {3, "8", "100231"}};
  // Requests are not cleared between the cases, so the total to wait for grows by one each round
  // and last() is the request of the current case.
  int n = 0;
  for (const Case &c : cases) {
    host.on(kListPath, {.body = envelope(1, post())});
    open(WXViewDetailController::initWithID("501", c.kind, false));
    ASSERT_TRUE(waitFor(kListPath, ++n)) << c.kind;
    const TestHost::Request r = requestsTo(kListPath).last();
    EXPECT_EQ(r.form("type"), c.type) << c.kind;
    EXPECT_EQ(r.form("ids"), c.ids) << c.kind;
    EXPECT_EQ(r.form("srID"), "501");
    EXPECT_EQ(r.form("cruid"), "100231");
  }
}

// Kind 0 is the one that joins contact ids. With no contacts the leading comma still stays, giving
// ",100231" and not "100231".
TEST_F(DetailPageTest, BuddyNamesBeginWithACommaAndEndWithTheMember) {
  WXViewDetailController *page = openDetail(post(), 0);
  EXPECT_EQ(page->buddynames(), ",100231");
  EXPECT_EQ(page->title(), "动态详情");
}

TEST_F(DetailPageTest, RepliesSitUnderWhatTheyAnswer) {
  const QJsonObject c1 = comment(1, "7", "C1"), c2 = comment(2, "7", "C2");
  // r1 and r2 answer the same comment, one as "1" and one as 1, so ids must match across both
  // types. r3 answers r1, which is itself a reply.
  const QJsonObject r1 = comment(3, "8", "R1", "1"), r2 = comment(4, "8", "R2", 1), r3 = comment(5, "8", "R3", "3");
  const QJsonObject orphan = comment(6, "8", "O", "99"), onPost = comment(7, "8", "P", "501");
  const QJsonObject tail = comment(8, "8", "T", "6");
  // Calls the static dealPLData directly, without a page or host. The second argument is the
  // post's own id, which tells a comment on the post from a reply.
  auto order = [](const QList<QJsonObject> &in) {
    QVariantList records;
    for (const QJsonObject &o : in) records << o.toVariantMap();
    QStringList names;
    for (const QVariant &v : WXViewDetailController::dealPLData(records, "501"))
      names << v.toMap().value("DiscussCRUName").toString();
    return names;
  };
  // The order is what placing a reply right behind its parent gives: R1 lands after C1, R2 then
  // also lands after C1 and so ahead of R1, R3 lands after R1, and C2 is pushed to the end.
  EXPECT_EQ(order({c1, c2, r1, r2, r3}), (QStringList{"C1", "R2", "R1", "R3", "C2"}));
  // A reply whose parent is gone, and a reply to a reply in the last block, go to the end;
  // "yl1" naming the post itself is a comment on the post.
  EXPECT_EQ(order({c1, orphan, r1, onPost, c2}), (QStringList{"C1", "R1", "O", "P", "C2"}));
  EXPECT_EQ(order({c1, r1, r3}), (QStringList{"C1", "R1", "R3"}));
  // T answers comment 6, which is itself an orphan at the end, so T simply follows it.
  EXPECT_EQ(order({c1, orphan, tail}), (QStringList{"C1", "O", "T"}));

  // The page shows them in that order, the answered person beside each reply.
  WXViewDetailController *page = openDetail(post("1002417", {c1, c2, r1, comment(4, "8", "R2", 1, "C1")}));
  // Expected order is C1, R2, R1, C2. R2 carries the answered name "C1", while R1 was built
  // without one, so its null must come out as an empty string.
  const QList<WFReplyBody> replies = page->tableDataSource().at(0).messageBody()->posterReplies;
  ASSERT_EQ(replies.size(), 4);
  EXPECT_EQ(replies.at(1).replyUser, "R2");
  EXPECT_EQ(replies.at(1).repliedUser, "C1");
  EXPECT_EQ(replies.at(2).repliedUser, "");
  EXPECT_EQ(page->PLData().size(), 4);
}

TEST_F(DetailPageTest, ShowsTheRowWithLikersPicturesAndBadges) {
  QJsonArray likers;
  // Ids run from 900 to 934 and names from 友0 to 友34 in the order of liking, so the newest liker
  // is the last entry of the record and the first name shown.
  for (int i = 0; i < 35; ++i) likers.append(QJsonObject{{"CRUID", QString::number(900 + i)}, {"CRUName", QStringLiteral("友%1").arg(i)}});
  WXViewDetailController *page = openDetail(post("1002417", {}, likers));
  ASSERT_TRUE(page->mainTable());
  ASSERT_EQ(page->tableDataSource().size(), 1);
  const WFMessageBodyPtr body = page->tableDataSource().at(0).messageBody();
  EXPECT_EQ(body->showState, 1);
  // Two paths and no blank third one, although the source string ends with a comma.
  EXPECT_EQ(body->posterPostImage, (QStringList{"Upload/Moments/a.jpg", "Upload/Moments/b.jpg"}));
  // The detail's like line: 30 names, newest first.
  EXPECT_EQ(body->posterFavour.first(), "友34");
  EXPECT_LE(body->posterFavour.size(), 30);
  YMTableViewCell *row = cell(page);
  ASSERT_TRUE(row);
  QStringList badges;
  // The badge is identified by the "imageName" property set on the button, so no pixels need
  // comparing.
  for (int i = 0; i < 4; ++i) badges << row->button(i)->property("imageName").toString();
  EXPECT_EQ(badges, (QStringList{"nv", "xinliang", "shen", "jinpai"}));
  EXPECT_TRUE(row->attentionButton()->isHidden());
  // Another member's post can be reported.
  ASSERT_TRUE(page->navigationItem()->rightBarButtonItem());
  EXPECT_EQ(page->navigationItem()->rightBarButtonItem()->title(), "举报");
}

TEST_F(DetailPageTest, OwnPostTakesBadgesFromTheMembersRecordAndHasNoReport) {
  // The post still carries yl11 2, a total of 650 and one gold medal, while this record says sex
  // 1, 599 and none. Three of the four badges therefore differ from those in the previous test,
  // which shows that the member's record wins for an own post.
  SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"sName", "张伟"}, {"sex", 1}, {"yhzhdf_Total", 599}, {"goldMedalNum", 0}});
  WXViewDetailController *page = openDetail(post("100231"), 3);
  YMTableViewCell *row = cell(page);
  ASSERT_TRUE(row);
  QStringList badges;
  for (int i = 0; i < 4; ++i) badges << row->button(i)->property("imageName").toString();
  EXPECT_EQ(badges, (QStringList{"nan", "xinhui", "shen", "yinpai"}));
  EXPECT_FALSE(page->navigationItem()->rightBarButtonItem());
  EXPECT_TRUE(row->attentionButton()->isHidden());
}

TEST_F(DetailPageTest, FollowButtonOnlyFromTheFollowedFeed) {
  // The author is followed before any page opens, so the button on the kind 2 page must start out
  // selected.
  FollowedIdList::add("1002417");
  for (int kind : {0, 1, 2, 3}) {
    WXViewDetailController *page = openDetail(post(), kind);
    YMTableViewCell *row = cell(page);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->attentionButton()->isHidden(), kind != 2) << kind;
    if (kind == 2) {
      EXPECT_TRUE(row->attentionButton()->isSelected());
    }
    hubNav->popViewController(false);
    settle();
    // openDetail() waits for a first request. Without clearing, the request of the previous kind
    // would satisfy that wait and the new page could be read too early.
    host.clearRequests();
  }
}

TEST_F(DetailPageTest, HeightsOfAnEmptyPostAndTheLikeLine) {
  QJsonObject empty = post();
  empty.insert("Content", "");
  // A null picture list must become an empty list, not a list with one empty path, or the row
  // would make room for a picture.
  empty.insert("Imgs", QJsonValue::Null);
  WXViewDetailController *page = openDetail(empty);
  EXPECT_EQ(page->tableDataSource().at(0).messageBody()->posterPostImage, QStringList());
  EXPECT_DOUBLE_EQ(WXViewDetailController::rowHeight(page->tableDataSource().at(0)), 110);
  // Works on a local copy, so the page's own row keeps its height. A like line of 20 adds itself
  // and a gap of 8, giving 138; with no like line the gap is left out too and the height is 110.
  YMTextData liked = page->tableDataSource().at(0);
  liked.favourHeight = 20;
  EXPECT_DOUBLE_EQ(WXViewDetailController::rowHeight(liked), 110 + 20 + 8);
}

// A pull on a post deleted meanwhile says so, not that loading failed.
TEST_F(DetailPageTest, APullOnADeletedPostSaysItIsGone) {
  WXViewDetailController *page = openDetail(post());
  // Scripted after the page has opened, so the first load succeeds and just the pull meets the
  // -404.
  host.on(kListPath, {.body = envelope(-404, QJsonValue::Null, {{"Message", "没有找到对象"}})});
  page->tableviewRefeshData();
  ASSERT_TRUE(waitFor(kListPath, 2));
  settle();
  const QList<ui::AlertController *> alerts = ui::AlertController::visibleAlertControllers();
  ASSERT_FALSE(alerts.isEmpty());
  // The text is the page's own wording; the host's "没有找到对象" is not passed on.
  EXPECT_EQ(alerts.last()->message(), "该动态已被删除或不再对你可见");
}

TEST_F(DetailPageTest, AFailedLoadLeavesThePageWithoutATable) {
  // Three different failures must end alike: a result of 0, a body that is not JSON, and a
  // successful result with no record in it.
  const QList<TestHost::Reply> replies{{.body = envelope(0, QJsonValue::Null)},
                                       {.body = "<html>"},
                                       {.body = envelope(1, QJsonValue::Null)}};
  int n = 0;
  for (const TestHost::Reply &reply : replies) {
    host.on(kListPath, reply);
    WXViewDetailController *page = open(WXViewDetailController::initWithID("501", 1, false));
    ASSERT_TRUE(waitFor(kListPath, ++n));
    settle();
    EXPECT_FALSE(page->mainTable()) << n;
    const QList<ui::AlertController *> alerts = ui::AlertController::visibleAlertControllers();
    ASSERT_FALSE(alerts.isEmpty()) << n;
    EXPECT_EQ(alerts.last()->message(), "数据加载失败，请重试");
    // Input must be enabled again after a failure, or the member could not leave the page or
    // retry.
    EXPECT_TRUE(page->view()->isEnabled());
    // Alerts are closed before the next round; otherwise last() could find an old alert with the
    // same text and hide a missing one.
    for (ui::AlertController *a : alerts) a->dismissViewController(false);
    hubNav->popViewController(false);
    settle();
  }
}

TEST_F(DetailPageTest, RefreshReplacesThePostAndKeepsTheBar) {
  WXViewDetailController *page = openDetail(post(), 1, true);
  ASSERT_TRUE(page->replyView());
  // The first reply had no comments and this one has one, so a reply count of 1 proves that the
  // new record replaced the old.
  host.on(kListPath, {.body = envelope(1, post("1002417", {comment(1, "7", "王五")}))});
  page->tableviewRefeshData();
  ASSERT_TRUE(waitFor(kListPath, 2));
  ASSERT_TRUE(settleLayout(page));
  EXPECT_EQ(page->tableDataSource().at(0).messageBody()->posterReplies.size(), 1);
  EXPECT_TRUE(page->replyView());
}

// The bar the page opens sits inside the page, at its bottom, over the
// dimmed page: no window of its own.
TEST_F(DetailPageTest, TheCommentBarOpensInsideThePageAtItsBottom) {
  WXViewDetailController *page = openDetail(post(), 1, true);
  YMReplyInputView *bar = page->replyView();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->parentWidget(), page->view());
  EXPECT_FALSE(bar->isWindow());
  EXPECT_EQ(bar->window(), page->view()->window());
  EXPECT_TRUE(bar->isVisible());
  // The bar is 44 high and as wide as the page: on a page 600 high its top would be at 556.
  EXPECT_EQ(bar->geometry(), QRect(0, page->view()->height() - 44, page->view()->width(), 44));
  EXPECT_EQ(bar->tapView()->parentWidget(), page->view());
  // The bar lies over its dimming layer.
  const QObjectList children = page->view()->children();
  // Qt paints siblings in the order of the child list, so a higher index means the bar is drawn
  // above the layer.
  EXPECT_GT(children.indexOf(bar), children.indexOf(bar->tapView()));
  Screenshots::keep(window->grab().toImage(), QStringLiteral("posts-detail-comment-bar.png"));
}

// The dimming layer is a translucent black veil, whatever the page's own
// style sheet paints: the page shows through it, not a flat grey.
TEST_F(DetailPageTest, TheDimmingLayerLetsThePageShowThrough) {
  WXViewDetailController *page = openDetail(post(), 1, true);
  YMReplyInputView *bar = page->replyView();
  ASSERT_TRUE(bar);
  QWidget *dim = bar->tapView();
  ASSERT_TRUE(dim && dim->isVisible());
  QImage veil(dim->size(), QImage::Format_ARGB32);
  veil.fill(Qt::transparent);
  // Leaving out DrawWindowBackground keeps the inherited window background out of the picture, so
  // the alpha read below comes from what the layer itself paints.
  dim->render(&veil, QPoint(), QRegion(), QWidget::DrawChildren);
  const QColor at = veil.pixelColor(dim->width() / 2, dim->height() / 3);
  // The expected alpha is the constant scaled to 255, so 0.4 would give 102. The tolerance of 2
  // allows for rounding.
  EXPECT_NEAR(at.alpha(), qRound(YMReplyInputView::kDimAlpha * 255), 2) << "an opaque layer hides the page";
  EXPECT_LE(at.red() + at.green() + at.blue(), 6) << "black";
}

// Going back with the bar open takes the bar along: its "发表" cannot reach
// the page that is gone.
TEST_F(DetailPageTest, TheCommentBarGoesWithItsPage) {
  // QPointer turns null when its object is destroyed, so the test can see the deletion without
  // touching freed memory.
  QPointer<WXViewDetailController> page = openDetail(post(), 1, true);
  QPointer<YMReplyInputView> bar = page->replyView();
  ASSERT_TRUE(bar);
  bar->setText(QStringLiteral("写到一半"));
  hubNav->popViewController(false);
  // Deletion may be queued rather than done inside the pop, so several rounds run before the
  // pointers are checked.
  for (int i = 0; i < 3; ++i) settle();
  ASSERT_TRUE(page.isNull());
  // EXPECT rather than ASSERT, so that if the bar did survive, the click below still runs and
  // shows what it would do.
  EXPECT_TRUE(bar.isNull());
  if (bar) bar->sendButton()->click();  // under the sanitizer: the freed page is not called
  settle();
  EXPECT_TRUE(requestsTo(QStringLiteral("/API/AddSincerityRing_discuss")).isEmpty());
}

}  // namespace detailpage
