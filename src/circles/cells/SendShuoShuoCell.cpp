/*
 * Shows the publish button and hands its click to the delegate, if one is set. cellHeight tells
 * the table how high the row must be, and layoutSubviews centres the button in it using the same
 * scale.
 */
#include "SendShuoShuoCell.h"

#include <QPushButton>

#include "CircleCellKit.h"
#include "Screen.h"

SendShuoShuoCell::SendShuoShuoCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent), sendButton_(new QPushButton(contentView())) {
  setSelectionStyle(SelectionStyle::None);
  sendButton_->setText(QStringLiteral("立即发布"));
  sendButton_->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background: rgb(12,176,50); border: none; border-radius: 5px; }"
      "QPushButton:pressed { background: rgb(8,140,40); }"));
  connect(sendButton_, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->sendShuoShuoButtonPressed();
  });
  layoutSubviews();
}

// The button's 30s plus the 10 points above and below it.
double SendShuoShuoCell::cellHeight(double width) { return 30 * ui::Screen::scaledFor(width) + 20; }

void SendShuoShuoCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const int w = width();
  const double s = ui::Screen::scaledFor(w);
  // Half the row: at width 320 the button is 160 wide and starts at x = 80.
  const int bw = w / 2;
  sendButton_->setFont(CircleCellKit::font(15 * s));
  sendButton_->setGeometry((w - bw) / 2, 10, bw, qRound(30 * s));
}
