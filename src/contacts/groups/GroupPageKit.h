#pragma once
// What the group pages share: a member table that fills its page, the
// chosen pictures laid over the window, the look of a group-creating step.
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class ShowShowShow;
class ShowShowShowDelegate;
namespace ui {
class TableView;
class TableViewDataSource;
class TableViewDelegate;
class ViewController;
}  // namespace ui

namespace GroupPageKit {

// A plain white table on the page's view; the page places it over the whole
// of its view in viewDidLayoutSubviews.
ui::TableView *fillingTable(ui::ViewController *page, ui::TableViewDataSource *dataSource,
                            ui::TableViewDelegate *delegate);

// Lays viewer over the page's window, in place of the one shown before.
void showOverWindow(ui::ViewController *page, ShowShowShowDelegate *delegate, ShowShowShow *viewer,
                    QPointer<ShowShowShow> &shown);

// A step of creating a group ("填写群名称"): the grey page with "下一步",
// and the step's picture at the top, which it returns (placed by the page).
QLabel *setUpCreateStep(ui::ViewController *page, const QString &pictureName, std::function<void()> next);

}  // namespace GroupPageKit
