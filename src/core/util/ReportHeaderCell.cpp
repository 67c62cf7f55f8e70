#include "ReportHeaderCell.h"

#include "FitScreen.h"
#include "Screen.h"

const QString ReportHeaderCell::kReuseIdentifier = QStringLiteral("HEADERCELL");

ReportHeaderCell::ReportHeaderCell(QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, kReuseIdentifier, parent), titleLabel_(new QLabel(contentView())) {
  const double w = ui::Screen::width();
  const double s = FitScreen::ratio();
  setSelectionStyle(SelectionStyle::None);
  titleLabel_->setGeometry(0, 20, qRound(w - 20), qRound(14 * s));
  titleLabel_->setAlignment(Qt::AlignCenter);
  QFont f = titleLabel_->font();
  f.setPixelSize(qMax(1, qRound(14 * s)));
  titleLabel_->setFont(f);
}

void ReportHeaderCell::setTitleString(const QString &title) { titleLabel_->setText(title); }
