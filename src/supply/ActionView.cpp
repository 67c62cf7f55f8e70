/*
 * Draws a picture with a count beside it and reports a tap on either to the delegate, through
 * buttonPressed(), with the view's tag_ and not buttonTag_.
 */
#include "ActionView.h"

#include <QLabel>
#include <QMouseEvent>

#include "SupplyPictureButton.h"
#include "SupplyViewKit.h"

ActionView::ActionView(const QRect &frame, QWidget *parent)
    : QWidget(parent), button_(new SupplyPictureButton(this)), sumLabel_(new QLabel(this)) {
  connect(button_, &QPushButton::clicked, this, &ActionView::buttonPressed);
  setGeometry(frame);
  // Qt holds back the resize event of a widget that is not shown yet, so the parts are placed here
  // as well as in resizeEvent().
  layoutParts();
  sumLabel_->setTextFormat(Qt::PlainText);
  // The count beside the picture is part of the control: a tap there counts too.
  sumLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setCursor(Qt::PointingHandCursor);
}

void ActionView::setSumFontSize(double size) { sumLabel_->setFont(SupplyViewKit::font(size)); }

void ActionView::resizeEvent(QResizeEvent *) { layoutParts(); }

void ActionView::layoutParts() {
  // The picture in the left quarter, the count from a third of the way.
  const double w = width(), h = height();
  // For a width of 60 the picture takes 0 to 15 and the count 20 to 60.
  button_->setGeometry(0, 0, qRound(w / 4), qRound(h));
  sumLabel_->setGeometry(qRound(w / 3), 0, qRound(2 * w / 3), qRound(h));
}

void ActionView::mousePressEvent(QMouseEvent *event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void ActionView::mouseReleaseEvent(QMouseEvent *event) {
  // Counts only if the left button went down on this view and comes up inside it, so dragging off
  // cancels the tap.
  const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (tap) buttonPressed();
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
