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

SupplyAndDemandTable *SupplyAndDemandTable::initWithFrame(const QRect &frame, Style style, QWidget *parent) {
  return new SupplyAndDemandTable(frame, style, parent);
}

ui::TableViewCell *SupplyAndDemandTable::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
  auto *cell = static_cast<AllSupplyOrDemandCell *>(
      table->dequeueReusableCellWithIdentifier(AllSupplyOrDemandCell::kReuseIdentifier));
  if (!cell) cell = new AllSupplyOrDemandCell(AllSupplyOrDemandCell::kReuseIdentifier);
  cell->setDelegate(this);
  cell->setRow(path.row);
  cell->setSupplyOrDemandDic(sourcesArray_.value(path.row).toMap());
  return cell;
}

double SupplyAndDemandTable::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
  return AllSupplyOrDemandCell::cellHeight();
}

void SupplyAndDemandTable::didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
  table->deselectRowAtIndexPath(path, true);
  if (supplyAndDemandDelegate_) supplyAndDemandDelegate_->supplyOrDemandCellPressedWithRow(path.row);
}

void SupplyAndDemandTable::iconPressedWithRow(int row) {
  if (supplyAndDemandDelegate_) supplyAndDemandDelegate_->iconButtonPressedWithRow(row);
}
