#pragma once
// The page sweep for the messaging, contacts and dating pages: pages pushed on
// the 消息 and 好友录 tabs' stacks as well as the hub's, each taken away again
// from every stack before the next opening.
#include "AppDelegate.h"
#include "PageSweepFixture.h"

class SocialSweep : public PageSweepFixture {
 protected:
  void SetUp() override {
    PageSweepFixture::SetUp();
    signIn();
  }
  // The root page of tab `tab`, shown as a tap on its item shows it.
  ui::ViewController *tabRoot(int tab) {
    delegate->tabBarVC()->tapTab(tab);
    EXPECT_EQ(settleRequests(), "") << "after tapping the tab";
    auto *nav = qobject_cast<ui::NavigationController *>(delegate->tabBarVC()->viewControllers().value(tab));
    return nav ? nav->viewControllers().value(0) : nullptr;
  }
  // The page on top of tab `tab`'s stack after a push.
  ui::ViewController *pushedOn(int tab) {
    EXPECT_EQ(settleRequests(), "") << "after the push";
    auto *nav = qobject_cast<ui::NavigationController *>(delegate->tabBarVC()->viewControllers().value(tab));
    return nav ? nav->topViewController() : nullptr;
  }
  // Every tab back at its root page, nothing presented, the hub shown.
  void closeAll(ui::ViewController * = nullptr) {
    for (ui::ViewController *tab : delegate->tabBarVC()->viewControllers()) {
      auto *nav = qobject_cast<ui::NavigationController *>(tab);
      if (!nav) continue;
      for (ui::ViewController *vc : nav->viewControllers())
        while (vc->presentedViewController()) {
          vc->dismissViewController(false);
          settle();
        }
      nav->popToRootViewController(false);
      settle();
    }
    backToHub();
  }
  void sweepAll(const std::string &name, const Open &open) {
    sweep(name, open, [this](ui::ViewController *page) { closeAll(page); });
  }
};
