#pragma once
// What the group pages share: a member table that fills its page and the
// chosen pictures laid over the window.
#include <QPointer>

class ShowShowShow;
class ShowShowShowDelegate;
namespace ui {
class TableView;
class TableViewDataSource;
class TableViewDelegate;
class ViewController;
}  // namespace ui

namespace GroupPageKit {

// A plain white table over the whole of the page's view, following its size.
ui::TableView *fillingTable(ui::ViewController *page, ui::TableViewDataSource *dataSource,
                            ui::TableViewDelegate *delegate);

// Lays viewer over the page's window, in place of the one shown before.
void showOverWindow(ui::ViewController *page, ShowShowShowDelegate *delegate, ShowShowShow *viewer,
                    QPointer<ShowShowShow> &shown);

}  // namespace GroupPageKit
