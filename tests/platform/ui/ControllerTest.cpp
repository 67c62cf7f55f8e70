// Navigation stacks, tabs, presentation and finding the shown controller.
#include "NavigationController.h"
#include "NavigationItem.h"
#include "SplitViewController.h"
#include "TabBarController.h"
#include "TabBarItem.h"
#include "UiFixture.h"

namespace {
// Writes each lifecycle call to a shared log as "name.event".
class Page : public ui::ViewController {
 public:
  // The log is kept as a plain pointer and must outlive the page, which still writes to it when it
  // leaves the screen.
  Page(const QString &name, QStringList *log) : name_(name), log_(log) { setTitle(name); }
  void viewDidLoad() override { *log_ << name_ + ".load"; }
  void viewWillAppear(bool) override { *log_ << name_ + ".willAppear"; }
  void viewDidAppear(bool) override { *log_ << name_ + ".didAppear"; }
  void viewWillDisappear(bool) override { *log_ << name_ + ".willDisappear"; }
  void viewDidDisappear(bool) override { *log_ << name_ + ".didDisappear"; }

 private:
  QString name_;
  QStringList *log_;
};
}  // namespace

class ControllerTest : public UiFixture {
 protected:
  // A navigation controller on screen as the window's root.
  ui::NavigationController *navOnScreen(const QString &rootName) {
    auto *nav = new ui::NavigationController(new Page(rootName, &log));
    window->setRootViewController(nav);
    // Becoming root has already loaded the page and made it appear; clearing the log leaves a test
    // with just the calls it causes itself.
    log.clear();
    return nav;
  }
  QStringList log;
};

