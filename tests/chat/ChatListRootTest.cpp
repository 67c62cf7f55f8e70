// The messages tab root: title, unread badge and opening a group chat.
#include <gtest/gtest.h>

#include "ChatListViewController.h"
#include "ChatViewController.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "TabBarItem.h"
#include "TabItemsDelegate.h"

TEST(ChatListRootTest, TitleAndBadgeClearedWithoutUnreadMessages) {
  TabItemsDelegate items;
  AppDelegateAccess::setCurrent(&items);
  ChatListViewController list;
  EXPECT_EQ(list.title(), QStringLiteral("消息"));
  items.news->setBadgeValue(QStringLiteral("4"));
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("login"));
  EXPECT_TRUE(items.news->badgeValue().isEmpty());
  AppDelegateAccess::setCurrent(nullptr);
  list.selfReLoadBadgeNumber();  // no delegate: nothing to set, no crash
}

TEST(ChatListRootTest, GroupIdsOpenAtOnceAndEmptyIdsOpenNothing) {
  struct Case {
    QString id;
    int pages;
  };
  const Case cases[] = {{"12345678", 2}, {"123456789012345", 2}, {"", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    auto *list = new ChatListViewController;
    ui::NavigationController nav(list);
    list->goToChatterWithID(c.id);
    ASSERT_EQ(nav.viewControllers().size(), c.pages);
    if (c.pages == 2) {
      auto *chat = qobject_cast<ChatViewController *>(nav.topViewController());
      ASSERT_NE(chat, nullptr);
      EXPECT_EQ(chat->chatter(), c.id);
      EXPECT_EQ(chat->conversationType(), ChatViewController::GroupChat);
      EXPECT_TRUE(chat->info().isEmpty());
      EXPECT_TRUE(chat->title().isEmpty());
    }
  }
}
