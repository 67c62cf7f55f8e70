#pragma once
// The list of the drop-down menu: one row per title, with its icon.
#include <QStringList>

#include "Screen.h"
#include "TableView.h"

class RightNavigationTableDelegate {
 public:
  virtual ~RightNavigationTableDelegate() = default;
  virtual void rightNavigationTableSelectedRow(int row) {}
};

class RightNavigationTable : public ui::TableView, private ui::TableViewDataSource, private ui::TableViewDelegate {
  Q_OBJECT
 public:
  using ui::TableView::cellForRowAtIndexPath;
  using ui::TableView::numberOfRowsInSection;

  explicit RightNavigationTable(const QRect &frame = QRect(), QWidget *parent = nullptr);

  QStringList dataSources() const { return dataSources_; }
  void setDataSources(const QStringList &titles);
  QStringList imgArr() const { return imgArr_; }
  void setImgArr(const QStringList &names);
  RightNavigationTableDelegate *RightNavigationDelegate() const { return delegate_; }
  void setRightNavigationDelegate(RightNavigationTableDelegate *delegate) { delegate_ = delegate; }

  // 18s + 20, s the scale of the menu's page width (its window's).
  static double rowHeightFor(double pageWidth);
  // The width of the page the menu lies over: rows and icons scale with it.
  double pageWidth() const { return page_.width; }
  void setPageWidth(double width);

 private:
  int numberOfRowsInSection(ui::TableView *, int) override { return int(dataSources_.size()); }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return rowHeightFor(page_.width); }
  void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;

  QStringList dataSources_;
  QStringList imgArr_;
  RightNavigationTableDelegate *delegate_ = nullptr;
  ui::LaidOutSize page_{ui::Screen::kDesignWidth, 1};  // the page's width and growth
};
