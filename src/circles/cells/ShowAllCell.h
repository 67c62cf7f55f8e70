#pragma once
// The "显示更多" row standing in for a folded floor's further replies.
#include <QLabel>

#include "TableViewCell.h"

class ShowAllCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  // 30 points high, grown with the row's width (Screen::pointsFor).
  static constexpr double kHeight = 30;
  static double heightFor(double rowWidth);

  ShowAllCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent = nullptr);
  static ShowAllCell *initWithStyle(CellStyle style, const QString &reuseIdentifier);

  QLabel *showAllLabel() const { return label_; }
  void layoutSubviews() override;

 private:
  QLabel *label_;
};
