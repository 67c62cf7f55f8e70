// A friend removal or friend request from a member's page that the member
// was told had failed ("删除失败", "发送请求失败") while the host did it: the
// host's answer is held on its way (a relay between 张伟's app and the
// in-process stand-in) past the app's time-out, then let go while the failure
// is up. The outcome waits under nothing: it shows once the member closes the
// failure, in words. The same after a ≡ menu and a supply post's callout were
// opened and closed on the window first (its 举报 leaves the callout's hidden
// window the key window): the failure still shows on the app window and takes
// its tap, Return or Escape.
#include <QPushButton>
#include <QTest>
#include <memory>

#include "../contacts/ContactsFixture.h"
#include "AlertPanel.h"
#include "BarButtonItem.h"
#include "GeoLocator.h"
#include "ImHubStore.h"
#include "LocationManager.h"
#include "NavigationItem.h"
#include "PageOpener.h"
#include "PersonShowDetailViewController.h"
#include "RightNavWindow.h"
#include "ShowPushWindow.h"
#include "ShownAlerts.h"
#include "StatusHud.h"
#include "SectionView.h"
#include "SupplysAndDemandsViewController.h"
#include "TcpRelay.h"
#include "UnderWay.h"

namespace lateanswer {

enum class Op { Remove, Request };
enum class Close { Tap, Return, Escape };

struct Case {
  const char *name;
  Op op;
  bool popupsFirst;
  Close close;
};

}  // namespace lateanswer

using lateanswer::Case;
using lateanswer::Close;
using lateanswer::Op;

class MemberDetailLateAnswerTest : public ContactsSuite, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    ContactsSuite::SetUp();
    relay = std::make_unique<TcpRelay>(standin->wsPort());
    ASSERT_TRUE(relay->open());
    zhang = &signedInThroughRelay(imseed::kZhang);
    actAs(imseed::kZhang, *zhang);
    LoginManager::sharedManager()->setIsOver(true);
    LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
    GeoLocator::simulatePosition({39.9087, 116.3975});
  }
  void TearDown() override {
    relay->setStall(TcpRelay::Stall::None);
    ui::StatusHud::hideStatus();
    LocationManager::useDeviceSource();
    GeoLocator::useDeviceSource();
    ContactsSuite::TearDown();
    relay.reset();
  }

  // 张伟's app, its messaging link through the relay.
  ImClient &signedInThroughRelay(const imseed::Member &m) {
    auto c = std::make_unique<ImClient>(QStringLiteral("lateAnswer%1").arg(++devices));
    c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(relay->port())));
    c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    const QString token = imseed::apiToken(standin->httpPort(), m);
    sessions.insert(QString::fromLatin1(m.cruID), token);
    c->chatService().setSessionToken(token);
    signIn(*c, QString::fromLatin1(m.cruID));
    clients.push_back(std::move(c));
    return *clients.back();
  }
  // Asks the host something on 张伟's link and waits for the answer: what
  // the host sent before it has landed by then.
  void roundTrip() {
    auto answered = std::make_shared<bool>(false);
    zhang->chatService().fetchContactsAsync([answered](const ImContactList &, const ImError &) { *answered = true; });
    ASSERT_TRUE(waitFor([&] { return *answered; })) << "a round trip to the host";
  }
  bool settled() const { return UnderWay::total() == 0; }

  // Clicks through the window, where the member taps.
  void clickAt(QPoint windowPoint) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, windowPoint); }
  void clickOn(QWidget *w) { clickAt(w->mapTo(window.get(), w->rect().center())); }

  // The supply zone's ≡ menu, closed by a tap beside it; a post's callout,
  // closed through its 举报 and the report sheet's 取消; then back.
  void openAndCloseThePopups() {
    ASSERT_TRUE(pages::push(root, pages::SupplyZone{}));
    auto *home = qobject_cast<SupplysAndDemandsViewController *>(nav->topViewController());
    ASSERT_NE(home, nullptr);
    home->navigationItem()->rightBarButtonItem()->trigger();
    ASSERT_TRUE(home->rightNavWindow()->isVisible());
    clickAt(QPoint(20, window->height() - 40));
    ASSERT_FALSE(home->rightNavWindow()->isVisible()) << "the menu closed by a tap beside it";

    ASSERT_TRUE(waitFor([&] { return !home->supplyOrDemandArr().isEmpty(); })) << "the zone's posts";
    QTest::mouseClick(home->sectionView()->button(3), Qt::LeftButton);
    ui::TableView *ways = home->checkWayTable();
    const QRect list = ways->rectForRowAtIndexPath(ui::IndexPath{0, 1});
    QTest::mouseClick(ways->viewport(), Qt::LeftButton, {}, list.center() - ways->contentOffset());
    ASSERT_TRUE(waitFor([&] { return home->showMapOrTable() == 1 && !home->supplyOrDemandArr().isEmpty(); }))
        << "the posts as a list";
    int row = 0;
    while (row < home->supplyOrDemandArr().size() &&
           home->supplyOrDemandArr()[row].toMap().value("CRUID").toString() == imseed::kZhang.cruID)
      ++row;
    ASSERT_LT(row, home->supplyOrDemandArr().size()) << "another member's post";
    home->supplyOrDemandCellPressedWithRow(row);
    ShowPushWindow *callout = home->showPushWindow();
    ASSERT_TRUE(callout->isVisible());
    QPushButton *report = callout->buttonTitled("举报");
    ASSERT_NE(report, nullptr);
    clickOn(report);
    ASSERT_FALSE(callout->isVisible()) << "the callout gone for the report sheet";
    QPushButton *cancel = nullptr;
    for (QPushButton *b : home->reportTable()->findChildren<QPushButton *>())
      if (b->text() == "取消") cancel = b;
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    nav->popViewController(false);
    ASSERT_EQ(nav->topViewController(), root);
  }

  struct Texts {
    QString failed, done;
  };
  Texts texts() const {
    return GetParam().op == Op::Remove ? Texts{"删除失败", "删除成功"} : Texts{"发送请求失败", "发送请求成功"};
  }

  std::unique_ptr<TcpRelay> relay;
  ImClient *zhang = nullptr;
  int devices = 0;
};

