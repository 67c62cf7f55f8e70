// The page opener as the app fills it in: every page kind has its maker and
// makes the page its struct names, and push puts the page on the opener's
// navigation stack or says why not, making nothing without a stack. A kind
// left out of pages::Kinds cannot be registered, made or pushed.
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

// The tuple pointer only lets the compiler deduce the Kind pack; it is never dereferenced, so a
// null one will do. The fold tests the kinds in tuple order.
template <class... Kind>
std::vector<std::string> kindsWithoutMaker(std::tuple<Kind...> *) {
  // Collects type names rather than a count, so a failing comparison prints which kinds lack a
  // maker. The names come from typeid and may be mangled.
  std::vector<std::string> missing;
  ((pages::maker<Kind>() ? void() : missing.push_back(typeid(Kind).name())), ...);
  return missing;
}

// Makes a page, reads its run-time class name through the meta object and deletes the page again.
// A null page gives "nothing", which matches no expected class and so fails as a plain mismatch.
template <class Kind>
std::string madeClass(const Kind &args) {
  ui::ViewController *page = pages::make(args);
  // The name is copied into a string here because the page is deleted on the next line.
  const std::string name = page ? page->metaObject()->className() : "nothing";
  delete page;
  return name;
}

// A listed kind's maker replaced for one test, and put back after it.
template <class Kind>
struct ReplacedMaker {
  // The initialiser saves the current maker before the body overwrites it. The maker table is
  // shared by the whole program, so the replacement is seen by every caller until the destructor
  // runs.
  explicit ReplacedMaker(pages::Maker<Kind> replacement) : kept(pages::maker<Kind>()) {
    pages::maker<Kind>() = std::move(replacement);
  }
  // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
  ~ReplacedMaker() { pages::maker<Kind>() = kept; }
  pages::Maker<Kind> kept;
};

// What the opener lets a kind do: only the kinds in pages::Kinds get through.
template <class Kind>
concept Makeable = requires(const Kind &k) { pages::make(k); };
template <class Kind>
concept Pushable = requires(ui::ViewController *from, const Kind &k) { pages::push(from, k); };
template <class Kind>
concept Registrable = requires(pages::Maker<Kind> m) {
  pages::registerMaker<Kind>(m);
  pages::maker<Kind>();
};
struct NotListed {};
// The positive check gives the next one its meaning: if the concepts were malformed, they would be
// false for every type and the refusal of NotListed would prove nothing.
static_assert(Makeable<pages::GroupItems> && Pushable<pages::GroupItems> && Registrable<pages::GroupItems>);
static_assert(!Makeable<NotListed> && !Pushable<NotListed> && !Registrable<NotListed>,
              "a page kind outside pages::Kinds escapes the maker check");

class PageOpenerTest : public ::testing::Test {
 protected:
  // Runs deletions queued with deleteLater, which would otherwise wait for an event loop and reach
  // into the next test.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(PageOpenerTest, EveryPageKindHasAMakerOnceTheFeaturesRegistered) {
  EXPECT_EQ(kindsWithoutMaker(static_cast<pages::Kinds *>(nullptr)), std::vector<std::string>{});
}

TEST_F(PageOpenerTest, EachKindMakesThePageItsStructNames) {
  ASSERT_TRUE(kWebReady);
  // The table is filled from top to bottom before the loop starts. Each page is made and deleted
  // inside its own madeClass call, so no two of these pages exist at once.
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
  QStringList madeFor;
  ui::ViewController *page = nullptr;
  // The lambda writes to made, madeFor and page by reference. They are declared above it, so they
  // outlive the replacement.
  ReplacedMaker<pages::GroupItems> counting([&](const pages::GroupItems &a) -> ui::ViewController * {
    ++made;
    madeFor = a.cruIDs;
    page = new ui::ViewController;
    return page;
  });
  // An empty maker puts TagEditor in the state of a kind nobody registered.
  ReplacedMaker<pages::TagEditor> unregistered({});
  auto *root = new ui::ViewController;
  ui::NavigationController nav(root);
  ui::ViewController orphan;

  EXPECT_FALSE(pages::push(&orphan, pages::GroupItems{.cruIDs = {"100231"}}));
  EXPECT_FALSE(pages::push(nullptr, pages::GroupItems{.cruIDs = {"100231"}}));
  // Both refusals came before the maker was called, so no page was made that nobody would own.
  EXPECT_EQ(made, 0);

  // Here the stack exists and the maker is missing; the stack must keep just its root.
  EXPECT_FALSE(pages::push(root, pages::TagEditor{}));
  EXPECT_EQ(nav.viewControllers().size(), 1);

  EXPECT_TRUE(pages::push(root, pages::GroupItems{.cruIDs = {"100231"}}, false));
  EXPECT_EQ(made, 1);
  EXPECT_EQ(madeFor, QStringList{"100231"});
  ASSERT_EQ(nav.viewControllers().size(), 2);
  // The page on top is the very object the maker returned, not another of the same class.
  EXPECT_EQ(nav.topViewController(), page);
}

}  // namespace
