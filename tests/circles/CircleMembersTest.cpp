// The member list of a circle: the role order, the row buttons by role and
// right, appointing and dismissing after a confirmation, removing from the
// circle and its chat group, and both ways to invite.
#include "CircleDetailViewController.h"
#include "CirclesFixture.h"
#include "Button.h"
#include "ChoosePerosonSeeOrNoViewController.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "ImChatService.h"
#include "PersonShowDetailViewController.h"
#include "PersonTableViewCell.h"

namespace {

using circlestest::envelope;

// One path serves four requests, told apart by the "type" form field: "5" loads the list, "1"
// appoints, "2" dismisses and "3" removes. A plain count of requests to this path therefore mixes
// loads and actions.
const QString kMembersPath = QStringLiteral("/API/MyCirclesAction");
const QString kAddPath = QStringLiteral("/API/MyCirclesAddPersons");

// "yl" carries the role, 3 for the creator, 2 for a manager and 1 for a member, and "yl3" the name
// the row shows. The sort and the row buttons both hang on "yl".
QJsonObject memberRecord(const QString &id, int yl, const QString &name) {
  return {{"cruid", id}, {"yl", yl}, {"yl3", name}};
}

// Server order: member, manager, member, creator, manager.
QJsonArray serverMembers() {
  // Deliberately out of role order. With roles 1, 2, 1, 3, 2 the page must show 100231, 12, 15,
  // 11, 13, so row 0 is the creator, rows 1 and 2 are managers and rows 3 and 4 members. The row
  // numbers used below rely on this.
  return {memberRecord("11", 1, "甲"), memberRecord("12", 2, "乙"), memberRecord("13", 1, "丙"),
          memberRecord("100231", 3, "张伟"), memberRecord("15", 2, "戊")};
}

// Opens the page on a scripted member list and records what its refresh block reports, so that a
// test can check both the requests sent and what the opener was told.
class CircleMembersTest : public CirclesFixture {
 protected:
  // The list reply is scripted before the page opens, because opening it sends the request. A test
  // that goes on to an action scripts the same path again afterwards, replacing the list reply
  // with the action's.
  CircleDetailViewController *openPage(bool canManage, const QJsonArray &members = serverMembers()) {
    host.on(kMembersPath, {.body = envelope(1, members)});
    auto *page = CircleDetailViewController::initWithData({{"ID", 302}, {"qName", "北京创业交流"}}, canManage);
    page->setChatService(&chat);
    // Stands in for the page's opener. Besides the flag it notes how many requests had gone out by
    // then, which lets the removal test show that the opener hears of a change after the request
    // and not before it.
    page->setNeedRefreshCircleDetailBlock([this](bool changed) {
      refreshes << changed;
      requestsAtRefresh = int(requestsTo(kMembersPath).size());
    });
    open(page);
    // Rows and their buttons exist only once the list has arrived, so the page is handed back
    // after the first load.
    EXPECT_TRUE(waitFor(kMembersPath, 1));
    return page;
  }
  // Picks the requests of one "type" out of the shared path, in the order they were sent. Callers
  // that go on to first() need at least one match.
  QList<TestHost::Request> actions(const QString &type) const {
    QList<TestHost::Request> out;
    for (const TestHost::Request &r : requestsTo(kMembersPath))
      if (r.form("type") == type) out << r;
    return out;
  }
  // Reads "cruid", the key of the member records. Friends to invite carry "cruID" instead, so this
  // helper would give empty strings for them.
  static QStringList ids(const QVariantList &list) {
    QStringList out;
    for (const QVariant &v : list) out << v.toMap().value("cruid").toString();
    return out;
  }
  // Finds a row's button by its tag, which is the row number plus kRoleTag or kRemoveTag. Gives
  // null when the table has no cell for the row or no button bears that tag; a hidden button is
  // still found.
  static ui::Button *button(CircleDetailViewController *page, int row, int base) {
    ui::TableViewCell *cell = page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row});
    if (!cell) return nullptr;
    for (ui::Button *b : cell->contentView()->findChildren<ui::Button *>())
      if (b->tag() == row + base) return b;
    return nullptr;
  }
  // The last of the visible alerts, or null when none is up. Callers that dereference it directly
  // count on the press before having raised one.
  ui::AlertController *confirmation() const {
    const QList<ui::AlertController *> alerts = ui::AlertController::visibleAlertControllers();
    return alerts.isEmpty() ? nullptr : alerts.last();
  }

  // The page is given this object's address, so it is a member of the fixture and outlives the
  // test body.
  ImChatService chat{QStringLiteral("circrun-members-test")};
  // One entry for each call of the refresh block, in order; an empty list means the opener was
  // told nothing.
  QList<bool> refreshes;
  // Stays -1 until the refresh block runs for the first time.
  int requestsAtRefresh = -1;
};

