/*
 * Frames the face picker with a narrow margin and hands its events to a delegate. Picking and
 * deleting arrive there through the same call, told apart by its flag.
 */
#include "DXFaceView.h"

namespace {
constexpr int kDXFaceInset = 5;
}  // namespace

DXFaceView::DXFaceView(const QRect &frame, QWidget *parent)
    : QWidget(parent),
      facial_(new FacialView(QRect(kDXFaceInset, kDXFaceInset, frame.width() - 2 * kDXFaceInset,
                                   frame.height() - 2 * kDXFaceInset),
                             this)) {
  setGeometry(frame);
  facial_->setDelegate(this);
}

bool DXFaceView::stringIsFace(const QString &string) const { return facial_->faces().contains(string); }

void DXFaceView::selectedFacialView(const QString &str) {
  if (delegate_) delegate_->selectedFacialView(str, false);
}

void DXFaceView::deleteSelected(const QString &str) {
  if (delegate_) delegate_->selectedFacialView(str, true);
}

void DXFaceView::sendFace() {
  if (delegate_) delegate_->sendFace();
}

void DXFaceView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // Repeats the constructor's margin: 320 by 200 leaves 310 by 190 for the picker.
  facial_->setGeometry(rect().adjusted(kDXFaceInset, kDXFaceInset, -kDXFaceInset, -kDXFaceInset));
}
