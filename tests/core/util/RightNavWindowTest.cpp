// The drop-down menu of a navigation bar: layout, rows, taps and closing.
#include <QPointer>

#include "PopupFixture.h"
#include "RightNavTableCell.h"
#include "RightNavWindow.h"

namespace {
// Overrides the row callback alone, so a controller report falls through to the delegate's own
// default and leaves no trace in heard.
struct RowPage : RightNavWindowDelegate {
  QStringList heard;
  void rightNavigationTableSelectedRow(int row) override { heard << QStringLiteral("row %1").arg(row); }
};
// Writes both callbacks into the one inherited list, so comparing heard checks their order as well
// as their content. A null controller is written as "none" instead of being dereferenced.
struct BothPage : RowPage {
  void rightNavigationTableSelectedController(ui::ViewController *vc) override {
    heard << QStringLiteral("controller %1").arg(vc ? vc->title() : QStringLiteral("none"));
  }
};
}  // namespace

class RightNavWindowTest : public PopupFixture {
 protected:
  // The menu goes before the fixture's own clean-up. QPointer turns null when its object dies, so
  // this delete does nothing if the menu is already gone.
  void TearDown() override {
    delete menu;
    PopupFixture::TearDown();
  }
  // Replaces any earlier menu, so a test can call it in a loop. The titles come first here but
  // second in initWithFrame; swapping them would compile, since both are string lists.
  void make(const QStringList &titles, const QStringList &images, const QList<ui::ViewController *> &vcs = {}) {
    delete menu;
    menu = RightNavWindow::initWithFrame(ui::Screen::bounds().toRect(), images, titles, vcs);
  }
  ui::TableView *list() const { return menu->rightNavigationTable(); }
  // The cast is unchecked: it relies on the table building its rows as RightNavTableCell. The
  // result can be null for a row without a cell, hence the ASSERT_NE in the layout test.
  RightNavTableCell *cell(int row) const {
    return static_cast<RightNavTableCell *>(list()->cellForRowAtIndexPath({0, row}));
  }
  // Clicks the window at the row's centre, mapped out of viewport coordinates, instead of calling
  // the cell, so the tap takes the same way in as a user's.
  void tapRow(int row) {
    clickWindowAt(list()->viewport()->mapTo(window.get(), list()->rectForRowAtIndexPath({0, row}).center()));
  }

  QPointer<RightNavWindow> menu;
};

// The list keeps its right edge on the screen's: 212 + 108 = 320 and 245 + 130 = 375. Its height
// is rows × (18 × width / 320 + 20), so 3 × 38 = 114 at 320 points, and 2 × 41.09 rounds to 82 at
// 375.
TEST_F(RightNavWindowTest, ListHangsUnderTheTopRightCorner) {
  const struct {
    double width;
    int rows;
    QRect frame;
  } cases[] = {
      {320, 2, QRect(212, 64, 108, 76)},
      {320, 3, QRect(212, 64, 108, 114)},
      {375, 2, QRect(245, 64, 130, 82)},  // rows of 18 × 375 / 320 + 20
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.width * 10 + c.rows);
    // The size has to be set before the window and the menu are built, because make() takes the
    // menu's frame from the screen's bounds.
    ui::Screen::setSize({c.width, 667});
    makeWindow();
    QStringList titles;
    for (int i = 0; i < c.rows; ++i) titles << QStringLiteral("菜单%1").arg(i);
    make(titles, titles);
    menu->show();
    EXPECT_EQ(frameOf(list()), c.frame);
    EXPECT_EQ(list()->numberOfRowsInSection(0), c.rows);
    const double s = c.width / 320;
    RightNavTableCell *first = cell(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->reuseIdentifier(), QStringLiteral("RightNavCell"));
    EXPECT_EQ(first->iconImgView()->geometry(), QRect(5, 10, qRound(18 * s), qRound(18 * s)));
    // The title starts where the icon ends. At 375 points that is 5 + 21.09, rounded to 26, with a
    // width of 93.75 rounded to 94.
    EXPECT_EQ(first->navTitleLabel()->geometry(),
              QRect(qRound(5 + 18 * s), qRound(10 + 2 * s), qRound(c.width / 4), qRound(14 * s)));
    EXPECT_EQ(first->navTitleLabel()->alignment(), Qt::AlignCenter);
  }
}

