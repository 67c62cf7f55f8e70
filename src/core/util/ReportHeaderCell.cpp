/*
 * Shows a centred title whose height and font size follow the page width, recomputed on each
 * layout so that they track a resized row.
 */
#include "ReportHeaderCell.h"

#include "ReportTableView.h"
#include "Screen.h"

const QString ReportHeaderCell::kReuseIdentifier = QStringLiteral("HEADERCELL");

ReportHeaderCell::ReportHeaderCell(QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, kReuseIdentifier, parent), titleLabel_(new QLabel(contentView())) {
  setSelectionStyle(SelectionStyle::None);
  titleLabel_->setAlignment(Qt::AlignCenter);
}

void ReportHeaderCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double s = ui::Screen::scaledFor(ReportTableView::pageWidthFor(width()));
  titleLabel_->setGeometry(0, 20, width(), qRound(14 * s));
  QFont f = titleLabel_->font();
  // QFont accepts pixel sizes above zero only, so a very narrow row is held at 1.
  f.setPixelSize(qMax(1, qRound(14 * s)));
  titleLabel_->setFont(f);
}

void ReportHeaderCell::setTitleString(const QString &title) { titleLabel_->setText(title); }
