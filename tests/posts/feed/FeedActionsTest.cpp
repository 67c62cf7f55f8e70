// Likes, dislikes and deletes from the feed against a scripted host: the row
// changes at once for a like, when the reply comes for a dislike, and goes
// only when the host has deleted the post.
#include "../StatusPostPaths.h"
#include "FeedFixture.h"
#include "JsonText.h"
#include "NotificationCenter.h"
#include "StatusPostItem.h"
#include "WXViewController.h"

namespace feedactions {

using feedtest::envelope;

using namespace statuspostpaths;
// Performs likes, dislikes, deletes and a returning detail record on a real WXViewController and
// compares three views of the outcome: the raw records, the row bodies built from them and the
// requests the host received. Tests open the feed with openWith(), pick a row, act, and wait for a
// numbered request before checking. A reply can be refused, held back or, with this constant, cut
// off after the headers, which is a transport failure rather than a result code. Waits count
// requests from the start of the test, so the feed's opening load is number 1 and a refresh is
// number 2.
const TestHost::Reply kDropped{.fault = TestHost::Reply::Fault::CloseAfterHeaders};

// Entries are written oldest first; the row shows them in reverse, so A, B, C reads as C, B, A.
QString likers(const QList<std::pair<QString, QString>> &people) {
  QJsonArray list;
  for (const auto &[id, name] : people) list.append(QJsonObject{{"CRUID", id}, {"CRUName", name}});
  return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// "yl0" holds the likers and "yl13" the dislikers, both as JSON text. The dislike count is a
// QJsonValue so tests can send a number, a string or null.
QJsonObject post(int id, const QString &yl0 = "[]", const QString &yl13 = "[]", const QJsonValue &despise = 0,
                 const QString &author = QStringLiteral("1002417")) {
  return {{"ID", id},     {"Content", QStringLiteral("动态%1").arg(id)}, {"Imgs", ""},       {"fbz_ID", author},
          {"fbz_Name", "李娜"}, {"Time", "2026-12-13 09:10"},               {"qxState", 1},     {"yl0", yl0},
          {"yl9", "[]"},  {"yl13", yl13},                                {"Despise", despise}, {"HeadImg", QJsonValue::Null}};
}

std::string page(const QList<QJsonObject> &posts) {
  QJsonArray data;
  for (const QJsonObject &p : posts) data.append(p);
  return envelope(1, data);
}

// Gives the tests short readers for a row's record and body, and keeps the like, dislike and
// delete calls apart from other traffic.
class FeedActionsTest : public FeedFixture {
 protected:
  void SetUp() override {
    FeedFixture::SetUp();
    LoginManager::sharedManager()->setIsOver(true);
  }
  // The list must be scripted before the feed opens, because opening sends the first request.
  WXViewController *openWith(const QList<QJsonObject> &posts) {
    host.on(kListPath, {.body = page(posts)});
    WXViewController *vc =
        open(WXViewController::initWithWXControllerType(WXViewController::kCircleFriendsFeed, ""));
    EXPECT_TRUE(waitFor(kListPath, 1));
    return vc;
  }
  // Reads the raw record, while body() reads the laid-out row at the same index. An action has to
  // change both, so tests check the two separately.
  static QVariantMap record(WXViewController *vc, int row) { return vc->dataSource().at(row).toMap(); }
  static WFMessageBodyPtr body(WXViewController *vc, int row) { return vc->tableDataSource().at(row).messageBody(); }
  // Parses "yl0" anew on every call, so it reflects edits the feed has made to the record's text.
  static QStringList likerIds(WXViewController *vc, int row) {
    QStringList out;
    for (const QVariant &v : StatusPostItem::jsonList(record(vc, row).value("yl0")))
      out << v.toMap().value("CRUID").toString();
    return out;
  }
  // The actions sent, in order (the rows' avatar lookups and pictures go to the same host).
  QStringList paths() const {
    const QStringList actions{kLikePath, kUnlikePath, kDespisePath, kDeletePath};
    QStringList out;
    for (const TestHost::Request &r : host.requests())
      if (actions.contains(r.path)) out << r.path;
    return out;
  }
  // The settle() after the network falls quiet lets handlers of the last reply finish before rows
  // are read.
  [[nodiscard]] bool idle() {
    const bool ok = TestSupport::waitUntil([] { return networkIdle(); });
    settle();
    return ok;
  }
  // Checks the question before answering it. A failed ASSERT in here ends this helper but not the
  // calling test, which carries on with its next line.
  void confirm(const QString &button) {
    const QList<ui::AlertController *> alerts = ui::AlertController::visibleAlertControllers();
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(alerts.last()->message(), "确定删掉本条动态？");
    ASSERT_TRUE(alerts.last()->tapButton(button));
    settle();
  }
};

TEST_F(FeedActionsTest, LikeAndUnlikeRestoreTheNamePushedOutOfThatPost) {
  WXViewController *vc = openWith({post(1, likers({{"1", "A"}, {"2", "B"}, {"3", "C"}})),
                                   post(2, likers({{"4", "D"}, {"5", "E"}, {"6", "F"}}))});
  // Three names fill the row's like line, so a further like has to push one out.
  ASSERT_EQ(body(vc, 0)->posterFavour, (QStringList{"C", "B", "A"}));
  vc->setSelectedRow(0);
  // addLike() is a toggle. Here it drops C from the front and puts the member at the end of the
  // names, while the record keeps all three likers and gains a fourth.
  vc->addLike();
  EXPECT_EQ(body(vc, 0)->posterFavour, (QStringList{"B", "A", "张伟"}));
  EXPECT_TRUE(body(vc, 0)->isFavour);
  EXPECT_TRUE(vc->tableDataSource().at(0).hasFavour);
  EXPECT_EQ(likerIds(vc, 0), (QStringList{"1", "2", "3", "100231"}));
  // The pushed-out name is kept per post id, so that an unlike can put it back.
  EXPECT_EQ(vc->lastFaver("1"), "C");
  // Waits for the second of the two calls; once it has arrived the like has been sent too, so
  // value(0) below finds it.
  ASSERT_TRUE(waitFor(kDespisePath, 1));
  const TestHost::Request like = requestsTo(kLikePath).value(0);
  EXPECT_EQ(like.form("srID"), "1");
  EXPECT_EQ(like.form("CRUID"), "100231");
  EXPECT_EQ(like.form("CRUName"), "张伟");
  EXPECT_EQ(like.form("sState"), "1");
  // The withdrawal of a dislike follows the like's completion.
  EXPECT_EQ(paths(), (QStringList{kLikePath, kDespisePath}));
  // Type "2" withdraws a dislike and type "1" gives one. The withdrawal is sent even though this
  // post had no dislike.
  EXPECT_EQ(requestsTo(kDespisePath).value(0).form("type"), "2");

  // A like on another crowded post keeps its own pushed-out name.
  vc->setSelectedRow(1);
  vc->addLike();
  EXPECT_EQ(vc->lastFaver("2"), "F");
  vc->setSelectedRow(0);
  // The second call on this post is an unlike: the member's name goes and C returns to the front,
  // not the F that post 2 lost in between.
  vc->addLike();
  EXPECT_EQ(body(vc, 0)->posterFavour, (QStringList{"C", "B", "A"}));
  EXPECT_FALSE(body(vc, 0)->isFavour);
  EXPECT_EQ(likerIds(vc, 0), (QStringList{"1", "2", "3"}));
  ASSERT_TRUE(waitFor(kUnlikePath, 1));
  EXPECT_EQ(requestsTo(kUnlikePath).value(0).form("id"), "1");
  EXPECT_EQ(requestsTo(kUnlikePath).value(0).form("cruid"), "100231");
  // The counter line reads the record as changed.
  EXPECT_EQ(vc->getZandPLNumberStr(record(vc, 1)), "赞:4 | 评论:0");
}

TEST_F(FeedActionsTest, UnlikeTakesOnlyTheMembersOwnEntry) {
  // Another member of the same name liked first.
  WXViewController *vc = openWith({post(1, likers({{"999", "张伟"}, {"100231", "张伟"}}))});
  ASSERT_TRUE(body(vc, 0)->isFavour);
  vc->setSelectedRow(0);
  // The post already counts as liked, so this call is an unlike. Matching by name would also
  // remove member 999, or remove that entry instead.
  vc->addLike();
  EXPECT_EQ(likerIds(vc, 0), QStringList{"999"});
  EXPECT_EQ(body(vc, 0)->posterFavour, QStringList{"张伟"});
  // An id that reads as the same number is someone else.
  vc->addLike();
  EXPECT_EQ(likerIds(vc, 0), (QStringList{"999", "100231"}));
}

TEST_F(FeedActionsTest, LikeOfADislikedPostWithdrawsTheDislike) {
  const QString mine = R"([{"CRUID":"100231"}])";
  // With its leading zero this equals the member's id as a number but not as text. Ids must be
  // compared as text, so the second post does not count as disliked.
  const QString nearlyMine = R"([{"CRUID":"0100231"}])";
  // The counts arrive as "3", 3 and null, covering the forms a record can have here.
  WXViewController *vc = openWith({post(1, "[]", mine, "3"), post(2, "[]", nearlyMine, 3), post(3, "[]", mine, QJsonValue::Null)});
  ASSERT_TRUE(body(vc, 0)->isSteped);
  ASSERT_FALSE(body(vc, 1)->isSteped);
  for (int row : {0, 1, 2}) {
    vc->setSelectedRow(row);
    vc->addLike();
  }
  // The member's own dislike is taken off at once, 3 becoming 2, and the new count is stored as
  // text.
  EXPECT_EQ(record(vc, 0).value("Despise").toString(), "2");
  EXPECT_FALSE(body(vc, 0)->isSteped);
  EXPECT_EQ(record(vc, 1).value("Despise").toInt(), 3);
  // A count never goes below nothing.
  EXPECT_EQ(record(vc, 2).value("Despise").toString(), "0");
  // Three likes give three withdrawals, including the one for the post the member had not
  // disliked.
  ASSERT_TRUE(waitFor(kDespisePath, 3));
  for (const TestHost::Request &r : requestsTo(kDespisePath)) EXPECT_EQ(r.form("type"), "2");
}

TEST_F(FeedActionsTest, DislikeRepliesChangeOnlyWhatTheHostAccepted) {
  WXViewController *vc = openWith({post(1, likers({{"100231", "张伟"}, {"7", "赵六"}}), "[]", 4), post(2)});
  struct Case {
    int result;
    QString hint;
  };
  // -404 and -25 have their own hints, while 0 changes nothing and shows none of these texts.
  for (const Case &c : {Case{-404, "没有找到对象"}, Case{-25, "今天已经踩过五次,不能再踩啦"}, Case{0, ""}}) {
    host.on(kDespisePath, {.body = envelope(c.result, QJsonValue::Null)});
    vc->setSelectedRow(0);
    vc->stepAction();
    ASSERT_TRUE(idle());
    EXPECT_EQ(hints().contains(c.hint), !c.hint.isEmpty()) << c.result;
    EXPECT_FALSE(hints().contains("已踩")) << c.result;
    // Unlike a like, a dislike waits for the host, so after a refusal the flag, the count of 4 and
    // the member's like must all be as before.
    EXPECT_FALSE(body(vc, 0)->isSteped);
    EXPECT_EQ(record(vc, 0).value("Despise").toInt(), 4);
    EXPECT_EQ(likerIds(vc, 0), (QStringList{"100231", "7"}));
  }
  EXPECT_TRUE(requestsTo(kUnlikePath).isEmpty());
  host.on(kDespisePath, {.body = envelope(1, QJsonValue::Null)});
  vc->stepAction();
  // The unlike is sent once the dislike is accepted, so its arrival shows that the success path
  // has run.
  ASSERT_TRUE(waitFor(kUnlikePath, 1));
  EXPECT_EQ(requestsTo(kDespisePath).last().form("type"), "1");
  EXPECT_EQ(requestsTo(kDespisePath).last().form("srID"), "1");
  EXPECT_TRUE(body(vc, 0)->isSteped);
  // The member is told the dislike went through.
  EXPECT_TRUE(hints().contains("已踩"));
  EXPECT_FALSE(body(vc, 0)->isFavour);
  // 4 becomes 5, and the member's like is dropped in the same step, leaving 赵六 as the one liker.
  EXPECT_EQ(record(vc, 0).value("Despise").toString(), "5");
  EXPECT_EQ(likerIds(vc, 0), QStringList{"7"});
  EXPECT_EQ(body(vc, 0)->posterFavour, QStringList{"赵六"});
  // In the circle feed five dislikes show.
  EXPECT_EQ(vc->getZandPLNumberStr(record(vc, 0)), "赞:1 | 评论:0 | 踩:5");
  // Withdrawn.
  vc->stepAction();
  // Three refused dislikes, one accepted and this withdrawal make five requests.
  ASSERT_TRUE(waitFor(kDespisePath, 5));
  EXPECT_EQ(requestsTo(kDespisePath).last().form("type"), "2");
  EXPECT_FALSE(body(vc, 0)->isSteped);
  EXPECT_TRUE(hints().contains("已取消踩"));
  EXPECT_EQ(record(vc, 0).value("Despise").toString(), "4");
}

TEST_F(FeedActionsTest, ADislikeReplyLandsOnItsOwnPostAfterTheListChanged) {
  WXViewController *vc = openWith({post(1), post(2)});
  // Held: the dislike's reply comes only after the list has changed.
  host.on(kDespisePath, {.body = envelope(1, QJsonValue::Null), .hold = true});
  // The held dislike would otherwise count as open traffic and keep waits for a quiet network from
  // ending while the list is refreshed.
  idleIgnores = host.url(kDespisePath.mid(1));
  vc->setSelectedRow(0);
  vc->stepAction();
  ASSERT_TRUE(host.waitForHeld(1));
  // Meanwhile the list is refreshed: post 1 has moved to the second row.
  host.on(kListPath, {.body = page({post(3), post(1)})});
  vc->tableviewRefeshData();
  ASSERT_TRUE(waitFor(kListPath, 2));
  host.release();
  ASSERT_TRUE(idle());
  // The dislike is left out of the idle check, so the row itself is polled until the reply has
  // been applied.
  ASSERT_TRUE(TestSupport::waitUntil([&] { settle(); return body(vc, 1)->isSteped; }));
  // Row 0 was selected when the dislike was sent but now holds post 3. The reply must be matched
  // by post id, so post 1 in row 1 takes the change from 0 to 1.
  EXPECT_FALSE(body(vc, 0)->isSteped);
  EXPECT_EQ(record(vc, 0).value("Despise").toInt(), 0);
  EXPECT_EQ(record(vc, 1).value("Despise").toString(), "1");

  // A post no longer listed is left alone.
  vc->setSelectedRow(0);
  // Now post 3 is disliked, and the next list holds post 4 alone. The late reply finds no match
  // and must not fall back to row 0.
  vc->stepAction();
  ASSERT_TRUE(host.waitForHeld(1));
  host.on(kListPath, {.body = page({post(4)})});
  vc->tableviewRefeshData();
  ASSERT_TRUE(waitFor(kListPath, 3));
  host.release();
  ASSERT_TRUE(idle());
  EXPECT_EQ(requestsTo(kDespisePath).size(), 2);
  EXPECT_FALSE(body(vc, 0)->isSteped);
  EXPECT_EQ(vc->dataSource().size(), 1);
}

TEST_F(FeedActionsTest, DeletingAnOwnPostGoesOnlyWhenTheHostDeletedIt) {
  WXViewController *vc = openWith({post(1, "[]", "[]", 0, "100231"), post(2)});
  int deleted = 0;
  QObject guard;
  // Counts deletions announced to the rest of the app. The lambda holds a reference to a local
  // variable, which is why the observer is removed at the end.
  NotificationCenter::defaultCenter().addObserver(&guard, QStringLiteral("didDeleteState"), [&](const Notification &) { ++deleted; });

  // "不" sends nothing.
  vc->didDeleteStateWithStamp(0);
  settle();
  confirm("不");
  EXPECT_TRUE(requestsTo(kDeletePath).isEmpty());

  // The host answers but refuses: the post stays, no success is claimed and the view takes input
  // again.
  host.on(kDeletePath, {.body = envelope(0, QJsonValue::Null)});
  vc->didDeleteStateWithStamp(0);
  settle();
  confirm("好的");
  ASSERT_TRUE(waitFor(kDeletePath, 1));
  EXPECT_EQ(requestsTo(kDeletePath).value(0).form("ID"), "1");
  EXPECT_EQ(vc->dataSource().size(), 2);
  EXPECT_FALSE(hints().contains("删除成功"));
  EXPECT_TRUE(vc->view()->isEnabled());

  // Here no usable answer arrives at all, and the member is told that the delete failed.
  host.on(kDeletePath, kDropped);
  vc->didDeleteStateWithStamp(0);
  settle();
  confirm("好的");
  ASSERT_TRUE(waitFor(kDeletePath, 2));
  EXPECT_TRUE(hints().contains("删除失败"));
  EXPECT_EQ(vc->dataSource().size(), 2);
  EXPECT_TRUE(vc->view()->isEnabled());
  // Neither the refusal nor the lost connection may announce a deletion, since listeners would
  // then drop a post that still exists.
  EXPECT_EQ(deleted, 0);

  host.on(kDeletePath, {.body = envelope(1, QJsonValue::Null)});
  // Scripted before the delete is confirmed, because the deletion notice makes the feed reload
  // straight away.
  host.on(kListPath, {.body = page({post(2)})});
  vc->didDeleteStateWithStamp(0);
  settle();
  confirm("好的");
  ASSERT_TRUE(waitFor(kDeletePath, 3));
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(hints().contains("删除成功"));
  // Records, rows and contents are lists kept in step by index. All three must lose the entry, or
  // later rows would pair one post's record with another's body.
  ASSERT_EQ(vc->dataSource().size(), 1);
  EXPECT_EQ(record(vc, 0).value("ID").toInt(), 2);
  EXPECT_EQ(vc->tableDataSource().size(), 1);
  EXPECT_EQ(vc->contentDataSource().size(), 1);
  // The notification refreshes the feed as well.
  ASSERT_TRUE(waitFor(kListPath, 2));
  NotificationCenter::defaultCenter().removeObserver(&guard);
}

// The detail page's record goes back to its own post's row, wherever the
// list has moved it since the page opened.
TEST_F(FeedActionsTest, TheDetailsRecordReturnsToItsOwnPostsRow) {
  WXViewController *vc = openWith({post(1), post(2)});
  vc->setSelectedRow(0);  // the row post 1 was opened from
  host.on(kListPath, {.body = page({post(3), post(1)})});
  vc->tableviewRefeshData();
  ASSERT_TRUE(waitFor(kListPath, 2));
  // A copy of post 1's record from its new place; changing it leaves the feed alone until it is
  // handed back.
  QVariantMap back = record(vc, 1);
  back.insert("Despise", "7");
  // The selected row is still 0, which now shows post 3. The record must go by its ID to row 1, or
  // it would overwrite the wrong post.
  vc->shouldRefreshWithData(back);
  EXPECT_EQ(record(vc, 0).value("ID").toInt(), 3);
  EXPECT_EQ(record(vc, 0).value("Despise").toInt(), 0);
  EXPECT_EQ(record(vc, 1).value("ID").toInt(), 1);
  EXPECT_EQ(record(vc, 1).value("Despise").toString(), "7");

  // A post no longer listed changes no row.
  QVariantMap gone = back;
  // No listed post has ID 9, so the record must be dropped rather than added or written to the
  // selected row.
  gone.insert("ID", 9);
  vc->shouldRefreshWithData(gone);
  EXPECT_EQ(record(vc, 0).value("ID").toInt(), 3);
  EXPECT_EQ(record(vc, 1).value("ID").toInt(), 1);
  EXPECT_EQ(vc->dataSource().size(), 2);
}

}  // namespace feedactions
