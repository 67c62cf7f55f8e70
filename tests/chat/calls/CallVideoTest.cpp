// The video side of the call screen: the frame conversion and quarter turn,
// frames handed to the call only once it is accepted, buffers made again for
// a new size, the camera's absence, the tap on the bands and the hidden
// statistics panel, and a whole video call with the synthetic camera.
#include "CallScreenFixture.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "CallFrameConverter.h"
#include "CameraPicker.h"
#include "ImCallLive.h"
#include "ImVideoView.h"
#include "VideoCapture.h"
#include "AvatarLookup.h"
#include "HostConfig.h"
#include "ImSeedSession.h"
#include "Screenshots.h"

namespace {

// An NV12 frame in memory with row padding, as cameras deliver them.
class TestPixelBuffer : public VideoPixelBuffer {
 public:
  TestPixelBuffer(int w, int h, int pad) : w_(w), h_(h), stride_(w + pad), data_(size_t((w + pad) * h * 3 / 2), 0) {}
  bool lock() override { return lockable; }
  void unlock() override {}
  int width() const override { return w_; }
  int height() const override { return h_; }
  const uchar *baseAddressOfPlane(int p) const override { return data_.data() + (p == 0 ? 0 : size_t(stride_ * h_)); }
  int bytesPerRowOfPlane(int) const override { return stride_; }
  uchar &luma(int row, int col) { return data_[size_t(row * stride_ + col)]; }
  uchar &chroma(int row, int byte) { return data_[size_t(stride_ * h_ + row * stride_ + byte)]; }
  bool lockable = true;

 private:
  int w_, h_, stride_;
  std::vector<uchar> data_;
};

class CallVideo : public CallScreenSuite {
 protected:
  void TearDown() override {
    VideoCaptureDevice::setDevicesFactory({});
    CameraPicker::setCameraAvailableOverride(std::nullopt);
    CallScreenSuite::TearDown();
  }
  static ImCallSession videoCall(int phase) {
    ImCallSession s;
    s.callId = QStringLiteral("video-a");
    s.peer = QStringLiteral("1002417");
    s.callKind = ImCallType::Video;
    s.callPhase = phase;
    s.live = std::make_shared<ImCallLive>();
    s.live->phase = phase;
    return s;
  }
};

TEST(CallFrames, PlanarConversionAndQuarterTurn) {
  const int w = 352, h = 288;
  EXPECT_EQ(CallFrameConverter::planarBytes(w, h), 152064);
  TestPixelBuffer in(w, h, 32);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) in.luma(r, c) = uchar((r * 7 + c * 3) % 251);
  for (int r = 0; r < h / 2; ++r)
    for (int k = 0; k < w / 2; ++k) {
      in.chroma(r, 2 * k) = uchar((r + k) % 200);
      in.chroma(r, 2 * k + 1) = uchar(200 + (r * 3 + k) % 50);
    }
  std::vector<uchar> planar(152064), turned(152064);
  CallFrameConverter::nv12ToPlanar(in.baseAddressOfPlane(0), in.bytesPerRowOfPlane(0), in.baseAddressOfPlane(1),
                                   in.bytesPerRowOfPlane(1), w, h, planar.data());
  // Padding left out, chroma pairs split into the two planes.
  EXPECT_EQ(planar[size_t(5 * w + 9)], in.luma(5, 9));
  EXPECT_EQ(planar[size_t(w * h + 3 * (w / 2) + 4)], in.chroma(3, 8));
  EXPECT_EQ(planar[size_t(w * h * 5 / 4 + 3 * (w / 2) + 4)], in.chroma(3, 9));

  CallFrameConverter::turnPlanarClockwise(planar.data(), w, h, turned.data());
  // The top-left luma ends at the end of the first output row (288 bytes).
  EXPECT_EQ(turned[287], in.luma(0, 0));
  EXPECT_EQ(turned[0], in.luma(h - 1, 0));
  EXPECT_EQ(turned[size_t(w * h - 1)], in.luma(0, w - 1));
  for (int i : {0, 17, w - 1})
    for (int j : {0, 100, h - 1}) EXPECT_EQ(turned[size_t(i * h + j)], planar[size_t((h - 1 - j) * w + i)]) << i << "," << j;
  // Both chroma planes turn the same way at their own offsets.
  const int w2 = w / 2, h2 = h / 2;
  for (size_t base : {size_t(w * h), size_t(w * h * 5 / 4)})
    for (int i : {0, 50, w2 - 1})
      for (int j : {0, 70, h2 - 1})
        EXPECT_EQ(turned[base + size_t(i * h2 + j)], planar[base + size_t((h2 - 1 - j) * w2 + i)]) << base << ":" << i << "," << j;
}

