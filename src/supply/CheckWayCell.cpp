#include "CheckWayCell.h"

#include "Screen.h"

CheckWayCell::CheckWayCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {
  const double w = ui::Screen::width();
  textLabel1_ = new QLabel(contentView());
  textLabel1_->setTextFormat(Qt::PlainText);
  textLabel1_->setGeometry(0, 10, int(w / 4), int(14 * w / 320));
  textLabel1_->setAlignment(Qt::AlignCenter);
  QFont f = textLabel1_->font();
  f.setPixelSize(int(14 * w / 320));
  textLabel1_->setFont(f);
  setHighLightRow(false);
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
