// The navigation bar's items as a member sees them: a wide title view (a
// search field) leaves the back and menu buttons uncovered and tappable,
// every item shows on its bar's colour, whatever tint a page set, and a
// button's words read whole beside the title or end in "…".
#include <QPainter>
#include <QPixmap>

#include "BarButtonItem.h"
#include "BarItemFit.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "UiFixture.h"

namespace {
// A white menu picture, as the app's "sanheng" is.
QIcon whiteMenuIcon() {
  QPixmap pixmap(22, 22);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(Qt::white, 2.4));
  for (int y : {5, 11, 17}) p.drawLine(3, y, 19, y);
  return QIcon(pixmap);
}

// Pixels of the widget's area in the bar that stand out from the bar's colour.
int visiblePixels(ui::NavigationBar *bar, QWidget *w) {
  const QImage shot = bar->grab(w->geometry()).toImage();
  int n = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (ui::NavigationBar::contrast(shot.pixelColor(x, y), bar->barTintColor()) >= 2.0) ++n;
  return n;
}
}  // namespace

class NavigationBarTest : public UiFixture {};

TEST_F(NavigationBarTest, ItemsShowOnEveryBarColourAndBesideAWideTitleView) {
  struct Case {
    const char *name;
    QColor bar, tint;
  };
  const Case cases[] = {
      {"green bar, white items", QColor(12, 176, 50), Qt::white},
      {"light bar, white items", QColor(247, 247, 247), Qt::white},
      {"light bar, blue items", QColor(247, 247, 247), QColor(0, 122, 255)},
      {"dark bar, black items", QColor(30, 30, 30), Qt::black},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto *rootPage = new ui::ViewController;
    auto *nav = new ui::NavigationController(rootPage);
    window->setRootViewController(nav);
    ui::NavigationBar *bar = nav->navigationBar();
    bar->setBarTintColor(c.bar);
    bar->setTintColor(c.tint);
    auto *page = new ui::ViewController;
    // A search field as wide as the home's: the screen less 50 points.
    auto *field = new QWidget;
    field->resize(int(ui::Screen::width()) - 50, 28);
    field->setAutoFillBackground(true);
    page->navigationItem()->setTitleView(field);
    page->navigationItem()->setRightBarButtonItem(
        new ui::BarButtonItem(whiteMenuIcon(), ui::BarButtonItem::Style::Plain, [] {}));
    nav->pushViewController(page, false);
    QCoreApplication::processEvents();

    QPushButton *back = bar->backButton();
    QPushButton *menu = bar->rightButton();
    ASSERT_TRUE(back->isVisible());
    ASSERT_TRUE(menu->isVisible());
    // Nothing lies over the buttons: a tap at their centre reaches them.
    EXPECT_EQ(bar->childAt(menu->geometry().center()), menu);
    EXPECT_EQ(bar->childAt(back->geometry().center()), back);
    EXPECT_FALSE(field->geometry().intersects(menu->geometry()));
    EXPECT_FALSE(field->geometry().intersects(back->geometry()));
    EXPECT_GT(field->width(), int(ui::Screen::width()) / 2) << "the field keeps most of the bar";
    // The menu picture and the back arrow stand out from the bar.
    EXPECT_GT(visiblePixels(bar, menu), 20);
    EXPECT_GT(visiblePixels(bar, back), 5);
    EXPECT_GE(ui::NavigationBar::contrast(bar->effectiveTintColor(), c.bar), 2.0);
    if (ui::NavigationBar::contrast(c.tint, c.bar) >= 2.0) EXPECT_EQ(bar->effectiveTintColor(), c.tint);
  }
}

TEST_F(NavigationBarTest, TheTitleStaysReadableOnItsBar) {
  auto *nav = new ui::NavigationController(new ui::ViewController);
  window->setRootViewController(nav);
  ui::NavigationBar *bar = nav->navigationBar();
  bar->setBarTintColor(QColor(12, 176, 50));
  bar->setTitleTextColor(Qt::white);
  EXPECT_EQ(bar->effectiveTitleTextColor(), QColor(Qt::white));
  bar->setBarTintColor(QColor(247, 247, 247));
  EXPECT_GE(ui::NavigationBar::contrast(bar->effectiveTitleTextColor(), bar->barTintColor()), 2.0);
}

