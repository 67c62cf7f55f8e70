/*
 * Shows a round picture button over a caption and reports a press to the delegate by title.
 * initWithImage makes both parts, so setSide may only be called on a view built through it.
 */
#include "CicleButtonView.h"

#include <QLabel>

#include "CicleButtonViewDelegate.h"
#include "RoundImageButton.h"

CicleButtonView::CicleButtonView(QWidget *parent) : QWidget(parent) {}

CicleButtonView *CicleButtonView::initWithImage(const QImage &image, const QString &title, QWidget *parent) {
  auto *v = new CicleButtonView(parent);
  v->button_ = new RoundImageButton(v);
  v->button_->setBackgroundImage(image);
  // Half the 60-point picture, which makes it a circle.
  v->button_->setCornerRadius(30);
  connect(v->button_, &QPushButton::clicked, v, &CicleButtonView::buttonPressed);

  v->label_ = new QLabel(v);
  v->label_->setAlignment(Qt::AlignCenter);
  QFont f = v->label_->font();
  f.setPixelSize(14);
  v->label_->setFont(f);
  QPalette pal = v->label_->palette();
  pal.setColor(QPalette::WindowText, QColor(128, 128, 128));
  v->label_->setPalette(pal);
  v->setTitle(title);
  // The designed side; the ring gives it the side it lays out with.
  v->setSide(80);
  return v;
}

void CicleButtonView::setSide(double side) {
  // Designed 80 points wide: a 60-point picture over a 20-point caption.
  const double k = side / 80;
  resize(QSizeF(side, side).toSize());
  // At side 120, k is 1.5: a 90-point picture at x 15, then a 30-point caption.
  button_->setGeometry(QRectF(10 * k, 0, 60 * k, 60 * k).toRect());
  label_->setGeometry(QRectF(0, 60 * k, 80 * k, 20 * k).toRect());
}

void CicleButtonView::setTitle(const QString &title) {
  title_ = title;
  if (label_) label_->setText(title);
}

void CicleButtonView::buttonPressed() {
  // The title alone tells the delegate which button was pressed, so titles should differ.
  if (delegate_) delegate_->cicleButtonPressedWithTitle(title_);
}
