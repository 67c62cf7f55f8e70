/*
 * Dims the screen behind it, lists the titles and tells the delegate which row was tapped, or that
 * the tap fell below the list. tableView() and clearView() build their widgets on first use, and
 * the lower area is placed from the list's bottom edge, so the list needs its frame first.
 * keyWord_ is fixed at construction, so the mark does not follow a tap.
 */
#include "RkSelectMenuView.h"

#include <QPainter>

#include "ImageNamed.h"
#include "ImageView.h"
#include "TapGestureRecognizer.h"

RkSelectMenuView::RkSelectMenuView(const QStringList &titles, const QString &keyWord, QWidget *parent)
    : QWidget(parent), dataSource_(titles), keyWord_(keyWord) {
  // Without a parent, as from initWithTitles(), the menu keeps its default size here, and
  // resizeEvent() lays it out once the owner sizes it.
  if (parent) setGeometry(parent->rect());
  tableView();
  clearView();
}

ui::TableView *RkSelectMenuView::tableView() {
  if (!tableView_) {
    tableView_ = new ui::TableView(ui::TableView::Style::Plain, this);
    tableView_->setGeometry(0, 0, width(), kRowHeight * int(dataSource_.size()));
    tableView_->setBackgroundColor(Qt::transparent);
    tableView_->setTableFooterView(new QWidget);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->reloadData();
  }
  return tableView_;
}

QWidget *RkSelectMenuView::clearView() {
  if (!clearView_) {
    const int top = tableView()->y() + tableView()->height();
    clearView_ = new QWidget(this);
    // Four titles make a list of 176 points, so a menu 480 high leaves 304. qMax() keeps the
    // height at 0 when the list is longer than the menu.
    clearView_->setGeometry(0, top, width(), qMax(0, height() - top));
    new ui::TapGestureRecognizer(clearView_, [this](ui::TapGestureRecognizer *) {
      if (delegate_) delegate_->celldidCancelSelect();
    });
  }
  return clearView_;
}

ui::TableViewCell *RkSelectMenuView::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  static const QString identifier = QStringLiteral("RkSelectMenuCell");
  ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, identifier);
    auto *check = new ui::ImageView(ui::Image::named(QStringLiteral("gou"), QSize(12, 8)), cell->contentView());
    check->setObjectName(QStringLiteral("gou"));
  }
  // 40 points in from the list's right edge, for the width it has now.
  if (auto *check = cell->contentView()->findChild<ui::ImageView *>(QStringLiteral("gou")))
    check->setGeometry(tableView->width() - 40 - 6, 22 - 4, 12, 8);
  const QString title = dataSource_.value(indexPath.row);
  // The mark goes by text, not by row: equal titles would all be marked, and a keyWord_ that
  // matches none marks nothing.
  const bool marked = title == keyWord_;
  cell->textLabel()->setText(title);
  QFont font = cell->textLabel()->font();
  font.setPixelSize(14);
  cell->textLabel()->setFont(font);
  cell->textLabel()->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                       .arg((marked ? markedColor() : QColor(Qt::gray)).name()));
  if (auto *check = cell->contentView()->findChild<ui::ImageView *>(QStringLiteral("gou"))) check->setVisible(marked);
  return cell;
}

void RkSelectMenuView::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, false);
  if (delegate_) delegate_->cellDidSelectedWithIndex(indexPath.row, dataSource_.value(indexPath.row));
}

void RkSelectMenuView::resizeEvent(QResizeEvent *) {
  const int before = tableView()->width();
  tableView()->setGeometry(0, 0, width(), kRowHeight * int(dataSource_.size()));
  const int top = tableView()->height();
  clearView()->setGeometry(0, top, width(), qMax(0, height() - top));
  // The check's place is worked out from the list's width while a cell is filled, so a new width
  // needs a reload and a new height does not.
  if (tableView()->width() != before) tableView()->reloadData();
}

void RkSelectMenuView::paintEvent(QPaintEvent *) {
  // A dim veil over the screen behind.
  QPainter(this).fillRect(rect(), QColor::fromRgbF(0.3, 0.3, 0.3, 0.4));
}
