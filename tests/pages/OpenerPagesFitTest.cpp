// Every page the page opener knows, opened from the hub as the app opens it
// (pushed through pages::push, profile completion presented), with the
// stand-in's members, groups, circles and posts; and every tab of the tab
// frame, reached through the tab bar. One test a page kind: a kind added to
// pages::Kinds without its cases here does not compile. The supply zone,
// opened without a position, shows its alert at every stop; the member
// closes it before the next opening.
#include <cxxabi.h>

#include <QToolButton>
#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "AlertView.h"
#include "ApiHttpClient.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "HostConfig.h"
#include "PageOpener.h"
#include "PageSweepFixture.h"
#include "TabBar.h"
#include "Value.h"
#include "WFTextView.h"

// A namespace of its own: the test programs are built in unity batches.
namespace opener_pages_fit {

// 张伟's friend, a group he owns with her, his circle and its chat group, a
// circle he is not in with one of its posts, her post and his own.
const QString kFriend = QStringLiteral("1002417");
const QString kOwnGroup = QStringLiteral("1445330000001");
const QString kOwnCircle = QStringLiteral("302");
const QString kOwnCircleGroup = QStringLiteral("1445330000002");
const QString kOtherCircle = QStringLiteral("301");
const QString kOtherCirclePost = QStringLiteral("3023");
const QString kFriendsPost = QStringLiteral("50001");
const QString kOwnPost = QStringLiteral("50004");
const QString kFriendsPostText = QStringLiteral("今天去了趟郊区，空气真好。周末一起爬山吗？");
const QString kOwnPostText = QStringLiteral("刚完善了个人资料，信用分涨了不少");
// What the supply zone says when the app has no position.
const QString kNoPositionAlert = QStringLiteral("温馨提示 / 定位服务未打开");

template <class Kind>
using Cases = std::vector<std::pair<std::string, Kind>>;

class OpenerPagesFit : public PageSweepFixture {
 protected:
  void SetUp() override {
    PageSweepFixture::SetUp();
    signIn();
  }

  // The circle's record as its member page gets it from the circle's group.
  QVariantMap circleDetails(const QString &id) {
    auto data = std::make_shared<std::optional<QVariantMap>>();
    ApiHttpClient::sharedClient()->POST(HostConfig::apiHost() + QStringLiteral("API/GetMyCircleDetailsByID"),
                                        QVariantMap{{QStringLiteral("id"), id}},
                                        [data](const QVariant &reply, const WebResponse &, const WebError &) {
                                          *data = reply.toMap().value(QStringLiteral("Data")).toMap();
                                        });
    EXPECT_TRUE(TestSupport::waitUntil([data] { return data->has_value(); }, 10000)) << "circle " << id.toStdString() << "'s record";
    return data->value_or(QVariantMap{});
  }

