// The member detail page as other subsystems open it: it keeps its own copy
// of the id, lays out below the bar, and fetches the member's record itself
// when its view loads.
#include <gtest/gtest.h>

#include <QLabel>

#include "../platform/ui/UiFixture.h"
#include "HostConfig.h"
#include "ImageView.h"
#include "NavigationController.h"
#include "PersonShowDetailViewController.h"
#include "RemoteImage.h"
#include "StatusHud.h"
#include "TestHost.h"
#include "TestSupport.h"

class PersonShowDetailTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    HostConfig::setApiHost(host.baseUrl());
  }
  void TearDown() override {
    ui::StatusHud::hideStatus();
    HostConfig::reset();
    UiFixture::TearDown();
  }
  // Pushes the page for `id` and waits for the record request's answer.
  PersonShowDetailViewController *open(const QString &id) {
    auto *page = PersonShowDetailViewController::initWithUserCRUID(id);
    window->setRootViewController(new ui::NavigationController(page));
    EXPECT_TRUE(host.waitForRequests(1));
    EXPECT_TRUE(TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }));
    return page;
  }
  TestHost host;
};

TEST_F(PersonShowDetailTest, KeepsItsOwnIdAndSendsNothingBeforeItsViewLoads) {
  QString id = QStringLiteral("1002417");
  auto *page = PersonShowDetailViewController::initWithUserCRUID(id);
  id[0] = QLatin1Char('9');
  EXPECT_EQ(page->userCRUID(), "1002417");
  EXPECT_EQ(page->edgesForExtendedLayout(), int(ui::ViewController::EdgeBottom));
  EXPECT_EQ(host.requestCount(), 0);
  delete page;
}

TEST_F(PersonShowDetailTest, LoadingTheViewFetchesAndShowsTheRecord) {
  host.on("/API/GetUsersInfoByCRUID",
          {.body = R"({"Result":1,"Data":{"cruID":"1002417","yl3":"李娜","sName":"娜娜","qm":"诚信为本","yl2":"Upload/Head/7.jpg"}})"});
  auto *page = open("1002417");
  const auto requests = host.requests();
  ASSERT_GE(requests.size(), 1);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/API/GetUsersInfoByCRUID");
  EXPECT_EQ(requests[0].form("cruid"), "1002417");
  EXPECT_EQ(page->title(), "详细资料");
  EXPECT_EQ(page->nameLabel()->text(), "李娜");
  EXPECT_EQ(page->signatureLabel()->text(), "诚信为本");
  EXPECT_EQ(RemoteImage::currentURL(page->avatarView()), host.baseUrl() + "Upload/Head/7.jpg");
  EXPECT_EQ(page->personalInfoDic().value("cruID").toString(), "1002417");
}

TEST_F(PersonShowDetailTest, UnusableRepliesLeaveThePageEmpty) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
  };
  const Case cases[] = {
      {"refused", {.body = R"({"Result":-1,"Data":{"yl3":"x"}})"}},
      {"no record", {.body = R"({"Result":1,"Data":null})"}},
      {"not JSON", {.body = "oops", .contentType = "text/plain"}},
      {"server error", {.status = 500, .body = "{}"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host.clearRequests();
    host.on("/API/GetUsersInfoByCRUID", c.reply);
    auto *page = open("100231");
    EXPECT_TRUE(page->nameLabel()->text().isEmpty());
    EXPECT_TRUE(page->personalInfoDic().isEmpty());
  }
}

TEST_F(PersonShowDetailTest, NullFieldsShowAsEmptyAndTheNameFallsBackToSName) {
  host.on("/API/GetUsersInfoByCRUID", {.body = R"({"Result":1,"Data":{"cruID":"100231","yl3":null,"sName":"张伟","qm":null}})"});
  auto *page = open("100231");
  EXPECT_EQ(page->nameLabel()->text(), "张伟");
  EXPECT_TRUE(page->signatureLabel()->text().isEmpty());
  EXPECT_TRUE(RemoteImage::currentURL(page->avatarView()).isEmpty());
}
