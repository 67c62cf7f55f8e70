/*
 * Draws a light grey bar with a thin line on top and places one or two picture buttons by type_.
 * The constructor makes the second button only when type_ is not 0, so ChatButton() is null on the
 * member's own profile and callers must check it.
 */
#include "DatingShowDetailFooterView.h"

#include <QPainter>

#include "Button.h"
#include "ImageNamed.h"

DatingShowDetailFooterView::DatingShowDetailFooterView(int type, QWidget *parent) : QWidget(parent), type_(type) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor::fromRgbF(0.95, 0.95, 0.95));
  setPalette(pal);
  DZButton_ = new ui::Button(QRect(0, 0, 80, 30), this);
  DZButton_->setBackgroundImage(ui::Image::named(QStringLiteral("zanyige")), ui::Button::State::Normal, 0, 0);
  if (type_ != 0) {
    ChatButton_ = new ui::Button(QRect(0, 0, 80, 30), this);
    ChatButton_->setBackgroundImage(ui::Image::named(QStringLiteral("dazhaohu")), ui::Button::State::Normal, 0, 0);
  }
}

DatingShowDetailFooterView *DatingShowDetailFooterView::initWithType(int type, QWidget *parent) {
  return new DatingShowDetailFooterView(type, parent);
}

void DatingShowDetailFooterView::resizeEvent(QResizeEvent *) {
  const double w = width();
  // The 80 by 30 buttons are centred at height 24. At width 320 a lone button starts at x 120, a
  // pair at 40 and 200, with the top at 9.
  DZButton_->move(QPointF((type_ == 0 ? w / 2 : w / 4) - 40, 24 - 15).toPoint());
  if (ChatButton_) ChatButton_->move(QPointF(w * 3 / 4 - 40, 24 - 15).toPoint());
}

void DatingShowDetailFooterView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  QColor line(Qt::gray);
  line.setAlphaF(0.4);
  p.fillRect(QRect(0, 0, width(), 1), line);
}
