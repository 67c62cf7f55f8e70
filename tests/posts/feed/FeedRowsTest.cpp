// The feed's rows: badges, the follow button and the kind label of each
// row, the taps that leave the row (text, comment, avatar, liker name,
// pictures) and the operation pop-up over a row.
#include <QTest>

#include "FeedFixture.h"
#include "FollowedIdList.h"
#include "PersonShowDetailViewController.h"
#include "WFActionSheet.h"
#include "WFPopView.h"
#include "WXViewController.h"
#include "WXViewDetailController.h"
#include "YMTableViewCell.h"

namespace feedrows {

using feedtest::envelope;

const QString kListPath = QStringLiteral("/api/ViewData/GetSincerityRings_All");

QJsonObject post(int id, const QString &author, const QJsonObject &extra = {}) {
  QJsonObject p{{"ID", id},          {"Content", QStringLiteral("动态%1").arg(id)}, {"Imgs", ""},
                {"fbz_ID", author},  {"fbz_Name", "李娜"},                          {"Time", "2026-12-13 09:10"},
                {"qxState", 1},      {"yl0", "[]"},                                 {"yl9", "[]"},
                {"yl13", "[]"},      {"Despise", 0},                                {"HeadImg", QJsonValue::Null}};
  for (auto it = extra.begin(); it != extra.end(); ++it) p.insert(it.key(), it.value());
  return p;
}

class FeedRowsTest : public FeedFixture {
 protected:
  WXViewController *openKind(int kind, const QList<QJsonObject> &posts, const QString &cruid = "") {
    QJsonArray data;
    for (const QJsonObject &p : posts) data.append(p);
    host.on(kListPath, {.body = envelope(1, data)});
    WXViewController *vc = open(WXViewController::initWithWXControllerType(kind, cruid));
    EXPECT_TRUE(waitFor(kListPath, 1));
    return vc;
  }
  static YMTableViewCell *cell(WXViewController *vc, int row) {
    return static_cast<YMTableViewCell *>(vc->cellForRowAtIndexPath(vc->mainTable(), {0, row}));
  }
  static QStringList badges(YMTableViewCell *c) {
    QStringList out;
    for (int i = 0; i < 4; ++i) out << c->button(i)->property("imageName").toString();
    return out;
  }
};

TEST_F(FeedRowsTest, BadgesFollowTheRecord) {
  WXViewController *vc = openKind(
      WXViewController::kCircleFriendsFeed,
      {post(1, "1002417", {{"yl11", QJsonValue::Null}}),
       post(2, "1002417", {{"yl11", 2}, {"yl7", R"({"goldMedalNum": 1, "a": "{\"ybp_tj_total\": 600}"})"}}),
       post(3, "1002417", {{"yl11", "1"}, {"yl7", R"({"goldMedalNum": 0, "a": "{\"ybp_tj_total\": 599}"})"}}),
       post(4, "1002417", {{"yl11", 2}, {"yl7", "not json"}})});
  EXPECT_EQ(badges(cell(vc, 0)), (QStringList{"nan", "xinhui", "shen", "yinpai"}));
  EXPECT_EQ(badges(cell(vc, 1)), (QStringList{"nv", "xinliang", "shen", "jinpai"}));
  EXPECT_EQ(badges(cell(vc, 2)), (QStringList{"nan", "xinhui", "shen", "yinpai"}));
  EXPECT_EQ(badges(cell(vc, 3)), (QStringList{"nv", "xinhui", "shen", "yinpai"}));
}

TEST_F(FeedRowsTest, FollowButtonShowsInCircleKindsOnOthersPosts) {
  FollowedIdList::add("100264");
  const QList<QJsonObject> posts{post(1, feedtest::kMe), post(2, "1002417", {{"yl14", 3}}),
                                 post(3, "100264"), post(4, "10025839", {{"yl14", QJsonValue::Null}})};
  WXViewController *circle = openKind(WXViewController::kCircleFriendsFeed, posts);
  struct Row {
    bool shown, selected;
  };
  const QList<Row> want{{false, false}, {true, true}, {true, true}, {true, false}};
  for (int row = 0; row < want.size(); ++row) {
    YMTableViewCell *c = cell(circle, row);
    EXPECT_EQ(!c->attentionButton()->isHidden(), want[row].shown) << row;
    EXPECT_EQ(c->attentionButton()->isSelected(), want[row].selected) << row;
    EXPECT_TRUE(c->friendOrNotLabel()->isHidden());
  }
  // "1002417" read as an integer is not the member: the list compares texts.
  EXPECT_FALSE(WXViewController::dealCellAttentionButtonSelectedWithCRUID("0100264", QVariant()));
  EXPECT_TRUE(WXViewController::dealCellAttentionButtonSelectedWithCRUID("5", "2"));
  EXPECT_FALSE(WXViewController::dealCellAttentionButtonSelectedWithCRUID("5", "1"));

  // One member's posts: no follow button; the label tells who may see each.
  host.on(kListPath, {.body = envelope(1, QJsonArray{post(5, feedtest::kMe, {{"qxState", 1}}),
                                                     post(6, feedtest::kMe, {{"qxState", 5}})})});
  WXViewController *mine = open(WXViewController::initWithWXControllerType(WXViewController::kFollowedFeed, ""));
  ASSERT_TRUE(waitFor(kListPath, 2));
  EXPECT_TRUE(cell(mine, 0)->attentionButton()->isHidden());
}

TEST_F(FeedRowsTest, TapsLeadToTheDetailMemberPagesAndPictures) {
  LoginManager::sharedManager()->setIsOver(true);
  WXViewController *vc = openKind(
      WXViewController::kCircleFriendsFeed,
      {post(1, "1002417", {{"yl0", R"([{"CRUID":"7","CRUName":"赵六"},{"CRUID":"8","CRUName":"孙七"}])"},
                           {"Imgs", "Upload/Moments/1_0.jpg,Upload/Moments/noext,Upload/Moments/1_2.jpeg,"}})});
  // The text tap and the comment both open the detail as kind 2 does.
  vc->TextViewTapedWithIndex(0);
  settle();
  auto *detail = qobject_cast<WXViewDetailController *>(top());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->type(), 1);
  EXPECT_FALSE(detail->pl());
  hubNav->popViewController(false);
  settle();
  vc->setSelectedRow(0);
  vc->operationChosen(0);
  settle();
  detail = qobject_cast<WXViewDetailController *>(top());
  ASSERT_NE(detail, nullptr);
  EXPECT_TRUE(detail->pl());
  EXPECT_EQ(detail->postId(), "1");
  hubNav->popViewController(false);
  settle();

  vc->userHeaderViewTapedWithIndex(0);
  settle();
  auto *person = qobject_cast<PersonShowDetailViewController *>(top());
  ASSERT_NE(person, nullptr);
  EXPECT_EQ(person->userCRUID(), "1002417");
  hubNav->popViewController(false);
  settle();

  vc->showPeopleWithName("孙七", -1, 0);
  settle();
  person = qobject_cast<PersonShowDetailViewController *>(top());
  ASSERT_NE(person, nullptr);
  EXPECT_EQ(person->userCRUID(), "8");
  hubNav->popViewController(false);
  settle();
  // A name not among the likers, or a comment's name, opens nothing.
  vc->showPeopleWithName("李四", -1, 0);
  vc->showPeopleWithName("孙七", 0, 0);
  settle();
  EXPECT_EQ(top(), vc);

  int at = -2;
  const QStringList paths = vc->contentDataSource().first()->posterPostImage;
  ASSERT_EQ(paths.size(), 3);
  const QVariantList urls = WXViewController::largePictureURLs(paths, 2, &at);
  EXPECT_EQ(urls, (QVariantList{QUrl(host.baseUrl() + "Upload/Moments/1_0_da.jpg"),
                                QUrl(host.baseUrl() + "Upload/Moments/1_2_da.jpeg")}));
  // The browser opens at the tapped picture, though one was left out.
  EXPECT_EQ(at, 1);
  WXViewController::largePictureURLs(paths, 1, &at);
  EXPECT_EQ(at, -1);
}

TEST_F(FeedRowsTest, OperationButtonOpensThePopUpForItsRow) {
  WXViewController *vc = openKind(WXViewController::kCircleFriendsFeed,
                                  {post(1, feedtest::kMe), post(2, "1002417")});
  YMTableViewCell *c = cell(vc, 1);
  vc->replyAction(c->replyBtn());
  EXPECT_EQ(vc->selectedRow(), 1);
  ASSERT_TRUE(vc->operationView()->shouldShowed());
  settle();
  EXPECT_EQ(vc->operationView()->width(), 180);
  // A second tap closes it.
  vc->replyAction(c->replyBtn());
  EXPECT_FALSE(vc->operationView()->shouldShowed());
  settle();
  // The member's own post offers no dislike.
  vc->replyAction(cell(vc, 0)->replyBtn());
  EXPECT_EQ(vc->selectedRow(), 0);
  settle();
  EXPECT_EQ(vc->operationView()->width(), 120);
  // The choices pass the gate first.
  vc->operationChosen(1);
  settle();
  EXPECT_FALSE(vc->contentDataSource().first()->isFavour);
  LoginManager::sharedManager()->setIsOver(true);
  for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
  vc->operationChosen(1);
  EXPECT_TRUE(vc->contentDataSource().first()->isFavour);
}


TEST_F(FeedRowsTest, CommentLinesAreEditedOnTheScreensCopyOnly) {
  LoginManager::sharedManager()->setIsOver(true);
  WXViewController *vc = openKind(WXViewController::kFollowedFeed, {post(1, "1002417")});
  // The text tap of 我的关注 opens the detail as a followed member's post.
  vc->TextViewTapedWithIndex(0);
  settle();
  auto *detail = qobject_cast<WXViewDetailController *>(top());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->type(), 2);
  // Its own load reaches the host before the count below starts.
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    settle();
    return !detail->isBusy();
  }));
  hubNav->popViewController(false);
  settle();