TEST_F(ControllerTest, PushAndPopRunLifecycleInOrder) {
  auto *nav = navOnScreen("A");
  // A QPointer turns null when its object is deleted, which lets the end of the test see who owned
  // the page.
  QPointer<Page> b = new Page("B", &log);
  nav->pushViewController(b, true);
  // The new page's view is loaded before any appearance call. Then both pages get their "will"
  // calls, the leaving one first, and after that both "did" calls in the same order.
  EXPECT_EQ(log, QStringList({"B.load", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
  EXPECT_EQ(b->navigationController(), nav);
  EXPECT_TRUE(b->view()->isVisible());
  log.clear();
  // The popped page is handed back still alive. Its deletion is deferred, so b can be compared
  // here and is gone after flushDeletes.
  EXPECT_EQ(nav->popViewController(true), b.data());
  EXPECT_EQ(log, QStringList({"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
  EXPECT_EQ(nav->topViewController()->title(), QStringLiteral("A"));
  EXPECT_EQ(nav->popViewController(true), nullptr);  // the root stays
  flushDeletes();
  EXPECT_TRUE(b.isNull());  // the stack owned it
}

TEST_F(ControllerTest, StackOperationsKeepRootAndRefuseDuplicates) {
  auto *nav = navOnScreen("A");
  auto *b = new Page("B", &log);
  nav->pushViewController(b, false);
  nav->pushViewController(b, false);  // already on the stack
  nav->pushViewController(nullptr, false);
  EXPECT_EQ(nav->viewControllers().size(), 2);
  nav->pushViewController(new Page("C", &log), false);
  nav->pushViewController(new Page("D", &log), false);
  log.clear();
  const auto popped = nav->popToRootViewController(false);
  EXPECT_EQ(popped.size(), 3);
  // B, C and D all leave the stack, but D alone was on screen, so B and C get no appearance calls.
  EXPECT_EQ(log, QStringList({"D.willDisappear", "A.willAppear", "D.didDisappear", "A.didAppear"}));
  auto *e = new Page("E", &log), *f = new Page("F", &log);
  // The second e is dropped and the first keeps its place, leaving f on top. The old root A is
  // replaced too: setting the stack does not protect the root as popping does.
  nav->setViewControllers({e, f, e}, false);
  EXPECT_EQ(nav->viewControllers(), (QList<ui::ViewController *>{e, f}));
  EXPECT_EQ(nav->topViewController(), f);
}

TEST_F(ControllerTest, OffScreenStackLoadsLazilyWithoutAppearing) {
  ui::NavigationController nav(new Page("A", &log));
  nav.pushViewController(new Page("B", &log), false);
  EXPECT_TRUE(log.isEmpty());
  // Asking for the container's view loads the top page's view but not that of A below it, and
  // without a window there are no appearance calls.
  nav.view();
  EXPECT_EQ(log, QStringList({"B.load"}));
}

TEST_F(ControllerTest, BackButtonShowsBackItemTitleAndPops) {
  auto *nav = navOnScreen("A");
  auto *a = nav->topViewController();
  nav->pushViewController(new Page("B", &log), false);
  ui::NavigationBar *bar = nav->navigationBar();
  EXPECT_EQ(bar->titleText(), QStringLiteral("B"));
  ASSERT_TRUE(bar->backButton()->isVisible());
  EXPECT_TRUE(bar->backButton()->text().endsWith(QStringLiteral("A")));
  // An empty back item leaves the arrow without a title.
  a->navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString()));
  // The bar follows a change to the back item of the page below while B is shown, with no new push
  // or pop.
  EXPECT_FALSE(bar->backButton()->text().contains(QStringLiteral("A")));
  QTest::mouseClick(bar->backButton(), Qt::LeftButton);
  EXPECT_EQ(nav->topViewController(), a);
  EXPECT_FALSE(bar->backButton()->isVisible());
}

TEST_F(ControllerTest, BarHiddenGivesContentTheWholeHeight) {
  auto *nav = navOnScreen("A");
  auto *b = new Page("B", &log);
  // With EdgeNone the page's view starts under the bar instead of extending behind it, so its top
  // shows whether the bar takes up room.
  b->setEdgesForExtendedLayout(ui::ViewController::EdgeNone);
  nav->pushViewController(b, false);
  EXPECT_EQ(b->view()->geometry().top(), ui::NavigationController::kBarHeight);
  nav->setNavigationBarHidden(true);
  EXPECT_EQ(b->view()->geometry().top(), 0);
  EXPECT_FALSE(nav->navigationBar()->isVisible());
  nav->setNavigationBarHidden(false);
  EXPECT_TRUE(nav->navigationBar()->isVisible());
}

TEST_F(ControllerTest, PresentAndDismissCoverAndRestorePresenter) {
  auto *nav = navOnScreen("A");
  QPointer<Page> modal = new Page("M", &log);
  bool done = false;
  // The completion has run by the time the call returns, even with animation asked for; the next
  // line relies on it.
  nav->presentViewController(modal, true, [&] { done = true; });
  EXPECT_TRUE(done);
  // Here the presenter's willDisappear comes before the load, unlike in a push. The navigation
  // controller presents, but its top page A gets the calls.
  EXPECT_EQ(log, QStringList({"A.willDisappear", "M.load", "M.willAppear", "A.didDisappear", "M.didAppear"}));
  EXPECT_EQ(nav->presentedViewController(), modal.data());
  EXPECT_EQ(modal->presentingViewController(), nav);
  EXPECT_EQ(modal->view()->geometry(), window->rect());
  // A second presentation is refused while one is up, so M stays and X is not shown.
  nav->presentViewController(new Page("X", &log), true);  // already presenting: refused
  EXPECT_EQ(nav->presentedViewController(), modal.data());
  log.clear();
  // M presents nothing itself, so the dismissal passes to nav, which takes M down and lets A
  // appear again.
  modal->dismissViewController(true);  // the presented one asks its presenter
  EXPECT_EQ(log, QStringList({"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  flushDeletes();
  EXPECT_TRUE(modal.isNull());
}

TEST_F(ControllerTest, FindBestFollowsPresentationsAndContainers) {
  auto *nav = navOnScreen("A");
  auto *pushed = new Page("B", &log);
  nav->pushViewController(pushed, false);
  EXPECT_EQ(ui::ViewController::currentViewController(), pushed);

  auto *modalTop = new Page("modal top", &log);
  auto *modalNav = new ui::NavigationController(new Page("modal root", &log));
  modalNav->pushViewController(modalTop, false);
  nav->presentViewController(modalNav, false);
  // The search goes from the window's root to what it presents, then down that stack to its top:
  // nav, modalNav, modalTop.
  EXPECT_EQ(ui::ViewController::currentViewController(), modalTop);

  // A page inside the presented stack dismisses the whole stack.
  modalTop->dismissViewController(false);
  EXPECT_EQ(ui::ViewController::currentViewController(), pushed);

  // Containers with nothing inside are their own best result, so a search that starts at one does
  // not end in null.
  ui::TabBarController emptyTab;
  ui::NavigationController emptyNav;
  ui::SplitViewController emptySplit, split;
  auto *detail = new Page("detail", &log);
  // Of the two sides of a split the search takes the last, detail, not master.
  split.setViewControllers({new Page("master", &log), detail});
  ui::TabBarController tab;
  auto *second = new Page("second", &log);
  // The second tab is itself a container, so the search must go down two levels: the tab's
  // selected controller, then the top of its stack.
  tab.setViewControllers({new Page("first", &log), new ui::NavigationController(second)});
  tab.setSelectedIndex(1);
  struct Case {
    ui::ViewController *start;
    ui::ViewController *found;
  };
  const Case cases[] = {{&emptyTab, &emptyTab}, {&emptyNav, &emptyNav}, {&emptySplit, &emptySplit},
                        {&split, detail},       {&tab, second},         {nullptr, nullptr}};
  for (const Case &c : cases) EXPECT_EQ(ui::ViewController::findBestViewController(c.start), c.found);
}

namespace {
// Refuses the second tab until logged in and sends the user to the third instead, keeping a record
// of each question. The fixed indices need at least three tabs in the controller.
struct OnlyLoggedIn : ui::TabBarControllerDelegate {
  bool loggedIn = false;
  QStringList asked;
  bool shouldSelectViewController(ui::TabBarController *tab, ui::ViewController *vc) override {
    asked << vc->tabBarItem()->title();
    if (vc == tab->viewControllers().at(1) && !loggedIn) {
      // Selects another tab from inside the question. The false that follows refuses the tapped
      // tab and must not undo this choice.
      tab->setSelectedIndex(2);
      return false;
    }
    // An empty string takes the badge away.
    if (vc == tab->viewControllers().at(0)) vc->tabBarItem()->setBadgeValue(QString());
    return true;
  }
};
}  // namespace

TEST_F(ControllerTest, TabTapsAskDelegateWhichMayRefuse) {
  auto *tab = new ui::TabBarController;
  QList<ui::ViewController *> tabs;
  for (const char *t : {"消息", "好友录", "发现"}) {
    auto *nav = new ui::NavigationController(new Page(QString::fromUtf8(t), &log));
    // The tab shows the navigation controller's own item, not the page's, so the item with title
    // and badge is set there, before the controllers are handed over.
    nav->setTabBarItem(new ui::TabBarItem(QString::fromUtf8(t)));
    tabs << nav;
  }
  tab->setViewControllers(tabs);
  OnlyLoggedIn delegate;
  tab->setDelegate(&delegate);
  window->setRootViewController(tab);
  tabs[0]->tabBarItem()->setBadgeValue(QStringLiteral("3"));
  EXPECT_EQ(tab->tabBar()->badgeAt(0), QStringLiteral("3"));
  log.clear();

  QTest::mouseClick(tab->tabBar()->buttonAt(1), Qt::LeftButton);  // refused, sent to tab 2
  EXPECT_EQ(tab->selectedIndex(), 2);
  // The third tab's page loads when it is first selected. The refused second tab leaves no trace
  // in the log.
  EXPECT_EQ(log, QStringList({"消息.willDisappear", "发现.load", "发现.willAppear", "消息.didDisappear", "发现.didAppear"}));
  delegate.loggedIn = true;
  QTest::mouseClick(tab->tabBar()->buttonAt(1), Qt::LeftButton);
  EXPECT_EQ(tab->selectedIndex(), 1);
  // Selection from code does not ask the delegate: neither this call nor the earlier jump to tab 2
  // adds to asked, which holds just the three taps.
  tab->setSelectedIndex(0);
  QTest::mouseClick(tab->tabBar()->buttonAt(0), Qt::LeftButton);  // the selected tab still asks
  EXPECT_EQ(delegate.asked, QStringList({"好友录", "好友录", "消息"}));
  EXPECT_TRUE(tab->tabBar()->badgeAt(0).isEmpty());
  tab->setSelectedIndex(7);  // out of range: ignored
  EXPECT_EQ(tab->selectedIndex(), 0);
}

TEST_F(ControllerTest, PushedPageCanHideTabBar) {
  auto *tab = new ui::TabBarController;
  auto *nav = new ui::NavigationController(new Page("root", &log));
  tab->setViewControllers({nav});
  window->setRootViewController(tab);
  EXPECT_TRUE(tab->tabBar()->isVisible());
  auto *detail = new Page("detail", &log);
  // Set before the push, since the stack reads it when the page comes in. The bar returns once the
  // page is popped.
  detail->setHidesBottomBarWhenPushed(true);
  nav->pushViewController(detail, false);
  EXPECT_FALSE(tab->tabBar()->isVisible());
  // The navigation controller's view also takes over the room of the hidden tab bar.
  EXPECT_EQ(nav->view()->height(), window->height());
  nav->popViewController(false);
  EXPECT_TRUE(tab->tabBar()->isVisible());
}

TEST_F(ControllerTest, ReplacingTabsMovesAppearanceAndLetsTheOldGo) {
  QObject holder;
  auto *tab = new ui::TabBarController;
  QPointer<Page> a = new Page("A", &log);
  QPointer<Page> kept = new Page("kept", &log);
  // Ownership follows the Qt parent: a controller that already has one when it joins the tabs
  // keeps it and is not deleted when it leaves.
  kept->setParent(&holder);  // not owned by the tabs
  tab->setViewControllers({a, kept});
  window->setRootViewController(tab);
  auto *nav = new ui::NavigationController(new Page("N", &log), &holder);
  auto *held = new Page("held", &log);
  nav->pushViewController(held, false);  // belongs to another container
  log.clear();

  auto *b = new Page("B", &log);
  // held is left out because it already belongs to nav's stack, and the second b is a duplicate,
  // so b alone remains.
  tab->setViewControllers({b, held, b});
  EXPECT_EQ(tab->viewControllers(), QList<ui::ViewController *>({b}));
  // kept was not the selected tab, so its removal logs nothing; the appearance passes from A
  // straight to B.
  EXPECT_EQ(log, QStringList({"A.willDisappear", "B.load", "B.willAppear", "A.didDisappear", "B.didAppear"}));
  EXPECT_EQ(held->parentViewController(), nav);
  // Views of controllers that left are off screen at once.
  EXPECT_FALSE(a->view()->isVisible());
  // Without a parent widget the old view can no longer be shown along with the tabs. A itself
  // still exists here, as its deletion waits for flushDeletes.
  EXPECT_EQ(a->view()->parentWidget(), nullptr);
  EXPECT_EQ(kept->parentViewController(), nullptr);
  flushDeletes();
  EXPECT_TRUE(a.isNull());  // owned by the tabs
  ASSERT_FALSE(kept.isNull());
  EXPECT_EQ(kept->parent(), &holder);
}

TEST_F(ControllerTest, ContainersLayOutAgainWhenResized) {
  auto *tab = new ui::TabBarController;
  auto *page = new Page("root", &log);
  page->setEdgesForExtendedLayout(ui::ViewController::EdgeNone);
  auto *nav = new ui::NavigationController(page);
  tab->setViewControllers({nav});
  window->setRootViewController(tab);
  // The second size proves the new layout: frames kept from the first would fail there.
  const QSize sizes[] = {{320, 480}, {414, 736}};
  for (const QSize &s : sizes) {
    tab->view()->resize(s);
    EXPECT_EQ(tab->tabBar()->geometry(), QRect(0, s.height() - ui::TabBar::kHeight, s.width(), ui::TabBar::kHeight));
    EXPECT_EQ(nav->view()->size(), QSize(s.width(), s.height() - ui::TabBar::kHeight));
    EXPECT_EQ(nav->navigationBar()->width(), s.width());
    // The page's frame is relative to the navigation controller's view, which already ends at the
    // tab bar. It starts below the navigation bar, and its height is the full one less both bars.
    EXPECT_EQ(page->view()->geometry(), QRect(0, ui::NavigationController::kBarHeight, s.width(),
                                              s.height() - ui::TabBar::kHeight - ui::NavigationController::kBarHeight));
  }
}

TEST_F(ControllerTest, SplitTakesTheViewOfALeavingControllerOffScreen) {
  QObject holder;
  auto *split = new ui::SplitViewController;
  auto *master = new Page("master", &log);
  QPointer<Page> owned = new Page("owned", &log);
  QPointer<Page> unowned = new Page("unowned", &log);
  unowned->setParent(&holder);
  window->setRootViewController(split);
  // The same steps run for a controller the split owns and for one that holder owns; their views
  // must leave alike, and just the deletion at the end differs.
  for (Page *leaving : {owned.data(), unowned.data()}) {
    split->setViewControllers({master, leaving});
    // Both sides of a split are shown at once, so the leaving view really was on screen before its
    // removal.
    ASSERT_TRUE(leaving->view()->isVisible());
    split->setViewControllers({master});
    EXPECT_FALSE(leaving->view()->isVisible());
    EXPECT_EQ(leaving->view()->parentWidget(), nullptr);
    EXPECT_EQ(leaving->parentViewController(), nullptr);
    EXPECT_TRUE(master->view()->isVisible());
  }
  flushDeletes();
  // The split deletes what it owned, while unowned survives under its old parent.
  EXPECT_TRUE(owned.isNull());
  ASSERT_FALSE(unowned.isNull());
  EXPECT_EQ(unowned->parent(), &holder);
}
