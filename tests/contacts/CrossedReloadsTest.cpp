// A page's reload and the member's own change to the same list, answered in
// either order: the API host (a scripted TestHost) holds the reload's answer
// until the messaging host (the in-process stand-in) has answered the change,
// or answers it first. What the member changed stays changed, and a reload
// that left before the change is followed by one that brings the list in line.
#include <QPushButton>
#include <QTest>

#include "ContactsFixture.h"
#include "PersonsAndGroupViewController.h"
#include "TableView.h"
#include "TestSupport.h"

namespace {
const QString kRosterPath = QStringLiteral("/mobile/InstantMessaging/GetImListByIMIDStr");

// 孙丽's friends 赵薇 and 周文 as the roster answers them; `zhao` names 赵薇.
std::string crossedRoster(bool withZhou, const char *zhao = "赵薇") {
  std::string body = std::string(R"([{"cruID":"100305","yl3":")") + zhao + R"(","yl2":"","yl6":600,"isOver":1})";
  if (withZhou) body += R"(,{"cruID":"100306","yl3":"周文","yl2":"","yl6":600,"isOver":1})";
  return body + "]";
}

QStringList crossedNames(const QVariantList &rows, int from) {
  QStringList out;
  for (int i = from; i < rows.size(); ++i) out << rows[i].toMap().value("name").toString();
  return out;
}

// Swipes the row open and taps its delete button.
void crossedSwipeDelete(ui::TableView *table, const ui::IndexPath &path) {
  table->showDeleteConfirmationForRowAtIndexPath(path);
  ui::TableViewCell *row = table->cellForRowAtIndexPath(path);
  ASSERT_TRUE(row && row->isShowingDeleteConfirmation());
  QTest::mouseClick(static_cast<QPushButton *>(row->deleteConfirmationButton()), Qt::LeftButton);
}
}  // namespace

class CrossedReloadsTest : public ContactsSuite {
 protected:
  void SetUp() override {
    ContactsSuite::SetUp();
    sun = &signedIn(contactsseed::kSun);
    actAs(contactsseed::kSun, *sun, false);
  }

  // 好友录 with its first roster in; the next roster answers with `reload`.
  void openRoster(TestHost::Reply reload, std::vector<TestHost::Reply> after = {}) {
    std::vector<TestHost::Reply> replies{{.body = crossedRoster(true)}, std::move(reload)};
    for (TestHost::Reply &r : after) replies.push_back(std::move(r));
    api.onSequence(kRosterPath, std::move(replies));
    roster = new PersonsAndGroupViewController;
    nav->pushViewController(roster, false);
    ASSERT_TRUE(waitFor([&] { return rosterNames() == QStringList({"赵薇", "周文"}); })) << "the first roster";
  }
  QStringList rosterNames() const { return crossedNames(roster->dataSource(), PersonsAndGroupViewController::kFixedRows); }
  // Removes 周文 on the page and waits until the host's answer took his row out.
  void removeZhou() {
    crossedSwipeDelete(roster->tableView(), {1, int(rosterNames().indexOf("周文"))});
    ui::AlertController *ask = alertWith("确定删除该好友？");
    ASSERT_TRUE(ask);
    ask->tapButton("好的");
    ASSERT_TRUE(waitFor([&] { return hints().contains("删除周文成功"); })) << "the removal answered";
    ASSERT_FALSE(rosterNames().contains("周文"));
    ASSERT_FALSE(sun->chatService().contactList().contains(ImContact{"100306"}));
  }

  ImClient *sun = nullptr;
  PersonsAndGroupViewController *roster = nullptr;
};

TEST_F(CrossedReloadsTest, RosterReloadAnsweredAfterTheRemovalDoesNotBringTheFriendBack) {
  // The reload asks while 周文 is still a friend; the host answers it after the removal.
  openRoster({.body = crossedRoster(true), .hold = true}, {{.body = crossedRoster(false, "赵薇薇")}});
  roster->initializeDataSource();
  ASSERT_TRUE(api.waitForHeld(1));
  removeZhou();
  ASSERT_FALSE(HasFailure());
  api.release();
  // The held answer is dropped, and the roster asked again brings the list in line.
  ASSERT_TRUE(waitFor([&] { return rosterNames() == QStringList{"赵薇薇"}; })) << rosterNames().join(",").toStdString();
  ASSERT_EQ(api.requestCount(), 3);
  EXPECT_FALSE(api.requests().last().form("ids").contains("100306"));
  TestSupport::pauseThenCheckNothing(200);
  EXPECT_EQ(rosterNames(), QStringList{"赵薇薇"});
  EXPECT_EQ(api.requestCount(), 3);
}

TEST_F(CrossedReloadsTest, RosterReloadAnsweredBeforeTheRemovalIsTakenAndTheRemovalStays) {
  openRoster({.body = crossedRoster(true, "赵薇薇")});
  roster->initializeDataSource();
  ASSERT_TRUE(waitFor([&] { return rosterNames() == QStringList({"周文", "赵薇薇"}); })) << "the reload";
  removeZhou();
  ASSERT_FALSE(HasFailure());
  TestSupport::pauseThenCheckNothing(200);
  EXPECT_EQ(rosterNames(), QStringList{"赵薇薇"});
  // Nothing was out when the removal came: nothing more to ask.
  EXPECT_EQ(api.requestCount(), 2);
}