TEST_P(MemberDetailLateAnswerTest, TheOutcomeShowsAfterTheFailureIsClosed) {
  const Case &c = GetParam();
  if (c.popupsFirst) ASSERT_NO_FATAL_FAILURE(openAndCloseThePopups());

  // 李娜 is his friend; 刘洋 is not.
  const QString peer = c.op == Op::Remove ? "1002417" : "100264";
  ASSERT_TRUE(pages::push(root, pages::MemberDetail{.cruid = peer}));
  auto *page = qobject_cast<PersonShowDetailViewController *>(nav->topViewController());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitFor([&] { return page->detailMutArr().size() > 1 && settled(); })) << "his record";

  // The host's answers are held from now on.
  relay->setStall(TcpRelay::Stall::ToClient);
  page->navigationItem()->rightBarButtonItem()->trigger();
  ui::TableView *menu = page->rightNavWindow()->rightNavigationTable();
  clickAt(menu->viewport()->mapTo(window.get(), menu->rectForRowAtIndexPath({0, 0}).center()));
  if (c.op == Op::Remove) {
    ui::AlertController *ask = alertWith("确定删除该好友？");
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(ask->tapButton("好的"));
  }
  ImHubStore &hub = standin->hub().hubStore();
  ASSERT_TRUE(waitFor([&] { return relay->heldTowardsClient() > 0; })) << "the host's answer held";
  if (c.op == Op::Remove) EXPECT_FALSE(hub.contactsOf("100231").contains(peer)) << "the host removed the pair";

  clock->advance(15);  // the app's time-out
  const Texts t = texts();
  ASSERT_TRUE(waitFor([&] { return ShownAlerts::messages() == QStringList{t.failed}; }))
      << ShownAlerts::messages().join("|").toStdString();
  ui::AlertView *failure = ui::AlertView::visibleAlerts().first();

  // The answer lands while the failure is up: it waits, unseen.
  relay->setStall(TcpRelay::Stall::None);
  ASSERT_NO_FATAL_FAILURE(roundTrip());
  ASSERT_TRUE(waitFor([&] { return settled(); })) << UnderWay::describe().toStdString();
  EXPECT_EQ(ShownAlerts::messages(), QStringList{t.failed});
  EXPECT_TRUE(hints().isEmpty()) << hints().join("|").toStdString();

  // The failure is on the window the member looks at, above everything, and
  // takes what closes it.
  ui::AlertPanel *panel = failure->panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->isVisible()) << "the failure shows";
  QPushButton *ok = panel->buttons().first();
  ASSERT_EQ(ok->text(), "好的");
  const QPoint okOnWindow = ok->mapTo(window.get(), ok->rect().center());
  ASSERT_EQ(window->childAt(okOnWindow), ok) << "好的 is what a tap there reaches";
  switch (c.close) {
    case Close::Tap: clickAt(okOnWindow); break;
    case Close::Return: QTest::keyClick(window->windowHandle(), Qt::Key_Return); break;
    case Close::Escape: QTest::keyClick(window->windowHandle(), Qt::Key_Escape); break;
  }
  ASSERT_TRUE(waitFor([&] { return hints() == QStringList{t.done}; })) << hints().join("|").toStdString();
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
  if (c.op == Op::Remove) EXPECT_FALSE(hub.contactsOf(peer).contains("100231"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemberDetailLateAnswerTest,
    ::testing::Values(Case{"RemovalTapped", Op::Remove, false, Close::Tap},
                      Case{"RequestTapped", Op::Request, false, Close::Tap},
                      Case{"RemovalAfterPopupsTapped", Op::Remove, true, Close::Tap},
                      Case{"RequestAfterPopupsTapped", Op::Request, true, Close::Tap},
                      Case{"RemovalAfterPopupsClosedByReturn", Op::Remove, true, Close::Return},
                      Case{"RequestAfterPopupsClosedByEscape", Op::Request, true, Close::Escape}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });
