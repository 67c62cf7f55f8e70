// The letters home as push routing and the hub use it.
#include <gtest/gtest.h>
#include <QCoreApplication>

#include "LettersViewController.h"
#include "NavigationController.h"
#include "PencilFriendViewController.h"

TEST(LettersRootTest, NewMarkAndPenPalPage) {
  ui::NavigationController nav(new ui::ViewController);
  auto *letters = new LettersViewController;
  EXPECT_EQ(letters->title(), QStringLiteral("书信往来"));
  EXPECT_FALSE(letters->hasNew());
  letters->setHasNew(true);
  EXPECT_TRUE(letters->hasNew());
  EXPECT_TRUE(letters->hidesBottomBarWhenPushed());
  nav.pushViewController(letters, false);
  letters->gogogo();
  ASSERT_EQ(nav.viewControllers().size(), 3);
  auto *penPals = qobject_cast<PencilFriendViewController *>(nav.topViewController());
  ASSERT_NE(penPals, nullptr);
  EXPECT_EQ(penPals->title(), QStringLiteral("笔友"));
}

TEST(LettersRootTest, PenPalsNeedANavigationStack) {
  LettersViewController alone;
  alone.gogogo();  // not pushed anywhere: nothing opens, nothing breaks
  EXPECT_EQ(alone.navigationController(), nullptr);
}
