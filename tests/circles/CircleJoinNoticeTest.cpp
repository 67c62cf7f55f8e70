// A join request and its decision reach the pages that show them while they
// are open: 张伟's 我的圈子 gains 刘洋's request without being left, his
// approval leaves no chat with 刘洋 and the counts move; 王芳's open card turns
// to "已加入" with the new count when 张伟 allows her request. The other side
// acts from its own session at the host, as another phone would.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <atomic>

#include "CircleDetailViewViewController.h"
#include "CircleItemsViewController.h"
#include "CircleJoinNotice.h"
#include "FindResultViewController.h"
#include "ImHub.h"
#include "CircleEndToEndFixture.h"
#include "JudgeMessage.h"
#include "ManageCircleViewController.h"
#include "NavigationItem.h"
#include "RightNavWindow.h"
#include "BarButtonItem.h"
#include "Value.h"

namespace {

class CircleJoinNoticeTest : public CircleEndToEndSuite {
 protected:
  ManageCircleViewController *openMine() {
    auto *mine = new ManageCircleViewController;
    hubNav->pushViewController(mine, false);
    mine->loadViewIfNeeded();
    EXPECT_TRUE(until([&] {
      return mine->createData().isValid() && mine->joinData().isValid() &&
             mine->navigationItem()->rightBarButtonItem() != nullptr && !ui::StatusHud::isVisible();
    }));
    return mine;
  }
  // A form to the API host in the member's own session.
  QJsonObject post(const imseed::Member &m, const std::string &path, const httplib::Params &form) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    const httplib::Headers headers{{"token", imseed::apiToken(standin->httpPort(), m).toStdString()}};
    const auto res = http.Post(Standin::apiPrefix() + path, headers, form);
    EXPECT_TRUE(res && res->status == 200) << path;
    if (!res) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  }
  static int countOf(const QVariant &list, const QString &circle) {
    for (const QVariant &v : list.toList())
      if (Value::str(v.toMap().value("ID")) == circle) return int(Value::longLongValue(v.toMap().value("y")));
    return -1;
  }
  static bool hasRequestOf(const QVariantList &list, const char *cruid) {
    for (const QVariant &v : list)
      if (Value::str(v.toMap().value("cruid")) == QLatin1String(cruid)) return true;
    return false;
  }
  ImEventLog zhangLog, wangLog, liuLog;
};

TEST_F(CircleJoinNoticeTest, TheCreatorsOpenPageGetsTheRequestAndAnApprovalLeavesNoChatAndNewCounts) {
  ImClient &zhang = messaging(imseed::kZhang, &zhangLog);
  actAs(imseed::kZhang, zhang);
  ManageCircleViewController *mine = openMine();
  ASSERT_FALSE(hasRequestOf(mine->judgeData(), imseed::kLiu.cruID));
  const int members = countOf(mine->createData(), "302");
  ASSERT_GE(members, 1);

  // 刘洋 asks on his phone while 张伟 looks at 我的圈子.
  ASSERT_EQ(post(imseed::kLiu, "API/JoinMyCircle",
                 {{"ID", "0"}, {"QZ_id", "302"}, {"QZ_Name", "北京创业交流"}, {"cruid", imseed::kLiu.cruID},
                  {"cruidName", "刘洋"}, {"WhyJoin", ""}, {"State", "1"}, {"tType", "1"}})
                .value("Result")
                .toInt(),
            1);
  ASSERT_TRUE(until([&] { return hasRequestOf(mine->judgeData(), imseed::kLiu.cruID); }))
      << "the request shows without leaving the page";

  // 系统消息 lists it; 允许.
  mine->navigationItem()->rightBarButtonItem()->trigger();
  tapRow(mine->rightNavWindow()->rightNavigationTable(), {0, 2});
  auto *review = qobject_cast<JudgeMessage *>(hubNav->topViewController());
  ASSERT_NE(review, nullptr);
  review->loadViewIfNeeded();
  int row = -1;
  for (int i = 0; i < review->data().size(); ++i)
    if (Value::str(review->data().at(i).toMap().value("cruid")) == QLatin1String(imseed::kLiu.cruID)) row = i;
  ASSERT_GE(row, 0);
  review->didSelectRowAtIndexPath(review->tableView(), {0, row});
  ASSERT_EQ(ui::AlertController::visibleAlertControllers().size(), 1);
  ui::AlertController::visibleAlertControllers().first()->tapButton("允许");
  ASSERT_TRUE(until([&] { return hints().contains("操作成功"); }));
  ASSERT_TRUE(until([&] { return countOf(mine->createData(), "302") == members + 1; }))
      << "我的圈子 counts the new member";

  // The outcome went to 刘洋 as an invisible command: 张伟 has no chat with him.
  ASSERT_TRUE(until([&] { return !zhangLog.sent.isEmpty(); }));
  for (const ImConversationPtr &c : zhang.chatService().loadConversations(false))
    EXPECT_NE(c->peer(), QLatin1String(imseed::kLiu.cruID)) << "a conversation with the new member";
}

