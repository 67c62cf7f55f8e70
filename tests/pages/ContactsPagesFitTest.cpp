// The contacts pages follow the window: 好友录 and the pages its first rows
// open (查找 at rest and with a member found, the address book, 新的朋友 with
// its 接受/拒绝 rows, 我的群组), the three steps of a new group, the friend
// choosers (picking friends, @ in a group, a visibility list), 附近的人 from
// the hub and the followed members' tab; each opened the way the app opens
// it, at each size and resized between them.
#include "AtEachSize.h"
#include "AddPersonViewController.h"
#include "BarItemFit.h"
#include "ChoosePerosonSeeOrNoViewController.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "CreateGroupNameViewController.h"
#include "ElidedLabel.h"
#include "FindAndNewViewController.h"
#include "LocationManager.h"
#include "LoginManager.h"
#include "MYGroupViewController.h"
#include "NavigationBar.h"
#include "NewFriendEntry.h"
#include "PageOpener.h"
#include "PersonTableViewCell.h"
#include "PersonsAndGroupViewController.h"
#include "SocialSweep.h"
#include "TheNewFreindsViewController.h"

namespace {

class ContactsPagesFitTest : public SocialSweep {
 protected:
  PersonsAndGroupViewController *persons() {
    return qobject_cast<PersonsAndGroupViewController *>(tabRoot(AppDelegate::PersonTab));
  }
  // What 好友录's fixed row `row` opens.
  ui::ViewController *fromPersons(int row) {
    PersonsAndGroupViewController *page = persons();
    if (!page) return nullptr;
    page->didSelectRowAtIndexPath(page->tableView(), {0, row});
    ui::ViewController *next = pushedOn(AppDelegate::PersonTab);
    return next == page ? nullptr : next;
  }
  AddPersonViewController *findPage() { return qobject_cast<AddPersonViewController *>(fromPersons(0)); }
  // The first step of a new group, from 我的群组's first row.
  CreateGroupNameViewController *groupName() {
    auto *groups = qobject_cast<MYGroupViewController *>(fromPersons(2));
    if (!groups) return nullptr;
    groups->didSelectRowAtIndexPath(groups->tableView(), {0, 0});
    return qobject_cast<CreateGroupNameViewController *>(pushedOn(AppDelegate::PersonTab));
  }
  ui::ViewController *pushedFromHub(const std::function<void()> &push) {
    push();
    ui::ViewController *page = pushedOnHub();
    return page == hub() ? nullptr : page;
  }
  // A friend chooser pushed from the hub, its friends (which come over the
  // messaging link, then the roster) listed.
  ui::ViewController *chooser(const pages::FriendChooser &args) {
    auto *page = qobject_cast<CreateGroupChooseFriendsViewController *>(
        pushedFromHub([&] { pages::push(hub(), args, false); }));
    if (!page) return nullptr;
    EXPECT_TRUE(TestSupport::waitUntil([page] { return page->friendsTable()->numberOfSections() > 0; }, 10000))
        << "the friends to choose from";
    EXPECT_EQ(settleRequests(), "") << "after the friends to choose from";
    return page->friendsTable()->numberOfSections() > 0 ? page : nullptr;
  }
};

TEST_F(ContactsPagesFitTest, PersonsFindAndNewFriends) {
  sweepAll("contacts-persons", [this] { return persons(); });
  sweepAll("contacts-find", [this] { return findPage(); });
  // 查找 with a member found: his avatar, name, a greeting and 添加.
  sweepAll("contacts-find-result", [this]() -> ui::ViewController * {
    AddPersonViewController *page = findPage();
    if (!page) return nullptr;
    page->numberText()->setText(QStringLiteral("13912345672"));
    page->sureButtonPressed();
    EXPECT_TRUE(TestSupport::waitUntil([page] { return page->isShowingResult(); }, 10000)) << "the number's result";
    EXPECT_EQ(settleRequests(), "") << "after the number's result";
    return page->isShowingResult() ? page : nullptr;
  });
  sweepAll("contacts-address-book", [this]() -> ui::ViewController * {
    AddPersonViewController *page = findPage();
    if (!page) return nullptr;
    page->rightItemPressed();
    ui::ViewController *book = pushedOn(AppDelegate::PersonTab);
    return book == page ? nullptr : book;
  });
  // Two requests waiting, each row with its 拒绝 and 接受.
  NewFriendEntry::store({NewFriendEntry::make("10025839", {{"yl3", "王芳"}}, "2", "你好，我是王芳，想加你为好友"),
                         NewFriendEntry::make("100264", {{"yl3", "刘洋"}}, "2", "")});
  sweepAll("contacts-new-friends", [this] { return fromPersons(1); });
}

// A request's message longer than its row ends in "…" within the row, at
// every size, and a short one shows whole.
TEST_F(ContactsPagesFitTest, ANewFriendsLongMessageEndsInAnEllipsis) {
  const QString longMessage =
      QStringLiteral("你好，我是王芳，在北京做进出口贸易，上次在诚信圈的活动上见过面，聊过跨境物流和报关的事，"
                     "一直想再请教，想加你为好友，方便以后多多交流");
  const QString shortMessage = QStringLiteral("你好");
  NewFriendEntry::store({NewFriendEntry::make("10025839", {{"yl3", "王芳"}}, "2", longMessage),
                         NewFriendEntry::make("100264", {{"yl3", "刘洋"}}, "1", shortMessage)});
  const auto check = [&](ui::ViewController *page, const std::string &where) {
    SCOPED_TRACE(where);
    auto *list = qobject_cast<TheNewFreindsViewController *>(page);
    ASSERT_NE(list, nullptr);
    int rows = 0;
    for (PersonTableViewCell *row : list->tableView()->findChildren<PersonTableViewCell *>()) {
      if (!row->isVisible()) continue;
      auto *message = qobject_cast<ui::ElidedLabel *>(row->detail());
      ASSERT_NE(message, nullptr);
      ++rows;
      const QString shown = message->shownText();
      EXPECT_LE(message->fontMetrics().horizontalAdvance(shown), message->contentsRect().width());
      if (message->text() == longMessage) {
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(longMessage.startsWith(shown.chopped(1))) << shown.toStdString();
      } else {
        EXPECT_EQ(shown, shortMessage);
      }
    }
    EXPECT_EQ(rows, 2);
  };
  ateachsize::openedAndResized([this](QSize s) { resizeTo(s); }, [this] { return fromPersons(1); }, [this] { closeAll(); }, check);
}

// 添加好友's "匹配通讯录" reads whole in the navigation bar, clear of the
// page's title, at every size (at 320 wide its button was cut at a quarter
// of the bar, 匹 reading as 兀).
TEST_F(ContactsPagesFitTest, AddFriendsAddressBookItemReadsWhole) {
  const auto check = [](ui::ViewController *page, const std::string &where) {
    SCOPED_TRACE(where);
    ui::NavigationBar *bar = page->navigationController()->navigationBar();
    EXPECT_EQ(bar->titleText(), QStringLiteral("添加好友"));
    QPushButton *item = bar->rightButton();
    EXPECT_EQ(baritemfit::cut(item, QStringLiteral("匹配通讯录")), "");
    EXPECT_EQ(item->text(), QStringLiteral("匹配通讯录")) << "a bar this wide has room for it whole";
    EXPECT_EQ(baritemfit::overTitle(bar, item), "");
    EXPECT_LE(item->geometry().right(), bar->width() - 1);
  };
  ateachsize::openedAndResized([this](QSize s) { resizeTo(s); }, [this] { return findPage(); }, [this] { closeAll(); },
                               check);
}

TEST_F(ContactsPagesFitTest, GroupsAndTheStepsOfANewGroup) {
  sweepAll("contacts-groups", [this] { return fromPersons(2); });
  sweepAll("contacts-group-name", [this] { return groupName(); });
  sweepAll("contacts-group-picture", [this]() -> ui::ViewController * {
    CreateGroupNameViewController *page = groupName();
    if (!page) return nullptr;
    page->groupNameTF()->setText(QStringLiteral("周末读书会"));
    page->nextStep();
    ui::ViewController *next = pushedOn(AppDelegate::PersonTab);
    return next == page ? nullptr : next;
  });
}

TEST_F(ContactsPagesFitTest, FriendChoosers) {
  sweepAll("contacts-choose-friends",
           [this] { return chooser(pages::FriendChooser{.type = pages::FriendChooser::kCreateGroup}); });
  sweepAll("contacts-mention", [this] {
    return chooser(pages::FriendChooser{.type = pages::FriendChooser::kMention,
                                        .groupId = QStringLiteral("1445330000001"),
                                        .atSomebodyBlock = [](const QVariantList &) {}});
  });
  // Its list is made once the friends are in.
  sweepAll("contacts-person-picker", [this]() -> ui::ViewController * {
    auto *page = qobject_cast<ChoosePerosonSeeOrNoViewController *>(
        pushedFromHub([this] { pages::push(hub(), pages::PersonPicker{}, false); }));
    if (!page) return nullptr;
    EXPECT_TRUE(TestSupport::waitUntil([page] { return page->tableView() != nullptr; }, 10000)) << "the picker's list";
    EXPECT_EQ(settleRequests(), "") << "after the picker's list";
    return page->tableView() ? page : nullptr;
  });
}

TEST_F(ContactsPagesFitTest, NearbyAndFollowed) {
  // 附近圈友 from the hub's menu, the member having agreed to be seen before.
  LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
  LoginManager::sharedManager()->setIsAllowed(true);
  sweepAll("contacts-nearby", [this] {
    return pushedFromHub([this] {
      if (auto *find = qobject_cast<FindAndNewViewController *>(hub()))
        find->otherButtonPressedWithTitle(QStringLiteral("附近圈友"));
    });
  });
  LocationManager::useDeviceSource();
  sweepAll("contacts-followed", [this] { return tabRoot(AppDelegate::SupplyTab); });
}

}  // namespace
