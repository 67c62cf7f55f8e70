#pragma once
// A pinned post of a circle's page: "[置顶]" and the post's title.
#include "TableViewCell.h"

class QLabel;

class CircleIntoUpTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  CircleIntoUpTableViewCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent = nullptr);
  static CircleIntoUpTableViewCell *initWithStyle(CellStyle style, const QString &reuseIdentifier);
  // The row's height in a list `width` wide.
  static double cellHeight(double width);

  QLabel *upLabel() const { return upLabel_; }
  QLabel *titleLabel() const { return titleLabel_; }

  void layoutSubviews() override;

 private:
  QLabel *upLabel_;
  QLabel *titleLabel_;
};
