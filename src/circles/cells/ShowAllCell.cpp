#include "ShowAllCell.h"

#include "CircleCellKit.h"
#include "Screen.h"

ShowAllCell::ShowAllCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      label_(CircleCellKit::label(contentView(), 10, CircleCellKit::green())) {
  label_->setText(QStringLiteral("显示更多"));
  label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

double ShowAllCell::heightFor(double rowWidth) { return kHeight * ui::Screen::pointsFor(rowWidth); }

void ShowAllCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // 10 points, grown as the floors around it; right-aligned, 10 points in
  // from the row's own right edge; a whole line of its font high.
  const double g = ui::Screen::pointsFor(width());
  label_->setFont(CircleCellKit::font(10 * g));
  const QRectF frame = ui::Screen::captionFrame(QRectF(0, 5 * g, width() - 10 * g, 10 * g), label_->font());
  label_->setGeometry(frame.toAlignedRect());
}

ShowAllCell *ShowAllCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new ShowAllCell(style, reuseIdentifier);
}