// Checks the load's form fields and the order of the list. In this request "cruid" is the
// signed-in user, while in the role and removal requests it is the member acted upon.
TEST_F(CircleMembersTest, LoadAsksForTheListAndOrdersItByTheExchangeSort) {
  CircleDetailViewController *page = openPage(true);
  const TestHost::Request r = requestsTo(kMembersPath).first();
  EXPECT_EQ(r.form("mcid"), "302");
  EXPECT_EQ(r.form("cruid"), circlestest::kMe);
  EXPECT_EQ(r.form("type"), "5");
  EXPECT_EQ(page->title(), "北京创业交流");
  // Roles fall from 3 to 1, and members of equal role keep the order in which the server sent
  // them: 12 before 15, 11 before 13.
  EXPECT_EQ(ids(page->dataSource()), (QStringList{"100231", "12", "15", "11", "13"}));
  // The order is settled by the ids above; this row shows that "yl3" reaches the name label.
  auto *cell = static_cast<PersonTableViewCell *>(page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 1}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->nameLabel()->text(), "乙");
}

// Opens the page once for each pair of right and row, and reads title, visibility and enabled
// state separately, since they don't move together.
TEST_F(CircleMembersTest, RowButtonsFollowRoleAndRight) {
  struct Case {
    bool canManage;
    int row;  // 0 creator, 1 manager, 3 member
    bool roleShown;
    QString roleTitle;
    bool roleTaps;
    bool removeShown;
  };
  // The last case is the odd one: without the right, a member's role button keeps its appointing
  // title and stays enabled but is hidden. A manager's is the reverse, shown as a plain label that
  // takes no tap.
  const Case cases[] = {
      {true, 0, true, "创建者", false, false},    {true, 1, true, "取消管理员", true, true},
      {true, 3, true, "设置管理员", true, true},  {false, 0, true, "创建者", false, false},
      {false, 1, true, "管理员", false, false},   {false, 3, false, "设置管理员", true, false},
  };
  for (const Case &c : cases) {
    CircleDetailViewController *page = openPage(c.canManage);
    ui::Button *role = button(page, c.row, CircleDetailViewController::kRoleTag);
    ui::Button *remove = button(page, c.row, CircleDetailViewController::kRemoveTag);
    // Both buttons must exist even where they are hidden, otherwise the visibility checks below
    // would have nothing to read.
    ASSERT_TRUE(role && remove) << c.row;
    const std::string name = (c.canManage ? "manage row " : "view row ") + std::to_string(c.row);
    EXPECT_EQ(role->isVisible(), c.roleShown) << name;
    EXPECT_EQ(role->currentTitle(), c.roleTitle) << name;
    EXPECT_EQ(role->isEnabled(), c.roleTaps) << name;
    EXPECT_EQ(remove->isVisible(), c.removeShown) << name;
    hubNav->popToRootViewController(false);
    // openPage waits for one request to the members path, counted from zero, so each case must
    // start with an empty record.
    host.clearRequests();
  }
}

// Row 3 is a member seen with the right to manage, so exactly the role and the remove button show.
// Buttons added again on a redraw without clearing the former ones would raise the count to 4 or
// 6.
TEST_F(CircleMembersTest, ARedrawLeavesOneButtonPairARow) {
  CircleDetailViewController *page = openPage(true);
  page->tableView()->reloadData();
  page->tableView()->reloadData();
  settle();
  ui::TableViewCell *cell = page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 3});
  int shown = 0;
  for (ui::Button *b : cell->contentView()->findChildren<ui::Button *>())
    if (b->isVisible()) ++shown;
  EXPECT_EQ(shown, 2);
}

