#pragma once
// What the group pages share: a member table that fills its page.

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

}  // namespace GroupPageKit
