#include "LetterCommitCell.h"

#include "Screen.h"

LetterCommitCell::LetterCommitCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent), commitButton_(new QPushButton(contentView())) {
  setSelectionStyle(SelectionStyle::None);
  setBackgroundColor(Qt::transparent);
  QFont f = commitButton_->font();
  f.setPixelSize(qMax(1, qRound(ui::Screen::width() * 14 / 320)));
  commitButton_->setFont(f);
  commitButton_->setStyleSheet(
      QStringLiteral("QPushButton{background:rgb(12,176,50);color:white;border:none;border-radius:5px;}"
                     "QPushButton:pressed{background:rgb(10,150,42);}"));
  connect(commitButton_, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->commitButtonPressed();
  });
}

double LetterCommitCell::cellHeight() { return ui::Screen::width() * 35 / 320; }

void LetterCommitCell::resizeEvent(QResizeEvent *event) {
  ui::TableViewCell::resizeEvent(event);
  commitButton_->setGeometry(20, 0, qRound(ui::Screen::width() - 40), height());
}