// Goes through both buttons of row 3, declines each time, and finally checks the wording of the
// appointing question.
TEST_F(CircleMembersTest, DecliningAConfirmationSendsNothing) {
  CircleDetailViewController *page = openPage(true);
  for (int base : {CircleDetailViewController::kRoleTag, CircleDetailViewController::kRemoveTag}) {
    ui::Button *b = button(page, 3, base);
    page->buttonPressed(b);
    ASSERT_TRUE(confirmation());
    confirmation()->tapButton("不");
    settle();
    // Declining must leave the button usable; it is disabled only once the action has been
    // confirmed.
    EXPECT_TRUE(b->isEnabled());
  }
  page->buttonPressed(button(page, 3, CircleDetailViewController::kRoleTag));
  ASSERT_TRUE(confirmation());
  EXPECT_EQ(confirmation()->message(), "确定设置 甲 为管理员吗?");
  confirmation()->tapButton("不");
  settle();
  // The one request is the load from openPage; three declined questions added none.
  EXPECT_EQ(requestsTo(kMembersPath).size(), 1);
}

// Walks member 11 in row 3 through appointing, dismissing and a refused appointing. The same
// button serves all three, its selected state and title following the role.
TEST_F(CircleMembersTest, AppointingAndDismissingFlipTheButtonAndTheListsRole) {
  CircleDetailViewController *page = openPage(true);
  ui::Button *role = button(page, 3, CircleDetailViewController::kRoleTag);
  // Replaces the list reply with a bare success without data. From here on this path answers
  // actions, not loads.
  host.on(kMembersPath, {.body = envelope(1, QJsonValue::Null)});
  page->buttonPressed(role);
  confirmation()->tapButton("好的");
  settle();
  // The button is off between the confirmation and the reply, so a second tap can't send the
  // action twice.
  EXPECT_FALSE(role->isEnabled());  // until the reply
  ASSERT_TRUE(waitFor(kMembersPath, 2));
  EXPECT_EQ(actions("1").size(), 1);
  EXPECT_EQ(actions("1").first().form("cruid"), "11");
  EXPECT_EQ(actions("1").first().form("mcid"), "302");
  EXPECT_TRUE(hints().contains("设置成功"));
  EXPECT_TRUE(role->isEnabled());
  EXPECT_TRUE(role->isSelected());
  EXPECT_EQ(role->currentTitle(), "取消管理员");
  // The page changes "yl" from 1 to 2 in its own list once the server has accepted.
  EXPECT_EQ(page->dataSource().at(3).toMap().value("yl").toInt(), 2);
  EXPECT_EQ(requestsTo(kMembersPath).size(), 2);  // the list is not asked again
  // A change of role does not reach the opener; a removal does, as the next test shows.
  EXPECT_TRUE(refreshes.isEmpty());

  // Now that the button is selected, the same press asks about dismissing and sends type "2"
  // instead of "1".
  page->buttonPressed(role);
  EXPECT_EQ(confirmation()->message(), "确定取消 甲 的管理员吗?");
  confirmation()->tapButton("好的");
  ASSERT_TRUE(waitFor(kMembersPath, 3));
  EXPECT_EQ(actions("2").size(), 1);
  EXPECT_FALSE(role->isSelected());
  EXPECT_EQ(page->dataSource().at(3).toMap().value("yl").toInt(), 1);

  // A refusal keeps everything.
  host.on(kMembersPath, {.body = envelope(0, QJsonValue::Null)});
  // The member is back at role 1, so this press tries to appoint again. After the refusal the role
  // is still 1 and the button is enabled for another try.
  page->buttonPressed(role);
  confirmation()->tapButton("好的");
  ASSERT_TRUE(waitFor(kMembersPath, 4));
  EXPECT_TRUE(hints().contains("设置失败"));
  EXPECT_FALSE(role->isSelected());
  EXPECT_TRUE(role->isEnabled());
  EXPECT_EQ(page->dataSource().at(3).toMap().value("yl").toInt(), 1);
}

