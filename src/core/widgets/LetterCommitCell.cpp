/*
 * Builds a table row filled by one green button, passes its clicks to the delegate when one is
 * set, and scales both the row's height and the button's font with the table's width.
 */
#include "LetterCommitCell.h"

#include "Screen.h"

LetterCommitCell::LetterCommitCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent), commitButton_(new QPushButton(contentView())) {
  setSelectionStyle(SelectionStyle::None);
  setBackgroundColor(Qt::transparent);
  commitButton_->setStyleSheet(
      QStringLiteral("QPushButton{background:rgb(12,176,50);color:white;border:none;border-radius:5px;}"
                     "QPushButton:pressed{background:rgb(10,150,42);}"));
  connect(commitButton_, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->commitButtonPressed();
  });
}

double LetterCommitCell::cellHeight() { return cellHeight(ui::Screen::width()); }
double LetterCommitCell::cellHeight(double tableWidth) { return 35 * ui::Screen::scaledFor(tableWidth); }

// The button spans the row but for 20 points each side, its font scaled
// with the row's width.
void LetterCommitCell::resizeEvent(QResizeEvent *event) {
  ui::TableViewCell::resizeEvent(event);
  QFont f = commitButton_->font();
  // QFont takes no pixel size of zero or less, so a very small scale still gives 1; at a scale of
  // 1 the font is 14 pixels.
  f.setPixelSize(qMax(1, qRound(14.0 * ui::Screen::scaledFor(width()))));
  commitButton_->setFont(f);
  commitButton_->setGeometry(20, 0, width() - 40, height());
}
