#include "ImVideoView.h"

#include <QPainter>

ImVideoView::ImVideoView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

void ImVideoView::showFrame(const QImage &frame) {
  if (frame.isNull()) return;
  frame_ = frame;
  ++framesShown_;
  update();
}

void ImVideoView::paintEvent(QPaintEvent *) {
  if (frame_.isNull()) return;
  QPainter p(this);
  // A picture that lies the way the view does fills it (its sides cut); one
  // across it (a desktop camera's landscape in a phone-shaped view) shows
  // whole on black, rather than blown up to a middle strip.
  const bool across = (frame_.width() > frame_.height()) != (width() > height());
  if (across) p.fillRect(rect(), Qt::black);
  const QSize scaled = frame_.size().scaled(size(), across ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
  const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, frame_);
}