  // Feed records carry no comment lines; two are put on the row's model.
  WFMessageBodyPtr body = vc->tableDataSource().at(0).messageBody();
  body->posterReplies = {WFReplyBody{"张伟", "100231", "", "", "我的评论", "1"},
                         WFReplyBody{"赵六", "7", "", "", "他的评论", "2"}};
  ASSERT_EQ(TestHost::waitUntilLanded(), "") << "the rows' own asks in before the count";
  const int requestsBefore = int(host.requests().size());
  vc->clickRichText(0, 0);
  settle();
  QList<ui::AlertController *> sheets = ui::AlertController::visibleAlertControllers();
  ASSERT_EQ(sheets.size(), 1);
  EXPECT_EQ(sheets.first()->title(), "删除评论？");
  auto *sheet = qobject_cast<WFActionSheet *>(sheets.first());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->actionIndex(), 0);
  EXPECT_EQ(vc->replyIndex(), 0);
  ASSERT_TRUE(sheet->tapButton("确定"));
  settle();
  EXPECT_EQ(vc->replyIndex(), -1);
  ASSERT_EQ(body->posterReplies.size(), 1);
  EXPECT_EQ(body->posterReplies.first().replyUser, "赵六");

  // Another member's line opens the bar to answer it.
  vc->clickRichText(0, 0);
  settle();
  ASSERT_NE(vc->replyView(), nullptr);
  EXPECT_EQ(vc->replyView()->replyTag(), 0);
  vc->YMReplyInputWithReply("   ", 0);
  EXPECT_TRUE(hints().contains("评论内容不能全为空格"));
  vc->YMReplyInputWithReply(QString(121, QChar(u'字')), 0);
  EXPECT_TRUE(hints().contains("评论不能超过120字"));
  EXPECT_EQ(body->posterReplies.size(), 1);
  vc->YMReplyInputWithReply(" \n", 0);  // blanks and a line break: no comment either
  EXPECT_EQ(body->posterReplies.size(), 1);
  vc->YMReplyInputWithReply(" 好\n", 0);
  ASSERT_EQ(body->posterReplies.size(), 2);
  EXPECT_EQ(body->posterReplies.last().replyUser, "张伟");
  EXPECT_EQ(body->posterReplies.last().repliedUser, "赵六");
  // The row's lines are made anew: one per comment, in order.
  const YMTextData &lines = vc->tableDataSource().at(0);
  ASSERT_EQ(lines.completionReplySource.size(), 2);
  EXPECT_TRUE(lines.completionReplySource.at(0).startsWith("赵六"));
  EXPECT_TRUE(lines.completionReplySource.at(1).startsWith("张伟"));
  EXPECT_EQ(lines.attributedDataReply.size(), 2);
  vc->destorySelf();
  settle();
  EXPECT_EQ(vc->replyView(), nullptr);
  EXPECT_EQ(vc->replyIndex(), -1);
  // Nothing of it went to the host.
  ASSERT_EQ(TestHost::waitUntilLanded(), "");
  EXPECT_EQ(int(host.requests().size()), requestsBefore);
}


