// The member detail page end to end, on the in-process stand-in for both the
// API host and the messaging host: over the contacts tab a member opens a
// friend's page ("会 话"), his business card and credit data from the host's
// own pages, and deletes him (both sides lose the pair); on a member who is
// no friend the menu offers "添加好友", and the request reaches that member.
#include <gtest/gtest.h>

#include <QTest>

#include "../contacts/ContactsFixture.h"
#include "BusinessCardViewController.h"
#include "Button.h"
#include "ImHubStore.h"
#include "MyVelquorViewController.h"
#include "PersonShowDetailViewController.h"
#include "PersonalHeaderCell.h"
#include "PersonsAndGroupViewController.h"
#include "StatusHud.h"
#include "WebReady.h"

class MemberDetailEndToEndTest : public ContactsSuite {
 protected:
  void SetUp() override {
    ContactsSuite::SetUp();
    ASSERT_TRUE(kWebReady);
    zhang = &signedIn(imseed::kZhang);
    actAs(imseed::kZhang, *zhang);
    LoginManager::sharedManager()->setIsOver(true);
    nav->pushViewController(new PersonsAndGroupViewController, false);
  }
  void TearDown() override {
    ui::StatusHud::hideStatus();
    ContactsSuite::TearDown();
  }
  PersonShowDetailViewController *open(const QString &id) {
    auto *page = PersonShowDetailViewController::initWithUserCRUID(id);
    nav->pushViewController(page, false);
    EXPECT_TRUE(waitFor([&] { return page->detailMutArr().size() > 1; }));
    return page;
  }
  PersonalHeaderCell *header(PersonShowDetailViewController *page) {
    return qobject_cast<PersonalHeaderCell *>(page->personalTable()->cellForRowAtIndexPath({0, 0}));
  }
  // Taps an information row where the member would.
  void tapRow(PersonShowDetailViewController *page, int row) {
    ui::TableView *table = page->personalTable();
    table->scrollToRowAtIndexPath({2, row}, ui::TableView::ScrollPosition::Bottom);
    ui::TableViewCell *cell = table->cellForRowAtIndexPath({2, row});
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
  }
  static bool pageLoaded() {
    return !ui::StatusHud::isVisible() && ui::AlertController::visibleAlertControllers().isEmpty();
  }

  ImClient *zhang = nullptr;
};

TEST_F(MemberDetailEndToEndTest, AFriendsCardAndCreditOpenAndDeletingHimEndsThePairForBoth) {
  PersonShowDetailViewController *page = open("1002417");
  ASSERT_NE(header(page), nullptr);
  EXPECT_EQ(header(page)->nameLabel()->text(), "李娜");
  EXPECT_EQ(header(page)->chatButton()->currentTitle(), "会 话");
  // The host sends another member's phone and ID-card number masked only.
  EXPECT_EQ(page->detailMutArr().value(1), "139****5672");
  EXPECT_EQ(page->detailMutArr().value(2), "3101**********2343");

  tapRow(page, 5);
  auto *card = qobject_cast<BusinessCardViewController *>(nav->topViewController());
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(webready::pageTextHolds(card->webVIew(), "会员名片"));
  EXPECT_TRUE(webready::pageTextHolds(card->webVIew(), "上海市"));
  ASSERT_TRUE(TestSupport::waitUntil([] { return pageLoaded(); }, webready::kLoadMs))
      << "the card's busy sign or an alert stayed: " << ui::StatusHud::statusText().toStdString();
  nav->popViewController(false);

  tapRow(page, 6);
  ASSERT_TRUE(waitFor([&] { return nav->topViewController() != page; }));
  auto *credit = qobject_cast<MyVelquorViewController *>(nav->topViewController());
  ASSERT_NE(credit, nullptr);
  EXPECT_EQ(credit->CUID(), "C1002417");
  ASSERT_TRUE(webready::pageTextHolds(credit->webView(), "李娜的Sundra信用"));
  ASSERT_TRUE(TestSupport::waitUntil([] { return pageLoaded(); }, webready::kLoadMs))
      << "the credit page's busy sign or an alert stayed: " << ui::StatusHud::statusText().toStdString();
  nav->popViewController(false);

  page->rightItemPressed();
  EXPECT_EQ(page->rightNavWindow()->rightNavArr(), (QStringList{"删除好友", "举报此人"}));
  page->rightNavWindow()->rightNavigationTableSelectedRow(0);
  ui::AlertController *ask = alertWith("确定删除该好友？");
  ASSERT_NE(ask, nullptr);
  ASSERT_TRUE(ask->tapButton("好的"));
  ASSERT_TRUE(waitFor([&] { return hints().contains("删除成功"); }));
  ImHubStore &hub = standin->hub().hubStore();
  EXPECT_FALSE(hub.contactsOf("100231").contains("1002417"));
  EXPECT_FALSE(hub.contactsOf("1002417").contains("100231"));
  EXPECT_EQ(header(page)->chatButton()->currentTitle(), "临时会话");
}

TEST_F(MemberDetailEndToEndTest, AnUnverifiedMembersCreditStaysClosedAndTheRequestReachesHim) {
  ImClient &liu = signedIn(imseed::kLiu);
  ChatSendHelper::setChatService(&zhang->chatService());
  QStringList asked;
  struct RequestSpy : ImChatListener {
    QStringList *out;
    void onContactRequest(const QString &from, const QString &) override { *out << from; }
  } spy;
  spy.out = &asked;
  liu.chatService().attachListener(&spy);

  PersonShowDetailViewController *page = open("100264");
  EXPECT_EQ(header(page)->chatButton()->currentTitle(), "临时会话");
  // 刘洋 has no verified identity: the card and credit rows stay closed.
  tapRow(page, 6);
  EXPECT_TRUE(hints().contains("该用户还没有实名认证，不能查看"));
  EXPECT_EQ(nav->topViewController(), page);

  page->rightItemPressed();
  EXPECT_EQ(page->rightNavWindow()->rightNavArr(), (QStringList{"添加好友", "举报此人"}));
  page->rightNavWindow()->rightNavigationTableSelectedRow(0);
  ASSERT_TRUE(waitFor([&] { return hints().contains("发送请求成功"); }));
  ASSERT_TRUE(waitFor([&] { return asked.contains("100231"); }));
  liu.chatService().detachListener(&spy);
}
