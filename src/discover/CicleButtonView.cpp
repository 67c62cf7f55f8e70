#include "CicleButtonView.h"

#include <QLabel>

#include "CicleButtonViewDelegate.h"
#include "FitScreen.h"
#include "RoundImageButton.h"

CicleButtonView::CicleButtonView(QWidget *parent) : QWidget(parent) {}

CicleButtonView *CicleButtonView::initWithImage(const QImage &image, const QString &title, QWidget *parent) {
  auto *v = new CicleButtonView(parent);
  v->resize(FitScreen::frameFromIphone5Frame(QRectF(0, 0, 80, 80)).size().toSize());

  v->button_ = new RoundImageButton(v);
  v->button_->setGeometry(FitScreen::frameFromIphone5Frame(QRectF(10, 0, 60, 60)).toRect());
  v->button_->setBackgroundImage(image);
  v->button_->setCornerRadius(30);
  connect(v->button_, &QPushButton::clicked, v, &CicleButtonView::buttonPressed);

  v->label_ = new QLabel(v);
  v->label_->setGeometry(FitScreen::frameFromIphone5Frame(QRectF(0, 60, 80, 20)).toRect());
  v->label_->setAlignment(Qt::AlignCenter);
  QFont f = v->label_->font();
  f.setPixelSize(14);
  v->label_->setFont(f);
  QPalette pal = v->label_->palette();
  pal.setColor(QPalette::WindowText, QColor(128, 128, 128));
  v->label_->setPalette(pal);
  v->setTitle(title);
  return v;
}

void CicleButtonView::setTitle(const QString &title) {
  title_ = title;
  if (label_) label_->setText(title);
}

void CicleButtonView::buttonPressed() {
  if (delegate_) delegate_->cicleButtonPressedWithTitle(title_);
}