TEST_F(CircleJoinNoticeTest, TheApplicantsOpenCardTurnsToJoinedWithTheNewCount) {
  ImClient &wang = messaging(imseed::kWang, &wangLog);
  actAs(imseed::kWang, wang);
  auto *card = CircleDetailViewViewController::initWithCircleID("302");
  hubNav->pushViewController(card, false);
  card->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return card->joinButton() != nullptr && !ui::StatusHud::isVisible(); }));
  const QString before = card->membersCountLabel()->text();
  const int members = int(Value::longLongValue(card->info().value("y")));
  EXPECT_EQ(before, QStringLiteral("隐身(0人) %1人").arg(members));
  QTest::mouseClick(card->joinButton(), Qt::LeftButton);
  ASSERT_TRUE(until([&] { return card->joinButton()->text() == "已发送申请"; }));

  // 张伟 allows it on his phone.
  QString id;
  for (const QJsonValue &v : post(imseed::kZhang, "API/GetJoinMyCircle", {{"cruid", imseed::kZhang.cruID}})
                                 .value("Data")
                                 .toArray())
    if (v.toObject().value("cruid").toVariant().toString() == QLatin1String(imseed::kWang.cruID))
      id = v.toObject().value("ID").toVariant().toString();
  ASSERT_FALSE(id.isEmpty());
  ASSERT_EQ(post(imseed::kZhang, "API/JoinMyCircle",
                 {{"ID", id.toStdString()}, {"QZ_id", "302"}, {"QZ_Name", "北京创业交流"},
                  {"cruid", imseed::kWang.cruID}, {"cruidName", "王芳"}, {"WhyJoin", ""}, {"State", "2"},
                  {"joinResult", "2"}, {"JoinResultDesc", ""}, {"autoCRUID", imseed::kZhang.cruID}, {"tType", "2"}})
                .value("Result")
                .toInt(),
            1);
  ASSERT_TRUE(until([&] { return card->joinButton() && card->joinButton()->text() == "已加入"; }))
      << "the card still says " << card->joinButton()->text().toStdString();
  EXPECT_FALSE(card->joinButton()->isEnabled());
  EXPECT_EQ(card->membersCountLabel()->text(), QStringLiteral("隐身(0人) %1人").arg(members + 1));
}

// 王芳 dissolves 诚信圈·北京 while 刘洋, a member, has its card open: the card
// says what the host now says of the circle, and goes.
TEST_F(CircleJoinNoticeTest, AnOpenCardOfADissolvedCircleSaysItIsGoneAndCloses) {
  ImClient &liu = messaging(imseed::kLiu, &liuLog);
  actAs(imseed::kLiu, liu);
  auto *beneath = new ui::ViewController;
  hubNav->pushViewController(beneath, false);
  auto *card = CircleDetailViewViewController::initWithCircleID("301");
  hubNav->pushViewController(card, false);
  card->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return card->joinButton() != nullptr && !ui::StatusHud::isVisible(); }));
  ASSERT_EQ(card->joinButton()->text(), "已加入");

  ASSERT_EQ(post(imseed::kWang, "API/JieSanCircles", {{"mcid", "301"}, {"Cruid", imseed::kWang.cruID}})
                .value("Result")
                .toInt(),
            1);
  ASSERT_TRUE(until([] { return !ui::AlertController::visibleAlertControllers().isEmpty(); }))
      << "the card still says " << card->joinButton()->text().toStdString();
  ui::AlertController *alert = ui::AlertController::visibleAlertControllers().last();
  EXPECT_EQ(alert->message(), "该圈子不存在或已解散");
  ASSERT_TRUE(alert->tapButton("好的"));
  EXPECT_TRUE(until([&] { return hubNav->topViewController() == beneath; }));
}

// The same while 刘洋 looks at 圈子成员, opened from the card: 好的 takes him
// below the card, not back onto the dead card. A suite of its own: a stand-in
// on which 诚信圈·北京 was not dissolved yet.
class CircleDissolvedCardTest : public CircleJoinNoticeTest {};

TEST_F(CircleDissolvedCardTest, APageOpenedFromTheCardGoesWithTheCard) {
  ImClient &liu = messaging(imseed::kLiu, &liuLog);
  actAs(imseed::kLiu, liu);
  auto *beneath = new ui::ViewController;
  hubNav->pushViewController(beneath, false);
  QPointer<CircleDetailViewViewController> card = CircleDetailViewViewController::initWithCircleID("301");
  hubNav->pushViewController(card, false);
  card->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return card->membersBlock() != nullptr && !ui::StatusHud::isVisible(); }));
  QTest::mouseClick(card->membersBlock(), Qt::LeftButton);
  auto *members = qobject_cast<CircleItemsViewController *>(hubNav->topViewController());
  ASSERT_NE(members, nullptr);
  ASSERT_TRUE(until([&] { return !members->info().isEmpty() && !ui::StatusHud::isVisible(); }));
  ASSERT_TRUE(ui::AlertController::visibleAlertControllers().isEmpty());

  ASSERT_EQ(post(imseed::kWang, "API/JieSanCircles", {{"mcid", "301"}, {"Cruid", imseed::kWang.cruID}})
                .value("Result")
                .toInt(),
            1);
  ASSERT_TRUE(until([] { return !ui::AlertController::visibleAlertControllers().isEmpty(); }));
  ui::AlertController *alert = ui::AlertController::visibleAlertControllers().last();
  EXPECT_EQ(alert->message(), "该圈子不存在或已解散");
  ASSERT_TRUE(alert->tapButton("好的"));
  EXPECT_TRUE(until([&] { return hubNav->topViewController() == beneath; }))
      << "on " << (hubNav->topViewController() ? hubNav->topViewController()->title().toStdString() : "nothing");
  EXPECT_FALSE(hubNav->viewControllers().contains(card.data()));
}