// Removes member 12 from row 1 in four ways. The row goes when the server accepts, whatever
// becomes of the chat group call, and stays on a refusal or an unreadable reply.
TEST_F(CircleMembersTest, RemovalWithAndWithoutAGroup) {
  struct Case {
    const char *name;
    QString groupId;
    std::string reply;
    bool removed;
    QString hint;
  };
  const Case cases[] = {
      {"no group", QString(), envelope(1, QJsonValue::Null), true, "删除成员成功..."},
      // The chat service is signed out here: the group call fails and says nothing.
      {"a group", "1445330000002", envelope(1, QJsonValue::Null), true, QString()},
      {"refused", QString(), envelope(0, QJsonValue::Null), false, "删除失败"},
      {"not JSON", QString(), "<html>", false, "删除失败"},
  };
  for (const Case &c : cases) {
    // The fixture is shared by the four cases, so flags left by the one before would spoil the
    // count.
    refreshes.clear();
    CircleDetailViewController *page = openPage(true);
    page->setGroupID(c.groupId);
    // Scripted after openPage, which has just used this path for the list.
    host.on(kMembersPath, {.body = c.reply});
    page->buttonPressed(button(page, 1, CircleDetailViewController::kRemoveTag));
    ASSERT_TRUE(confirmation()) << c.name;
    EXPECT_EQ(confirmation()->message(), "确定删除 乙 吗?") << c.name;
    // This is 1, the load alone, so the refresh block is expected to run when 2 requests have been
    // sent.
    const int before = int(requestsTo(kMembersPath).size());
    confirmation()->tapButton("好的");
    ASSERT_TRUE(waitFor(kMembersPath, 2)) << c.name;
    EXPECT_EQ(actions("3").first().form("cruid"), "12") << c.name;
    EXPECT_EQ(ids(page->dataSource()).contains("12"), !c.removed) << c.name;
    // Table and list must agree: 5 rows less the removed one leaves 4.
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), c.removed ? 4 : 5) << c.name;
    // Counted, not compared as lists: two empty lists of flags compare through a null memcmp (UBSan).
    EXPECT_EQ(refreshes.size(), c.removed ? 1 : 0) << c.name;
    if (c.removed) EXPECT_TRUE(refreshes.first()) << c.name;
    if (c.removed) EXPECT_EQ(requestsAtRefresh, before + 1) << c.name;
    if (!c.hint.isEmpty()) EXPECT_TRUE(hints().contains(c.hint)) << c.name;
    else EXPECT_FALSE(hints().contains("删除成员成功...")) << c.name;
    hubNav->popToRootViewController(false);
    host.clearRequests();
    settle();
  }
}

// Here the chooser does the inviting and only reports the outcome through its block. Calling the
// block by hand stands in for both outcomes.
TEST_F(CircleMembersTest, InvitingThroughTheChooserReloadsOnlyOnSuccess) {
  CircleDetailViewController *page = openPage(true);
  page->setGroupID("1445330000002");
  page->rightItemPressed();
  auto *chooser = qobject_cast<CreateGroupChooseFriendsViewController *>(top());
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->type(), 2);
  EXPECT_EQ(chooser->circleId(), "302");
  EXPECT_EQ(chooser->groupID(), "1445330000002");
  // The chooser receives the present members, in the page's own order.
  EXPECT_EQ(ids(chooser->groupMemberArr()), ids(page->dataSource()));
  ASSERT_TRUE(chooser->addFriendsToCircleSuccessedBlock());
  // A failed invitation neither tells the opener nor loads the list again.
  chooser->addFriendsToCircleSuccessedBlock()(false);
  settle();
  EXPECT_TRUE(refreshes.isEmpty());
  // The opener is told at once, within the call, as no wait stands before the next check; the
  // reload follows as a second request.
  chooser->addFriendsToCircleSuccessedBlock()(true);
  EXPECT_EQ(refreshes, QList<bool>{true});
  EXPECT_TRUE(waitFor(kMembersPath, 2));
}

