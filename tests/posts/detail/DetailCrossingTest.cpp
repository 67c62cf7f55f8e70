// The post page asked again (a pull-down) just before each change the member
// makes to its post, through the row's pop-up bar, the comment bar or the
// delete sheet of his comment, with the answers crossing in both orders: what
// he changed stays on the post, and the page ends as the host has it.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "../PostRowSeen.h"
#include "../StatusPostPaths.h"
#include "AlertController.h"
#include "Crossing.h"
#include "HubPageFixture.h"
#include "WXViewDetailController.h"
#include "YMReplyInputView.h"

namespace detailcrossing {

using hubpagetest::envelope;

using namespace statuspostpaths;

QString crossList(const QJsonArray &list) { return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)); }
const QJsonObject kMe{{"CRUID", "100231"}, {"CRUName", "张伟"}};
const QJsonObject kZhao{{"CRUID", "7"}, {"CRUName", "赵六"}};
QJsonObject crossComment(int id, const QString &writerId, const QString &writer, const QString &text) {
  return {{"ID", id}, {"discussContent", text}, {"DiscussCRUID", writerId}, {"DiscussCRUName", writer},
          {"byDiscussCRUID", QJsonValue::Null}, {"byDiscussCRUName", QJsonValue::Null}, {"yl1", QJsonValue::Null}};
}
const QJsonObject kWangs = crossComment(21, "10025839", "王五", "你好");
const QJsonObject kMine = crossComment(22, "100231", "张伟", "我的评论");
// 钱七's comment, made meanwhile: only the host's later answers hold it.
const QJsonObject kQians = crossComment(24, "10025840", "钱七", "后来的评论");

// 李娜's post 501 with its likers, dislikers, dislikes and comments.
std::string crossPost(const QJsonArray &yl0, const QJsonArray &yl13, int despise, const QJsonArray &yl9) {
  return envelope(1, QJsonObject{{"ID", 501},         {"Content", "今天天气不错"}, {"Imgs", ""},
                                 {"fbz_ID", "1002417"}, {"fbz_Name", "李娜"},      {"Time", "2026-12-13 09:10"},
                                 {"qxState", 1},      {"yl0", crossList(yl0)},   {"yl9", crossList(yl9)},
                                 {"yl13", crossList(yl13)}, {"Despise", despise}, {"HeadImg", QJsonValue::Null}});
}

// One change of the table: the post before it and as the host has it after it.
struct Change {
  const char *name;
  std::string before, after;
  QString route;    // where the change goes
  QString choice;   // the bar's button; "删除评论" the sheet of his comment
  bool shownAtTap;  // and makes the page's loads out stale then
  std::function<bool(const postrowseen::Seen &)> shown;
};

void PrintTo(const Change &c, std::ostream *os) { *os << c.name; }

const Change kChanges[] = {
    {"Like", crossPost({}, {}, 0, {kWangs}), crossPost({kMe}, {}, 0, {kWangs, kQians}), kLikePath, "赞", true,
     [](const postrowseen::Seen &s) { return s.names.contains("张伟") && s.like == "取消赞"; }},
    {"Unlike", crossPost({kMe, kZhao}, {}, 0, {kWangs}), crossPost({kZhao}, {}, 0, {kWangs, kQians}), kUnlikePath, "取消赞", true,
     [](const postrowseen::Seen &s) { return s.names == "赵六" && s.like == "赞"; }},
    {"Dislike", crossPost({}, {}, 4, {kWangs}), crossPost({}, {kMe}, 5, {kWangs, kQians}), kDespisePath, "踩", false,
     [](const postrowseen::Seen &s) { return s.step == "取消踩"; }},
    {"DislikeWithdrawn", crossPost({}, {kMe}, 5, {kWangs}), crossPost({}, {}, 4, {kWangs, kQians}), kDespisePath, "取消踩", false,
     [](const postrowseen::Seen &s) { return s.step == "踩"; }},
    {"Comment", crossPost({}, {}, 0, {kWangs}), crossPost({}, {}, 0, {kWangs, kMine, kQians}), kCommentPath, "评论", false,
     [](const postrowseen::Seen &s) { return s.comments.contains("张伟:我的评论"); }},
    {"CommentDeleted", crossPost({}, {}, 0, {kWangs, kMine}), crossPost({}, {}, 0, {kWangs, kQians}), kDeleteCommentPath,
     "删除评论", true, [](const postrowseen::Seen &s) {
       return s.comments.contains("王五:你好") && !s.comments.contains("张伟:我的评论");
     }},
};

