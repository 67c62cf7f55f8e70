/*
 * Shows a list of posts as its own data source and delegate, and passes row taps, icon taps and
 * both pull gestures to supplyAndDemandDelegate_. Cells are filled from sourcesArray_, so a new
 * list appears only after the caller also runs reloadData. When the list is empty and a text has
 * been set, a label is laid over the table. Without a delegate the events are dropped.
 */
#include "SupplyAndDemandTable.h"

#include <QPointer>

#include "PullRefresh.h"

SupplyAndDemandTable::SupplyAndDemandTable(const QRect &frame, Style style, QWidget *parent)
    : ui::TableView(style, parent) {
  setGeometry(frame);
  setDataSource(this);
  setDelegate(this);
  // The refresh controls hold the table weakly: a table gone calls nobody.
  QPointer<SupplyAndDemandTable> self(this);
  PullRefresh::addPullDown(this, [self] {
    if (self && self->supplyAndDemandDelegate_) self->supplyAndDemandDelegate_->refreshData();
  });
  PullRefresh::addPullUp(this, [self] {
    if (self && self->supplyAndDemandDelegate_) self->supplyAndDemandDelegate_->loadMoreData();
  });
}

void SupplyAndDemandTable::setSourcesArray(const QVariantList &posts) {
  sourcesArray_ = posts;
  // Only the label is updated here; reloading the rows is left to the caller.
  updateEmptyLabel();
}

void SupplyAndDemandTable::setEmptyText(const QString &text) {
  emptyText_ = text;
  updateEmptyLabel();
}

// isHidden looks at the label's own state, so the answer holds even while the table itself is
// hidden, where isVisible would say false.
bool SupplyAndDemandTable::isEmptyTextShown() const { return emptyLabel_ && !emptyLabel_->isHidden(); }

void SupplyAndDemandTable::updateEmptyLabel() {
  // With no text set, an empty list shows no label at all.
  const bool show = sourcesArray_.isEmpty() && !emptyText_.isEmpty();
  if (!show) {
    if (emptyLabel_) emptyLabel_->hide();
    return;
  }
  if (!emptyLabel_) {
    emptyLabel_ = new QLabel(this);
    emptyLabel_->setTextFormat(Qt::PlainText);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    QPalette pal = emptyLabel_->palette();
    pal.setColor(QPalette::WindowText, QColor(150, 150, 150));
    emptyLabel_->setPalette(pal);
    QFont f = emptyLabel_->font();
    f.setPixelSize(15);
    emptyLabel_->setFont(f);
    // Lets touches through to the table, so the label doesn't block a pull on an empty list.
    emptyLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  emptyLabel_->setText(emptyText_);
  placeEmptyLabel();
  emptyLabel_->show();
  emptyLabel_->raise();
}

void SupplyAndDemandTable::placeEmptyLabel() {
  // A strip from y = 40 to 70 across the full width, which is why each resize has to place it
  // again.
  if (emptyLabel_) emptyLabel_->setGeometry(0, 40, width(), 30);
}

void SupplyAndDemandTable::resizeEvent(QResizeEvent *event) {
  ui::TableView::resizeEvent(event);
  placeEmptyLabel();
}

SupplyAndDemandTable *SupplyAndDemandTable::initWithFrame(const QRect &frame, Style style, QWidget *parent) {
  return new SupplyAndDemandTable(frame, style, parent);
}

ui::TableViewCell *SupplyAndDemandTable::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
  // The cast is unchecked: nothing but AllSupplyOrDemandCell may be queued under this identifier.
  auto *cell = static_cast<AllSupplyOrDemandCell *>(
      table->dequeueReusableCellWithIdentifier(AllSupplyOrDemandCell::kReuseIdentifier));
  if (!cell) cell = new AllSupplyOrDemandCell(AllSupplyOrDemandCell::kReuseIdentifier);
  cell->setDelegate(this);
  // A reused cell still carries its former row and post, so both are set every time.
  cell->setRow(path.row);
  // value() gives an empty map for a row past the end instead of failing.
  cell->setSupplyOrDemandDic(sourcesArray_.value(path.row).toMap());
  return cell;
}

double SupplyAndDemandTable::heightForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &) {
  // Measured on the viewport, the area the rows really have.
  return AllSupplyOrDemandCell::cellHeight(table->viewport()->width());
}

void SupplyAndDemandTable::didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
  // Deselected before the delegate runs, so the row doesn't stay highlighted behind whatever
  // opens.
  table->deselectRowAtIndexPath(path, true);
  if (supplyAndDemandDelegate_) supplyAndDemandDelegate_->supplyOrDemandCellPressedWithRow(path.row);
}

void SupplyAndDemandTable::iconPressedWithRow(int row) {
  if (supplyAndDemandDelegate_) supplyAndDemandDelegate_->iconButtonPressedWithRow(row);
}
