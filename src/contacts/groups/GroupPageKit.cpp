#include "GroupPageKit.h"

#include <QEvent>

#include "ShowShowShow.h"
#include "TableView.h"
#include "ViewController.h"

namespace GroupPageKit {
namespace {
// Keeps the table as large as the view it stands on.
class GroupTableFollower : public QObject {
 public:
  explicit GroupTableFollower(ui::TableView *table) : QObject(table), table_(table) {}
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (e->type() == QEvent::Resize && table_)
      if (auto *view = qobject_cast<QWidget *>(watched)) table_->setGeometry(view->rect());
    return false;
  }

 private:
  QPointer<ui::TableView> table_;
};
}  // namespace

ui::TableView *fillingTable(ui::ViewController *page, ui::TableViewDataSource *dataSource,
                            ui::TableViewDelegate *delegate) {
  QWidget *view = page->view();
  auto *table = new ui::TableView(ui::TableView::Style::Plain, view);
  table->setDataSource(dataSource);
  table->setDelegate(delegate);
  table->setTableFooterView(new QWidget);
  table->setBackgroundColor(Qt::white);
  table->setGeometry(view->rect());
  view->installEventFilter(new GroupTableFollower(table));
  return table;
}

void showOverWindow(ui::ViewController *page, ShowShowShowDelegate *delegate, ShowShowShow *viewer,
                    QPointer<ShowShowShow> &shown) {
  if (shown) shown->deleteLater();
  viewer->setDelegate(delegate);
  QWidget *window = page->view()->window();
  viewer->setParent(window);
  viewer->setGeometry(window->rect());
  viewer->show();
  viewer->raise();
  shown = viewer;
}

}  // namespace GroupPageKit
