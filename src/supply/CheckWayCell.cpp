#include "CheckWayCell.h"

#include "Screen.h"

#include <QtMath>

CheckWayCell::CheckWayCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {
  textLabel1_ = new QLabel(contentView());
  textLabel1_->setTextFormat(Qt::PlainText);
  textLabel1_->setAlignment(Qt::AlignCenter);
  setHighLightRow(false);
}

void CheckWayCell::setPageWidth(double width) {
  if (!page_.update(width)) return;
  setNeedsLayout();
}

void CheckWayCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The row is a quarter of the page wide; its text is sized for the page.
  // The label holds a whole line of its font, centred where the design puts
  // its 14 points, so no stroke is cut at its top or bottom.
  const double u = ui::Screen::scaledFor(page_.width);
  QFont f = textLabel1_->font();
  f.setPixelSize(qMax(1, qRound(14 * u)));
  textLabel1_->setFont(f);
  const double h = ui::Screen::atLeastLine(14 * u, f);
  textLabel1_->setGeometry(0, qRound(10 + (14 * u - h) / 2), width(), qCeil(h));
}

void CheckWayCell::setCheckWayStr(const QString &text) { textLabel1_->setText(text); }

void CheckWayCell::setHighLightRow(bool highlighted) {
  highLight_ = highlighted;
  QPalette pal = textLabel1_->palette();
  pal.setColor(QPalette::WindowText, highlighted ? QColor(Qt::red) : QColor(Qt::black));
  textLabel1_->setPalette(pal);
  // The app's style sheet colours labels itself; this wins over it.
  textLabel1_->setStyleSheet(highlighted ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
}
