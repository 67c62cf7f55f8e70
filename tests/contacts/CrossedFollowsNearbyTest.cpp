// 关注者 and 附近的人 asked again just before each change the member makes to
// their rows (a follow, an unfollow, the 隐身 switch), with the answers
// crossing in both orders: what he changed stays as he made it, and the
// lists end as the host has them.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include "BarButtonItem.h"
#include "ContactsFixture.h"
#include "Crossing.h"
#include "LocationManager.h"
#include "MyAttentionViewController.h"
#include "MyGroupTableViewCell.h"
#include "PeoplenearByMeViewController.h"
#include "PersonTableViewCell.h"
#include "TabStrip.h"
#include "TableView.h"
#include "Value.h"

namespace crossedfollows {

const QString kFollowsPath = QStringLiteral("/API/GetCloseLyData");
const QString kFollowPath = QStringLiteral("/API/ActioncloselyUser");
const QString kNearbyPath = QStringLiteral("/API/GetPeopleNearby");
const QString kSwitchPath = QStringLiteral("/API/UpdateUserSecurity");

// A list of the followers page: members by id, name and relation ("yl5").
std::string followList(const QList<std::tuple<const char *, const char *, const char *>> &members) {
  std::string body = R"({"Result":1,"Data":[)";
  for (const auto &[id, name, relation] : members) {
    if (body.back() == '}') body += ",";
    body += std::string(R"({"cruID":")") + id + R"(","yl3":")" + name + R"(","yl5":")" + relation + R"("})";
  }
  return body + "]}";
}

// One change of the followers page: both lists before it and as the host
// has them after it. 钱七 (10025840) followed the member meanwhile: only the
// host's later answers hold him.
struct FollowChange {
  const char *name;
  int segment;  // the segment it is made in: 0 我关注的, 1 关注我的
  std::string mineBefore, followersBefore, mineAfter, followersAfter;
  QString member;     // whose row's button
  QString rowAfter;   // his row after it, "name:on|off"; empty: it is gone
  bool shownAtTap;    // the button flips at once; a row goes at the answer
};

void PrintTo(const FollowChange &c, std::ostream *os) { *os << c.name; }

const FollowChange kFollowChanges[] = {
    {"Unfollow", 0, followList({{"100231", "张伟", "3"}, {"1002417", "李娜", "3"}}),
     followList({{"100231", "张伟", "3"}, {"1002417", "李娜", "3"}}), followList({{"1002417", "李娜", "3"}}),
     followList({{"100231", "张伟", "4"}, {"1002417", "李娜", "3"}, {"10025840", "钱七", "1"}}), "100231", "", false},
    {"UnfollowAFollower", 1, followList({{"100231", "张伟", "3"}, {"1002417", "李娜", "3"}}),
     followList({{"100231", "张伟", "3"}, {"1002417", "李娜", "3"}}), followList({{"1002417", "李娜", "3"}}),
     followList({{"100231", "张伟", "4"}, {"1002417", "李娜", "3"}, {"10025840", "钱七", "1"}}), "100231", "张伟:off",
     true},
    {"FollowBack", 1, followList({{"1002417", "李娜", "3"}}),
     followList({{"1002417", "李娜", "3"}, {"10025839", "王芳", "1"}}),
     followList({{"1002417", "李娜", "3"}, {"10025839", "王芳", "2"}}),
     followList({{"1002417", "李娜", "3"}, {"10025839", "王芳", "2"}, {"10025840", "钱七", "1"}}), "10025839",
     "王芳:on", true},
};

class CrossedFollowsTest : public ContactsSuite,
                           public ::testing::WithParamInterface<std::tuple<FollowChange, crossing::Order>> {
 protected:
  // The shown segment's rows as the member reads them: the name and whether
  // the follow button is on.
  QString rows(MyAttentionViewController *page) {
    settle(2);
    QStringList out;
    for (int row = 0; row < page->tableView()->numberOfRowsInSection(0); ++row) {
      auto *cell = static_cast<PersonTableViewCell *>(page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
      if (!cell) continue;
      out << cell->nameLabel()->text() + (cell->attentionButton()->property("selected").toBool() ? ":on" : ":off");
    }
    return out.join(",");
  }
  // His row in the shown segment, as rows() reads it; empty when he has none.
  QString hisRow(MyAttentionViewController *page, const FollowChange &c) {
    PersonTableViewCell *cell = rowOf(page, c.member);
    if (!cell) return QString();
    return cell->nameLabel()->text() + (cell->attentionButton()->property("selected").toBool() ? ":on" : ":off");
  }
  // A segment's rows as the host's lists after the change give them.
  static QString expectedRows(int segment, const FollowChange &c) {
    QStringList out;
    const std::string &after = segment == 0 ? c.mineAfter : c.followersAfter;
    for (const QVariant &v :
         QJsonDocument::fromJson(QByteArray::fromStdString(after)).object().value("Data").toArray().toVariantList()) {
      const QVariantMap m = v.toMap();
      const bool on = segment == 0 || m.value("yl5") == "2" || m.value("yl5") == "3";
      out << m.value("yl3").toString() + (on ? ":on" : ":off");
    }
    return out.join(",");
  }
  PersonTableViewCell *rowOf(MyAttentionViewController *page, const QString &id) {
    const QVariantList list = page->dataSource();
    for (int row = 0; row < list.size(); ++row)
      if (Value::str(list.at(row).toMap().value("cruID")) == id)
        return static_cast<PersonTableViewCell *>(page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
    return nullptr;
  }
};

TEST_P(CrossedFollowsTest, TheFollowStaysAsMade) {
  const FollowChange &change = std::get<0>(GetParam());
  const crossing::Order order = std::get<1>(GetParam());
  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(contactsseed::kSun, sun, false);
  // Each list opens on its `before`; the reload's answers are held; asked
  // again, the host answers `after`.
  const QString mine = TestHost::withForm(kFollowsPath, "type", "1");
  const QString followers = TestHost::withForm(kFollowsPath, "type", "2");
  api.onSequence(mine, {{.body = change.mineBefore}, {.body = change.mineBefore, .hold = true}, {.body = change.mineAfter}});
  api.onSequence(followers, {{.body = change.followersBefore},
                             {.body = change.followersBefore, .hold = true},
                             {.body = change.followersAfter}});
  api.on(kFollowPath, {.body = R"({"Result":1})", .hold = crossing::changeHeld(order)});
  auto *page = new MyAttentionViewController;
  nav->pushViewController(page, false);
  page->view();
  if (change.segment == 1) {
    page->segmentControl()->setSelectedSegmentIndex(1);
    page->segmentedControlChangedValue(1);
  }
  ASSERT_TRUE(waitFor([&] { return !page->iAttentionData().isEmpty() && !page->attentionMeData().isEmpty(); }));

  crossing::run(order, {.host = api,
                        .loadRoutes = {mine, followers},
                        .changeRoute = kFollowPath,
                        .load = [&] { page->getData(); },
                        .change =
                            [&] {
                              PersonTableViewCell *cell = rowOf(page, change.member);
                              ASSERT_TRUE(cell);
                              cell->attentionButton()->click();
                            },
                        .shownAtTap = change.shownAtTap,
                        .marksAtTap = true,
                        .shown = [&] { return hisRow(page, change) == change.rowAfter; },
                        .seen = [&] { return rows(page).toStdString(); },
                        .onLatest =
                            [&] {
                              // Both segments as the host has them.
                              const bool shownOk = rows(page) == expectedRows(change.segment, change);
                              const int other = 1 - change.segment;
                              page->segmentControl()->setSelectedSegmentIndex(other);
                              page->segmentedControlChangedValue(other);
                              const bool otherOk = rows(page) == expectedRows(other, change);
                              page->segmentControl()->setSelectedSegmentIndex(change.segment);
                              page->segmentedControlChangedValue(change.segment);
                              return shownOk && otherOk;
                            }});
}

INSTANTIATE_TEST_SUITE_P(Changes, CrossedFollowsTest,
                         ::testing::Combine(::testing::ValuesIn(kFollowChanges), ::testing::ValuesIn(crossing::kOrders)),
                         [](const ::testing::TestParamInfo<std::tuple<FollowChange, crossing::Order>> &info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  crossing::orderName(std::get<1>(info.param));
                         });

// ---- 附近的人 ----

// The list near 孙丽 (100300): 张伟, and herself first when `withOwn`; 钱七
// as well when `later`.
std::string nearbyList(bool withOwn, bool later = false) {
  std::string data = R"({"CRUID":"100231","Name":"张伟","Apart":"120米"})";
  if (withOwn) data = R"({"CRUID":"100300","Name":"孙丽","Apart":"0米"},)" + data;
  if (later) data += R"(,{"CRUID":"10025840","Name":"钱七","Apart":"300米"})";
  return R"({"Result":1,"Data":[)" + data + "]}";
}

struct SwitchChange {
  const char *name;
  bool hiding;  // the switch turns 隐身 on
  QString rowsAfter, titleAfter;
};

void PrintTo(const SwitchChange &c, std::ostream *os) { *os << c.name; }

const SwitchChange kSwitchChanges[] = {
    {"Hide", true, "张伟:120米", "关闭隐身"},
    {"Show", false, "孙丽:自己,张伟:120米", "开启隐身"},
};

class CrossedNearbyTest : public ContactsSuite,
                          public ::testing::WithParamInterface<std::tuple<SwitchChange, crossing::Order>> {
 protected:
  void TearDown() override {
    LocationManager::useDeviceSource();
    ContactsSuite::TearDown();
  }
  QString rows(PeoplenearByMeViewController *page) {
    settle(2);
    QStringList out;
    for (int row = 0; row < page->tableView()->numberOfRowsInSection(0); ++row) {
      auto *cell = static_cast<MyGroupTableViewCell *>(page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
      if (cell) out << cell->nameLabel()->text() + ":" + cell->address()->text();
    }
    return out.join(",");
  }
};

TEST_P(CrossedNearbyTest, TheSwitchStaysAsMade) {
  const SwitchChange &change = std::get<0>(GetParam());
  const crossing::Order order = std::get<1>(GetParam());
  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(contactsseed::kSun, sun, false);
  QVariantMap me = Preferences::standard().dictionaryForKey("userInfo");
  me.insert("sPhone", QString::fromLatin1(contactsseed::kSun.phone));
  me.insert("sName", "孙丽");
  Preferences::standard().setObject("userInfo", me);
  Preferences::standard().setObject("YS", change.hiding ? "1" : "0");
  // The host lists her while she is shown. The page knows its whole change:
  // it makes it again on the list out, which it takes, and asks nothing more
  // (钱七, near her in a later answer, would show).
  const std::string before = nearbyList(change.hiding), after = nearbyList(!change.hiding, true);
  api.onSequence(kNearbyPath, {{.body = before}, {.body = before, .hold = true}, {.body = after}});
  api.on(kSwitchPath, {.body = R"({"Result":1})", .hold = crossing::changeHeld(order)});
  LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
  LocationManager::simulatePosition(39.9, 116.4);
  auto *page = new PeoplenearByMeViewController;
  nav->pushViewController(page, false);
  page->view();
  ASSERT_TRUE(waitFor([&] { return page->tableView()->numberOfRowsInSection(0) > 0; })) << "the list";

  crossing::run(order, {.host = api,
                        .loadRoutes = {kNearbyPath},
                        .changeRoute = kSwitchPath,
                        .load = [&] { page->tableViewRefreshData(); },
                        .change = [&] { page->rightItem()->trigger(); },
                        .shownAtTap = true,
                        .shown = [&] { return rows(page) == change.rowsAfter && page->rightItem()->title() == change.titleAfter; },
                        .seen = [&] { return (rows(page) + " / " + page->rightItem()->title()).toStdString(); }});
}

INSTANTIATE_TEST_SUITE_P(Changes, CrossedNearbyTest,
                         ::testing::Combine(::testing::ValuesIn(kSwitchChanges), ::testing::ValuesIn(crossing::kOrders)),
                         [](const ::testing::TestParamInfo<std::tuple<SwitchChange, crossing::Order>> &info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  crossing::orderName(std::get<1>(info.param));
                         });

}  // namespace crossedfollows
