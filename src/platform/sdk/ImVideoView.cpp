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
  const QSize scaled = frame_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
  const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, frame_);
}
