#pragma once
// The list of supply and demand posts, its own data source and delegate,
// with a pull-down reload and a pull-up "more". Used by the home and by the
// pushed-posts page.
#include <QLabel>
#include <QVariantList>

#include "AllSupplyOrDemandCell.h"
#include "TableView.h"

class SupplyAndDemandTableDelegate {
 public:
  virtual ~SupplyAndDemandTableDelegate() = default;
  virtual void supplyOrDemandCellPressedWithRow(int row) {}
  virtual void iconButtonPressedWithRow(int row) {}
  virtual void refreshData() {}
  virtual void loadMoreData() {}
};

class SupplyAndDemandTable : public ui::TableView,
                             public AllSupplyOrDemandCellDelegate,
                             private ui::TableViewDataSource,
                             private ui::TableViewDelegate {
  Q_OBJECT
 public:
  using ui::TableView::cellForRowAtIndexPath;
  using ui::TableView::numberOfRowsInSection;

  explicit SupplyAndDemandTable(const QRect &frame, Style style = Style::Plain, QWidget *parent = nullptr);
  static SupplyAndDemandTable *initWithFrame(const QRect &frame, Style style, QWidget *parent = nullptr);

  QVariantList sourcesArray() const { return sourcesArray_; }
  void setSourcesArray(const QVariantList &posts);
  // Drops the table's copy of the posts (the empty text stays as it is), so
  // that the owner can append to its list without copying it.
  void releaseSources() { sourcesArray_ = QVariantList(); }
  // Shown in place of the rows while there are none ("" shows nothing).
  void setEmptyText(const QString &text);
  QString emptyText() const { return emptyText_; }
  bool isEmptyTextShown() const;
  SupplyAndDemandTableDelegate *supplyAndDemandDelegate() const { return supplyAndDemandDelegate_; }
  void setSupplyAndDemandDelegate(SupplyAndDemandTableDelegate *delegate) { supplyAndDemandDelegate_ = delegate; }

  void iconPressedWithRow(int row) override;

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  int numberOfRowsInSection(ui::TableView *, int) override { return int(sourcesArray_.size()); }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
  void didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;

  void updateEmptyLabel();
  void placeEmptyLabel();

  QVariantList sourcesArray_;
  QString emptyText_;
  QLabel *emptyLabel_ = nullptr;
  SupplyAndDemandTableDelegate *supplyAndDemandDelegate_ = nullptr;
};
