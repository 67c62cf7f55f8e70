/*
 * Shows columns of text rows around a middle band and turns them by drag, tap or wheel. Row counts
 * are copied from the data source on reload, while titles are asked of the delegate at each paint.
 * User input ends in turn(), which clamps the row, stores it and tells the delegate; selectRow()
 * sets it silently. Each column's selection is -1 while it has no rows, and otherwise a valid row
 * index.
 */
#include "PickerView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "Screen.h"

namespace ui {

PickerView::PickerView(QWidget *parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

void PickerView::setDataSource(PickerViewDataSource *source) {
  // The picker keeps a bare pointer and does not delete the source, so the source must outlive its
  // use here or be replaced. Null leaves no columns.
  dataSource_ = source;
  reloadAllComponents();
}

void PickerView::setDelegate(PickerViewDelegate *delegate) {
  delegate_ = delegate;
  update();
}

int PickerView::numberOfRowsInComponent(int component) const {
  return component >= 0 && component < columns_.size() ? columns_[component].rows : 0;
}

int PickerView::selectedRowInComponent(int component) const {
  return component >= 0 && component < columns_.size() ? columns_[component].selected : -1;
}

void PickerView::selectRow(int row, int component, bool) {
  if (component < 0 || component >= columns_.size()) return;
  Column &c = columns_[component];
  c.selected = c.rows == 0 ? -1 : std::clamp(row, 0, c.rows - 1);
  update();
}

QString PickerView::titleForRow(int row, int component) const {
  if (!delegate_ || row < 0 || row >= numberOfRowsInComponent(component)) return {};
  // The cast is needed because the delegate takes a non-const picker.
  return delegate_->titleForRow(const_cast<PickerView *>(this), row, component);
}

void PickerView::reloadAllComponents() {
  const int n = dataSource_ ? std::max(0, dataSource_->numberOfComponentsInPickerView(this)) : 0;
  QList<Column> next;
  for (int i = 0; i < n; ++i) {
    Column c;
    // Columns that existed before keep their row and new ones start at 0; reloadComponent() then
    // fits this to the new count.
    c.selected = i < columns_.size() ? columns_[i].selected : 0;
    next.append(c);
  }
  // Must precede the reloads, which look the column up in columns_.
  columns_ = next;
  for (int i = 0; i < n; ++i) reloadComponent(i);
  update();
}

void PickerView::reloadComponent(int component) {
  if (component < 0 || component >= columns_.size()) return;
  Column &c = columns_[component];
  c.rows = dataSource_ ? std::max(0, dataSource_->numberOfRowsInComponent(this, component)) : 0;
  // A shorter list keeps the selection inside it.
  c.selected = c.rows == 0 ? -1 : std::clamp(c.selected < 0 ? 0 : c.selected, 0, c.rows - 1);
  update();
}

QRect PickerView::rectForComponent(int component) const {
  const int n = std::max(1, int(columns_.size()));
  const int w = width() / n;
  // The last column takes what the division leaves over: width 320 in three columns gives 106, 106
  // and 108.
  return {component * w, 0, component == n - 1 ? width() - component * w : w, height()};
}

int PickerView::rowHeight() const { return qRound(kRowHeight * Screen::pointsFor(width())); }

QRect PickerView::selectionBand() const {
  const int row = rowHeight();
  // At height 216 with rows of 36 the band starts at 90.
  return {0, height() / 2 - row / 2, width(), row};
}

int PickerView::componentAt(const QPoint &pos) const {
  for (int i = 0; i < columns_.size(); ++i)
    if (rectForComponent(i).contains(pos)) return i;
  return -1;
}

void PickerView::turn(int component, int row) {
  if (component < 0 || component >= columns_.size() || columns_[component].rows == 0) return;
  const int target = std::clamp(row, 0, columns_[component].rows - 1);
  // A turn that ends on the same row, as at either end of the list, is not reported.
  if (target == columns_[component].selected) return;
  columns_[component].selected = target;
  update();
  // Called after the new row is stored, so the delegate reads the new selection if it asks the
  // picker.
  if (delegate_) delegate_->didSelectRow(this, target, component);
}

void PickerView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect band = selectionBand();
  p.fillRect(band, QColor(245, 245, 245));
  p.setPen(QColor(200, 199, 204));
  p.drawLine(band.topLeft(), band.topRight());
  p.drawLine(band.bottomLeft(), band.bottomRight());
  const int rowH = rowHeight();
  QFont f = font();
  f.setPixelSize(qMax(1, qRound(kRowFont * Screen::pointsFor(width()))));
  p.setFont(f);
  for (int c = 0; c < columns_.size(); ++c) {
    const QRect col = rectForComponent(c);
    const int sel = columns_[c].selected;
    if (sel < 0) continue;
    // Rows that fit in half the height, plus one for those cut off at the edge: height 216 and
    // rows of 36 give 4 each way.
    const int reach = height() / rowH / 2 + 1;
    for (int r = std::max(0, sel - reach); r <= std::min(columns_[c].rows - 1, sel + reach); ++r) {
      const int y = band.top() + (r - sel) * rowH;
      // Rows fade with their distance from the band, as on a wheel.
      const int distance = std::abs(r - sel);
      p.setPen(distance == 0 ? QColor(0, 0, 0) : QColor(0, 0, 0, std::max(40, 170 - 40 * distance)));
      p.drawText(QRect(col.x(), y, col.width(), rowH), Qt::AlignCenter, titleForRow(r, c));
    }
  }
}

void PickerView::mousePressEvent(QMouseEvent *event) {
  pressComponent_ = componentAt(event->position().toPoint());
  pressPos_ = event->position().toPoint();
  dragRows_ = 0;
  event->accept();
}

void PickerView::mouseMoveEvent(QMouseEvent *event) {
  if (pressComponent_ < 0) return;
  // Dragging up by one row height turns the column one row on.
  const int rows = (pressPos_.y() - event->position().toPoint().y()) / rowHeight();
  if (rows != dragRows_) {
    // Turns by the steps not yet applied. With rows of 36, a drag up by 40 turns one row, and
    // reaching 75 turns one more rather than two; dragging back undoes them.
    turn(pressComponent_, selectedRowInComponent(pressComponent_) + rows - dragRows_);
    dragRows_ = rows;
  }
}

void PickerView::mouseReleaseEvent(QMouseEvent *event) {
  const int component = pressComponent_;
  pressComponent_ = -1;
  // A drag has already turned the column, so its release must not count as a tap.
  if (component < 0 || dragRows_ != 0) return;
  // A tap on a row above or below the band turns that row into the band.
  const int offset = event->position().toPoint().y() - selectionBand().top();
  const int row = rowHeight();
  // Rounds away from zero above the band, where plain division would give 0 for a near tap. With
  // row 36, offset -10 gives -1, offset 10 stays in the band with 0, and offset 40 gives 1.
  const int rows = offset < 0 ? -((-offset + row - 1) / row) : offset / row;
  if (rows != 0) turn(component, selectedRowInComponent(component) + rows);
}

void PickerView::wheelEvent(QWheelEvent *event) {
  const int component = componentAt(event->position().toPoint());
  const int steps = event->angleDelta().y() / 120;
  // Turning the wheel forward gives a positive delta and moves to earlier rows: 240 goes back two.
  if (component >= 0 && steps != 0) turn(component, selectedRowInComponent(component) - steps);
  event->accept();
}

}  // namespace ui
