// What the member does on the post detail page against a scripted host:
// like and unlike with the record the feed is handed, dislikes and their
// refusals, comments and replies with their checks and a lost send, deleting
// a comment and the post, the report, and a long paste into the comment bar.
#include <QApplication>
#include <QClipboard>
#include <QTextEdit>

#include "../StatusPostPaths.h"
#include "HubPageFixture.h"
#include "ListInSight.h"
#include "NotificationCenter.h"
#include "ReportTableView.h"
#include "StatusPostItem.h"
#include "WXViewDetailController.h"
#include "YMReplyInputView.h"

namespace detailactions {

using hubpagetest::envelope;

using namespace statuspostpaths;
const QString kReportPath = QStringLiteral("/API/ReportInfo");
const TestHost::Reply kDropped{.fault = TestHost::Reply::Fault::CloseAfterHeaders};

QString jsonText(const QJsonArray &list) { return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)); }

QJsonArray likers(const QList<std::pair<QString, QString>> &people) {
  QJsonArray list;
  for (const auto &[id, name] : people) list.append(QJsonObject{{"CRUID", id}, {"CRUName", name}});
  return list;
}

QJsonObject comment(int id, const QString &writerId, const QString &writer) {
  return {{"ID", id}, {"discussContent", "好"}, {"DiscussCRUID", writerId}, {"DiscussCRUName", writer},
          {"byDiscussCRUID", QJsonValue::Null}, {"byDiscussCRUName", QJsonValue::Null}, {"yl1", QJsonValue::Null}};
}

QJsonObject post(const QString &author, const QJsonArray &yl0 = {}, const QJsonArray &yl13 = {}, const QJsonValue &despise = 0,
                 const QJsonArray &yl9 = {}) {
  return {{"ID", 501},        {"Content", "今天天气不错"}, {"Imgs", ""},           {"fbz_ID", author},
          {"fbz_Name", "李娜"}, {"Time", "2026-12-13 09:10"}, {"qxState", 1},         {"yl0", jsonText(yl0)},
          {"yl9", jsonText(yl9)}, {"yl13", jsonText(yl13)},   {"Despise", despise},  {"HeadImg", QJsonValue::Null}};
}

// Records what the page hands its opener.
struct Opener : WXViewDetailControllerDelegate {
  QList<QVariantMap> records;
  void shouldRefreshWithData(const QVariantMap &record) override { records << record; }
};

class DetailActionsTest : public HubPageFixture {
 protected:
  void SetUp() override {
    HubPageFixture::SetUp();
    LoginManager::sharedManager()->setIsOver(true);
    NotificationCenter::defaultCenter().addObserver(&observer, "shuoShuoActionChanged", [this](const Notification &) { ++changed; });
    NotificationCenter::defaultCenter().addObserver(&observer, "didDeleteState", [this](const Notification &) { ++deleted; });
  }
  void TearDown() override {
    NotificationCenter::defaultCenter().removeObserver(&observer);
    HubPageFixture::TearDown();
  }
  WXViewDetailController *openDetail(const QJsonObject &record, int kind = 1) {
    host.on(kListPath, {.body = envelope(1, record)});
    WXViewDetailController *page = WXViewDetailController::initWithID("501", kind, false);
    page->setDelegate(&opener);
    open(page);
    EXPECT_TRUE(waitFor(kListPath, 1));
    EXPECT_TRUE(settleLayout(page));
    return page;
  }
  [[nodiscard]] bool settleLayout(WXViewDetailController *page) {
    const bool ok = TestSupport::waitUntil([&] {
      settle();
      return !page->isBusy();
    });
    settle();
    return ok;
  }
  [[nodiscard]] bool idle() {
    const bool ok = TestSupport::waitUntil([] { return networkIdle(); });
    settle();
    return ok;
  }
  static WFMessageBodyPtr body(WXViewDetailController *page) { return page->tableDataSource().at(0).messageBody(); }
  static QStringList likerIds(const QVariantMap &record) {
    QStringList out;
    for (const QVariant &v : StatusPostItem::jsonList(record.value("yl0"))) out << v.toMap().value("CRUID").toString();
    return out;
  }
  ui::AlertController *lastAlert() {
    const QList<ui::AlertController *> alerts = ui::AlertController::visibleAlertControllers();
    return alerts.isEmpty() ? nullptr : alerts.last();
  }

