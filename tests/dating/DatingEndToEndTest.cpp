// The dating zone against the stand-in hosts, as a member goes through it:
// the zones page opens the list, 推荐 and a pull down load the recommended
// profiles, a profile is followed, and reopened it shows as followed.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include "ApiHttpClient.h"
#include "AttLabel.h"
#include "DataCardView.h"
#include "DatingDetailCardCells.h"
#include "DatingDetailSecondTableViewCell.h"
#include "ImageNamed.h"
#include "MeRoutes.h"
#include "Button.h"
#include "DatingShowDetailViewController.h"
#include "DatingZoneListViewController.h"
#include "MyDatingInformationViewController.h"
#include "LoginManager.h"
#include "OverlayHud.h"
#include "PullRefresh.h"
#include "RoundImageButton.h"
#include "Screenshots.h"
#include "StandinStore.h"
#include "StandinWindowFixture.h"
#include "TestSupport.h"
#include "Value.h"
#include "ZoneMainViewController.h"

namespace {

// A test signs in, opens pages with real clicks or pushes and waits until the traffic is idle
// before it reads a result. The helpers that return a page give null when another page is on top,
// so callers assert on the pointer before using it.
class DatingEndToEndTest : public StandinWindowFixture {
 protected:
  // Generous, for a loaded machine: the waits end on their event.
  static constexpr int kWaitMs = 30000;

  void SetUp() override {
    clock = SessionTestState::begin();
    pointAllAtStandin();
    openWindow(4, 2);
    hubNav = nav;
  }
  void TearDown() override { closeWindow(); }

  // Can be called again in the same test for another member, as the case loops do.
  void signIn(const QString &phone, const QString &password) {
    StandinWindowFixture::signIn(phone, password, kWaitMs);
    // A failed ASSERT inside the base's signIn() returns only from that function, so without this
    // check the request below would go out with no member signed in.
    if (HasFatalFailure()) return;
    // The hub's start-up request, the first POST after the sign-in.
    ApiHttpClient::sharedClient()->POST(HostConfig::datingHost() + "/Province/GetProvince", QVariantMap(),
                                        [](const QVariant &, const WebResponse &, const WebError &) {});
    // The request is let finish here, so that it does not run into the first step of the test.
    ASSERT_TRUE(waitIdle());
  }
  [[nodiscard]] bool waitIdle() { return StandinWindowFixture::waitIdle(kWaitMs); }
  // The dating list as the zones page opens it, loaded; null when it did not open.
  DatingZoneListViewController *openList() {
    auto *zones = new ZoneMainViewController;
    hubNav->pushViewController(zones, false);
    // The view is loaded before its button is asked for and clicked.
    zones->loadViewIfNeeded();
    QTest::mouseClick(zones->datingZoneButton(), Qt::LeftButton);
    settle();
    // The page is looked up before the wait, and the wait is a mere EXPECT, so the caller still
    // gets the list, or null, after a timeout.
    auto *list = qobject_cast<DatingZoneListViewController *>(hubNav->topViewController());
    EXPECT_TRUE(waitIdle());
    return list;
  }
  // Clicks the middle of the item's frame without scrolling to it, so the item must be among those
  // in view. The callers use 1 and 3, and six cells are in view on opening.
  DatingShowDetailViewController *openItem(DatingZoneListViewController *list, int item) {
    ui::CollectionView *grid = list->collectionView();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->frameForItemAtIndexPath({0, item}).center());
    settle();
    EXPECT_TRUE(waitIdle());
    return qobject_cast<DatingShowDetailViewController *>(hubNav->topViewController());
  }

  // The hub's stack, the window's third tab.
  ui::NavigationController *hubNav = nullptr;
};