class DetailCrossingTest : public HubPageFixture,
                           public ::testing::WithParamInterface<std::tuple<Change, crossing::Order>> {
 protected:
  void SetUp() override {
    HubPageFixture::SetUp();
    LoginManager::sharedManager()->setIsOver(true);
  }
  YMTableViewCell *row(WXViewDetailController *page) {
    if (!page->mainTable()) return nullptr;
    return qobject_cast<YMTableViewCell *>(page->mainTable()->cellForRowAtIndexPath({0, 0}));
  }
  postrowseen::Seen seen(WXViewDetailController *page) {
    settle();
    return postrowseen::seenOn(page, row(page), [this] { settle(); });
  }
  // The member's change, as he makes it on the page.
  void make(WXViewDetailController *page, const Change &change) {
    if (change.choice == "删除评论") {
      page->clickRichText(0, 1);  // his own comment, the second line
      const QList<ui::AlertController *> sheets = ui::AlertController::visibleAlertControllers();
      ASSERT_FALSE(sheets.isEmpty());
      ASSERT_EQ(sheets.last()->title(), "删除评论？");
      ASSERT_TRUE(sheets.last()->tapButton("确定"));
      return;
    }
    postrowseen::choose(page, row(page), change.choice, [this] { settle(); });
    if (change.choice != "评论") return;
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(page->replyView()) << "the comment bar";
    page->replyView()->setText("我的评论");
    page->replyView()->sendAction();
  }
};

TEST_P(DetailCrossingTest, TheChangeStaysOnThePost) {
  const Change &change = std::get<0>(GetParam());
  const crossing::Order order = std::get<1>(GetParam());
  // The page opens on `before`; the pull-down's answer is held; asked again,
  // or reloaded after the change went through, the host answers `after`.
  host.onSequence(kListPath, {{.body = change.before}, {.body = change.before, .hold = true}, {.body = change.after}});
  const std::string done = change.route == kCommentPath ? envelope(1, 23) : envelope(1, QJsonValue::Null);
  host.on(change.route, {.body = done, .hold = crossing::changeHeld(order)});
  // A like's withdrawal of a dislike, a dislike's of a like.
  if (change.route != kDespisePath) host.on(kDespisePath, {.body = envelope(1, QJsonValue::Null)});
  if (change.route != kUnlikePath) host.on(kUnlikePath, {.body = envelope(1, QJsonValue::Null)});
  WXViewDetailController *page = open(WXViewDetailController::initWithID("501", 1, false));
  ASSERT_TRUE(waitFor(kListPath, 1));

  crossing::run(order, {.host = host,
                        .loadRoutes = {kListPath},
                        .changeRoute = change.route,
                        .load = [&] { page->tableviewRefeshData(); },
                        .change = [&] { make(page, change); },
                        .shownAtTap = change.shownAtTap,
                        .marksAtTap = change.shownAtTap,
                        .shown = [&] { return change.shown(seen(page)); },
                        .seen = [&] { return seen(page).text(); },
                        .onLatest = [&] { return seen(page).comments.contains("钱七:后来的评论"); }});
}

INSTANTIATE_TEST_SUITE_P(Changes, DetailCrossingTest,
                         ::testing::Combine(::testing::ValuesIn(kChanges), ::testing::ValuesIn(crossing::kOrders)),
                         [](const ::testing::TestParamInfo<std::tuple<Change, crossing::Order>> &info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  crossing::orderName(std::get<1>(info.param));
                         });

}  // namespace detailcrossing