TEST_F(FeedRowsTest, ATapOnTheAvatarOpensOnlyTheMembersPage) {
  LoginManager::sharedManager()->setIsOver(true);
  WXViewController *vc = openKind(WXViewController::kCircleFriendsFeed, {post(1, "1002417")});
  auto *shown = qobject_cast<YMTableViewCell *>(vc->mainTable()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(shown, nullptr);
  const qsizetype depth = hubNav->viewControllers().size();
  QTest::mouseClick(shown->userHeaderImage(), Qt::LeftButton, {}, QPoint(25, 25));
  settle();
  ASSERT_NE(qobject_cast<PersonShowDetailViewController *>(top()), nullptr);
  EXPECT_EQ(hubNav->viewControllers().size(), depth + 1);
  hubNav->popViewController(false);
  settle();
  // A tap elsewhere on the row opens the detail.
  shown = qobject_cast<YMTableViewCell *>(vc->mainTable()->cellForRowAtIndexPath({0, 0}));
  QTest::mouseClick(vc->mainTable()->viewport(), Qt::LeftButton, {}, shown->mapTo(vc->mainTable()->viewport(), QPoint(300, 60)));
  settle();
  EXPECT_NE(qobject_cast<WXViewDetailController *>(top()), nullptr);
}


// The follow button of the third of five rows of the live table follows that
// row's poster, whatever the table does with its cells meanwhile.
TEST_F(FeedRowsTest, TheFollowButtonFollowsItsOwnRowsPoster) {
  LoginManager::sharedManager()->setIsOver(true);
  const QString followPath = QStringLiteral("/API/ActioncloselyUser");
  host.on(followPath, {.body = feedtest::envelope(1, QJsonValue::Null)});
  const QStringList authors{"2001", "2002", "2003", "2004", "2005"};
  QList<QJsonObject> posts;
  for (int i = 0; i < authors.size(); ++i) posts << post(i + 1, authors.at(i));
  WXViewController *vc = openKind(WXViewController::kCircleFriendsFeed, posts);
  auto *third = qobject_cast<YMTableViewCell *>(vc->mainTable()->cellForRowAtIndexPath({0, 2}));
  ASSERT_NE(third, nullptr);
  ASSERT_EQ(third->stamp(), 2);
  ASSERT_FALSE(third->attentionButton()->isHidden());
  ASSERT_FALSE(third->attentionButton()->isSelected());
  third->attentionButtonPressed();
  ASSERT_TRUE(waitFor(followPath, 1));
  const TestHost::Request r = requestsTo(followPath).first();
  EXPECT_EQ(r.form("b_cruid"), "2003");
  EXPECT_EQ(r.form("type"), "1");
  EXPECT_EQ(FollowedIdList::ids(), QStringList{"2003"});
  // Once it went through, the row of that poster shows it followed, and no other.
  for (int row = 0; row < authors.size(); ++row) {
    auto *c = qobject_cast<YMTableViewCell *>(vc->mainTable()->cellForRowAtIndexPath({0, row}));
    if (!c) continue;
    EXPECT_EQ(c->attentionButton()->isSelected(), row == 2) << row;
  }
}

}  // namespace feedrows
