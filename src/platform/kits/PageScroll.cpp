#include "PageScroll.h"

#include <QList>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>

namespace PageScroll {

QScrollArea *createPager(QWidget *parent, const QRect &geometry, QWidget *content, const QColor &background) {
  auto *area = new QScrollArea(parent);
  area->setGeometry(geometry);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidgetResizable(false);
  area->setStyleSheet(QStringLiteral("QScrollArea,QScrollArea>QWidget>QWidget{background:rgba(%1,%2,%3,%4);}")
                          .arg(background.red())
                          .arg(background.green())
                          .arg(background.blue())
                          .arg(background.alpha()));
  area->setWidget(content);
  return area;
}

void setUp(QScrollArea *area, int pages, int pageWidth) {
  QScroller::grabGesture(area->viewport(), QScroller::TouchGesture);
  QList<qreal> snaps;
  for (int i = 0; i < pages; ++i) snaps << qreal(i) * pageWidth;
  QScroller::scroller(area->viewport())->setSnapPositionsX(snaps);
}

int currentPage(const QScrollArea *area, double pageWidth) {
  return pageWidth > 0 ? int(area->horizontalScrollBar()->value() / pageWidth) : 0;
}

void scrollToPage(QScrollArea *area, int page, double pageWidth) {
  area->horizontalScrollBar()->setValue(int(page * pageWidth));
}

void dragScroll(QScrollArea *area) {
  if (!area) return;
  QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
  // No rubber band past the ends: the content stays where the page put it.
  QScrollerProperties props = QScroller::scroller(area->viewport())->scrollerProperties();
  props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
  props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
  QScroller::scroller(area->viewport())->setScrollerProperties(props);
}

}  // namespace PageScroll
