/*
 * Connects plain argument structs to the contact pages they stand for, so that code opening a page
 * needs the struct and not the page's class. registerContactsPages() stores one maker per struct
 * type and has to run before such a page is asked for. A maker creates the page, copies the
 * arguments into it and returns it as a ui::ViewController.
 */
#include "ContactsPages.h"

#include "ChoosePerosonSeeOrNoViewController.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "GroupItemsViewController.h"
#include "GroupManageViewController.h"
#include "MyAttentionViewController.h"
#include "MyContactListViewController.h"
#include "PageOpener.h"

// FriendChooser carries its mode as a bare value that setType() receives unchanged. If the two
// sets of constants drift apart, the build stops here instead of the page opening in another mode.
static_assert(pages::FriendChooser::kCreateGroup == CreateGroupChooseFriendsViewController::CreateGroup &&
              pages::FriendChooser::kReturnToDelegate == CreateGroupChooseFriendsViewController::ReturnToDelegate &&
              pages::FriendChooser::kAddToCircle == CreateGroupChooseFriendsViewController::AddToCircle &&
              pages::FriendChooser::kAddToGroup == CreateGroupChooseFriendsViewController::AddToGroup &&
              pages::FriendChooser::kMention == CreateGroupChooseFriendsViewController::Mention);

void registerContactsPages() {
  pages::registerMaker<pages::FriendChooser>([](const pages::FriendChooser &a) -> ui::ViewController * {
    auto *page = new CreateGroupChooseFriendsViewController;
    page->setType(a.type);
    if (a.delegate) page->setDelegate(a.delegate);
    // Optional arguments are passed on just when set, so the page otherwise keeps its own
    // defaults. The ids are tested with isNull(), so an empty but non-null id is still handed
    // over.
    if (!a.groupId.isNull()) page->setGroup(ImGroup::withId(a.groupId));
    if (a.atSomebodyBlock) page->setAtSomebodyBlock(a.atSomebodyBlock);
    if (!a.groupMemberArr.isEmpty()) page->setGroupMemberArr(a.groupMemberArr);
    if (!a.circleId.isNull()) page->setCircleId(a.circleId);
    // groupID and groupId are separate fields: this one goes to setGroupID(), while groupId is
    // turned into an ImGroup for setGroup().
    if (!a.groupID.isNull()) page->setGroupID(a.groupID);
    if (a.addFriendsToCircleSuccessedBlock) page->setAddFriendsToCircleSuccessedBlock(a.addFriendsToCircleSuccessedBlock);
    return page;
  });
  pages::registerMaker<pages::PersonPicker>([](const pages::PersonPicker &a) -> ui::ViewController * {
    auto *page = new ChoosePerosonSeeOrNoViewController;
    // Passed on without a test, so a null delegate reaches the page as null.
    page->setDelegate(a.delegate);
    return page;
  });
  pages::registerMaker<pages::ContactChooser>([](const pages::ContactChooser &a) -> ui::ViewController * {
    auto *page = new MyContactListViewController;
    page->setType(a.type);
    if (a.chooseFriendToLetterBlock) page->setChooseFriendToLetterBlock(a.chooseFriendToLetterBlock);
    return page;
  });
  pages::registerMaker<pages::FollowedMembers>([](const pages::FollowedMembers &a) -> ui::ViewController * {
    auto *page = new MyAttentionViewController;
    if (a.hidesBottomBarWhenPushed) page->setHidesBottomBarWhenPushed(true);
    return page;
  });
  pages::registerMaker<pages::GroupManage>([](const pages::GroupManage &a) -> ui::ViewController * {
    // The group id is needed to create the page, so it goes to the factory while the other
    // arguments follow through setters.
    GroupManageViewController *page = GroupManageViewController::initWIthGroupID(a.groupId);
    if (a.hidesBottomBarWhenPushed) page->setHidesBottomBarWhenPushed(true);
    page->setIsQZQ(a.isQZQ);
    page->setCircleID(a.circleID);
    if (a.needRefreshCircleDetail) page->setNeedRefreshCircleDetail(a.needRefreshCircleDetail);
    return page;
  });
  pages::registerMaker<pages::GroupItems>([](const pages::GroupItems &a) -> ui::ViewController * {
    return GroupItemsViewController::initWIthCruIDs(a.cruIDs);
  });
}