  Cases<pages::Chat> cases(pages::Chat *) {
    return {{"chat-member", {.chatter = kFriend, .type = pages::Chat::kMember, .title = QStringLiteral("李娜")}},
            {"chat-group", {.chatter = kOwnGroup, .type = pages::Chat::kGroup, .title = QStringLiteral("诚信商友会")}},
            {"chat-circle",
             {.chatter = kOwnCircleGroup,
              .type = pages::Chat::kGroup,
              .title = QStringLiteral("北京创业交流"),
              .isQZQ = true,
              .circleID = kOwnCircle,
              .needRefreshCircleDetail = [](bool) {}}}};
  }
  Cases<pages::MemberDetail> cases(pages::MemberDetail *) {
    return {{"member-detail-friend", {.cruid = kFriend}}, {"member-detail-self", {.cruid = QStringLiteral("100231")}}};
  }
  Cases<pages::StatusFeed> cases(pages::StatusFeed *) {
    using F = pages::StatusFeed;
    return {{"feed-friends", {.type = F::kFriendsFeed, .hidesBottomBarWhenPushed = true}},
            {"feed-member", {.type = F::kMemberFeed, .cruid = kFriend, .hidesBottomBarWhenPushed = true}},
            {"feed-circle-friends", {.type = F::kCircleFriendsFeed, .hidesBottomBarWhenPushed = true}},
            {"feed-followed", {.type = F::kFollowedFeed, .hidesBottomBarWhenPushed = true}},
            {"feed-search", {.type = F::kSearchFeed, .hidesBottomBarWhenPushed = true}},
            {"feed-followed-member", {.type = F::kFollowedMemberFeed, .cruid = kFriend, .hidesBottomBarWhenPushed = true}}};
  }
  Cases<pages::StatusDetail> cases(pages::StatusDetail *) {
    using D = pages::StatusDetail;
    return {{"post-detail-friends", {.postId = kFriendsPost, .type = D::kFriendsPost}},
            {"post-detail-own", {.postId = kOwnPost, .type = D::kOwnPost}},
            {"post-detail-comment", {.postId = kFriendsPost, .type = D::kFriendsPost, .pl = true}}};
  }
  Cases<pages::StatusPublish> cases(pages::StatusPublish *) {
    return {{"post-publish-circle-friends", {}},
            {"post-publish-friends", {.publishType = pages::StatusPublish::kFriendsPost}}};
  }
  Cases<pages::FriendChooser> cases(pages::FriendChooser *) {
    using C = pages::FriendChooser;
    return {{"choose-friends-new-group", {.type = C::kCreateGroup}},
            {"choose-friends-return", {.type = C::kReturnToDelegate}},
            {"choose-friends-circle",
             {.type = C::kAddToCircle,
              .groupMemberArr = {QVariantMap{{QStringLiteral("cruid"), QStringLiteral("100231")}}},
              .circleId = kOwnCircle,
              .groupID = kOwnCircleGroup,
              .addFriendsToCircleSuccessedBlock = [](bool) {}}},
            {"choose-friends-group", {.type = C::kAddToGroup, .groupId = kOwnGroup}},
            {"choose-friends-mention", {.type = C::kMention, .groupId = kOwnGroup, .atSomebodyBlock = [](const QVariantList &) {}}}};
  }
  Cases<pages::PersonPicker> cases(pages::PersonPicker *) { return {{"person-picker", {}}}; }
  Cases<pages::ContactChooser> cases(pages::ContactChooser *) {
    return {{"contacts-find-friends", {.type = pages::ContactChooser::kFindFriends}},
            {"contacts-recipient",
             {.type = pages::ContactChooser::kChooseRecipient,
              .chooseFriendToLetterBlock = [](const QString &, const QString &, const QString &) {}}}};
  }
  Cases<pages::FollowedMembers> cases(pages::FollowedMembers *) {
    return {{"followed-members", {.hidesBottomBarWhenPushed = true}}};
  }
  Cases<pages::GroupManage> cases(pages::GroupManage *) {
    return {{"group-manage", {.groupId = kOwnGroup, .hidesBottomBarWhenPushed = true}},
            {"group-manage-circle",
             {.groupId = kOwnCircleGroup,
              .hidesBottomBarWhenPushed = true,
              .isQZQ = true,
              .circleID = kOwnCircle,
              .needRefreshCircleDetail = [](bool) {}}}};
  }
  Cases<pages::GroupItems> cases(pages::GroupItems *) {
    return {{"group-items", {.cruIDs = {QStringLiteral("100231"), kFriend}}}};
  }
  Cases<pages::CircleInto> cases(pages::CircleInto *) {
    return {{"circle-into", {.circle = {{QStringLiteral("qName"), QStringLiteral("诚信圈·北京")}, {QStringLiteral("ID"), kOtherCircle}}}}};
  }
  Cases<pages::CircleMembers> cases(pages::CircleMembers *) {
    const QVariantMap data = circleDetails(kOwnCircle);
    EXPECT_FALSE(data.isEmpty()) << "no record of circle " << kOwnCircle.toStdString();
    return {{"circle-members-manager",
             {.data = data, .canManage = true, .groupID = kOwnCircleGroup, .needRefreshCircleDetailBlock = [](bool) {}, .canAddNews = true}},
            {"circle-members", {.data = data, .needRefreshCircleDetailBlock = [](bool) {}}}};
  }
  Cases<pages::CirclePost> cases(pages::CirclePost *) {
    return {{"circle-post", {.circleId = kOtherCircle, .postId = kOtherCirclePost}}};
  }
  Cases<pages::TagEditor> cases(pages::TagEditor *) {
    return {{"tag-editor", {.tags = {QStringLiteral("诚信"), QStringLiteral("创业交流")}}}};
  }
  Cases<pages::SupplyZone> cases(pages::SupplyZone *) { return {{"supply-zone", {}}}; }
  Cases<pages::DatingZone> cases(pages::DatingZone *) { return {{"dating-zone", {}}}; }
  Cases<pages::CreditQuery> cases(pages::CreditQuery *) { return {{"credit-query", {}}}; }
  Cases<pages::ProfileCompletion> cases(pages::ProfileCompletion *) {
    return {{"profile-completion", {.phone = QStringLiteral("13800138001")}}};
  }

