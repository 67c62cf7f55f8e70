#include "ShowAllCell.h"

#include "CircleCellKit.h"

ShowAllCell::ShowAllCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      label_(CircleCellKit::label(contentView(), 10, CircleCellKit::green())) {
  label_->setText(QStringLiteral("显示更多"));
  label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void ShowAllCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Right-aligned, 10 points in from the row's own right edge.
  label_->setGeometry(0, 5, width() - 10, 10);
}

ShowAllCell *ShowAllCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new ShowAllCell(style, reuseIdentifier);
}
