#pragma once
// Horizontal paging over a scroll area: one page per screen width, a swipe
// stops on a page. Shared by the full-screen picture viewers.
#include <QColor>

class QRect;
class QScrollArea;
class QWidget;

namespace PageScroll {

// A frameless area without scroll bars over geometry, holding content (which
// keeps the size it is given), painted in background: black behind pictures,
// the page's own colour behind paged lists.
QScrollArea *createPager(QWidget *parent, const QRect &geometry, QWidget *content,
                         const QColor &background = Qt::black);

// Touch swipes snap to multiples of pageWidth over pages pages.
void setUp(QScrollArea *area, int pages, int pageWidth);
// The page shown now (offset / width, cut toward zero); 0 when width is 0.
int currentPage(const QScrollArea *area, double pageWidth);
void scrollToPage(QScrollArea *area, int page, double pageWidth);

// A page taller than its window: its parts sit on `content` inside a
// frameless, transparent area that scrolls down (drag or wheel) and never
// sideways. placePageScroller puts the area over `geometry` and makes the
// content as wide as it and as tall as the taller of it and contentHeight,
// keeping the offset where it still fits.
QScrollArea *createPageScroller(QWidget *parent, QWidget *content);
void placePageScroller(QScrollArea *area, const QRect &geometry, int contentHeight);

// A page taller than its window follows a drag of the mouse (the desktop
// window has no finger); the wheel scrolls it as any scroll area.
void dragScroll(QScrollArea *area);

}  // namespace PageScroll
