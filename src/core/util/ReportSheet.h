#pragma once
// The report panel of a page: the reasons' table ("选择举报类型") hidden at
// rest below the page's view, sliding up over a dimming view when the member
// asks to report, and back down and out of sight when he chooses or cancels.
// It places itself from the page's own size, so it follows a resize.
#include <QPointer>
#include <QRect>
#include <QStringList>

class BackGroundView;
class ReportTableView;
class ReportTableViewDelegate;
namespace ui {
class ViewController;
}

class ReportSheet {
 public:
  static constexpr double kSlideSeconds = 0.5;

  // page and delegate (the reasons' choice) outlive the sheet.
  ReportSheet(ui::ViewController *page, ReportTableViewDelegate *delegate);

  QStringList reasons() const { return reasons_; }
  void setReasons(const QStringList &reasons) { reasons_ = reasons; }
  bool isShown() const { return shown_; }

  // Made on first use in the page's view: the table and the dimming view hidden.
  ReportTableView *table();
  BackGroundView *background();
  // The table's frames in the page's view: below it, and shown at its bottom,
  // inset 10 points at each side.
  QRect restFrame() const;
  QRect shownFrame() const;

  void show();
  void hide();
  // After the page's view changed size: the dimming view fills it, the table keeps its place.
  void layout();
  // Above views the page added since.
  void raise();

 private:
  ui::ViewController *page_;
  ReportTableViewDelegate *delegate_;
  QStringList reasons_;
  QPointer<ReportTableView> table_;
  QPointer<BackGroundView> background_;
  bool shown_ = false;
};