  QObject observer;
  Opener opener;
  int changed = 0;
  int deleted = 0;
};

TEST_F(DetailActionsTest, LikeAndUnlikeChangeTheNamesAndTheRecordTheFeedGets) {
  host.on(kDespisePath, {.body = envelope(1, QJsonValue::Null)});
  host.on(kLikePath, {.body = envelope(1, QJsonValue::Null)});
  host.on(kUnlikePath, {.body = envelope(1, QJsonValue::Null)});
  WXViewDetailController *page = openDetail(post("1002417", likers({{"1", "A"}, {"2", "B"}, {"3", "C"}})));
  ASSERT_EQ(body(page)->posterFavour, (QStringList{"C", "B", "A"}));
  page->addLike();
  EXPECT_EQ(body(page)->posterFavour, (QStringList{"C", "B", "A", "张伟"}));
  EXPECT_TRUE(page->tableDataSource().at(0).hasFavour);
  ASSERT_FALSE(opener.records.isEmpty());
  EXPECT_EQ(likerIds(opener.records.last()), (QStringList{"1", "2", "3", "100231"}));
  // The like, then the withdrawal of a dislike; both through, so the page reloads
  // the post and the feed hears of it.
  ASSERT_TRUE(waitFor(kListPath, 2));
  const TestHost::Request like = requestsTo(kLikePath).value(0);
  EXPECT_EQ(like.form("srID"), "501");
  EXPECT_EQ(like.form("CRUID"), "100231");
  EXPECT_EQ(like.form("CRUName"), "张伟");
  EXPECT_EQ(requestsTo(kDespisePath).value(0).form("type"), "2");
  EXPECT_EQ(changed, 1);
  ASSERT_TRUE(settleLayout(page));

  // The host's reply still names three likers: unliking what it shows.
  host.on(kListPath, {.body = envelope(1, post("1002417", likers({{"1", "A"}, {"100231", "张伟"}})))});
  page->tableviewRefeshData();
  ASSERT_TRUE(waitFor(kListPath, 3));
  ASSERT_TRUE(settleLayout(page));
  ASSERT_TRUE(body(page)->isFavour);
  page->addLike();
  EXPECT_EQ(body(page)->posterFavour, QStringList{"A"});
  EXPECT_EQ(likerIds(opener.records.last()), QStringList{"1"});
  ASSERT_TRUE(waitFor(kUnlikePath, 1));
  EXPECT_EQ(requestsTo(kUnlikePath).value(0).form("id"), "501");
  EXPECT_EQ(changed, 2);
}

TEST_F(DetailActionsTest, ALikeWhoseWithdrawalFailsTellsTheOpener) {
  host.on(kDespisePath, kDropped);
  WXViewDetailController *page = openDetail(post("1002417", {}, likers({{"100231", ""}}), "3"));
  ASSERT_TRUE(body(page)->isSteped);
  page->addLike();
  // The dislike goes with the like.
  EXPECT_FALSE(body(page)->isSteped);
  EXPECT_EQ(page->dataSource().value("Despise").toString(), "2");
  const int told = opener.records.size();
  ASSERT_TRUE(waitFor(kDespisePath, 1));
  EXPECT_EQ(opener.records.size(), told + 1);
  EXPECT_EQ(requestsTo(kListPath).size(), 1);
  EXPECT_EQ(changed, 0);
}

TEST_F(DetailActionsTest, DislikeRefusalsAndSuccess) {
  struct Case {
    int result;
    QString hint;
    bool changes;
  };
  const QList<Case> cases{{-404, "没有找到对象", false}, {-25, "今天已经踩过五次,不能再踩啦", false}, {0, "", false}, {1, "", true}};
  for (const Case &c : cases) {
    host.clearRequests();
    host.on(kDespisePath, {.body = envelope(c.result, QJsonValue::Null)});
    WXViewDetailController *page = openDetail(post("1002417", likers({{"100231", "张伟"}, {"2", "B"}}), {}, 4));
    ASSERT_TRUE(body(page)->isFavour);
    page->stepAction();
    ASSERT_TRUE(waitFor(kDespisePath, 1));
    EXPECT_EQ(requestsTo(kDespisePath).value(0).form("type"), "1");
    if (!c.hint.isEmpty()) EXPECT_TRUE(hints().contains(c.hint)) << c.result;
    EXPECT_EQ(body(page)->isSteped, c.changes) << c.result;
    if (c.changes) {
      // A dislike takes the member's like away, here and at the host.
      EXPECT_FALSE(body(page)->isFavour);
      EXPECT_EQ(body(page)->posterFavour, QStringList{"B"});
      EXPECT_EQ(likerIds(page->dataSource()), QStringList{"2"});
      EXPECT_EQ(page->dataSource().value("Despise").toString(), "5");
      ASSERT_TRUE(waitFor(kUnlikePath, 1));
      EXPECT_EQ(changed, 1);
    } else {
      EXPECT_EQ(page->dataSource().value("Despise").toInt(), 4);
    }
    hubNav->popViewController(false);
    settle();
  }
}

