// The circle friends' feed asked again (a pull-down) just before each change
// the member makes to its rows, through the row's pop-up bar or by deleting
// his own post, with the answers crossing in both orders: what he changed
// stays on his row, and the feed ends as the host has it.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "../PostRowSeen.h"
#include "../StatusPostPaths.h"
#include "AlertController.h"
#include "Crossing.h"
#include "FeedFixture.h"
#include "WXViewController.h"

namespace feedcrossing {

using feedtest::envelope;

using namespace statuspostpaths;
const QString kMine = QStringLiteral("[{\"CRUID\":\"100231\",\"CRUName\":\"张伟\"}]");
const QString kMineAndZhao = QStringLiteral("[{\"CRUID\":\"100231\",\"CRUName\":\"张伟\"},{\"CRUID\":\"7\",\"CRUName\":\"赵六\"}]");
const QString kZhao = QStringLiteral("[{\"CRUID\":\"7\",\"CRUName\":\"赵六\"}]");

// Post 1 by 李娜 with its likers, dislikers and dislikes; post 2 the member's own.
QJsonObject crossPost(int id, const QString &author, const QString &yl0 = "[]", const QString &yl13 = "[]", int despise = 0) {
  return {{"ID", id},         {"Content", QStringLiteral("动态%1").arg(id)}, {"Imgs", ""},        {"fbz_ID", author},
          {"fbz_Name", "李娜"}, {"Time", "2026-12-13 09:10"},               {"qxState", 1},      {"yl0", yl0},
          {"yl9", "[]"},      {"yl13", yl13},                              {"Despise", despise}, {"HeadImg", QJsonValue::Null}};
}
std::string crossPage(const QList<QJsonObject> &posts) {
  QJsonArray data;
  for (const QJsonObject &p : posts) data.append(p);
  return envelope(1, data);
}

// One change of the table: the feed before it and as the host has it after
// it, with 王芳's post 3, new meanwhile, on top.
struct Change {
  const char *name;
  QList<QJsonObject> before, after;
  QString route;    // where the change goes
  int postId;       // the row it changes
  QString choice;   // the bar's button; empty: his own post deleted
  bool shownAtTap;  // and makes the feed's loads out stale then
  // The member sees it on the row (or, for a delete, sees no row).
  std::function<bool(const postrowseen::Seen &)> shown;
};

void PrintTo(const Change &c, std::ostream *os) { *os << c.name; }

const QJsonObject kOwn = crossPost(2, "100231");
const QJsonObject kNew = crossPost(3, "10025839");

const Change kChanges[] = {
    {"Like", {crossPost(1, "1002417"), kOwn}, {kNew, crossPost(1, "1002417", kMine), kOwn}, kLikePath, 1, "赞", true,
     [](const postrowseen::Seen &s) { return s.names.contains("张伟") && s.counter.startsWith("赞:1") && s.like == "取消赞"; }},
    {"Unlike", {crossPost(1, "1002417", kMineAndZhao), kOwn}, {kNew, crossPost(1, "1002417", kZhao), kOwn}, kUnlikePath, 1,
     "取消赞", true,
     [](const postrowseen::Seen &s) { return s.names == "赵六" && s.counter.startsWith("赞:1") && s.like == "赞"; }},
    {"Dislike", {crossPost(1, "1002417", "[]", "[]", 4), kOwn}, {kNew, crossPost(1, "1002417", "[]", kMine, 5), kOwn},
     kDespisePath, 1, "踩", false,
     [](const postrowseen::Seen &s) { return s.counter == "赞:0 | 评论:0 | 踩:5" && s.step == "取消踩"; }},
    {"DislikeWithdrawn", {crossPost(1, "1002417", "[]", kMine, 5), kOwn}, {kNew, crossPost(1, "1002417", "[]", "[]", 4), kOwn},
     kDespisePath, 1, "取消踩", false,
     [](const postrowseen::Seen &s) { return s.counter == "赞:0 | 评论:0" && s.step == "踩"; }},
    {"OwnPostDeleted", {crossPost(1, "1002417"), kOwn}, {kNew, crossPost(1, "1002417")}, kDeletePath, 2, QString(), false,
     [](const postrowseen::Seen &s) { return !s.listed; }},
};

class FeedCrossingTest : public FeedFixture,
                         public ::testing::WithParamInterface<std::tuple<Change, crossing::Order>> {
 protected:
  void SetUp() override {
    FeedFixture::SetUp();
    LoginManager::sharedManager()->setIsOver(true);
  }
  YMTableViewCell *rowOf(WXViewController *vc, int postId) {
    for (int row = 0; row < vc->postCount(); ++row)
      if (vc->dataSource().at(row).toMap().value("ID").toInt() == postId)
        return qobject_cast<YMTableViewCell *>(vc->mainTable()->cellForRowAtIndexPath({0, row}));
    return nullptr;
  }
  postrowseen::Seen seen(WXViewController *vc, int postId) {
    settle();
    return postrowseen::seenOn(vc, rowOf(vc, postId), [this] { settle(); });
  }
};

TEST_P(FeedCrossingTest, TheChangeStaysOnItsRow) {
  const Change &change = std::get<0>(GetParam());
  const crossing::Order order = std::get<1>(GetParam());
  // The feed opens on `before`; the pull-down's answer is held; asked again, or
  // refreshed after a delete, the host answers `after`.
  host.onSequence(kListPath, {{.body = crossPage(change.before)}, {.body = crossPage(change.before), .hold = true},
                              {.body = crossPage(change.after)}});
  host.on(change.route, {.body = envelope(1, QJsonValue::Null), .hold = crossing::changeHeld(order)});
  // A like's withdrawal of a dislike, a dislike's of a like.
  if (change.route != kDespisePath) host.on(kDespisePath, {.body = envelope(1, QJsonValue::Null)});
  if (change.route != kUnlikePath) host.on(kUnlikePath, {.body = envelope(1, QJsonValue::Null)});
  WXViewController *vc = open(WXViewController::initWithWXControllerType(WXViewController::kCircleFriendsFeed, ""));
  ASSERT_TRUE(waitFor(kListPath, 1));
  ASSERT_TRUE(rowOf(vc, change.postId)) << "the row";

  crossing::run(order, {.host = host,
                        .loadRoutes = {kListPath},
                        .changeRoute = change.route,
                        .load = [&] { vc->tableviewRefeshData(); },
                        .change =
                            [&] {
                              YMTableViewCell *row = rowOf(vc, change.postId);
                              ASSERT_TRUE(row);
                              if (!change.choice.isEmpty())
                                return postrowseen::choose(vc, row, change.choice, [this] { settle(); });
                              // What the row's delete button calls (the feed's rows do not show it).
                              vc->didDeleteStateWithStamp(row->stamp());
                              settle();
                              const QList<ui::AlertController *> alerts = ui::AlertController::visibleAlertControllers();
                              ASSERT_FALSE(alerts.isEmpty());
                              ASSERT_EQ(alerts.last()->message(), "确定删掉本条动态？");
                              ASSERT_TRUE(alerts.last()->tapButton("好的"));
                            },
                        .shownAtTap = change.shownAtTap,
                        .marksAtTap = change.shownAtTap,
                        .shown = [&] { return change.shown(seen(vc, change.postId)); },
                        .seen = [&] { return seen(vc, change.postId).text(); },
                        .onLatest =
                            [&] {
                              return seen(vc, 3).listed && vc->postCount() == change.after.size() &&
                                     vc->mainTable()->numberOfRowsInSection(0) == change.after.size();
                            }});
}

INSTANTIATE_TEST_SUITE_P(Changes, FeedCrossingTest,
                         ::testing::Combine(::testing::ValuesIn(kChanges), ::testing::ValuesIn(crossing::kOrders)),
                         [](const ::testing::TestParamInfo<std::tuple<Change, crossing::Order>> &info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  crossing::orderName(std::get<1>(info.param));
                         });

}  // namespace feedcrossing