TEST_F(DatingEndToEndTest, RecommendedProfileFollowedAndSeenFollowedAgain) {
  signIn("13800138001", "zhangwei123");
  DatingZoneListViewController *list = openList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->dataSource().size(), 10);

  QTest::mouseClick(list->menuView()->recommendedButton(), Qt::LeftButton);
  ASSERT_TRUE(waitIdle());
  // Still ten, because the recommended list replaces the latest one. Were it appended, there would
  // be twenty.
  EXPECT_EQ(list->dataSource().size(), 10);
  PullRefresh::of(list->collectionView())->beginPullDown();
  ASSERT_TRUE(waitIdle());
  // The pull down adds what is left: 14 recommended less his own makes 13, so 3 come after the
  // first 10.
  const QVariantList shown = list->dataSource();
  EXPECT_EQ(shown.size(), 13) << "the seed recommends 14 of its 40 profiles, his own left out";
  QStringList ids;
  for (const QVariant &p : shown) ids << Value::text(p.toMap().value("Id"));
  // removeDuplicates() returns how many entries it removed, so zero means the second load repeated
  // nobody from the first.
  EXPECT_EQ(ids.removeDuplicates(), 0);
  EXPECT_EQ(list->collectionView()->visibleCells().size(), 6);

  DatingShowDetailViewController *detail = openItem(list, 1);
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(detail->hasData()) << "the profile loads for the member of the session";
  const QString id = detail->cruid();
  EXPECT_EQ(Value::text(detail->data().value("Id")), id);
  auto *second = qobject_cast<DatingDetailSecondTableViewCell *>(detail->tableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(second, nullptr);
  // Starting from a profile not yet followed is what gives the check after the click its meaning.
  ASSERT_FALSE(second->attentionButton()->isSelected());
  QTest::mouseClick(second->attentionButton(), Qt::LeftButton);
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(second->attentionButton()->isSelected());
  for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) EXPECT_NE(h->caption(), "操作失败");
  hubNav->popViewController(false);
  settle();

  // The same item is opened again. Both pointers are set anew, since the page they referred to has
  // been popped.
  detail = openItem(list, 1);
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(detail->hasData());
  second = qobject_cast<DatingDetailSecondTableViewCell *>(detail->tableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->attentionButton()->isSelected()) << "reopened, the profile shows as followed";
}

TEST_F(DatingEndToEndTest, OwnProfilesOpenAndNobodyIsListedToHimself) {
  struct Case {
    const char *name, *phone, *password, *id;
    const char *age;  // null: no profile of his own yet
  };
  // Both members use the same window one after the other, so the second sign-in also takes over
  // from the first. The first has a profile with an age, the second none.
  for (const Case &c : {Case{"a seed profile", "13800138001", "zhangwei123", "100231", "38"},
                        Case{"no profile yet", "13600136000", "sunli2026", "100300", nullptr}}) {
    SCOPED_TRACE(c.name);
    signIn(c.phone, c.password);
    auto *list = new DatingZoneListViewController;
    hubNav->pushViewController(list, false);
    list->loadViewIfNeeded();
    ASSERT_TRUE(waitIdle());
    // The size is asserted first, because the loop below would pass on an empty list without
    // comparing a single id.
    ASSERT_EQ(list->dataSource().size(), 10);
    for (const QVariant &p : list->dataSource()) EXPECT_NE(Value::text(p.toMap().value("Id")), c.id);
    Screenshots::keep(window->grab().toImage(), QStringLiteral("dating-list-%1.png").arg(c.id));

    list->showMeDetail();
    settle();
    ASSERT_TRUE(waitIdle());
    auto *own = qobject_cast<DatingShowDetailViewController *>(hubNav->topViewController());
    ASSERT_NE(own, nullptr) << "the own profile stays open";
    ASSERT_TRUE(own->hasData());
    EXPECT_EQ(Value::text(own->data().value("Id")), c.id);
    // A null age in the case is turned into "" before comparing: a member without a profile still
    // gets a page with data, but with no age in it.
    EXPECT_EQ(Value::text(own->data().value("Age")), c.age ? c.age : "");
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) EXPECT_NE(h->caption(), "数据拉取失败");
    auto *second = qobject_cast<DatingDetailSecondTableViewCell *>(own->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(second, nullptr);
    // One side is made a QString so that the texts are compared; two plain char pointers would be
    // compared by address.
    EXPECT_EQ(second->nameLabel()->text(), c.id == QString("100231") ? "张伟" : "孙丽");
    own->tableView()->scrollToRowAtIndexPath({0, 2}, ui::TableView::ScrollPosition::Top);
    settle();
    Screenshots::keep(window->grab().toImage(), QStringLiteral("dating-own-profile-%1.png").arg(c.id));
    ASSERT_NE(second->editButton(), nullptr);
    QTest::mouseClick(second->editButton(), Qt::LeftButton);
    settle();
    EXPECT_NE(qobject_cast<MyDatingInformationViewController *>(hubNav->topViewController()), nullptr)
        << "编辑资料 opens 完善资料";
    // Drops the list, the profile and the information page together, so that the next member
    // starts from the hub and not on pages loaded for this one.
    hubNav->popToRootViewController(false);
    settle();
    ASSERT_TRUE(waitIdle());
  }
}