TEST_F(CallVideo, FramesReachTheCallOnlyOnceAcceptedAndAnotherSizeRemakesTheBuffers) {
  VideoCaptureDevice::setDevicesFactory([] { return QList<std::shared_ptr<VideoCaptureDevice>>(); });
  ImCallSession s = videoCall(ImCallStatus::Ringing);
  CallViewController *vc = open(s, false);
  // No camera: the alert, and the call goes on without local video.
  EXPECT_EQ(ui::AlertView::visibleAlerts().value(0) ? ui::AlertView::visibleAlerts().value(0)->title() : QString(), "异常错误");
  EXPECT_EQ(vc->statusLabel()->text(), "视频通话连接中...");
  ShownAlerts::dismissAll();

  TestPixelBuffer small(352, 288, 0), large(640, 480, 16);
  vc->captureOutputDidOutputSampleBuffer(small);
  EXPECT_EQ(vc->framesPushed(), 0);
  s.live->phase = ImCallStatus::Accepted;
  vc->captureOutputDidOutputSampleBuffer(small);
  vc->captureOutputDidOutputSampleBuffer(large);
  vc->captureOutputDidOutputSampleBuffer(small);
  EXPECT_EQ(vc->framesPushed(), 3);
  small.lockable = false;  // a buffer that cannot be locked is dropped
  vc->captureOutputDidOutputSampleBuffer(small);
  EXPECT_EQ(vc->framesPushed(), 3);
}

TEST_F(CallVideo, CanVideoFollowsTheCameraAndAlertsWhenThereIsNone) {
  CameraPicker::setCameraAvailableOverride(true);
  EXPECT_TRUE(CallViewController::canVideo());
  EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
  CameraPicker::setCameraAvailableOverride(false);
  EXPECT_FALSE(CallViewController::canVideo());
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
  ui::AlertView *a = ui::AlertView::visibleAlerts().first();
  EXPECT_EQ(a->title(), "照相机不可用");
  EXPECT_EQ(a->message(), "请打开设置-隐私-照相机进行设置");
  EXPECT_EQ(a->buttonTitleAtIndex(0), "好的");
}

