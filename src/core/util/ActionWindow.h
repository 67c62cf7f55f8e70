#pragma once
// A single-choice pop-up: a window over the whole screen that slides the
// report table up from the bottom edge, lets the member choose one row and
// reports it to the delegate. The window's selectedRow is the preset the
// table gets at every use; 100 (the default) means none.
#include <QStringList>
#include <QVariantList>

#include "Clock.h"
#include "PopupWindow.h"
#include "ReportTableView.h"

class ActionWindowDelegate {
 public:
  virtual ~ActionWindowDelegate() = default;
  virtual void selectedRow(int row) {}
};

class ActionWindow : public ui::PopupWindow, public ReportTableViewDelegate {
  Q_OBJECT
 public:
  static constexpr double kSlideSeconds = 0.5;
  static constexpr double kHideAfterCancel = 0.5;
  static constexpr double kHideAfterChoice = 0.25;

  explicit ActionWindow(const QRect &frame, QWidget *parent = nullptr);
  static ActionWindow *initWithFrame(const QRect &frame, QWidget *parent = nullptr);

  QVariantList dataSources() const { return dataSources_; }
  void setDataSources(const QVariantList &list) { dataSources_ = list; }
  QString titleString() const { return titleString_; }
  // Sets the table's title and reloads it.
  void setTitleString(const QString &title);
  int selectedRow() const { return selectedRow_; }
  void setSelectedRow(int row) { selectedRow_ = row; }
  ActionWindowDelegate *delegate() const { return delegate_; }
  void setDelegate(ActionWindowDelegate *delegate) { delegate_ = delegate; }

  // Made on first use; every use hands it the window's preset selection.
  ReportTableView *table();

  void showWithData(const QStringList &rows);

  void cancelBtnPressed() override;
  void okButtonPressedWithSelectedRow(int row) override;

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  QRect restingFrame() const;
  QRect shownFrame() const;
  void slideDownThenHide(double hideAfter);

  QVariantList dataSources_;
  QString titleString_;
  int selectedRow_ = ReportTableView::kNothingChosen;
  ActionWindowDelegate *delegate_ = nullptr;
  ReportTableView *table_ = nullptr;
  bool shown_ = false;  // slid up, or sliding up
  quint64 slide_ = 0;
  Clock::TimerId hideTimer_ = 0;
};