  // Pushed on the hub's stack; profile completion is presented over it, as
  // the login and the hub present it.
  template <class Kind>
  Open opener(const Kind &args) {
    return [this, args]() -> ui::ViewController * {
      if constexpr (std::is_same_v<Kind, pages::ProfileCompletion>) {
        return presentedOnHub(pages::make(args));
      } else {
        if (!pages::push(hub(), args, false)) return nullptr;
        return pushedOnHub();
      }
    };
  }
  // What a page of the kind shows at every stop once it has landed.
  template <class Kind>
  Expect expect(const Kind &args) {
    if constexpr (std::is_same_v<Kind, pages::FriendChooser>) {
      // The offer comes over the messaging link and then the roster request.
      return {.shows = [](ui::ViewController *page) -> std::string {
                auto *chooser = qobject_cast<CreateGroupChooseFriendsViewController *>(page);
                return chooser && chooser->sectionIndex() && chooser->sectionIndex()->isVisible() ? ""
                                                                                                  : "no letters index";
              }};
    } else if constexpr (std::is_same_v<Kind, pages::StatusDetail>) {
      const QString text = args.postId == kOwnPost ? kOwnPostText : kFriendsPostText;
      return {.shows = [text](ui::ViewController *page) -> std::string {
                for (const WFTextView *v : page->view()->findChildren<WFTextView *>())
                  if (v->isVisible() && v->oldString().contains(text)) return "";
                return "the post's text does not show";
              }};
    } else if constexpr (std::is_same_v<Kind, pages::StatusFeed>) {
      // The stand-in has no posts for 张伟's followed feed: it says so and shows no list.
      return {.barsOnly = args.type == pages::StatusFeed::kFollowedFeed};
    } else if constexpr (std::is_same_v<Kind, pages::SupplyZone>) {
      // Opened without a position, it says so in the one alert over it.
      return {.shows = [](ui::ViewController *) -> std::string {
        QStringList shown;
        for (const ui::AlertView *a : ui::AlertView::visibleAlerts()) shown << a->title() + " / " + a->message();
        return shown == QStringList{kNoPositionAlert} ? "" : "alerts: " + shown.join(QStringLiteral(", ")).toStdString();
      }};
    } else {
      return {};
    }
  }
  // How the member leaves a page of the kind: the supply zone's alert is
  // closed with its 好的 first.
  template <class Kind>
  Close close(const Kind &) {
    if constexpr (std::is_same_v<Kind, pages::SupplyZone>) {
      return [this](ui::ViewController *) {
        for (ui::AlertView *a : ui::AlertView::visibleAlerts())
          if (a->title() + " / " + a->message() == kNoPositionAlert) a->tapButton(QStringLiteral("好的"));
        settle();
        backToHub();
      };
    } else {
      return {};
    }
  }
};

template <class Kind>
class OpenerPagesFitTest : public OpenerPagesFit {};

template <class Tuple>
struct AsTestTypes;
template <class... Kind>
struct AsTestTypes<std::tuple<Kind...>> {
  using type = ::testing::Types<Kind...>;
};

// The kind's own name, "pages::SupplyZone" → "SupplyZone".
struct KindName {
  template <class Kind>
  static std::string GetName(int) {
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(typeid(Kind).name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 ? demangled.get() : typeid(Kind).name();
    if (const auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
  }
};

TYPED_TEST_SUITE(OpenerPagesFitTest, AsTestTypes<pages::Kinds>::type, KindName);

TYPED_TEST(OpenerPagesFitTest, SweptFromTheHub) {
  const auto all = this->cases(static_cast<TypeParam *>(nullptr));
  ASSERT_FALSE(all.empty());
  for (const auto &[name, args] : all) this->sweep(name, this->opener(args), this->close(args), this->expect(args));
}

// Each tab's first page as a tap on the tab bar shows it.
class OpenerTabsFitTest : public OpenerPagesFit {};

TEST_F(OpenerTabsFitTest, EveryTabThroughTheTabBar) {
  const std::pair<const char *, int> tabs[] = {{"tab-news", AppDelegate::NewsTab},
                                               {"tab-persons", AppDelegate::PersonTab},
                                               {"tab-hub", AppDelegate::FindTab},
                                               {"tab-attention", AppDelegate::SupplyTab},
                                               {"tab-mine", AppDelegate::MyTab}};
  for (const auto &[name, index] : tabs) {
    sweep(name, [this, index]() -> ui::ViewController * {
      ui::TabBarController *frame = delegate->tabBarVC();
      QToolButton *button = frame->tabBar()->buttonAt(index);
      if (!button) return nullptr;
      button->click();
      settle();
      auto *nav = qobject_cast<ui::NavigationController *>(frame->selectedViewController());
      return nav ? nav->topViewController() : frame->selectedViewController();
    });
  }
}

}  // namespace opener_pages_fit
