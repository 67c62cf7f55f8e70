// The video side of the call screen: the peer's picture, the camera with its
// small preview, the frames handed to the call, the tap that hides the bands
// and the statistics panel (whose switch is always off).
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "CallFrameConverter.h"
#include "LiveText.h"
#include "CallViewController.h"
#include "ImCallService.h"
#include "ImVideoView.h"
#include "Preferences.h"

namespace callViewVideoFile {
// Taps on the screen (a release without a drag) as the tap recogniser.
class TapFilter : public QObject {
 public:
  TapFilter(QObject *parent, std::function<void()> onTap) : QObject(parent), onTap_(std::move(onTap)) {}
  // Returning false passes the event on, so the watched object still handles its own mouse
  // release.
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::MouseButtonRelease) onTap_();
    return false;
  }

 private:
  std::function<void()> onTap_;
};

// Two passes, so a front camera later in the list still wins over one with no side: [Unspecified,
// Front] gives Front. When neither kind is there the result is null, which _initializeCamera
// passes on to addInput.
std::shared_ptr<VideoCaptureDevice> frontCameraPreferred() {
  const auto devices = VideoCaptureDevice::devices();
  for (const auto &d : devices)
    if (d->position() == VideoCaptureDevice::Position::Front) return d;
  // A computer's camera has no side; it stands in for the front one.
  for (const auto &d : devices)
    if (d->position() == VideoCaptureDevice::Position::Unspecified) return d;
  return nullptr;
}
}  // namespace callViewVideoFile

// Builds the video views, the capture session and the statistics labels, but does not start the
// session. placeVideoViews comes after all of them because it lays out only what exists by then.
void CallViewController::_initializeCamera() {
  QWidget *root = view();
  _openGLView = new ImVideoView(root);
  _openGLView->setCapturePreset(QStringLiteral("352x288"));
  _openGLView->show();

  _smallView = new QWidget(root);
  _smallView->setStyleSheet(QStringLiteral("background: transparent; border-radius: 5px;"));
  _smallView->show();

  _session = std::make_unique<VideoCaptureSession>();
  _session->setSessionPreset(_openGLView->capturePreset());
  _session->beginConfiguration();
  QString reason;
  const std::shared_ptr<VideoCaptureDevice> camera = callViewVideoFile::frontCameraPreferred();
  // Set before the output is attached below, since the frame callback reads it on the camera's
  // queue without a lock. With no camera it is false.
  framesSideways_ = camera && camera->deliversSidewaysFrames();
  // A failure only raises the alert; setup goes on, so the views made further down exist with or
  // without a camera.
  if (!_session->addInput(camera, &reason)) {
    auto *alert = new ui::AlertView(QStringLiteral("异常错误"), reason, nullptr, QStringLiteral("好的"));
    alert->show();
  }
  _captureQueue = std::make_unique<Dispatch::SerialQueue>(QStringLiteral("callCaptureQueue"));
  // The session gets a raw pointer to the queue; the controller owns it, and stopCapture removes
  // the output but leaves the queue in place.
  _session->setVideoDataOutput(this, _captureQueue.get(), 1.0 / 15, true);
  _session->commitConfiguration();

  _smallCaptureLayer = new VideoPreviewLayer(_session.get(), _smallView);
  _smallCaptureLayer->show();

  _propertyView = new QWidget(root);
  _propertyView->setStyleSheet(QStringLiteral("background: transparent;"));
  QLabel **cells[3][2] = {{&_sizeLabel, &_timedelayLabel}, {&_framerateLabel, &_lostcntLabel},
                          {&_localBitrateLabel, &_remoteBitrateLabel}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 2; ++col) {
      auto *l = new QLabel(_propertyView);
      l->setStyleSheet(QStringLiteral("background: transparent; color: red;"));
      ui::markLiveText(l);  // the link's live measures
      *cells[row][col] = l;
    }
  _propertyView->setVisible(isShowCallInfo());
  placeVideoViews();
  tapRecognizer_ = new callViewVideoFile::TapFilter(this, [this]() { viewTapAction(); });
}

