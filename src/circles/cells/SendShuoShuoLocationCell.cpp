/*
 * Builds a form row with one text line, a disclosure arrow and a one-pixel rule at the bottom.
 * layoutSubviews() derives both frames and the font from the row's current size, so a new width
 * needs no other call.
 */
#include "SendShuoShuoLocationCell.h"

#include "CircleCellKit.h"
#include "Screen.h"

SendShuoShuoLocationCell::SendShuoShuoLocationCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      titleLabel_(CircleCellKit::label(contentView(), 14)),
      lineLabel_(new QWidget(contentView())) {
  setAccessoryType(AccessoryType::DisclosureIndicator);
  titleLabel_->setText(QStringLiteral("点击获取位置"));
  lineLabel_->setStyleSheet(QStringLiteral("background: rgb(220,220,220);"));
  layoutSubviews();
}

double SendShuoShuoLocationCell::cellHeight(double width) { return 14 * ui::Screen::scaledFor(width) + 20; }

void SendShuoShuoLocationCell::setTitleString(const QString &text) { titleLabel_->setText(text); }

void SendShuoShuoLocationCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // In the row's height as the list rounded it, so title and line stay inside.
  const int w = width(), h = height();
  titleLabel_->setFont(CircleCellKit::font(14 * ui::Screen::scaledFor(w)));
  // The 40 pixels left free on the right keep the text clear of the arrow: at width 320 it runs
  // from 10 to 280.
  titleLabel_->setGeometry(10, 0, w - 50, h);
  lineLabel_->setGeometry(10, h - 1, w - 20, 1);
}
