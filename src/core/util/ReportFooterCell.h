/*
 * Declares a two-button row that passes its clicks to a plain delegate interface, and ignores them
 * while no delegate is set.
 */
#pragma once
// The button row of the report table: "取消" and "确定".
#include <QPushButton>

#include "TableViewCell.h"

class ReportFooterDelegate {
 public:
  virtual ~ReportFooterDelegate() = default;
  // Both handlers default to doing nothing, so a delegate overrides just the ones it needs.
  virtual void cancelBtnPressed() {}
  virtual void okButtonPressed() {}
};

class ReportFooterCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static const QString kReuseIdentifier;  // "FOOTERCELL"

  explicit ReportFooterCell(QWidget *parent = nullptr);

  QPushButton *cancelBtn() const { return cancelBtn_; }
  QPushButton *okButton() const { return okButton_; }
  ReportFooterDelegate *delegate() const { return delegate_; }
  // The cell keeps a raw pointer and never deletes it; the delegate must outlive the cell or be
  // cleared with null first.
  void setDelegate(ReportFooterDelegate *delegate) { delegate_ = delegate; }

 protected:
  void layoutSubviews() override;

 private:
  QPushButton *cancelBtn_;
  QPushButton *okButton_;
  ReportFooterDelegate *delegate_ = nullptr;
};