// Called on the camera's queue, so it works from captureSession_ and from buffers that belong to
// that queue. A frame runs through lock, planar copy, a turn if needed, push and unlock.
void CallViewController::captureOutputDidOutputSampleBuffer(VideoPixelBuffer &frame) {
  if (captureSession_.currentPhase() != ImCallStatus::Accepted) return;
  if (!frame.lock()) return;
  const int w = frame.width(), h = frame.height();
  // NV12 stores one colour pair for each 2 by 2 block of pixels, so only even sizes are converted.
  // Other frames are skipped but still unlocked below.
  if (w >= 2 && h >= 2 && w % 2 == 0 && h % 2 == 0) {
    if (w != bufferWidth_ || h != bufferHeight_) {
      // Made again for a new size; the same size reuses both buffers.
      _imageDataBuffer.assign(size_t(CallFrameConverter::planarBytes(w, h)), 0);
      turnedBuffer_.assign(framesSideways_ ? _imageDataBuffer.size() : 0, 0);
      bufferWidth_ = w;
      bufferHeight_ = h;
    }
    CallFrameConverter::nv12ToPlanar(frame.baseAddressOfPlane(0), frame.bytesPerRowOfPlane(0), frame.baseAddressOfPlane(1),
                                     frame.bytesPerRowOfPlane(1), w, h, _imageDataBuffer.data());
    if (framesSideways_) {
      CallFrameConverter::turnPlanarClockwise(_imageDataBuffer.data(), w, h, turnedBuffer_.data());
      callService().pushPreviewFrame(turnedBuffer_.data(), w, h);
    } else {
      callService().pushUprightPreviewFrame(_imageDataBuffer.data(), w, h);
    }
    ++framesPushed_;
  }
  frame.unlock();
}

void CallViewController::viewTapAction() {
  if (!_topView || !_actionView) return;
  _topView->setVisible(!_topView->isVisible());
  _actionView->setVisible(!_actionView->isVisible());
  placeVideoViews();
}

// The peer's picture fills the page; the camera's preview, in the page's
// shape, 80 points wide at the top right; the statistics over the buttons'
// band, or over the bottom edge while the bands are hidden.
void CallViewController::placeVideoViews() {
  const int W = view()->width(), H = view()->height();
  if (_openGLView) _openGLView->setGeometry(0, 0, W, H);
  if (_smallView && W > 0) {
    // The height keeps the page's shape: on a 400 by 800 page the preview is 80 by 160, with its
    // left edge at 310, which leaves 10 free on the right. The W > 0 test above prevents a
    // division by zero.
    const QRect small(0, 0, 80, int(80 * (double(H) / W)));
    _smallView->setGeometry(small.translated(W - 90, statusLabel_->geometry().bottom() + 1));
    _smallView->setMask(QRegion(small));
    if (_smallCaptureLayer) _smallCaptureLayer->setGeometry(small);
  }
  if (_propertyView) {
    // isHidden() tells whether the band itself was hidden, while isVisible() is false for every
    // widget until the page is shown.
    const int top = _actionView && !_actionView->isHidden() ? _actionView->y() - 90 : H - 90;
    _propertyView->setGeometry(10, top, W - 20, 90);
    const int colW = (_propertyView->width() - 20) / 2, rowH = _propertyView->height() / 3;
    QLabel *cells[3][2] = {{_sizeLabel, _timedelayLabel}, {_framerateLabel, _lostcntLabel},
                           {_localBitrateLabel, _remoteBitrateLabel}};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 2; ++col)
        if (cells[row][col]) cells[row][col]->setGeometry(col * colW, row * rowH, colW, rowH);
  }
}

// Writes false before it reads, so each call also overwrites a stored value.
bool CallViewController::isShowCallInfo() {
  Preferences::standard().setBool(QStringLiteral("showCallInfo"), false);
  return Preferences::standard().boolForKey(QStringLiteral("showCallInfo"));
}

void CallViewController::_reloadPropertyData() {
  // The six labels are made together in _initializeCamera, so this one stands for them all; before
  // that there is nothing to fill.
  if (!_sizeLabel) return;
  const ImCallService &s = callService();
  auto text = [](const char *key) { return QCoreApplication::translate("CallViewController", key); };
  _sizeLabel->setText(QStringLiteral("%1%2/%3").arg(text("call.videoSize")).arg(s.videoWidth()).arg(s.videoHeight()));
  _timedelayLabel->setText(text("call.videoTimedelay") + QString::number(s.videoDelay()));
  _framerateLabel->setText(text("call.videoFramerate") + QString::number(s.videoFrameRate()));
  _lostcntLabel->setText(text("call.videoLostcnt") + QString::number(s.videoLostPackets()));
  _localBitrateLabel->setText(text("call.videoLocalBitrate") + QString::number(s.localVideoBitrate()));
  _remoteBitrateLabel->setText(text("call.videoRemoteBitrate") + QString::number(s.remoteVideoBitrate()));
}

// The order matters: the preview layer was given a raw pointer to the session, so it is deleted
// before the session is. A second call does nothing, as the QPointers are null by then and the
// session test fails.
void CallViewController::stopCapture() {
  if (_session) {
    _session->stopRunning();  // no frame is in work after this
    _session->removeInput();
    _session->removeOutput();
  }
  delete _smallCaptureLayer.data();
  delete _smallView.data();
  _session.reset();
}