TEST_F(NavigationBarTest, TheSystemAddItemDrawsAPlusThatTapsAndShowsOnItsBar) {
  int taps = 0;
  auto *nav = new ui::NavigationController(new ui::ViewController);
  window->setRootViewController(nav);
  ui::NavigationBar *bar = nav->navigationBar();
  bar->setBarTintColor(QColor(12, 176, 50));
  bar->setTintColor(Qt::white);
  auto *add = new ui::BarButtonItem(ui::BarButtonItem::SystemItem::Add, [&taps] { ++taps; });
  EXPECT_EQ(add->systemItem(), ui::BarButtonItem::SystemItem::Add);
  EXPECT_TRUE(add->title().isEmpty());
  EXPECT_FALSE(add->image().isNull());
  EXPECT_EQ(ui::BarButtonItem(QStringLiteral("完成")).systemItem(), ui::BarButtonItem::SystemItem::None);
  nav->topViewController()->navigationItem()->setRightBarButtonItem(add);
  QCoreApplication::processEvents();
  QPushButton *button = bar->rightButton();
  ASSERT_TRUE(button->isVisible());
  EXPECT_GT(visiblePixels(bar, button), 20);
  button->click();
  EXPECT_EQ(taps, 1);
}

// A page that sizes its title view from its own width after each resize has
// it placed again between the bar's buttons: at 320 wide the field ends
// before the menu button, at 690 it grows with the page.
TEST_F(NavigationBarTest, ATitleViewResizedByItsPageStaysBetweenTheButtons) {
  window->resize(375, 667);
  auto *nav = new ui::NavigationController(new ui::ViewController);
  window->setRootViewController(nav);
  ui::NavigationBar *bar = nav->navigationBar();
  auto *page = new ui::ViewController;
  auto *field = new QWidget;
  field->resize(375 - 44, 30);
  page->navigationItem()->setTitleView(field);
  page->navigationItem()->setRightBarButtonItem(
      new ui::BarButtonItem(whiteMenuIcon(), ui::BarButtonItem::Style::Plain, [] {}));
  nav->pushViewController(page, false);
  QCoreApplication::processEvents();
  for (const int width : {320, 690, 375}) {
    SCOPED_TRACE(width);
    window->resize(width, 667);
    QCoreApplication::processEvents();
    // As the page does in its layout: the field as wide as the page less 44.
    field->resize(page->view()->width() - 44, 30);
    QCoreApplication::processEvents();
    const QRect menu = bar->rightButton()->geometry();
    EXPECT_LE(field->geometry().right(), width - 1);
    EXPECT_FALSE(field->geometry().intersects(menu));
    EXPECT_FALSE(field->geometry().intersects(bar->backButton()->geometry()));
    if (width == 690) EXPECT_GT(field->width(), 375 - 44);
  }
}

// A bar button takes the room the title's words leave it: its words read
// whole where they fit there and end in "…" within the button where they do
// not; the button never lies over the title.
TEST_F(NavigationBarTest, ButtonWordsReadWholeBesideTheTitleOrEndInAnEllipsis) {
  struct Case {
    int width;
    QString backTitle;  // the page below's title, on the back button; empty: none
    QString title, right;
    bool rightWhole;
  };
  const Case cases[] = {
      {320, {}, QStringLiteral("添加好友"), QStringLiteral("匹配通讯录"), true},
      {375, {}, QStringLiteral("添加好友"), QStringLiteral("匹配通讯录"), true},
      {320, QStringLiteral("好友录"), QStringLiteral("添加好友"), QStringLiteral("匹配通讯录"), true},
      {320, {}, QStringLiteral("我的好友申请列表"), QStringLiteral("匹配手机通讯录"), false},
      {320, QStringLiteral("我的全部好友和群组"), QStringLiteral("添加"), QStringLiteral("匹配手机通讯录里的好友"), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    SCOPED_TRACE(c.right.toStdString());
    window->resize(c.width, 480);
    auto *below = new ui::ViewController;
    below->setTitle(c.backTitle);
    auto *nav = new ui::NavigationController(below);
    window->setRootViewController(nav);
    auto *page = new ui::ViewController;
    page->setTitle(c.title);
    page->navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(c.right, ui::BarButtonItem::Style::Plain, [] {}));
    if (c.backTitle.isEmpty()) page->navigationItem()->setHidesBackButton(true);
    nav->pushViewController(page, false);
    QCoreApplication::processEvents();
    ui::NavigationBar *bar = nav->navigationBar();
    ASSERT_EQ(bar->width(), c.width);
    QPushButton *right = bar->rightButton();
    EXPECT_EQ(baritemfit::cut(right, c.right), "");
    EXPECT_EQ(baritemfit::overTitle(bar, right), "");
    if (c.rightWhole) EXPECT_EQ(right->text(), c.right);
    else EXPECT_TRUE(right->text().endsWith(QChar(0x2026))) << right->text().toStdString();
    if (!c.backTitle.isEmpty()) {
      QPushButton *back = bar->backButton();
      EXPECT_EQ(baritemfit::cut(back, QStringLiteral("\u2039 ") + c.backTitle), "");
      EXPECT_EQ(baritemfit::overTitle(bar, back), "");
      EXPECT_FALSE(back->geometry().intersects(right->geometry()));
    }
  }
}
