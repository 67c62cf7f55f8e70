#pragma once
// The full-screen page of one voice or video call with one peer, outgoing or
// incoming: it rings, offers answer, reject and hang-up, mute and speaker
// once accepted, counts the call clock, reacts to every status of its call
// with a status line and at the end a two-second hint, ends the call when a
// cellular call comes in, stores and posts its call texts
// ("insertCallMessage", an ImMessagePtr as the object value) and announces
// its closing ("callControllerClose"). Video calls add the camera, the peer's
// picture and the statistics panel (CallViewControllerVideo.cpp).
#include <QPointer>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "AlertView.h"
#include "AudioSession.h"
#include "BaseRootViewController.h"
#include "Dispatch.h"
#include "ImCallListener.h"
#include "ImVideoView.h"
#include "VideoCapture.h"

class ImCallService;
class QLabel;
class QPushButton;
class SoundFilePlayer;
class VideoCaptureSession;
class VideoPreviewLayer;
namespace ui {
class ImageView;
}

class CallViewController : public BaseRootViewController,
                           public ImCallListener,
                           public ui::AlertViewDelegate,
                           public VideoCaptureDelegate {
  Q_OBJECT
 public:
  static CallViewController *initWithSession(const ImCallSession &session, bool isIncoming);
  ~CallViewController() override;

  // The call service the screens use; the shared client's unless set (tests).
  static ImCallService &callService();
  static void setCallService(ImCallService *service);

  // Stores a call text to the peer (read, delivered) in the peer's
  // conversation and posts "insertCallMessage" with it.
  void _insertMessageWithStr(const QString &str);
  // Whether the camera may be used; alerts "照相机不可用" when not.
  static bool canVideo();
  // The call clock's text for n seconds: "00:9", "1:5", "1:0:0".
  static QString timeText(int seconds);

  void answerAction();
  void rejectAction();
  void hangupAction();
  void silenceAction();
  void speakerOutAction();

  void onCallStateChanged(const ImCallSession &session, int endReason, const ImError &error) override;
  void clickedButtonAtIndex(ui::AlertView *alert, int index) override;
  void captureOutputDidOutputSampleBuffer(VideoPixelBuffer &frame) override;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // Video (CallViewControllerVideo.cpp).
  void _initializeCamera();
  void viewTapAction();
  bool isShowCallInfo();
  void _reloadPropertyData();

  // What the member sees, for tests.
  QString chatter() const { return chatter_; }
  ImCallSession callSession() const { return _callSession; }
  bool isIncoming() const { return _isIncoming; }
  int timeLength() const { return _timeLength; }
  QString lastInsertMessageText() const { return lastInsertMessageText_; }
  QLabel *statusLabel() const { return statusLabel_; }
  QLabel *timeLabel() const { return _timeLabel; }
  QLabel *nameLabel() const { return _nameLabel; }
  ui::ImageView *headerImageView() const { return _headerImageView; }
  QWidget *topView() const { return _topView; }
  QWidget *actionView() const { return _actionView; }
  QPushButton *answerButton() const { return _answerButton; }
  QPushButton *rejectButton() const { return _rejectButton; }
  QPushButton *hangupButton() const { return _hangupButton; }
  QPushButton *silenceButton() const { return _silenceButton; }
  QPushButton *speakerOutButton() const { return _speakerOutButton; }
  QWidget *propertyView() const { return _propertyView; }
  ImVideoView *remoteView() const { return _openGLView; }
  QWidget *smallView() const { return _smallView; }
  VideoCaptureSession *captureSession() const { return _session.get(); }
  SoundFilePlayer *ringPlayer() const { return _ringPlayer.get(); }
  bool isClockRunning() const { return _timeTimer.isActive(); }
  bool isClosing() const { return closing_; }
  // Frames handed to the call so far (the camera's queue writes it).
  int framesPushed() const { return framesPushed_; }

 private:
  CallViewController(const ImCallSession &session, bool isIncoming);
  void buildViews();
  void placeVideoViews();
  void startRing();
  void stopRing();
  void startClock();
  void stopClock();
  void showAcceptedControls();
  void installCellularHandler();
  void _close();
  void stopCapture();
  QString endTextForReason(int reason) const;
  // The callee's call ended by the caller (gave up or timed out) before she
  // answered, rejected or hung up.
  bool isMissedCall(int reason) const;
  // The callee's note of a missed call, in the caller's name (left side).
  void insertMissedCallMessage();

  ImCallSession _callSession;
  ImCallSession captureSession_;  // read on the camera's queue; kept until capture stops
  bool _isIncoming = false;
  // The member answered, rejected or hung up on this screen.
  bool actedHere_ = false;
  // When 接受 was clicked: 结束通话 comes up in its place, and the second
  // click of a double click landing on it is no hang-up.
  double answeredAt_ = -1e18;
  QString chatter_;
  int _timeLength = 0;
  RepeatingTimer _timeTimer;
  std::unique_ptr<SoundFilePlayer> _ringPlayer;
  std::optional<AudioSession::Category> _audioCategory;
  QString lastInsertMessageText_;
  bool closing_ = false;

  QLabel *statusLabel_ = nullptr;
  QLabel *_timeLabel = nullptr;
  QLabel *_nameLabel = nullptr;
  ui::ImageView *_headerImageView = nullptr;
  // The grey ring over the avatar's edge.
  QLabel *headerRing_ = nullptr;
  QLabel *background_ = nullptr;
  QWidget *_topView = nullptr;
  QWidget *_actionView = nullptr;
  QPushButton *_silenceButton = nullptr;
  QLabel *_silenceLabel = nullptr;
  QPushButton *_speakerOutButton = nullptr;
  QLabel *_speakerOutLabel = nullptr;
  QPushButton *_answerButton = nullptr;
  QPushButton *_rejectButton = nullptr;
  QPushButton *_hangupButton = nullptr;
  QPointer<ui::AlertView> failAlert_;

  // Video.
  QPointer<ImVideoView> _openGLView;
  QPointer<QWidget> _smallView;
  QPointer<VideoPreviewLayer> _smallCaptureLayer;
  std::unique_ptr<VideoCaptureSession> _session;
  std::unique_ptr<Dispatch::SerialQueue> _captureQueue;
  QObject *tapRecognizer_ = nullptr;
  QPointer<QWidget> _propertyView;
  QLabel *_sizeLabel = nullptr, *_timedelayLabel = nullptr, *_framerateLabel = nullptr, *_lostcntLabel = nullptr,
         *_localBitrateLabel = nullptr, *_remoteBitrateLabel = nullptr;
  RepeatingTimer _propertyTimer;
  // The camera's queue only: the planar frame and its turned copy, made again
  // when the frame size changes.
  std::vector<uchar> _imageDataBuffer, turnedBuffer_;
  int bufferWidth_ = 0, bufferHeight_ = 0;
  bool framesSideways_ = false;  // the camera's frames need the quarter turn
  std::atomic<int> framesPushed_{0};
};
