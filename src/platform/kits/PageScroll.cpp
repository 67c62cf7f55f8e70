#include "PageScroll.h"

#include <QEvent>
#include <QList>
#include <QObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <algorithm>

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

namespace {
// A press that opened another page never sees its release here: the scroller
// would stay pressed and take no later drag. Whenever the area hides or shows
// again it starts from rest.
class PageScrollReset : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Hide || event->type() == QEvent::Show) {
      if (auto *area = qobject_cast<QScrollArea *>(watched); area && QScroller::hasScroller(area->viewport())) {
        QScroller *scroller = QScroller::scroller(area->viewport());
        if (scroller->state() != QScroller::Inactive) scroller->stop();
      }
    }
    return false;
  }
};
}  // namespace

void dragScroll(QScrollArea *area) {
  if (!area) return;
  area->installEventFilter(new PageScrollReset(area));
  QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
  // No rubber band past the ends: the content stays where the page put it.
  QScrollerProperties props = QScroller::scroller(area->viewport())->scrollerProperties();
  props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
  props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
  QScroller::scroller(area->viewport())->setScrollerProperties(props);
}

QScrollArea *createPageScroller(QWidget *parent, QWidget *content) {
  auto *area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  // No bars: a bar would take its width from the page's parts.
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidgetResizable(false);
  area->viewport()->setAutoFillBackground(false);
  area->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  area->setWidget(content);
  // setWidget paints the content; the page's own background shows through.
  content->setAutoFillBackground(false);
  dragScroll(area);
  return area;
}

void placePageScroller(QScrollArea *area, const QRect &geometry, int contentHeight) {
  if (!area) return;
  area->setGeometry(geometry);
  if (QWidget *content = area->widget()) content->resize(geometry.width(), std::max(geometry.height(), contentHeight));
}

}  // namespace PageScroll