TEST_F(DetailActionsTest, CommentChecksAndParameters) {
  host.on(kCommentPath, {.body = envelope(1, 9)});
  WXViewDetailController *page = openDetail(post("1002417", {}, {}, 0, {comment(11, "1002417", "李娜")}));
  struct Case {
    QString text;
    QString hint;  // empty: sent
  };
  const QList<Case> cases{{"   ", "评论内容不能全为空格"},
                          {"", "评论内容不能全为空格"},
                          {"\n \n", "评论内容不能全为空格"},
                          {QString(121, QChar(u'字')), "评论不能超过120字"},
                          {QString(120, QChar(u'字')), ""},
                          {" 好", ""}};
  int sent = 0;
  for (const Case &c : cases) {
    page->YMReplyInputWithReply(c.text, 0);
    if (c.hint.isEmpty()) {
      ASSERT_TRUE(waitFor(kCommentPath, ++sent));
      EXPECT_EQ(requestsTo(kCommentPath).last().form("discussContent"), c.text);
    } else {
      EXPECT_TRUE(hints().contains(c.hint)) << c.text.size();
      settle();
      EXPECT_EQ(requestsTo(kCommentPath).size(), sent);
    }
  }
  const TestHost::Request r = requestsTo(kCommentPath).first();
  EXPECT_EQ(r.form("srID"), "501");
  EXPECT_EQ(r.form("DiscussType"), "1");
  EXPECT_EQ(r.form("yl1"), "");
  EXPECT_EQ(r.form("byDiscussCRUID"), "");
  EXPECT_EQ(r.form("DiscussCRUID"), "100231");
  EXPECT_EQ(r.form("DiscussCRUName"), "张伟");
  EXPECT_EQ(r.form("sState"), "1");
  // Every good send reloads the post and tells the feed.
  EXPECT_EQ(changed, 2);

  // A tap on another's comment opens the bar for a reply to it.
  page->clickRichText(0, 0);
  ASSERT_TRUE(page->replyView());
  EXPECT_EQ(page->replyIndex(), 0);
  page->YMReplyInputWithReply("回复你", 0);
  ASSERT_TRUE(waitFor(kCommentPath, ++sent));
  const TestHost::Request reply = requestsTo(kCommentPath).last();
  EXPECT_EQ(reply.form("DiscussType"), "2");
  EXPECT_EQ(reply.form("yl1"), "11");
  EXPECT_EQ(reply.form("byDiscussCRUID"), "1002417");
  EXPECT_EQ(reply.form("byDiscussCRUName"), "李娜");
}

// A refusal says why in the host's words; a lost request, or a refusal
// without words, that the comment did not go.
TEST_F(DetailActionsTest, ALostOrRefusedCommentOpensTheBarAgainWithItsText) {
  struct Case {
    TestHost::Reply fail;
    QString hint;
  };
  const QString gone = QStringLiteral("该动态已被删除或不再对你可见");
  const Case cases[] = {
      {kDropped, "评论发送失败"},
      {{.body = envelope(-404, QJsonValue::Null)}, "评论发送失败"},
      {{.body = envelope(-300, QJsonValue::Null, {{"Message", gone}})}, gone},
      {{.body = envelope(-404, QJsonValue::Null, {{"Message", " "}})}, "评论发送失败"},
  };
  for (const Case &c : cases) {
    TestHost::Reply fail = c.fail;
    host.clearRequests();
    // Held until the bar is seen closed: a quick answer would open it again first.
    fail.hold = true;
    host.on(kCommentPath, fail);
    WXViewDetailController *page = openDetail(post("1002417"));
    page->replyMessage();
    ASSERT_TRUE(page->replyView());
    page->replyView()->setText("写了很久的评论");
    page->replyView()->sendAction();
    settle();
    EXPECT_FALSE(page->replyView());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kCommentPath).size() == 1; }, kWaitMs));
    host.release();
    ASSERT_TRUE(waitFor(kCommentPath, 1));
    EXPECT_EQ(hints(), QStringList{c.hint});
    ASSERT_TRUE(page->replyView());
    EXPECT_EQ(page->replyView()->text(), "写了很久的评论");
    EXPECT_EQ(changed, 0);
    hubNav->popViewController(false);
    settle();
  }
}

