// The base page: back item without a title, its own request handle, and a
// clean exit (bar shown again, status HUD down).
#include <QLineEdit>

#include "ApiRequestHandle.h"
#include "BaseRootViewController.h"
#include "BaseViewController.h"
#include "../platform/ui/UiFixture.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "StatusHud.h"

namespace {
// A page that hides its bar while shown, as full-screen pages do.
class BarlessPage : public BaseRootViewController {
 public:
  // The base class runs first, so the bar ends up hidden whatever that call does to it. The page
  // must sit in a navigation controller by then, since the pointer is used unchecked.
  void viewWillAppear(bool animated) override {
    BaseRootViewController::viewWillAppear(animated);
    navigationController()->setNavigationBarHidden(true);
  }
};
}  // namespace

// Each test starts with page as the root of nav and nav as the window's root, so a push made
// through nav covers page.
class BaseControllerTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    page = new BaseRootViewController;
    page->setTitle(QStringLiteral("页面"));
    nav = new ui::NavigationController(page);
    window->setRootViewController(nav);
  }
  // The HUD is shown and hidden through static calls, so one left up by a test would still be
  // there for the next.
  void TearDown() override {
    ui::StatusHud::hideStatus();
    UiFixture::TearDown();
  }
  BaseRootViewController *page = nullptr;
  ui::NavigationController *nav = nullptr;
};

// The getter makes the handle on demand and then returns the same pointer. A handle passed to the
// setter becomes the page's child, so the test doesn't delete it.
TEST_F(BaseControllerTest, RequestHandleIsMadeOnceAndPerPage) {
  ApiRequestHandle *first = page->HTTPRequest();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(page->HTTPRequest(), first);
  BaseRootViewController other;
  EXPECT_NE(other.HTTPRequest(), first);
  auto *replacement = new ApiRequestHandle;
  page->setHTTPRequest(replacement);
  EXPECT_EQ(page->HTTPRequest(), replacement);
  EXPECT_EQ(replacement->parent(), page);
}

// The back item belongs to the page underneath: the root's item decides what the bar shows once
// another page covers it.
TEST_F(BaseControllerTest, PagesPushedOverShowTheArrowWithoutTitle) {
  ASSERT_TRUE(page->isViewLoaded());
  ui::BarButtonItem *back = page->navigationItem()->backBarButtonItem();
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->title().isEmpty());
  EXPECT_EQ(back->style(), ui::BarButtonItem::Style::Bordered);
  EXPECT_EQ(nav->navigationBar()->tintColor(), QColor(Qt::white));
  EXPECT_EQ(nav->navigationBar()->barStyle(), ui::NavigationBar::BarStyle::Default);
  EXPECT_EQ(page->view()->palette().color(QPalette::Window), QColor(Qt::white));

  nav->pushViewController(new BaseRootViewController, false);
  ASSERT_TRUE(nav->navigationBar()->isVisible()) << nav->isNavigationBarHidden();
  ASSERT_FALSE(nav->navigationBar()->backButton()->isHidden());
  EXPECT_EQ(nav->navigationBar()->backButton()->text().trimmed(), QStringLiteral("\u2039"));
}

TEST_F(BaseControllerTest, LeavingHidesTheStatusHudAndClosesTheKeyboard) {
  auto *field = new QLineEdit(page->view());
  field->show();
  field->setFocus();
  // A field in an inactive window is only marked to receive focus, so the window is activated as
  // well.
  window->activateWindow();
  ui::StatusHud::showBusyText(QStringLiteral("加载中..."));
  ASSERT_TRUE(ui::StatusHud::isVisible());
  nav->pushViewController(new BaseRootViewController, false);
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_FALSE(field->hasFocus());
}

// Hiding the bar changes nav, not the popped page, so the state would outlast that page if nothing
// showed the bar again.
TEST_F(BaseControllerTest, BarIsShownAgainAfterABarlessPageIsPopped) {
  nav->pushViewController(new BarlessPage, false);
  ASSERT_TRUE(nav->isNavigationBarHidden());
  nav->popViewController(false);
  flushDeletes();
  EXPECT_FALSE(nav->isNavigationBarHidden());
  EXPECT_EQ(nav->topViewController(), page);
}

TEST_F(BaseControllerTest, PlainBaseControllerExtendsUnderNoBar) {
  BaseViewController plain;
  plain.loadViewIfNeeded();
  EXPECT_EQ(plain.edgesForExtendedLayout(), ui::ViewController::EdgeNone);
}
