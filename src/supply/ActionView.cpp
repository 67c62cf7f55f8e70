#include "ActionView.h"

#include <QLabel>

#include "SupplyPictureButton.h"
#include "SupplyViewKit.h"

ActionView::ActionView(const QRect &frame, QWidget *parent)
    : QWidget(parent), button_(new SupplyPictureButton(this)), sumLabel_(new QLabel(this)) {
  setGeometry(frame);
  const double w = frame.width(), h = frame.height();
  button_->setGeometry(0, 0, qRound(w / 4), qRound(h));
  connect(button_, &QPushButton::clicked, this, &ActionView::buttonPressed);
  sumLabel_->setGeometry(qRound(w / 3), 0, qRound(2 * w / 3), qRound(h));
  sumLabel_->setFont(SupplyViewKit::font(10 * SupplyViewKit::u()));
}

void ActionView::setImgName(const QString &name) {
  imgName_ = name;
  button_->setBackgroundNamed(name);
}

void ActionView::setSumString(const QString &text) {
  sumString_ = text;
  sumLabel_->setText(text);
}

void ActionView::buttonPressed() {
  if (delegate_) delegate_->buttonPressedWithTag(tag_);
}
