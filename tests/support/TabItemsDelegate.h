#pragma once
// The application delegate as page tests need it: the two tab items whose
// badges pages set (tab 0's news, tab 1's person), no window and no tab
// frame. A test registers it with AppDelegateAccess::setCurrent.
#include "AppDelegateAccess.h"
#include "TabBarItem.h"

class TabItemsDelegate : public AppDelegateAccess {
 public:
  TabItemsDelegate() = default;
  TabItemsDelegate(const TabItemsDelegate &) = delete;
  TabItemsDelegate &operator=(const TabItemsDelegate &) = delete;
  ~TabItemsDelegate() override {
    delete news;
    delete person;
  }
  ui::TabBarItem *newsItem() const override { return news; }
  ui::TabBarItem *personItem() const override { return person; }
  ui::Window *window() const override { return nullptr; }
  ui::TabBarController *tabBarVC() const override { return nullptr; }

  ui::TabBarItem *const news = new ui::TabBarItem;
  ui::TabBarItem *const person = new ui::TabBarItem;
};
