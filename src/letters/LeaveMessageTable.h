#pragma once
// The declaration board: one LeaveMessageCell a declaration under a search
// bar that stays at the top. It reports taps and searches to the pen-pal
// page, and deletes the member's own declaration (the only row that can be
// swiped) itself, telling the page once the host agreed.
#include <QPointer>
#include <QVariantList>

#include "SearchBar.h"
#include "TableView.h"

class LeaveMessageTableDelegate {
 public:
  virtual ~LeaveMessageTableDelegate() = default;
  virtual void tableViewDidSelectedRowAtIndexPath(const ui::IndexPath &indexPath) {}
  virtual void searchBarSearchButtonClicked(ui::SearchBar *searchBar) {}
  virtual void deleteLeaveMessageSuccessedWithIndex(const ui::IndexPath &indexPath) {}
};

class LeaveMessageTable : public ui::TableView,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate,
                          public ui::SearchBarDelegate {
  Q_OBJECT
 public:
  static inline const QString kSearchHint = QStringLiteral("请输入关键字 认识有共同话题的朋友");

  LeaveMessageTable(const QRect &frame, Style style, QWidget *parent = nullptr);
  static LeaveMessageTable *initWithFrame(const QRect &frame, Style style, QWidget *parent = nullptr) {
    return new LeaveMessageTable(frame, style, parent);
  }

  const QVariantList &dataSources() const { return dataSources_; }
  // A copy of the page's list; the table reloads.
  void setDataSources(const QVariantList &list);
  LeaveMessageTableDelegate *leaveMessageTableDelegate() const { return leaveMessageTableDelegate_; }
  void setLeaveMessageTableDelegate(LeaveMessageTableDelegate *d) { leaveMessageTableDelegate_ = d; }
  ui::SearchBar *headerSearchBar();

  int numberOfRowsInSection(ui::TableView *, int) override { return int(dataSources_.size()); }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                          const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForHeaderInSection(ui::TableView *, int) override { return 40; }
  double heightForFooterInSection(ui::TableView *, int) override { return 0; }
  QWidget *viewForHeaderInSection(ui::TableView *tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void scrollViewDidScroll(ui::TableView *tableView) override;
  void searchBarSearchButtonClicked(ui::SearchBar *searchBar) override;

 private:
  // The own declaration's reply: its row found again by id (the list may
  // have changed while the delete was on its way).
  void deleted(bool ok);

  QVariantList dataSources_;
  LeaveMessageTableDelegate *leaveMessageTableDelegate_ = nullptr;
  QPointer<ui::SearchBar> headerSearchBar_;
};
