// A circle's member list asked again (as after an invitation) just before
// each change the manager makes to its rows, with the answers crossing in
// both orders: the role he gave or took, or the member he removed, stays as
// he made it, and the list ends as the host has it.
#include "Button.h"
#include "CircleDetailViewController.h"
#include "CirclesFixture.h"
#include "Crossing.h"
#include "ImChatService.h"
#include "PersonTableViewCell.h"

namespace circlememberscrossing {

using circlestest::envelope;

const QString kMembersPath = QStringLiteral("/API/MyCirclesAction");
const QString kListRoute = TestHost::withForm(kMembersPath, "type", "5");

QJsonObject crossMember(const QString &id, int yl, const QString &name) { return {{"cruid", id}, {"yl", yl}, {"yl3", name}}; }
// The circle's members as the host lists them, 乙 (12) with `yiRole` and 甲
// (11) with `jiaRole`; 乙 left out when `withYi` is false. 丁 (14) joined
// meanwhile: only the host's later answers hold him.
QJsonArray crossMembers(int jiaRole, int yiRole, bool withYi = true, bool withDing = false) {
  QJsonArray out{crossMember("11", jiaRole, "甲"), crossMember("100231", 3, "张伟"), crossMember("13", 1, "丙")};
  if (withYi) out.append(crossMember("12", yiRole, "乙"));
  if (withDing) out.append(crossMember("14", 1, "丁"));
  return out;
}

// One change of the table: the list before it and as the host has it after.
struct Change {
  const char *name;
  QJsonArray before, after;
  QString type;       // the request's "type": 1 appoint, 2 dismiss, 3 remove
  QString member;     // whose row
  QString question;   // the confirmation
  QString roleAfter;  // the row's role button after it; empty: the row is gone
};

void PrintTo(const Change &c, std::ostream *os) { *os << c.name; }

const Change kChanges[] = {
    {"Appoint", crossMembers(1, 2), crossMembers(2, 2, true, true), "1", "11", "确定设置 甲 为管理员吗?", "取消管理员"},
    {"Dismiss", crossMembers(1, 2), crossMembers(1, 1, true, true), "2", "12", "确定取消 乙 的管理员吗?", "设置管理员"},
    {"Remove", crossMembers(1, 2), crossMembers(1, 2, false, true), "3", "12", "确定删除 乙 吗?", QString()},
};

class CircleMembersCrossingTest : public CirclesFixture,
                                  public ::testing::WithParamInterface<std::tuple<Change, crossing::Order>> {
 protected:
  int rowOf(CircleDetailViewController *page, const QString &id) const {
    const QVariantList members = page->dataSource();
    for (int row = 0; row < members.size(); ++row)
      if (members.at(row).toMap().value("cruid").toString() == id) return row;
    return -1;
  }
  ui::Button *button(CircleDetailViewController *page, const QString &id, int base) const {
    const int row = rowOf(page, id);
    ui::TableViewCell *cell = row < 0 ? nullptr : page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row});
    if (!cell) return nullptr;
    for (ui::Button *b : cell->contentView()->findChildren<ui::Button *>())
      if (b->tag() == row + base) return b;
    return nullptr;
  }
  // Each row as the manager reads it: the name and the role button.
  QString seen(CircleDetailViewController *page) {
    settle();
    QStringList out;
    for (int row = 0; row < page->tableView()->numberOfRowsInSection(0); ++row) {
      auto *cell = static_cast<PersonTableViewCell *>(page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
      if (!cell) continue;
      QString role;
      for (ui::Button *b : cell->contentView()->findChildren<ui::Button *>())
        if (b->tag() == row + CircleDetailViewController::kRoleTag && b->isVisible()) role = b->currentTitle();
      out << cell->nameLabel()->text() + ":" + role;
    }
    return out.join(", ");
  }

  ImChatService chat{QStringLiteral("circrun-members-crossing-test")};
};

TEST_P(CircleMembersCrossingTest, TheChangeStaysOnTheList) {
  const Change &change = std::get<0>(GetParam());
  const crossing::Order order = std::get<1>(GetParam());
  // The list opens on `before`; asked again its answer is held; asked once
  // more, the host answers `after`.
  host.onSequence(kListRoute, {{.body = envelope(1, change.before)},
                               {.body = envelope(1, change.before), .hold = true},
                               {.body = envelope(1, change.after)}});
  const QString changeRoute = TestHost::withForm(kMembersPath, "type", change.type);
  host.on(changeRoute, {.body = envelope(1, QJsonValue::Null), .hold = crossing::changeHeld(order)});
  auto *page = CircleDetailViewController::initWithData({{"ID", 302}, {"qName", "北京创业交流"}}, true);
  page->setChatService(&chat);
  open(page);
  ASSERT_TRUE(waitFor(kMembersPath, 1));

  auto shown = [&] {
    settle();
    if (change.roleAfter.isEmpty()) return rowOf(page, change.member) < 0 && !seen(page).contains("乙");
    ui::Button *role = button(page, change.member, CircleDetailViewController::kRoleTag);
    return role && role->currentTitle() == change.roleAfter;
  };
  crossing::run(order, {.host = host,
                        .loadRoutes = {kListRoute},
                        .changeRoute = changeRoute,
                        .load = [&] { page->initData(); },
                        .change =
                            [&] {
                              const int base = change.type == "3" ? CircleDetailViewController::kRemoveTag
                                                                  : CircleDetailViewController::kRoleTag;
                              ui::Button *b = button(page, change.member, base);
                              ASSERT_TRUE(b && b->isVisible() && b->isEnabled());
                              b->click();
                              settle();
                              const QList<ui::AlertController *> alerts = ui::AlertController::visibleAlertControllers();
                              ASSERT_FALSE(alerts.isEmpty());
                              ASSERT_EQ(alerts.last()->message(), change.question);
                              ASSERT_TRUE(alerts.last()->tapButton("好的"));
                            },
                        .shownAtTap = false,
                        .shown = shown,
                        .seen = [&] { return seen(page).toStdString(); },
                        .onLatest =
                            [&] {
                              return rowOf(page, "14") >= 0 &&
                                     page->tableView()->numberOfRowsInSection(0) == change.after.size();
                            }});
}

INSTANTIATE_TEST_SUITE_P(Changes, CircleMembersCrossingTest,
                         ::testing::Combine(::testing::ValuesIn(kChanges), ::testing::ValuesIn(crossing::kOrders)),
                         [](const ::testing::TestParamInfo<std::tuple<Change, crossing::Order>> &info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  crossing::orderName(std::get<1>(info.param));
                         });

}  // namespace circlememberscrossing
