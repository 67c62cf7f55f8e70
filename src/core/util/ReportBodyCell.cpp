/*
 * Lays out one reason row, a text label and a chosen mark, from the page width that
 * ReportTableView derives for the row. The chosen state lives in chosen_, and setIsSelected is the
 * one place that turns it into a picture, so layout calls it again after a resize.
 */
#include "ReportBodyCell.h"

#include "ImageNamed.h"
#include "ReportTableView.h"
#include "Screen.h"

const QString ReportBodyCell::kReuseIdentifier = QStringLiteral("BODYCELL");

ReportBodyCell::ReportBodyCell(QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, kReuseIdentifier, parent),
      bodyLabel_(new QLabel(contentView())),
      selectedImg_(new ui::ImageView(contentView())) {
  setSelectionStyle(SelectionStyle::None);
  setIsSelected(false);
}

void ReportBodyCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double w = ReportTableView::pageWidthFor(width());
  const double s = ui::Screen::scaledFor(w);
  // With w 320 and s 1 the label spans 10 to 290; the 22-pixel mark starts at 268 and ends at 290
  // too.
  bodyLabel_->setGeometry(10, 10, qRound(w - 40), qRound(13 * s));
  QFont f = bodyLabel_->font();
  f.setPixelSize(qMax(1, qRound(13 * s)));
  bodyLabel_->setFont(f);
  const int side = qRound(12 * s + 10);
  // Comparing sizes avoids loading the picture again on a layout that leaves the mark's size as it
  // was.
  const QSize before = selectedImg_->size();
  selectedImg_->setGeometry(qRound(w - 40 - 12 * s), 5, side, side);
  // The mark's picture is drawn at its size.
  if (selectedImg_->size() != before) setIsSelected(chosen_);
}

void ReportBodyCell::setBodyString(const QString &text) { bodyLabel_->setText(text); }

void ReportBodyCell::setIsSelected(bool chosen) {
  chosen_ = chosen;
  const QSize size = selectedImg_->size();
  selectedImg_->setImage(ui::Image::named(chosen ? QStringLiteral("多选_选中") : QStringLiteral("多选_未选中"), size));
}