// 查找 lists 诚信圈·北京 for 刘洋, one of its members; 王芳 dissolves it on her
// phone and it leaves his results without a new search, the others stay. A
// suite of its own: a stand-in on which it was not dissolved yet.
class FindDissolvedCircleTest : public CircleJoinNoticeTest {
 protected:
  static QStringList ids(const FindResultViewController *find) {
    QStringList out;
    for (const QVariant &v : find->dataSource()) out << Value::str(v.toMap().value("ID"));
    return out;
  }
};

TEST_F(FindDissolvedCircleTest, ADissolvedCircleLeavesTheResults) {
  ImClient &liu = messaging(imseed::kLiu, &liuLog);
  actAs(imseed::kLiu, liu);
  auto *find = FindResultViewController::initWithData({});
  hubNav->pushViewController(find, false);
  find->loadViewIfNeeded();
  find->requestCirclesWithPara({{"msg", "北京"}, {"cruid", imseed::kLiu.cruID}});
  ASSERT_TRUE(until([&] { return ids(find).contains("301") && !ui::StatusHud::isVisible(); }));
  QStringList others = ids(find);
  others.removeAll("301");

  ASSERT_EQ(post(imseed::kWang, "API/JieSanCircles", {{"mcid", "301"}, {"Cruid", imseed::kWang.cruID}})
                .value("Result")
                .toInt(),
            1);
  ASSERT_TRUE(until([&] { return !ids(find).contains("301"); })) << ids(find).join(',').toStdString();
  EXPECT_EQ(ids(find), others);
  EXPECT_EQ(find->tableView()->numberOfRowsInSection(0), others.size());
  EXPECT_EQ(hubNav->topViewController(), find);
}

// 我的圈子 counts its reloads by the API host's own log of its first request.
class CircleJoinNoticeRunTest : public CircleJoinNoticeTest {
 protected:
  void SetUp() override {
    CircleJoinNoticeTest::SetUp();
    standin->http().set_logger([this](const httplib::Request &req, const httplib::Response &) {
      if (req.path.ends_with("API/GetMyCircle")) ++reloads;
    });
  }
  void TearDown() override {
    standin->http().set_logger([](const httplib::Request &, const httplib::Response &) {});
    CircleJoinNoticeTest::TearDown();
  }
  // Until Zhang's client confirmed everything queued for him, the clock still.
  void delivered() {
    ASSERT_TRUE(TestSupport::waitUntil([&] {
      QCoreApplication::processEvents();
      return standin->hub().hubStore().queuedCount(imseed::kZhang.cruID) == 0;
    }));
  }
  void settleFor(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) settle();
  }
  std::atomic<int> reloads{0};
};

TEST_F(CircleJoinNoticeRunTest, MyCirclesHeedsOnlyTheHostAndReloadsOnceForARunOfNotices) {
  ImClient &zhang = messaging(imseed::kZhang, &zhangLog);
  actAs(imseed::kZhang, zhang);
  openMine();
  settleFor(1);
  reloads = 0;

  // A member's command of the same words, waiting for him at his next sign-in.
  QList<ImHubStore::Queued> forged{
      {imseed::kZhang.cruID,
       {{"op", "msg"}, {"id", "forged-notice"}, {"from", imseed::kLi.cruID}, {"to", imseed::kZhang.cruID},
        {"chatType", 0}, {"time", 1}, {"body", QJsonObject{{"kind", 7}, {"action", CircleJoinNotice::kAction}}},
        {"ext", QJsonObject{{"circleID", "302"}}}},
       0}};
  ASSERT_TRUE(standin->hub().hubStore().enqueue(forged));
  standin->hub().dropAll();
  ASSERT_TRUE(until([&] { return standin->hub().hubStore().queuedCount(imseed::kZhang.cruID) == 0; }));
  settleFor(1);
  EXPECT_EQ(reloads, 0) << "a member's command reloaded the page";

  // The host's own notices, 200 in a moment: one reload.
  for (int i = 0; i < 200; ++i)
    standin->hub().sendCommand(imseed::kLi.cruID, {imseed::kZhang.cruID}, CircleJoinNotice::kAction, {{"circleID", "302"}});
  delivered();
  settleFor(2);
  EXPECT_EQ(reloads, 1);
}

}  // namespace
