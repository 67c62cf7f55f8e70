#pragma once
// The report picker: a small table with rounded corners showing a title,
// one row per reason with its chosen mark, and "取消" / "确定". A page slides
// it up over a BackGroundView; the chosen row goes to the report delegate.
// A selected row of 100 means that nothing is chosen.
#include <QStringList>

#include "ReportFooterCell.h"
#include "TableView.h"

class ReportTableViewDelegate {
 public:
  virtual ~ReportTableViewDelegate() = default;
  virtual void cancelBtnPressed() {}
  virtual void okButtonPressedWithSelectedRow(int row) {}
};

class ReportTableView : public ui::TableView,
                        public ReportFooterDelegate,
                        private ui::TableViewDataSource,
                        private ui::TableViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kNothingChosen = 100;

  using ui::TableView::cellForRowAtIndexPath;
  using ui::TableView::numberOfRowsInSection;

  explicit ReportTableView(const QRect &frame = QRect(), Style style = Style::Plain, QWidget *parent = nullptr);
  static ReportTableView *initWithFrame(const QRect &frame, Style style, QWidget *parent = nullptr);

  QString titleString() const { return titleString_; }
  void setTitleString(const QString &title) { titleString_ = title; }
  QStringList bodyArray() const { return bodyArray_; }
  void setBodyArray(const QStringList &rows) { bodyArray_ = rows; }
  // Starts at 100: a new table shows no reason as chosen.
  int selectedRow() const { return selectedRow_; }
  void setSelectedRow(int row) { selectedRow_ = row; }
  ReportTableViewDelegate *reportDelegate() const { return reportDelegate_; }
  void setReportDelegate(ReportTableViewDelegate *delegate) { reportDelegate_ = delegate; }
  // Only reloads the table.
  void setSelectedArray(const QStringList &rows);

  // The footer's buttons.
  void cancelBtnPressed() override;
  void okButtonPressed() override;

  // Heights of the three kinds of row and the whole table for n reasons, on
  // a page `pageWidth` points wide (the table is inset 10 points at each side).
  static double headerRowHeight(double pageWidth);
  static double bodyRowHeight(double pageWidth);
  static double footerRowHeight(double pageWidth);
  static double naturalHeight(int rows, double pageWidth);
  // The width of the page the table lies on, from its own width.
  static double pageWidthFor(double tableWidth) { return tableWidth + 20; }

  // The caption of the hint shown when "确定" is pressed with nothing chosen.
  static const QString kChooseHint;  // "请选择举报类型"

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  int numberOfSectionsInTableView(ui::TableView *) override { return 3; }
  int numberOfRowsInSection(ui::TableView *, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
  void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
  bool hasChoice() const;

  QString titleString_;
  QStringList bodyArray_;
  int selectedRow_ = kNothingChosen;
  ReportTableViewDelegate *reportDelegate_ = nullptr;
};
