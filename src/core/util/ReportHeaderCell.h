/*
 * Declares a table row with a single title label that is placed and sized during layout.
 */
#pragma once
// The title row of the report table.
#include <QLabel>

#include "TableViewCell.h"

class ReportHeaderCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static const QString kReuseIdentifier;  // "HEADERCELL"

  explicit ReportHeaderCell(QWidget *parent = nullptr);

  QLabel *titleLabel() const { return titleLabel_; }
  void setTitleString(const QString &title);

 protected:
  void layoutSubviews() override;

 private:
  // Created under the content view, which deletes it as its Qt parent.
  QLabel *titleLabel_;
};
