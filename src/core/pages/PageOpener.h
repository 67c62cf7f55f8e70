#pragma once
// One way between features: a feature opens another feature's page only
// through here. Each feature fills in the makers of its own pages when the
// app starts (registerFeaturePages, src/discover/FeaturePages.cpp); a caller
// describes the page it wants with one of the structs below and gets the page
// back, ready to push or present, without including the page's header.
//
//   if (ui::ViewController *page = pages::make(pages::MemberDetail{cruid}))
//     nav->pushViewController(page, true);
//
// A page whose feature registered no maker comes back as nullptr (and says so
// in the log), so a caller never pushes nothing.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <typeinfo>

class AddCircleItemViewControllerDelegate;
class ChoosePerosonSeeOrNoViewControllerDelegate;
class CreateGroupChooseFriendsViewControllerDelegate;
class ImChatService;
namespace ui {
class ViewController;
}

namespace pages {

// A conversation (chat): a member (type 0) or a group (type 1).
struct Chat {
  QString chatter{};
  int type = 0;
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

// A member's detail page.
struct MemberDetail {
  QString cruid{};
  std::optional<bool> donotShowChatButton{};
  bool canNotAddFriend = false;
};

// A status-post feed (WXViewController's types: 0 friends, 1 a member's,
// 2 circle friends, 3 followed, 4 search, 5 a followed member's).
struct StatusFeed {
  static constexpr int kFriendsFeed = 0, kCircleFriendsFeed = 2;
  int type = 0;
  QString cruid{};
  bool hidesBottomBarWhenPushed = false;
};

// One status post with its comments.
struct StatusDetail {
  QString postId{};
  int type = 0;
  bool pl = false;
};

// The status-post publish form.
struct StatusPublish {
  bool isAll = false;
  std::optional<int> publishType{};
};

// The friend chooser ("选择好友"), in one of its modes.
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

// The friends list that picks persons for a visibility list.
struct PersonPicker {
  ChoosePerosonSeeOrNoViewControllerDelegate *delegate = nullptr;
};

// The address book and friends list that picks a letter's recipient.
struct ContactChooser {
  int type = 1;
  std::function<void(const QString &name, const QString &phone, const QString &cruid)> chooseFriendToLetterBlock{};
};

// The members I follow.
struct FollowedMembers {
  bool hidesBottomBarWhenPushed = false;
};

// A chat group's settings page.
struct GroupManage {
  QString groupId{};
  bool hidesBottomBarWhenPushed = false;
  bool isQZQ = false;
  QString circleID{};
  std::function<void(bool changed)> needRefreshCircleDetail{};
};

// The member list of a set of ids ("圈子成员").
struct GroupItems {
  QStringList cruIDs{};
};

// A circle's card (what a non-member sees first).
struct CircleInto {
  QVariantMap circle{};
};

// A circle's member page (its management), from the circle's record.
struct CircleMembers {
  QVariantMap data{};
  bool canManage = false;
  ImChatService *chat = nullptr;
  QString groupID{};
  std::function<void(bool changed)> needRefreshCircleDetailBlock{};
  bool canAddNews = false;
};

// A circle post with its floors.
struct CirclePost {
  QString circleId{};
  QString postId{};
  bool isManager = false;
};

// The tag editor (circle tags, post keywords).
struct TagEditor {
  QStringList tags{};
  AddCircleItemViewControllerDelegate *delegate = nullptr;
};

// The special zones' pages: the supply and demand map, the dating list, the
// credit query.
struct SupplyZone {};
struct DatingZone {};
struct CreditQuery {};

// Profile completion at its identity step.
struct ProfileCompletion {
  QString phone{};
};

template <class Args>
using Maker = std::function<ui::ViewController *(const Args &)>;

// The one maker of a page kind in the program.
template <class Args>
Maker<Args> &maker() {
  static Maker<Args> m;
  return m;
}

void reportUnregistered(const char *kind);

template <class Args>
void registerMaker(Maker<Args> m) {
  maker<Args>() = std::move(m);
}

template <class Args>
ui::ViewController *make(const Args &args) {
  const Maker<Args> &m = maker<Args>();
  if (!m) {
    reportUnregistered(typeid(Args).name());
    return nullptr;
  }
  return m(args);
}

}  // namespace pages
