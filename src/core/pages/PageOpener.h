#pragma once
// One way between features: a feature opens another feature's page only
// through here. Each feature fills in the makers of its own pages when the
// app starts (registerFeaturePages, src/discover/FeaturePages.cpp); a caller
// describes the page it wants with one of the structs below and gets the page
// back, ready to push or present, without including the page's header.
// Most callers push it on their own navigation stack:
//
//   pages::push(this, pages::MemberDetail{.cruid = cruid});
//
// A page whose feature registered no maker comes back as nullptr (and says so
// in the log), so a caller never pushes nothing. Each struct names the page it
// makes and the file that registers its maker.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <typeinfo>

class AddCircleItemViewControllerDelegate;
class ChoosePerosonSeeOrNoViewControllerDelegate;
class CreateGroupChooseFriendsViewControllerDelegate;
class ImChatService;
namespace ui {
class ViewController;
}

namespace pages {

// A conversation (ChatViewController; src/chat/ChatPages.cpp): a member or a group.
struct Chat {
  static constexpr int kMember = 0, kGroup = 1;
  QString chatter{};
  int type = kMember;
  // A member's record, kept by the page (initWithChatter).
  QVariantMap info{};
  // A group's roster: the group opening (initWithChatterConversationTypeAndGroupInfo).
  std::optional<QVariantList> groupInfo{};
  QString title{};
  // A circle's group chat.
  bool isQZQ = false;
  QString circleID{};
  std::function<void(bool changed)> needRefreshCircleDetail{};
};

// A member's detail page (PersonShowDetailViewController; src/profile/ProfilePages.cpp).
struct MemberDetail {
  QString cruid{};
  std::optional<bool> donotShowChatButton{};
  bool canNotAddFriend = false;
};

// A status-post feed (WXViewController; src/posts/PostsPages.cpp): friends',
// one member's, circle friends', followed members', a search, or one followed
// member's posts.
struct StatusFeed {
  static constexpr int kFriendsFeed = 0, kMemberFeed = 1, kCircleFriendsFeed = 2, kFollowedFeed = 3, kSearchFeed = 4,
                       kFollowedMemberFeed = 5;
  int type = kFriendsFeed;
  QString cruid{};
  bool hidesBottomBarWhenPushed = false;
};

// One status post with its comments (WXViewDetailController; src/posts/PostsPages.cpp).
// type: whose post the opener shows; pl opens the comment input at once.
struct StatusDetail {
  static constexpr int kFriendsPost = 0, kEverybodysPost = 1, kFollowedPost = 2, kOwnPost = 3;
  QString postId{};
  int type = kFriendsPost;
  bool pl = false;
};

// The status-post publish form (AddStateViewController; src/posts/PostsPages.cpp):
// a circle friends' post unless publishType says a friends' post.
struct StatusPublish {
  static constexpr int kCircleFriendsPost = 0, kFriendsPost = 1;
  bool isAll = false;
  std::optional<int> publishType{};
};

// The friend chooser ("选择好友"), in one of its modes
// (CreateGroupChooseFriendsViewController; src/contacts/ContactsPages.cpp).
struct FriendChooser {
  static constexpr int kCreateGroup = 0, kReturnToDelegate = 1, kAddToCircle = 2, kAddToGroup = 3, kMention = 4;
  int type = kReturnToDelegate;
  CreateGroupChooseFriendsViewControllerDelegate *delegate = nullptr;
  // Mention: the group whose members are offered.
  QString groupId{};
  std::function<void(const QVariantList &chosen)> atSomebodyBlock{};
  // AddToCircle: the circle's members, its id and its chat group's id.
  QVariantList groupMemberArr{};
  QString circleId{};
  QString groupID{};
  std::function<void(bool added)> addFriendsToCircleSuccessedBlock{};
};

// The friends list that picks persons for a visibility list
// (ChoosePerosonSeeOrNoViewController; src/contacts/ContactsPages.cpp).
struct PersonPicker {
  ChoosePerosonSeeOrNoViewControllerDelegate *delegate = nullptr;
};

// The address book (MyContactListViewController; src/contacts/ContactsPages.cpp):
// finding friends among the phone's contacts, or picking a letter's recipient.
struct ContactChooser {
  static constexpr int kFindFriends = 0, kChooseRecipient = 1;
  int type = kChooseRecipient;
  std::function<void(const QString &name, const QString &phone, const QString &cruid)> chooseFriendToLetterBlock{};
};

// The members I follow (MyAttentionViewController; src/contacts/ContactsPages.cpp).
struct FollowedMembers {
  bool hidesBottomBarWhenPushed = false;
};

// A chat group's settings page (GroupManageViewController; src/contacts/ContactsPages.cpp).
struct GroupManage {
  QString groupId{};
  bool hidesBottomBarWhenPushed = false;
  bool isQZQ = false;
  QString circleID{};
  std::function<void(bool changed)> needRefreshCircleDetail{};
};

// The member list of a set of ids ("圈子成员") (GroupItemsViewController;
// src/contacts/ContactsPages.cpp).
struct GroupItems {
  QStringList cruIDs{};
};

// A circle's card, what a non-member sees first (CircleIntoViewController;
// src/circles/CirclesPages.cpp).
struct CircleInto {
  QVariantMap circle{};
};

// A circle's member page (its management), from the circle's record
// (CircleDetailViewController; src/circles/CirclesPages.cpp).
struct CircleMembers {
  QVariantMap data{};
  bool canManage = false;
  ImChatService *chat = nullptr;
  QString groupID{};
  std::function<void(bool changed)> needRefreshCircleDetailBlock{};
  bool canAddNews = false;
};

// A circle post with its floors (CircleShuoShuoDetailAndPLViewController;
// src/circles/CirclesPages.cpp).
struct CirclePost {
  QString circleId{};
  QString postId{};
  bool isManager = false;
};

// The tag editor: circle tags, post keywords (AddCircleItemViewController;
// src/circles/CirclesPages.cpp).
struct TagEditor {
  QStringList tags{};
  AddCircleItemViewControllerDelegate *delegate = nullptr;
};

// The special zones' pages: the supply and demand map (SupplysAndDemandsViewController;
// src/supply/SupplyPages.cpp), the dating list (DatingZoneListViewController;
// src/dating/DatingPages.cpp), the credit query (VelquorViewController;
// src/profile/ProfilePages.cpp).
struct SupplyZone {};
struct DatingZone {};
struct CreditQuery {};

// Profile completion at its identity step (AddMessage_1ViewController;
// src/account/AccountPages.cpp).
struct ProfileCompletion {
  QString phone{};
};

// Every page kind above: each has its maker once registerFeaturePages() ran.
// Only a kind listed here can be registered, made or pushed (PageKind), so the
// test that every listed kind has its maker sees every kind in use.
using Kinds = std::tuple<Chat, MemberDetail, StatusFeed, StatusDetail, StatusPublish, FriendChooser, PersonPicker,
                         ContactChooser, FollowedMembers, GroupManage, GroupItems, CircleInto, CircleMembers, CirclePost,
                         TagEditor, SupplyZone, DatingZone, CreditQuery, ProfileCompletion>;

template <class Args, class... Listed>
constexpr bool listedIn(std::tuple<Listed...> *) {
  return (std::is_same_v<Args, Listed> || ...);
}
template <class Args>
concept PageKind = listedIn<Args>(static_cast<Kinds *>(nullptr));

template <class Args>
using Maker = std::function<ui::ViewController *(const Args &)>;

// The one maker of a page kind in the program.
template <PageKind Args>
Maker<Args> &maker() {
  static Maker<Args> m;
  return m;
}

void reportUnregistered(const char *kind);

template <PageKind Args>
void registerMaker(Maker<Args> m) {
  maker<Args>() = std::move(m);
}

template <PageKind Args>
ui::ViewController *make(const Args &args) {
  const Maker<Args> &m = maker<Args>();
  if (!m) {
    reportUnregistered(typeid(Args).name());
    return nullptr;
  }
  return m(args);
}

bool pushMade(ui::ViewController *from, const char *kind, const std::function<ui::ViewController *()> &makePage,
              bool animated);

// Makes the page and pushes it on from's navigation stack. False, and the log
// says why, when from has no navigation controller (nothing is made then) or
// nobody registered the kind.
template <PageKind Args>
bool push(ui::ViewController *from, const Args &args, bool animated = true) {
  return pushMade(from, typeid(Args).name(), [&args] { return make(args); }, animated);
}

}  // namespace pages
