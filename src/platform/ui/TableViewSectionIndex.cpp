/*
 * Lays a strip along a table's right edge and turns mouse positions on it into scroll offsets. An
 * event filter on the table refits the strip at each resize. Painting and hit testing both work
 * from pitch() and top(), so a title is found where it is drawn.
 */
#include "TableViewSectionIndex.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "TableView.h"

namespace ui {

namespace {
// Titles are centred as a block, one line each, never taller than this.
constexpr double kTitlePitch = 16;
}  // namespace

TableViewSectionIndex::TableViewSectionIndex(TableView *table) : QWidget(table), table_(table) {
  table->installEventFilter(this);
  QFont f = font();
  f.setPixelSize(11);
  f.setBold(true);
  setFont(f);
  hide();
  follow();
}

void TableViewSectionIndex::setTitles(const QStringList &titles) {
  titles_ = titles;
  setVisible(!titles_.isEmpty());
  follow();
  update();
}

void TableViewSectionIndex::follow() {
  setGeometry(table_->width() - kWidth, 0, kWidth, table_->height());
  raise();
}

bool TableViewSectionIndex::eventFilter(QObject *watched, QEvent *event) {
  if (watched == table_ && event->type() == QEvent::Resize) follow();
  return false;
}

// At a height of 300, 10 titles keep a pitch of 16 and start at 70; 30 titles shrink to a pitch of
// 10 and start at 0.
double TableViewSectionIndex::pitch() const {
  return titles_.isEmpty() ? 0 : std::min(kTitlePitch, double(height()) / titles_.size());
}

double TableViewSectionIndex::top() const { return (height() - pitch() * titles_.size()) / 2; }

int TableViewSectionIndex::titleAt(int y) const {
  if (titles_.isEmpty() || pitch() <= 0) return -1;
  const int i = int((y - top()) / pitch());
  return i >= 0 && i < titles_.size() ? i : -1;
}

void TableViewSectionIndex::touchTitle(int i) {
  if (i < 0 || i >= titles_.size() || i >= table_->numberOfSections()) return;
  touched_ = i;
  const QRect header = table_->rectForHeaderInSection(i);
  // The largest offset that still fills the viewport: with content 1000 high and a viewport of
  // 400, a header at 800 scrolls only to 600. Shorter content gives 0.
  const int bottom = std::max(0, int(table_->contentHeight()) - table_->viewport()->height());
  table_->setContentOffset(QPoint(0, std::min(header.top(), bottom)));
}

void TableViewSectionIndex::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(QColor(0, 122, 255));
  const double step = pitch();
  for (int i = 0; i < titles_.size(); ++i)
    p.drawText(QRectF(0, top() + i * step, width(), step), Qt::AlignCenter, titles_[i]);
}

void TableViewSectionIndex::mousePressEvent(QMouseEvent *event) { touchTitle(titleAt(int(event->position().y()))); }

void TableViewSectionIndex::mouseMoveEvent(QMouseEvent *event) {
  const int i = titleAt(int(event->position().y()));
  // A drag within the title last scrolled to does not set the offset again; a press always does.
  if (i != touched_) touchTitle(i);
}

}  // namespace ui
