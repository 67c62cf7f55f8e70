// The shared pager: black behind pictures unless its owner gives the colour
// of its page, and moved page by page by scrollToPage.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <optional>

#include "PageScroll.h"

namespace {

// Renders the area together with its children, so the colour read is what shows at that point,
// whichever widget painted it.
QColor pagerColourAt(QScrollArea *area, const QPoint &p) { return area->grab().toImage().pixelColor(p); }

TEST(PageScrollTest, PaintsItsOwnersColourAndMovesByPages) {
  struct Case {
    const char *name;
    std::optional<QColor> background;
    QColor shown;
  };
  const Case cases[] = {
      {"pictures", std::nullopt, Qt::black},
      {"paged lists", QColor(Qt::white), Qt::white},
  };
  for (const Case &c : cases) {
    QWidget parent;
    parent.resize(320, 480);
    auto *content = new QWidget;
    // Twice the pager's width, so there are exactly two pages. The content is given no colour of
    // its own, and the pager's background can be seen through it.
    content->resize(640, 400);
    QScrollArea *area = c.background ? PageScroll::createPager(&parent, QRect(0, 0, 320, 400), content, *c.background)
                                     : PageScroll::createPager(&parent, QRect(0, 0, 320, 400), content);
    parent.show();
    QApplication::processEvents();
    EXPECT_EQ(pagerColourAt(area, QPoint(160, 200)), c.shown) << c.name;
    // Page 1 starts at 1 x 320. That is also the furthest the bar can go, 640 - 320.
    PageScroll::scrollToPage(area, 1, 320);
    EXPECT_EQ(area->horizontalScrollBar()->value(), 320) << c.name;
    EXPECT_EQ(PageScroll::currentPage(area, 320), 1) << c.name;
    // Read again after the move, so the second page must show the same background as the first.
    EXPECT_EQ(pagerColourAt(area, QPoint(160, 200)), c.shown) << c.name;
  }
}

}  // namespace