// The other way to invite: the page itself asks, sends the ids and judges the reply. It tries a
// declined question, an unreadable reply, a refusal and an acceptance in turn.
TEST_F(CircleMembersTest, InvitingChosenFriendsAsksThenSendsTheirIds) {
  CircleDetailViewController *page = openPage(true);
  const QVariantList persons{QVariantMap{{"name", "李娜"}, {"cruID", "1002417"}},
                             QVariantMap{{"name", "王芳"}, {"cruID", "10025839"}}};
  page->didChsedPersons(persons);
  EXPECT_EQ(confirmation()->message(), "确定添加李娜,王芳等好友吗？");
  confirmation()->tapButton("不");
  settle();
  EXPECT_TRUE(requestsTo(kAddPath).isEmpty());

  // A body that isn't JSON counts as a failure, with the same hint as a refusal and no reload.
  host.on(kAddPath, {.body = "not json"});
  page->didChsedPersons(persons);
  confirmation()->tapButton("好的");
  ASSERT_TRUE(waitFor(kAddPath, 1));
  EXPECT_TRUE(hints().contains("邀请失败"));
  EXPECT_EQ(requestsTo(kMembersPath).size(), 1);

  host.on(kAddPath, {.body = envelope(0, QJsonValue::Null)});
  page->didChsedPersons(persons);
  confirmation()->tapButton("好的");
  ASSERT_TRUE(waitFor(kAddPath, 2));
  EXPECT_TRUE(hints().contains("邀请失败"));
  EXPECT_FALSE(hints().contains("邀请成功"));
  EXPECT_EQ(requestsTo(kMembersPath).size(), 1);

  host.on(kAddPath, {.body = envelope(1, QJsonValue::Null)});
  page->didChsedPersons(persons);
  confirmation()->tapButton("好的");
  ASSERT_TRUE(waitFor(kAddPath, 3));
  EXPECT_EQ(requestsTo(kAddPath).last().form("mcid"), "302");
  // The ids are joined with commas in the order of the persons given, the same order as the names
  // in the question.
  EXPECT_EQ(requestsTo(kAddPath).last().form("cruids"), "1002417,10025839");
  EXPECT_TRUE(hints().contains("邀请成功"));
  ASSERT_TRUE(waitFor(kMembersPath, 2));
  // Unlike the chooser's way, this one reloads the list but doesn't call the refresh block.
  EXPECT_TRUE(refreshes.isEmpty());
}

// Follows the picker from its opening to the sent request. The order of ticking decides both the
// names in the question and the ids in the form.
TEST_F(CircleMembersTest, TheFriendPickerHandsTheFriendsTickedBackToTheListWhichAsksBeforeInviting) {
  CircleDetailViewController *page = openPage(true);
  page->addNewFreinds();
  settle();
  auto *picker = qobject_cast<ChoosePerosonSeeOrNoViewController *>(top());
  ASSERT_TRUE(picker);
  // The cast turns the page into its delegate base before comparing, so that both sides are
  // pointers of the same type.
  EXPECT_EQ(picker->delegate(), static_cast<ChoosePerosonSeeOrNoViewControllerDelegate *>(page));

  // Ticked 王芳 first, then 李娜; 王芳 ticked off and on again goes last.
  QPushButton tick;
  // A QPushButton that isn't checkable ignores setChecked, and the picker would then see no tick.
  tick.setCheckable(true);
  const QVariantMap wang{{"name", "王芳"}, {"cruID", "10025839"}};
  const QVariantMap li{{"name", "李娜"}, {"cruID", "1002417"}};
  // The picks go from 10025839, to 10025839 and 1002417, to 1002417 alone, and end as 1002417,
  // 10025839.
  for (const auto &[entry, on] : {std::pair{wang, true}, {li, true}, {wang, false}, {wang, true}}) {
    tick.setChecked(on);
    picker->cellButtonDidClicked(&tick, entry);
  }
  picker->didChosedFreinds();
  settle();
  // The picker has closed by itself, so the question is asked over the member list.
  EXPECT_EQ(top(), page);
  ASSERT_TRUE(confirmation());
  EXPECT_EQ(confirmation()->message(), "确定添加李娜,王芳等好友吗？");
  host.on(kAddPath, {.body = envelope(1, QJsonValue::Null)});
  confirmation()->tapButton("好的");
  ASSERT_TRUE(waitFor(kAddPath, 1));
  EXPECT_EQ(requestsTo(kAddPath).first().form("cruids"), "1002417,10025839");
  EXPECT_TRUE(hints().contains("邀请成功"));
  // This way leaves the chat group and the opener alone.
  EXPECT_TRUE(refreshes.isEmpty());
}

// Opens the page without the right to manage: looking at a member needs none.
TEST_F(CircleMembersTest, ARowOpensTheMembersPage) {
  CircleDetailViewController *page = openPage(false);
  page->didSelectRowAtIndexPath(page->tableView(), ui::IndexPath{0, 2});
  auto *detail = qobject_cast<PersonShowDetailViewController *>(top());
  ASSERT_TRUE(detail);
}

}  // namespace
