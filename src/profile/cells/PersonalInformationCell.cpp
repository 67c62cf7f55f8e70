/*
 * Builds two row types whose fonts and geometry scale by one factor k taken from the row's width.
 * The title row recomputes everything from its current width on each layout pass. The icon row
 * records that width in laidOut_ first, and layoutRow() works from the record, so its setters can
 * place the parts again without waiting for a pass from the list. The static heights use the same
 * k, so they must change together with the layouts.
 */
#include "PersonalInformationCell.h"

#include "PersonalCellKit.h"

PersonalHeaderViewCell::PersonalHeaderViewCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  setBackgroundColor(QColor(235, 235, 235));
  headerLabel_ = new QLabel(contentView());
  headerLabel_->setTextFormat(Qt::PlainText);
  QPalette pal = headerLabel_->palette();
  pal.setColor(QPalette::WindowText, QColor(122, 122, 122));
  headerLabel_->setPalette(pal);
  layoutSubviews();
}

// The label's 14k plus 10 points above and 10 below, which matches the y of 10 in
// layoutSubviews().
double PersonalHeaderViewCell::cellHeight(double width) { return 14 * PersonalCellKit::k(width) + 20; }

void PersonalHeaderViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // From the row's own width, its font included.
  const double W = width(), k = PersonalCellKit::k(W);
  headerLabel_->setFont(PersonalCellKit::font(14 * k));
  headerLabel_->setGeometry(10, 10, qRound(W - 20), qRound(14 * k));
}

void PersonalHeaderViewCell::setHeaderLabelText(const QString &text) { headerLabel_->setText(text); }

PersonalInformationCell::PersonalInformationCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  img_ = new ui::ImageView(contentView());
  img_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  detailLabel_ = new QLabel(contentView());
  detailLabel_->setTextFormat(Qt::PlainText);
  lineLabel_ = new QWidget(contentView());
  lineLabel_->setAutoFillBackground(true);
  QPalette pal = lineLabel_->palette();
  pal.setColor(QPalette::Window, QColor(222, 222, 222));
  lineLabel_->setPalette(pal);
  // The list has not given the row a width yet, so this layout is provisional until
  // layoutSubviews() records one.
  layoutRow();
}

double PersonalInformationCell::cellHeight(double width) { return 30 * PersonalCellKit::k(width) + 10; }

void PersonalInformationCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  laidOut_ = ui::LaidOutSize::at(width());
  layoutRow();
}

void PersonalInformationCell::layoutRow() {
  const double W = PersonalCellKit::rowWidth(laidOut_.width);
  const double k = PersonalCellKit::k(W);
  // A reused row takes the font of its width, not of the one it was made at.
  detailLabel_->setFont(PersonalCellKit::font(12 * k));
  const QRect icon = QRectF(5 * k + 5, 5 * k + 5, 20 * k, 20 * k).toRect();
  img_->setGeometry(icon);
  // x plus width is the true right edge, as QRect::right() is one less. At 320 points the icon
  // runs from 10 to 30, so the label starts at 40.
  const int right = icon.x() + icon.width();
  const double h = 12 * k;
  // 260 points wide at 320: the row's width less the label's left edge and 20.
  detailLabel_->setGeometry(QRectF(right + 10, (30 * k + 10 - h) / 2, W - (right + 10) - 20, h).toRect());
  // On the row's last line: the list may give the row a point less than the
  // rounded height.
  const int rowHeight = laidOut_.width > 0 ? qMin(qRound(cellHeight(W)), height()) : qRound(cellHeight(W));
  // One point high and inside the row: with a row height of 40 it sits at y 39.
  lineLabel_->setGeometry(0, rowHeight - 1, qRound(W), 1);
}

void PersonalInformationCell::setImgString(const QString &name) {
  imgString_ = name;
  PersonalCellKit::setNamedImage(img_, name);
  layoutRow();
}

void PersonalInformationCell::setDetailString(const QString &text) {
  detailLabel_->setText(text);
  layoutRow();
}

void PersonalInformationCell::setDetailColor(const QColor &color) {
  QPalette pal = detailLabel_->palette();
  pal.setColor(QPalette::WindowText, color);
  detailLabel_->setPalette(pal);
}

void PersonalInformationCell::setShowAccessory(bool show) {
  setAccessoryType(show ? AccessoryType::DisclosureIndicator : AccessoryType::None);
}
