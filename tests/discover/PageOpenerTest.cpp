// The page opener as the app fills it in: every page kind has its maker and
// makes the page its struct names, and push puts the page on the opener's
// navigation stack or says why not, making nothing without a stack.
#include <gtest/gtest.h>
#include "WebReady.h"

#include <QCoreApplication>
#include <QEvent>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "NavigationController.h"
#include "PageOpener.h"
#include "ViewController.h"

namespace {

template <class... Kind>
std::vector<std::string> kindsWithoutMaker(std::tuple<Kind...> *) {
  std::vector<std::string> missing;
  ((pages::maker<Kind>() ? void() : missing.push_back(typeid(Kind).name())), ...);
  return missing;
}

template <class Kind>
std::string madeClass(const Kind &args) {
  ui::ViewController *page = pages::make(args);
  const std::string name = page ? page->metaObject()->className() : "nothing";
  delete page;
  return name;
}

// A kind of the test's own, counting what its maker made.
struct Probe {
  int *made = nullptr;
};
struct NeverRegistered {};

class PageOpenerTest : public ::testing::Test {
 protected:
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(PageOpenerTest, EveryPageKindHasAMakerOnceTheFeaturesRegistered) {
  EXPECT_EQ(kindsWithoutMaker(static_cast<pages::Kinds *>(nullptr)), std::vector<std::string>{});
  EXPECT_EQ(std::tuple_size_v<pages::Kinds>, 19u);
}

TEST_F(PageOpenerTest, EachKindMakesThePageItsStructNames) {
  ASSERT_TRUE(kWebReady);
  const std::pair<std::string, std::string> cases[] = {
      {madeClass(pages::MemberDetail{.cruid = "100231"}), "PersonShowDetailViewController"},
      {madeClass(pages::StatusFeed{.type = pages::StatusFeed::kMemberFeed, .cruid = "100231"}), "WXViewController"},
      {madeClass(pages::StatusDetail{.postId = "501", .type = pages::StatusDetail::kOwnPost}), "WXViewDetailController"},
      {madeClass(pages::StatusPublish{.publishType = pages::StatusPublish::kFriendsPost}), "AddStateViewController"},
      {madeClass(pages::FriendChooser{}), "CreateGroupChooseFriendsViewController"},
      {madeClass(pages::PersonPicker{}), "ChoosePerosonSeeOrNoViewController"},
      {madeClass(pages::ContactChooser{}), "MyContactListViewController"},
      {madeClass(pages::FollowedMembers{}), "MyAttentionViewController"},
      {madeClass(pages::GroupManage{.groupId = "g1"}), "GroupManageViewController"},
      {madeClass(pages::GroupItems{.cruIDs = {"100231"}}), "GroupItemsViewController"},
      {madeClass(pages::CircleInto{.circle = {{"ID", "7"}}}), "CircleIntoViewController"},
      {madeClass(pages::CircleMembers{.data = {{"ID", "7"}}}), "CircleDetailViewController"},
      {madeClass(pages::CirclePost{.circleId = "7", .postId = "9"}), "CircleShuoShuoDetailAndPLViewController"},
      {madeClass(pages::TagEditor{.tags = {"装修"}}), "AddCircleItemViewController"},
      {madeClass(pages::SupplyZone{}), "SupplysAndDemandsViewController"},
      {madeClass(pages::DatingZone{}), "DatingZoneListViewController"},
      {madeClass(pages::CreditQuery{}), "VelquorViewController"},
      {madeClass(pages::ProfileCompletion{.phone = "13800138001"}), "AddMessage_1ViewController"},
      {madeClass(pages::Chat{.chatter = "100231", .type = pages::Chat::kMember}), "ChatViewController"},
  };
  for (const auto &[made, expected] : cases) EXPECT_EQ(made, expected);
}

TEST_F(PageOpenerTest, PushPutsThePageOnTheOpenersStackOrMakesNothing) {
  int made = 0;
  ui::ViewController *page = nullptr;
  pages::registerMaker<Probe>([&page](const Probe &a) -> ui::ViewController * {
    ++*a.made;
    page = new ui::ViewController;
    return page;
  });
  auto *root = new ui::ViewController;
  ui::NavigationController nav(root);
  ui::ViewController orphan;

  EXPECT_FALSE(pages::push(&orphan, Probe{.made = &made}));
  EXPECT_FALSE(pages::push(nullptr, Probe{.made = &made}));
  EXPECT_EQ(made, 0);

  EXPECT_FALSE(pages::push(root, NeverRegistered{}));
  EXPECT_EQ(nav.viewControllers().size(), 1);

  EXPECT_TRUE(pages::push(root, Probe{.made = &made}, false));
  EXPECT_EQ(made, 1);
  ASSERT_EQ(nav.viewControllers().size(), 2);
  EXPECT_EQ(nav.topViewController(), page);
  pages::registerMaker<Probe>({});
}

}  // namespace
