#include "ShowAllCell.h"

#include "CircleCellKit.h"
#include "Screen.h"

ShowAllCell::ShowAllCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      label_(CircleCellKit::label(contentView(), 10, CircleCellKit::green())) {
  label_->setText(QStringLiteral("显示更多"));
  label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label_->setGeometry(0, 5, qRound(ui::Screen::width() - 10), 10);
}

ShowAllCell *ShowAllCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new ShowAllCell(style, reuseIdentifier);
}
