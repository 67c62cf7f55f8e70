// The real-name posts page: its two picture buttons, which open nothing, and
// the tab bar it gives back when it goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "AlertController.h"
#include "AlertView.h"
#include "Clock.h"
#include "FitScreen.h"
#include "NavigationController.h"
#include "Screen.h"
#include "Screenshots.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "WXMenuController.h"
#include "Window.h"

namespace {

class WXMenuControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>();
    Clock::install(clock);
    ui::Screen::reset();
  }
  void TearDown() override {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::Screen::reset();
    Clock::install(nullptr);
  }
  // Tab 2 holds a stack whose root stands for the hub; the page is pushed on
  // it the way the hub pushes its screens, with the tab bar hidden.
  void pushPage() {
    window = std::make_unique<ui::Window>();
    root = new ui::ViewController;
    nav = new ui::NavigationController(root);
    tabs = new ui::TabBarController;
    tabs->setViewControllers({new ui::ViewController, new ui::ViewController, nav, new ui::ViewController});
    tabs->setSelectedIndex(2);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    page = new WXMenuController;
    page->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(page, false);
    page->loadViewIfNeeded();
    QCoreApplication::processEvents();
  }
  static int alertCount() {
    return int(ui::AlertView::visibleAlerts().size() + ui::AlertController::visibleAlertControllers().size());
  }

  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ui::Window> window;
  QPointer<ui::ViewController> root;
  QPointer<ui::NavigationController> nav;
  QPointer<ui::TabBarController> tabs;
  QPointer<WXMenuController> page;
};

TEST_F(WXMenuControllerTest, TwoFullWidthPictureButtonsOnALightGreyPage) {
  for (const QSize screen : {QSize(320, 568), QSize(375, 667)}) {
    SCOPED_TRACE(screen.width());
    ui::Screen::setSize(screen);
    pushPage();
    EXPECT_EQ(page->title(), QStringLiteral("实名动态"));
    EXPECT_EQ(page->view()->palette().color(QPalette::Window), QColor::fromRgbF(0.9, 0.9, 0.9));
    const int h = int(FitScreen::floatFromIphone5Float(150));
    ASSERT_NE(page->PYButton(), nullptr);
    ASSERT_NE(page->XYButton(), nullptr);
    EXPECT_EQ(page->PYButton()->geometry(), QRect(0, 64, screen.width(), h));
    EXPECT_EQ(page->XYButton()->geometry(), QRect(0, 64 + h + 20, screen.width(), h));
    // Each picture covers its button from edge to edge.
    for (QPushButton *b : {page->PYButton(), page->XYButton()}) {
      const QImage shot = b->grab().toImage();
      for (const QPoint p : {QPoint(3, h / 2), QPoint(b->width() - 4, h / 2), QPoint(b->width() / 2, 3)})
        EXPECT_GT(shot.pixelColor(p).hslSaturation(), 60) << p.x() << "," << p.y();
    }
    // Two different pictures.
    EXPECT_NE(page->PYButton()->grab().toImage(), page->XYButton()->grab().toImage());
    if (screen.width() == 375) Screenshots::keep(window->grab().toImage(), QStringLiteral("posts-real-name-page.png"));
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(WXMenuControllerTest, PressingEitherButtonOpensNothing) {
  pushPage();
  for (QPushButton *b : {page->PYButton(), page->XYButton()}) {
    QTest::mouseClick(b, Qt::LeftButton);
    page->buttonPressed(b);
    QCoreApplication::processEvents();
    EXPECT_EQ(nav->viewControllers().size(), 2);
    EXPECT_EQ(nav->topViewController(), page.data());
    EXPECT_EQ(page->presentedViewController(), nullptr);
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
    EXPECT_EQ(alertCount(), 0);
  }
}

TEST_F(WXMenuControllerTest, LeavingThePageShowsTheTabBarAgain) {
  pushPage();
  ASSERT_TRUE(tabs->isTabBarHidden());
  ASSERT_TRUE(tabs->tabBar()->isHidden());
  // The member goes to another tab and comes back: the page is still on top,
  // and the tab bar it hid is shown.
  tabs->setSelectedIndex(0);
  tabs->setSelectedIndex(2);
  QCoreApplication::processEvents();
  EXPECT_EQ(nav->topViewController(), page.data());
  EXPECT_FALSE(tabs->isTabBarHidden());
  EXPECT_FALSE(tabs->tabBar()->isHidden());
}

}  // namespace
