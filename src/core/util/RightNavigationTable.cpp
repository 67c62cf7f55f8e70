/*
 * Fills the menu's rows from two lists matched by index, where the titles alone decide how many
 * rows there are. The table is its own data source and delegate, and passes a tapped row on to the
 * menu's delegate. Row height and cell contents both follow the stored page width, so a change of
 * width reloads everything.
 */
#include "RightNavigationTable.h"

#include "RightNavTableCell.h"
#include "Screen.h"

RightNavigationTable::RightNavigationTable(const QRect &frame, QWidget *parent) : ui::TableView(Style::Plain, parent) {
  setGeometry(frame);
  setBackgroundColor(Qt::white);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleSheet(QStringLiteral("RightNavigationTable { border: 1px solid rgb(222,222,222); }"));
  setDataSource(this);
  setDelegate(this);
}

// At a scale of 1 a row is 38 high: the 18 of the icon with 10 above and 10 below it.
double RightNavigationTable::rowHeightFor(double pageWidth) { return 18 * ui::Screen::scaledFor(pageWidth) + 20; }

void RightNavigationTable::setPageWidth(double width) {
  if (width <= 0 || !page_.update(width)) return;
  reloadData();
}

void RightNavigationTable::setDataSources(const QStringList &titles) {
  dataSources_ = titles;
  reloadData();
}

void RightNavigationTable::setImgArr(const QStringList &names) {
  imgArr_ = names;
  reloadData();
}

ui::TableViewCell *RightNavigationTable::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
  auto *cell =
      static_cast<RightNavTableCell *>(table->dequeueReusableCellWithIdentifier(RightNavTableCell::kReuseIdentifier));
  if (!cell) cell = new RightNavTableCell;
  // A reused cell may still have an older page's width, so it is set each time, ahead of the title
  // and icon that are laid out by it.
  cell->setPageWidth(page_.width);
  cell->setRightNavTitle(dataSources_.value(path.row));
  // A shorter image list leaves the later rows without an icon.
  cell->setIconImgNameStr(imgArr_.value(path.row));
  return cell;
}

void RightNavigationTable::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
  // Deselected before the delegate is called, as its handler may close the menu.
  deselectRowAtIndexPath(path, true);
  if (delegate_) delegate_->rightNavigationTableSelectedRow(path.row);
}