// Red over blue: which way up a picture is.
QImage redOverBlue() {
  QImage picture(352, 288, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  QPainter(&picture).fillRect(0, 0, 352, 144, Qt::red);
  return picture;
}
// The mean colour of a part of a picture.
QColor meanColour(const QImage &image, const QRect &part) {
  qint64 r = 0, g = 0, b = 0, n = 0;
  for (int y = part.top(); y <= part.bottom(); ++y)
    for (int x = part.left(); x <= part.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      r += c.red();
      g += c.green();
      b += c.blue();
      ++n;
    }
  return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}
bool reddish(const QColor &c) { return c.red() > 150 && c.blue() < 100; }
bool bluish(const QColor &c) { return c.blue() > 150 && c.red() < 100; }

TEST_F(CallVideo, VideoCallSendsCameraFramesShowsThePeerAndTheTapHidesTheBands) {
  // A desktop camera's frames are upright: they go out as taken, unturned.
  auto camera = std::make_shared<SyntheticCamera>(VideoCaptureDevice::Position::Front, redOverBlue());
  VideoCaptureDevice::setDevicesFactory([camera] {
    return QList<std::shared_ptr<VideoCaptureDevice>>{std::make_shared<SyntheticCamera>(VideoCaptureDevice::Position::Back),
                                                      camera};
  });
  Preferences::standard().setBool("showCallInfo", true);
  CallViewController *vc = callOut(ImCallType::Video);
  ASSERT_NE(vc->captureSession(), nullptr);
  EXPECT_TRUE(vc->captureSession()->isRunning());
  EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
  // Before the call is accepted the camera runs but nothing goes out.
  runCamera(vc, 15);
  EXPECT_GE(vc->captureSession()->framesDelivered(), 14);
  EXPECT_EQ(vc->framesPushed(), 0);
  EXPECT_GE(camera->framesMade(), 15);

  ImVideoView liView;
  li->callService().currentSession().setRemoteVideoView(&liView);
  ASSERT_FALSE(li->callService().answerCall(liCalls.sessions.last().callId).isError());
  ASSERT_TRUE(waitFor([&] { return vc->statusLabel()->text() == "视频通话连接成功"; }));
  // The statistics switch resets itself: the panel stays hidden.
  EXPECT_FALSE(vc->propertyView()->isVisibleTo(vc->view()));
  EXPECT_FALSE(Preferences::standard().boolForKey("showCallInfo"));
  runCamera(vc, 10);
  ASSERT_TRUE(waitFor([&] { return li->callService().counters().videoReceived >= 5; }));
  EXPECT_GE(vc->framesPushed(), 5);
  // Upright at the peer: the camera's 352 x 288 arrive as they were taken,
  // red above blue.
  EXPECT_EQ(li->callService().videoWidth(), 352);
  EXPECT_EQ(li->callService().videoHeight(), 288);
  const QImage seen = liView.lastFrame();
  ASSERT_EQ(seen.size(), QSize(352, 288));
  EXPECT_TRUE(reddish(meanColour(seen, QRect(20, 20, 300, 100)))) << meanColour(seen, QRect(20, 20, 300, 100)).name().toStdString();
  EXPECT_TRUE(bluish(meanColour(seen, QRect(20, 170, 300, 100)))) << meanColour(seen, QRect(20, 170, 300, 100)).name().toStdString();
  // Shown whole across the phone-shaped view, on black above and below.
  liView.resize(375, 667);
  const QImage shown = liView.grab().toImage();
  EXPECT_EQ(meanColour(shown, QRect(0, 0, 375, 100)), QColor(Qt::black));
  EXPECT_TRUE(reddish(meanColour(shown, QRect(20, 200, 335, 100))));
  EXPECT_TRUE(bluish(meanColour(shown, QRect(20, 370, 335, 100))));
  EXPECT_EQ(li->callService().videoLostPackets(), 0);
  // The member's own picture in the preview.
  EXPECT_FALSE(vc->captureSession()->lastPreviewImage().isNull());
  EXPECT_TRUE(vc->smallView()->isVisibleTo(vc->view()));
  EXPECT_EQ(vc->remoteView(), zhang->callService().currentSession().remoteVideoView());

  // A tap hides both bands and lowers the panel; a second brings them back.
  const int panelTop = vc->propertyView()->y();
  EXPECT_EQ(panelTop, vc->actionView()->y() - 90);
  vc->viewTapAction();
  EXPECT_FALSE(vc->topView()->isVisibleTo(vc->view()));
  EXPECT_FALSE(vc->actionView()->isVisibleTo(vc->view()));
  EXPECT_EQ(vc->propertyView()->y(), vc->view()->height() - 90);
  vc->viewTapAction();
  EXPECT_TRUE(vc->topView()->isVisibleTo(vc->view()));
  EXPECT_TRUE(vc->actionView()->isVisibleTo(vc->view()));
  EXPECT_EQ(vc->propertyView()->y(), panelTop);
  vc->_reloadPropertyData();  // the labels fill even while hidden
  EXPECT_TRUE(vc->propertyView()->findChildren<QLabel *>().value(0)->text().startsWith("call.videoSize"));

  // Hang-up hides the peer's picture and stops the camera.
  vc->hangupAction();
  ASSERT_TRUE(waitFor([&] { return liCalls.last() == "0:3"; }));
  ASSERT_TRUE(closed());
  EXPECT_FALSE(Preferences::standard().boolForKey("showCallInfo"));
}

// Both video ringing screens show the top band over the call background (the
// peer's picture is clear until a frame comes), and the name label turns
// from the peer's id to the looked-up name.
TEST_F(CallVideo, VideoRingingScreensShowStatusAvatarAndTheLookedUpName) {
  VideoCaptureDevice::setDevicesFactory([] {
    return QList<std::shared_ptr<VideoCaptureDevice>>{std::make_shared<SyntheticCamera>(VideoCaptureDevice::Position::Front)};
  });
  HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
  // Member records answer a signed-in member only.
  Preferences::standard().setObject(QStringLiteral("token"), imseed::apiToken(standin->httpPort(), imseed::kZhang));
  for (const bool incoming : {false, true}) {
    SCOPED_TRACE(incoming ? "incoming" : "outgoing");
    Preferences::standard().removeObject(QStringLiteral("userNameForCRUID"));
    AvatarLookup::forgetAnswers();  // each screen looks the name up itself
    ImCallSession s = videoCall(ImCallStatus::Ringing);
    s.peer = imseed::kLi.cruID;
    CallViewController *vc = open(s, incoming);
    EXPECT_EQ(vc->nameLabel()->text(), imseed::kLi.cruID);
    ASSERT_TRUE(waitFor([&] { return vc->nameLabel()->text() == QStringLiteral("李娜"); })) << vc->nameLabel()->text().toStdString();
    EXPECT_EQ(vc->statusLabel()->text(), incoming ? "等待接受中..." : "视频通话连接中...");
    QCoreApplication::processEvents();
    const QImage shot = vc->view()->grab().toImage();
    const int W = shot.width(), H = shot.height();
    // The dark call background, not a white sheet over it.
    EXPECT_LT(meanColour(shot, QRect(0, H / 2 - 50, W, 100)).lightness(), 128);
    EXPECT_LT(meanColour(shot, QRect(0, 0, W, 150)).lightness(), 160);
    EXPECT_TRUE(vc->topView()->isVisibleTo(vc->view()));
    Screenshots::keep(shot, incoming ? QStringLiteral("call-video-incoming-offscreen.png")
                                     : QStringLiteral("call-video-outgoing-offscreen.png"));
    delete screen.data();
    LoginManager::sharedManager()->setIsShow(false);
    ShownAlerts::dismissAll();
  }
  HostConfig::reset();
}

}  // namespace
