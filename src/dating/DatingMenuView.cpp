/*
 * A click passes the button's index to choose(), which recolours the three titles and then calls
 * the delegate method for that index. Title 0 starts out pink without the delegate being told, so
 * the list has to begin with that choice by itself. No chosen index is stored: the colour in each
 * button's palette is the only record of it, and titleColour() reads it back.
 */
#include "DatingMenuView.h"

#include <QPushButton>

const QColor DatingMenuView::kChosenColour(255, 64, 129);
const QColor DatingMenuView::kOtherColour(Qt::darkGray);

DatingMenuView::DatingMenuView(QWidget *parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  const char *titles[3] = {"最新", "推荐", "筛选"};
  for (int i = 0; i < 3; ++i) {
    auto *b = new QPushButton(QString::fromUtf8(titles[i]), this);
    b->setFlat(true);
    b->resize(60, 20);
    connect(b, &QPushButton::clicked, this, [this, i] { choose(i); });
    buttons_[i] = b;
  }
  for (int i = 0; i < 3; ++i) {
    QPalette p = buttons_[i]->palette();
    p.setColor(QPalette::ButtonText, i == 0 ? kChosenColour : kOtherColour);
    buttons_[i]->setPalette(p);
  }
}

DatingMenuView *DatingMenuView::initWithFrame(const QRect &frame, QWidget *parent) {
  auto *menu = new DatingMenuView(parent);
  menu->setGeometry(frame);
  return menu;
}

QColor DatingMenuView::titleColour(const QPushButton *button) { return button->palette().color(QPalette::ButtonText); }

void DatingMenuView::resizeEvent(QResizeEvent *) {
  // The buttons are 60 by 20 and centred on the sixths of the width, at height 20. At width 320
  // the centres are 53.3, 160 and 266.7, so the left edges round to 23, 130 and 237, with the top
  // at 10.
  const double w = width();
  const double centres[3] = {w / 6, w / 2, w * 5 / 6};
  for (int i = 0; i < 3; ++i) buttons_[i]->move(QPointF(centres[i] - 30, 20 - 10).toPoint());
}

void DatingMenuView::choose(int index) {
  for (int i = 0; i < 3; ++i) {
    QPalette p = buttons_[i]->palette();
    p.setColor(QPalette::ButtonText, i == index ? kChosenColour : kOtherColour);
    buttons_[i]->setPalette(p);
  }
  if (!delegate_) return;
  switch (index) {
    case 0:
      if (delegate_->respondsToMostNewButtonClicked()) delegate_->mostNewButtonClicked();
      break;
    case 1:
      if (delegate_->respondsToReconmendButtonClicked()) delegate_->reconmendButtonClicked();
      break;
    default:
      if (delegate_->respondsToScreeningButtonCLicked()) delegate_->screeningButtonCLicked();
      break;
  }
}