TEST_F(DetailActionsTest, OwnCommentsAreKnownByIdAndDeleted) {
  host.on(kDeleteCommentPath, {.body = envelope(1, QJsonValue::Null)});
  // Another member with the member's name, then the member's own comment.
  WXViewDetailController *page =
      openDetail(post("1002417", {}, {}, 0, {comment(21, "999", "张伟"), comment(22, "100231", "张伟")}));
  page->clickRichText(0, 0);
  EXPECT_FALSE(lastAlert());
  EXPECT_TRUE(page->replyView());
  page->replyView()->disappear();
  settle();
  // Long press on another's post opens nothing.
  page->longClickRichText(0, 0);
  EXPECT_FALSE(lastAlert());

  page->clickRichText(0, 1);
  ui::AlertController *sheet = lastAlert();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "删除评论？");
  ASSERT_TRUE(sheet->tapButton("确定"));
  settle();
  EXPECT_EQ(page->replyIndex(), -1);
  EXPECT_EQ(body(page)->posterReplies.size(), 1);
  ASSERT_TRUE(waitFor(kDeleteCommentPath, 1));
  EXPECT_EQ(requestsTo(kDeleteCommentPath).value(0).form("id"), "22");
  ASSERT_TRUE(waitFor(kListPath, 2));
  EXPECT_EQ(changed, 1);
}

TEST_F(DetailActionsTest, LongPressOnTheOwnPostOffersDelete) {
  WXViewDetailController *page = openDetail(post("100231", {}, {}, 0, {comment(21, "999", "王五")}), 3);
  page->longClickRichText(0, 0);
  ui::AlertController *sheet = lastAlert();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "删除评论？");
  ASSERT_TRUE(sheet->tapButton("取消"));
  settle();
  EXPECT_EQ(body(page)->posterReplies.size(), 1);
  EXPECT_TRUE(requestsTo(kDeleteCommentPath).isEmpty());
}

TEST_F(DetailActionsTest, DeletingThePostPopsThePage) {
  host.on(kDeletePath, {.body = envelope(1, QJsonValue::Null)});
  WXViewDetailController *page = openDetail(post("100231"), 3);
  page->didDeleteStateWithStamp(0);
  ASSERT_TRUE(lastAlert());
  EXPECT_EQ(lastAlert()->message(), "确定删掉本条动态？");
  ASSERT_TRUE(lastAlert()->tapButton(lastAlert()->actions().first().title()));
  ASSERT_TRUE(waitFor(kDeletePath, 1));
  EXPECT_EQ(requestsTo(kDeletePath).value(0).form("ID"), "501");
  EXPECT_EQ(deleted, 1);
  EXPECT_NE(top(), page);
}

TEST_F(DetailActionsTest, AFailedDeleteKeepsThePage) {
  host.on(kDeletePath, kDropped);
  WXViewDetailController *page = openDetail(post("100231"), 3);
  page->didDeleteStateWithStamp(0);
  ASSERT_TRUE(lastAlert()->tapButton(lastAlert()->actions().first().title()));
  ASSERT_TRUE(waitFor(kDeletePath, 1));
  EXPECT_TRUE(hints().contains("删除失败"));
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(top(), page);
  EXPECT_TRUE(page->view()->isEnabled());
}

