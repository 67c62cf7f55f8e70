/*
 * Holds the set-up that group pages have in common: a member table, a picture viewer over the
 * window and the frame of a group-creating step. Each function works on the page it is handed and
 * keeps no state of its own.
 */
#include "GroupPageKit.h"

#include <QEvent>
#include <QLabel>

#include "BarButtonItem.h"
#include "ImageNamed.h"
#include "NavigationItem.h"
#include "ShowShowShow.h"
#include "TableView.h"
#include "ViewController.h"

namespace GroupPageKit {
ui::TableView *fillingTable(ui::ViewController *page, ui::TableViewDataSource *dataSource,
                            ui::TableViewDelegate *delegate) {
  QWidget *view = page->view();
  auto *table = new ui::TableView(ui::TableView::Style::Plain, view);
  table->setDataSource(dataSource);
  table->setDelegate(delegate);
  table->setTableFooterView(new QWidget);
  table->setBackgroundColor(Qt::white);
  return table;
}

void showOverWindow(ui::ViewController *page, ShowShowShowDelegate *delegate, ShowShowShow *viewer,
                    QPointer<ShowShowShow> &shown) {
  // The old viewer goes by deleteLater, so an event it is still handling can finish; shown then
  // follows the new one.
  if (shown) shown->deleteLater();
  shown = viewer->showOver(page->view()->window(), delegate);
}

QLabel *setUpCreateStep(ui::ViewController *page, const QString &pictureName, std::function<void()> next) {
  page->setTitle(QStringLiteral("填写群名称"));
  page->setEdgesForExtendedLayout(ui::ViewController::EdgeNone);
  // Without a selector, Qt applies this background to the child widgets as well.
  page->view()->setStyleSheet(QStringLiteral("background: rgb(230,230,230);"));
  page->navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(
      QStringLiteral("下一步"), ui::BarButtonItem::Style::Plain, std::move(next), page));
  auto *picture = new QLabel(page->view());
  picture->setScaledContents(true);
  picture->setPixmap(QPixmap::fromImage(ui::Image::named(pictureName)));
  return picture;
}

}  // namespace GroupPageKit