// A new member's own, empty profile as its page shows it: his own sex sign,
// from his record, and no marriage status he never gave under either card.
TEST_F(DatingEndToEndTest, ANewMembersEmptyProfileShowsHisOwnSexAndNoMarriageStatus) {
  struct Case {
    const char *label;
    QJsonValue sex;  // on his record
    const char *sign;  // "" for none
  };
  // One member plays all three cases: 1 on the record gives the sign "nan", 0 gives "nv" and -1
  // hides it. Zero is a real value here and must not be taken for a missing one.
  for (const Case &c : {Case{"proven a man", 1, "nan"}, Case{"proven a woman", 0, "nv"},
                        Case{"not proven yet", -1, ""}}) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(MeRoutes::updateRecord(standin->store(), "100300", [&](QJsonObject &r) { r.insert("sex", c.sex); }));
    signIn("13600136000", "sunli2026");
    auto *list = new DatingZoneListViewController;
    hubNav->pushViewController(list, false);
    list->loadViewIfNeeded();
    ASSERT_TRUE(waitIdle());
    list->showMeDetail();
    settle();
    ASSERT_TRUE(waitIdle());
    auto *own = qobject_cast<DatingShowDetailViewController *>(hubNav->topViewController());
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(own->hasData());
    ui::TableView *table = own->tableView();
    auto *second = qobject_cast<DatingDetailSecondTableViewCell *>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->nameLabel()->text(), "孙丽");
    // Looks at the first character: an empty string starts with its terminator, which counts as
    // false.
    if (*c.sign) {
      EXPECT_FALSE(second->sexImg()->isHidden());
      // Compares the pixels with the named image at 15 by 15, so a wrong sign and a wrong size
      // both fail.
      EXPECT_EQ(second->sexImg()->pixmap().toImage(), ui::Image::named(c.sign, QSize(15, 15)));
    } else {
      EXPECT_TRUE(second->sexImg()->isHidden());
    }
    // Brings the last row into view for the cells fetched next and for the picture.
    table->scrollToRowAtIndexPath({0, 3}, ui::TableView::ScrollPosition::Bottom);
    settle();
    auto *basic = qobject_cast<DatingDetailThirdTableViewCell *>(table->cellForRowAtIndexPath({0, 2}));
    auto *wanted = qobject_cast<DatingDetailLastTableViewCell *>(table->cellForRowAtIndexPath({0, 3}));
    ASSERT_TRUE(basic && basic->card() && wanted && wanted->card());
    // The match is exact, so anything after the colon would fail. The marriage status is at index
    // 5 on the basic card and at index 6 on the other.
    EXPECT_EQ(basic->card()->lines().value(5)->attString(), "婚姻状况：");
    EXPECT_EQ(wanted->card()->lines().value(6)->attString(), "婚姻状况：");
    Screenshots::keep(window->grab().toImage(), QStringLiteral("dating-own-empty-card-%1.png").arg(c.sex.toInt()));
    hubNav->popToRootViewController(false);
    settle();
    ASSERT_TRUE(waitIdle());
  }
}

}  // namespace

namespace {

// A double click on 关注 against a host that answers before the second click
// lands: one change, so the member is still following.
TEST_F(DatingEndToEndTest, ADoubleClickOnFollowLeavesTheProfileFollowed) {
  signIn("13800138001", "zhangwei123");
  DatingZoneListViewController *list = openList();
  ASSERT_NE(list, nullptr);
  DatingShowDetailViewController *detail = openItem(list, 3);
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(detail->hasData());
  const QString id = detail->cruid();
  // The row as it stands when the member clicks: a change may refill it.
  auto button = [&] {
    auto *row = qobject_cast<DatingDetailSecondTableViewCell *>(detail->tableView()->cellForRowAtIndexPath({0, 1}));
    return row ? row->attentionButton() : nullptr;
  };
  // Asks the host's store and not the page: the document maps a member's id to the list of ids he
  // follows. Ids are compared as text, so one stored as a number matches too.
  auto followed = [&] {
    const QJsonArray ids =
        std::as_const(standin->store()).document(QStringLiteral("datingAttention")).value("100231").toArray();
    for (const QJsonValue &v : ids)
      if (v.toVariant().toString() == id) return true;
    return false;
  };
  ASSERT_NE(button(), nullptr);
  ASSERT_FALSE(button()->isSelected());
  // The page and the host must both start at not followed, or the final checks could pass without
  // any click having worked.
  ASSERT_FALSE(followed());
  // The condition tells when the first click has reached the host, so the second one comes after
  // it. If that second click counted as a change of its own, it would undo the first and the
  // checks below would fail.
  doubleClickAnsweredBetween([&] { QTest::mouseClick(button(), Qt::LeftButton); }, followed, kWaitMs);
  EXPECT_TRUE(followed()) << "still following on the host";
  ASSERT_NE(button(), nullptr);
  EXPECT_TRUE(button()->isSelected()) << "and the button says so";
}

}  // namespace