TEST_F(RightNavWindowTest, RowsShowTheirTitleAndIcon) {
  make({QStringLiteral("发布"), QStringLiteral("我的"), QStringLiteral("举报")},
       {QStringLiteral("moren"), QString(), QStringLiteral("no-such-picture")});
  menu->show();
  EXPECT_EQ(cell(0)->navTitleLabel()->text(), QStringLiteral("发布"));
  EXPECT_FALSE(cell(0)->iconImgView()->image().isNull());
  // No picture under the name: the icon stays empty, the title still shows.
  for (int r : {1, 2}) {
    EXPECT_TRUE(cell(r)->iconImgView()->image().isNull()) << r;
    EXPECT_FALSE(cell(r)->navTitleLabel()->text().isEmpty()) << r;
  }
}

TEST_F(RightNavWindowTest, TappingARowClosesTheMenuAndReportsIt) {
  ui::ViewController a, b;
  a.setTitle(QStringLiteral("甲"));
  b.setTitle(QStringLiteral("乙"));
  // The short list has a controller for row 0 alone, so tapping row 1 must report a null
  // controller and still report the row.
  const struct {
    const char *name;
    bool both;
    QList<ui::ViewController *> vcs;
    int row;
    QStringList heard;
  } cases[] = {
      {"row only", false, {}, 1, {"row 1"}},
      {"both, in order", true, {&a, &b}, 1, {QStringLiteral("controller 乙"), "row 1"}},
      {"both, short controller list", true, {&a}, 1, {"controller none", "row 1"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    RowPage rowPage;
    BothPage bothPage;
    RowPage *page = c.both ? &bothPage : &rowPage;
    make({QStringLiteral("一"), QStringLiteral("二")}, {}, c.vcs);
    menu->setDelegate(page);
    menu->show();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->isKeyWindow());
    tapRow(c.row);
    EXPECT_EQ(page->heard, c.heard);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    // The selection is dropped on closing, so a menu shown again has no row still marked.
    EXPECT_FALSE(list()->indexPathForSelectedRow().isValid());
  }
}

TEST_F(RightNavWindowTest, ATapOutsideTheListClosesWithoutAReport) {
  RowPage page;
  make({QStringLiteral("一"), QStringLiteral("二")}, {});
  menu->setDelegate(&page);
  // For two rows at 320 points the list covers x 212 to 320 and y 64 to 140, so these points lie
  // to its left, above it and below it. The same menu is shown each turn: closing hides it and
  // does not destroy it.
  for (QPoint outside : {QPoint(100, 300), QPoint(300, 40), QPoint(300, 200)}) {
    menu->show();
    clickWindowAt(outside);
    EXPECT_FALSE(menu->isVisible());
  }
  EXPECT_TRUE(page.heard.isEmpty());
  // Shown again, with the same rows.
  menu->show();
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(cell(1)->navTitleLabel()->text(), QStringLiteral("二"));
  tapRow(0);
  EXPECT_EQ(page.heard, QStringList{"row 0"});
}

// Closing after a row tap hangs on there being a delegate, unlike closing by a tap outside the
// list.
TEST_F(RightNavWindowTest, WithoutADelegateARowTapLeavesTheMenuOpen) {
  make({QStringLiteral("一")}, {});
  menu->show();
  tapRow(0);
  EXPECT_TRUE(menu->isVisible());
}

// A row handed its page's width again after the window was made shorter or
// taller alone lays out for the growth the new height gives, as it does for a
// new width: its title, its icon and their frames.
TEST_F(RightNavWindowTest, ARowLaysOutAgainForTheSameWidthAtANewGrowth) {
  ui::Screen::setSize({1200, 900});
  RightNavTableCell row;
  row.setRightNavTitle(QStringLiteral("创建圈子"));
  row.setIconImgNameStr(QStringLiteral("chuangjian-1"));
  row.setPageWidth(1200);
  // The growth falls from 900 / 667 to 1 at height 600, then rises again, so both directions are
  // covered. The title's font goes from 22 pixels to 16 and back.
  for (const double height : {600.0, 900.0}) {
    SCOPED_TRACE(height);
    const double before = ui::Screen::scaledFor(1200);
    ui::Screen::setSize({1200, height});
    const double k = ui::Screen::scaledFor(1200);
    ASSERT_NE(k, before) << "the height alone leaves the growth as it was";
    // The width is the one the row already has. A setter that returned early on an equal width
    // would keep the old sizes and fail here.
    row.setPageWidth(1200);
    EXPECT_EQ(row.navTitleLabel()->font().pixelSize(), qRound(14 * k));
    EXPECT_EQ(row.navTitleLabel()->height(), qRound(14 * k));
    EXPECT_EQ(row.iconImgView()->size(), QSize(qRound(18 * k), qRound(18 * k)));
    // The picture itself must be rendered again at the new size, not just its view resized.
    EXPECT_EQ(row.iconImgView()->image().size(), QSize(qRound(18 * k), qRound(18 * k)));
  }
}