TEST_F(DetailActionsTest, ReportSendsTheReasonForThisPost) {
  host.on(kReportPath, {.body = envelope(1, QJsonValue::Null)});
  WXViewDetailController *page = openDetail(post("1002417"));
  page->JBButtonPressed();
  settle();
  EXPECT_TRUE(page->backgroundView()->isVisible());
  page->okButtonPressedWithSelectedRow(2);
  ASSERT_TRUE(waitFor(kReportPath, 1));
  const TestHost::Request r = requestsTo(kReportPath).value(0);
  EXPECT_EQ(r.form("type"), "3");
  EXPECT_EQ(r.form("ztType"), "3");
  EXPECT_EQ(r.form("ztID"), "501");
  EXPECT_EQ(r.form("cruid"), "100231");
  EXPECT_EQ(r.form("content"), "");
  EXPECT_FALSE(page->backgroundView()->isVisible());
}

// The panel is placed from the page's own size: below its bottom at rest,
// against it when shown (the page starts under the 64-point bar).
TEST_F(DetailActionsTest, ReportPanelFollowsThePagesSize) {
  WXViewDetailController *page = openDetail(post("1002417"));
  page->view()->resize(320, 568 - 64);
  EXPECT_EQ(page->reportRestFrame(), QRect(10, 568 - 64, 300, 226));
  EXPECT_EQ(page->reportShownFrame(), QRect(10, 568 - 226 - 64, 300, 226));
}


// A reply answers the comment the member tapped, as it was shown: here after
// the member's own comment above it went locally, its deletion not yet
// answered (the post not yet reloaded).
TEST_F(DetailActionsTest, AReplyAnswersTheTappedCommentAfterALocalDelete) {
  host.on(kDeleteCommentPath, {.body = envelope(1, QJsonValue::Null), .hold = true});
  host.on(kCommentPath, {.body = envelope(1, 9)});
  WXViewDetailController *page =
      openDetail(post("1002417", {}, {}, 0, {comment(31, "100231", "张伟"), comment(32, "10025839", "王五")}));
  page->clickRichText(0, 0);
  ui::AlertController *sheet = lastAlert();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(sheet->tapButton("确定"));
  settle();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kDeleteCommentPath).size() == 1; }, kWaitMs));
  const QList<WFReplyBody> &shown = page->tableDataSource().at(0).messageBody()->posterReplies;
  ASSERT_EQ(shown.size(), 1);
  ASSERT_EQ(shown.at(0).ID, "32");

  page->clickRichText(0, 0);  // 王五's comment, now the first shown
  ASSERT_TRUE(page->replyView());
  page->replyView()->setText("回复王五");
  page->replyView()->sendAction();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kCommentPath).size() == 1; }, kWaitMs));
  const TestHost::Request r = requestsTo(kCommentPath).first();
  EXPECT_EQ(r.form("yl1"), "32");
  EXPECT_EQ(r.form("byDiscussCRUID"), "10025839");
  EXPECT_EQ(r.form("byDiscussCRUName"), "王五");
  EXPECT_EQ(r.form("DiscussType"), "2");
  host.release();
  ASSERT_TRUE(waitFor(kCommentPath, 1));
}

// A long paste into the comment bar: the bar stops at its height and the
// text at 120 characters, which it says; cleared, it is one line again.
TEST_F(DetailActionsTest, ALongPasteStopsAtTheLimitAndSaysIt) {
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  WXViewDetailController *page = openDetail(post("1002417"));
  page->replyMessage();
  settle();
  YMReplyInputView *bar = page->replyView();
  ASSERT_TRUE(bar);
  bar->textView()->setFocus(Qt::MouseFocusReason);
  QCoreApplication::processEvents();
  const int resting = bar->height();
  listinsight::commitText(bar->textView(), "开头");
  QApplication::clipboard()->setText(QString(5000, QChar(u'长')));
  bar->textView()->paste();
  settle();

  EXPECT_EQ(bar->text().size(), 120);
  EXPECT_TRUE(bar->text().startsWith("开头"));
  EXPECT_TRUE(hints().contains("最多120字啦"));
  EXPECT_LE(bar->height(), YMReplyInputView::kMaxHeight);
  EXPECT_TRUE(bar->rect().contains(bar->sendButton()->geometry()));
  EXPECT_LE(bar->mapTo(window.get(), QPoint(0, bar->height())).y(), window->height());

  QTest::keyClick(bar->textView(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(bar->textView(), Qt::Key_Delete);
  settle();
  EXPECT_EQ(bar->text(), "");
  EXPECT_EQ(bar->height(), resting);
}

}  // namespace detailactions
