/*
 * Registers the makers that turn the feed, detail and publish page descriptions into their
 * controllers, so code that opens one needs only the description.
 */
#include "PostsPages.h"

#include "AddStateViewController.h"
#include "PageOpener.h"
#include "WXViewController.h"
#include "WXViewDetailController.h"

// The maker below hands a.type on as it is, so both sets of feed constants must agree; a
// difference stops the build instead of opening another feed.
static_assert(pages::StatusFeed::kFriendsFeed == WXViewController::kFriendsFeed &&
              pages::StatusFeed::kMemberFeed == WXViewController::kMemberFeed &&
              pages::StatusFeed::kCircleFriendsFeed == WXViewController::kCircleFriendsFeed &&
              pages::StatusFeed::kFollowedFeed == WXViewController::kFollowedFeed &&
              pages::StatusFeed::kSearchFeed == WXViewController::kSearchFeed &&
              pages::StatusFeed::kFollowedMemberFeed == WXViewController::kFollowedMemberFeed);

void registerPostsPages() {
  pages::registerMaker<pages::StatusFeed>([](const pages::StatusFeed &a) -> ui::ViewController * {
    WXViewController *page = WXViewController::initWithWXControllerType(a.type, a.cruid);
    if (a.hidesBottomBarWhenPushed) page->setHidesBottomBarWhenPushed(true);
    return page;
  });
  pages::registerMaker<pages::StatusDetail>([](const pages::StatusDetail &a) -> ui::ViewController * {
    return WXViewDetailController::initWithID(a.postId, a.type, a.pl);
  });
  pages::registerMaker<pages::StatusPublish>([](const pages::StatusPublish &a) -> ui::ViewController * {
    AddStateViewController *page = AddStateViewController::initWithisAll(a.isAll);
    // An unset publishType leaves the controller with the type it has from its initializer.
    if (a.publishType) page->setPublishType(*a.publishType);
    return page;
  });
}
