/*
 * Runs one voice or video call from ringing to closing. The screen listens to the call service,
 * whose state events move the labels, buttons, ring and clock. Answering, rejecting and hanging up
 * send a request; the connected or ended state is shown when the event comes back, though a failed
 * reject or hang-up closes at once. The counted seconds and actedHere_ choose the end text that
 * goes into the chat. The ways out meet in _close, which drops the session first and leaves
 * dismissal to a later turn of the main queue.
 */
#include "CallViewController.h"
#include "LiveText.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "CallCenter.h"
#include "Clock.h"
#include "ImCallService.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImMessage.h"
#include "ImVideoView.h"
#include "ImageNamed.h"
#include "LoginManager.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "Preferences.h"
#include "SoundFilePlayer.h"
#include "CameraPicker.h"
#include "ImageView.h"
#include "UIImageViewHeadImage.h"
#include "UILabelPrase.h"
#include "VideoCapture.h"

namespace callViewFile {
// The callee's side of a call the caller gave up on before she answered.
const QString kMissedCallText = QStringLiteral("未接来电");
// Returns a reference to the pointer itself, so setCallService can assign through it; null means
// the client's own service is used.
ImCallService *&serviceOverride() {
  static ImCallService *s = nullptr;
  return s;
}
// One cellular observer for the process; each new call screen replaces it,
// and the previous screen's handler goes with it.
std::unique_ptr<CallCenter> &cellularObserver() {
  static std::unique_ptr<CallCenter> c;
  return c;
}
QPushButton *makeCallButton(QWidget *parent, const QString &title, const QString &colour) {
  auto *b = new QPushButton(title, parent);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 5px; font-size: 15px; }").arg(colour));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}
QPushButton *makeToggle(QWidget *parent, const QString &image, const QString &selected) {
  auto *b = new QPushButton(parent);
  b->setCheckable(true);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  // Holds both pictures, and Qt picks one by the checked state, so setChecked alone changes the
  // look.
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(ui::Image::named(image, QSize(80, 80))), QIcon::Normal, QIcon::Off);
  icon.addPixmap(QPixmap::fromImage(ui::Image::named(selected, QSize(80, 80))), QIcon::Normal, QIcon::On);
  b->setIcon(icon);
  b->setIconSize(QSize(40, 40));
  return b;
}
QLabel *makeCallLabel(QWidget *parent, int fontSize, const QString &text = QString()) {
  auto *l = new QLabel(text, parent);
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
  QFont f = l->font();
  f.setPixelSize(fontSize);
  l->setFont(f);
  return l;
}
}  // namespace callViewFile

// Looked up anew at each use. A screen attaches and detaches itself through this lookup, so the
// override has to stay the same for as long as the screen lives.
ImCallService &CallViewController::callService() {
  if (callViewFile::serviceOverride()) return *callViewFile::serviceOverride();
  return ImClient::shared().callService();
}

void CallViewController::setCallService(ImCallService *service) { callViewFile::serviceOverride() = service; }

CallViewController *CallViewController::initWithSession(const ImCallSession &session, bool isIncoming) {
  return new CallViewController(session, isIncoming);
}

CallViewController::CallViewController(const ImCallSession &session, bool isIncoming)
    : _callSession(session), captureSession_(session), _isIncoming(isIncoming), chatter_(session.peer) {
  _timeLength = 0;
  // Attached again so events arrive once, on the main queue.
  callService().detachListener(this);
  callService().attachListener(this);
  installCellularHandler();
}

// A screen can be destroyed without _close having run, so what it started is stopped here again
// and the service loses its pointer to it.
CallViewController::~CallViewController() {
  stopCapture();
  stopRing();
  _ringPlayer.reset();
  _timeTimer.stop();
  _propertyTimer.stop();
  delete _smallCaptureLayer.data();
  callService().detachListener(this);
}

void CallViewController::installCellularHandler() {
  auto &observer = callViewFile::cellularObserver();
  observer = std::make_unique<CallCenter>();
  // The observer belongs to the process and can outlive the screen; the guarded pointer then turns
  // null and the handler returns.
  QPointer<CallViewController> self(this);
  // Handled on the main queue, so closing never races the screen's own work.
  observer->setCallEventHandler([self](CallCenter::CallState state) {
    if (!self || state != CallCenter::CallState::Incoming || self->closing_) return;
    self->stopClock();
    self->stopRing();
    // The call is ended before _close, which drops the session and with it the id needed here.
    if (!self->_callSession.isNull()) callService().endCall(self->_callSession.callId, ImCallEndReason::Hangup);
    self->_close();
  });
}

QString CallViewController::timeText(int n) {
  // The parts are not padded: 3725 seconds give h 1, m 2, s 5 and the text "1:2:5"; 75 give "1:15"
  // and 42 give "00:42".
  const int h = n / 3600, r = n % 3600, m = r / 60, s = r % 60;
  if (n >= 3600) return QStringLiteral("%1:%2:%3").arg(h).arg(m).arg(s);
  if (r >= 60) return QStringLiteral("%1:%2").arg(m).arg(s);
  return QStringLiteral("00:%1").arg(s);
}

bool CallViewController::canVideo() {
  // Camera access stands for the authorisation: a machine without a camera
  // answers as a phone whose member refused it.
  if (CameraPicker::isSourceTypeAvailable(CameraPicker::SourceType::Camera)) return true;
  // Asking has a visible effect: a refusal puts up this alert. It has no delegate, so pressing its
  // button does not reach clickedButtonAtIndex.
  auto *alert = new ui::AlertView(QStringLiteral("照相机不可用"), QStringLiteral("请打开设置-隐私-照相机进行设置"), nullptr,
                                  QStringLiteral("好的"));
  alert->show();
  return false;
}

void CallViewController::_insertMessageWithStr(const QString &str) {
  // Once _close has dropped the session, the peer's name is still known from chatter_.
  ImMessagePtr m = ImMessage::create(_callSession.isNull() ? chatter_ : _callSession.peer,
                                     {ImMessageBody::createWith(ImTextContent::create(str))});
  // The text is a local note that is never sent, so its read and delivered states are set by hand.
  m->setRead(true);
  m->setSendPhase(ImSendState::Delivered);
  // Stored here, once, in the peer's conversation, whether or not a chat with
  // the peer is open; chat screens only show it (storing it again by its id
  // changes nothing).
  callService().chatService().insertLocalMessage(m);
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("insertCallMessage"), QVariant::fromValue(m));
}

void CallViewController::insertMissedCallMessage() {
  const QString me = callService().chatService().currentLogin().value(QStringLiteral("username")).toString();
  // The peer is the sender and the signed-in account the receiver, the reverse of the other call
  // texts. It is also not marked read here, as those are.
  ImMessagePtr m = ImMessage::createLocalFromPeer(chatter_, me, {ImMessageBody::createWith(ImTextContent::create(callViewFile::kMissedCallText))});
  callService().chatService().insertLocalMessage(m);
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("insertCallMessage"), QVariant::fromValue(m));
}

void CallViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  startRing();
  buildViews();
  // The account first; the looked-up name replaces it when it comes.
  UILabelPrase::setTextWithUsername(_nameLabel, chatter_);
  if (_nameLabel->text().isEmpty()) _nameLabel->setText(chatter_);
  UIImageViewHeadImage::imageWithUsername(_headerImageView, chatter_, ui::Image::named(QStringLiteral("moren")));
  if (_callSession.callKind == ImCallType::Video) {
    _initializeCamera();
    // The camera setup may leave no capture session; the call then goes on without one.
    if (_session) _session->startRunning();
    view()->installEventFilter(tapRecognizer_);
    // Raised after the camera setup, so the name and the buttons stay above the pictures.
    _topView->raise();
    _actionView->raise();
    _callSession.setRemoteVideoView(_openGLView);
  }
  if (_isIncoming) {
    statusLabel_->setText(QStringLiteral("等待接受中..."));
    // A ringing call offers only the choice to take or refuse it; the caller can only hang up. The
    // sound toggles wait for showAcceptedControls.
    _answerButton->show();
    _rejectButton->show();
  } else {
    statusLabel_->setText(_callSession.callKind == ImCallType::Video ? QStringLiteral("视频通话连接中...")
                                                                      : QStringLiteral("语音通话连接中..."));
    _hangupButton->show();
  }
}

void CallViewController::buildViews() {
  if (navigationController()) navigationController()->setNavigationBarHidden(true);
  QWidget *root = view();
  // White under the picture, set on the view alone: a style sheet would pass
  // it down to the peer's picture, which would then cover the bands in white.
  root->setAutoFillBackground(true);
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, Qt::white);
  root->setPalette(palette);
  background_ = new QLabel(root);
  background_->setScaledContents(true);
  background_->setPixmap(QPixmap::fromImage(ui::Image::named(QStringLiteral("callBg.png"))));

  _topView = new QWidget(root);
  _topView->setStyleSheet(QStringLiteral("background: transparent;"));
  statusLabel_ = callViewFile::makeCallLabel(_topView, 15);
  _timeLabel = callViewFile::makeCallLabel(_topView, 12);
  ui::markLiveText(_timeLabel);  // the call's running clock
  // Round and smooth: the picture clipped by an antialiased circle (a mask
  // would cut it to a jagged polygon), the ring painted over its edge.
  _headerImageView = new ui::ImageView(_topView);
  _headerImageView->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  // Half the 60 point side given in viewDidLayoutSubviews, which makes a circle. The ring's border
  // radius repeats it, so the three numbers change together.
  _headerImageView->setCornerRadius(30);
  headerRing_ = new QLabel(_topView);
  // The ring covers the picture, so clicks have to pass through it.
  headerRing_->setAttribute(Qt::WA_TransparentForMouseEvents);
  headerRing_->setStyleSheet(
      QStringLiteral("background: transparent; border: 2px solid rgba(128,128,128,128); border-radius: 30px;"));
  _nameLabel = callViewFile::makeCallLabel(_topView, 14);

  _actionView = new QWidget(root);
  _actionView->setStyleSheet(QStringLiteral("background: transparent;"));
  _silenceButton = callViewFile::makeToggle(_actionView, QStringLiteral("call_silence"), QStringLiteral("call_silence_h"));
  _silenceLabel = callViewFile::makeCallLabel(_actionView, 13, QStringLiteral("麦克风"));
  _speakerOutButton = callViewFile::makeToggle(_actionView, QStringLiteral("call_out"), QStringLiteral("call_out_h"));
  _speakerOutLabel = callViewFile::makeCallLabel(_actionView, 13, QStringLiteral("免提"));
  _rejectButton = callViewFile::makeCallButton(_actionView, QStringLiteral("拒绝"), QStringLiteral("rgb(191,48,49)"));
  _answerButton = callViewFile::makeCallButton(_actionView, QStringLiteral("接受"), QStringLiteral("rgb(32,225,60)"));
  _hangupButton = callViewFile::makeCallButton(_actionView, QStringLiteral("结束通话"), QStringLiteral("rgb(191,48,49)"));
  for (QWidget *w : std::initializer_list<QWidget *>{_silenceButton, _silenceLabel, _speakerOutButton, _speakerOutLabel,
                                                     _rejectButton, _answerButton, _hangupButton})
    w->hide();  // each enters the band when its state comes
  connect(_answerButton, &QPushButton::clicked, this, [this] {
    // Kept for the hang-up button, which takes the place of this one once the call is accepted.
    answeredAt_ = Clock::instance().now();
    answerAction();
  });
  connect(_rejectButton, &QPushButton::clicked, this, &CallViewController::rejectAction);
  connect(_hangupButton, &QPushButton::clicked, this, [this] {
    // At a width of 400 the answer button spans 250 to 350 and the hang-up button 100 to 300, so
    // the second click of a double click on answer could end the call. The interval is in
    // milliseconds and the clock in seconds: 400 becomes 0.4.
    if (Clock::instance().now() - answeredAt_ < QApplication::doubleClickInterval() / 1000.0) return;
    hangupAction();
  });
  // The toggles flip their own state in the actions, as the phone's buttons do.
  connect(_silenceButton, &QPushButton::clicked, this, [this](bool) {
    // Qt has already flipped a checkable button when clicked arrives. Flipping it back gives the
    // action the state from before the click: off turns on, back to off here, and on again in
    // silenceAction.
    _silenceButton->setChecked(!_silenceButton->isChecked());
    silenceAction();
  });
  connect(_speakerOutButton, &QPushButton::clicked, this, [this](bool) {
    _speakerOutButton->setChecked(!_speakerOutButton->isChecked());
    speakerOutAction();
  });
}

// The caller's band at the top, the buttons' band on the bottom edge, each
// half of the page holding one button of a pair, at the page's size now.
void CallViewController::viewDidLayoutSubviews() {
  // A layout may come before buildViews has made the views; there is nothing to place then.
  if (!_actionView) return;
  const int W = view()->width();
  const int H = view()->height();
  // At a width of 400 each half is 200, so the 40 wide toggles start at 80 and 280.
  const int S = W / 2;
  background_->setGeometry(0, 0, W, H);
  _topView->setGeometry(0, 0, W, 150);
  statusLabel_->setGeometry(10, 20, W - 20, 20);
  _timeLabel->setGeometry(0, 40, W, 15);
  _headerImageView->setGeometry((W - 60) / 2, 60, 60, 60);
  headerRing_->setGeometry(_headerImageView->geometry());
  _nameLabel->setGeometry(0, 125, W, 20);

  _actionView->setGeometry(0, H - 180, W, 180);
  _silenceButton->setGeometry((S - 40) / 2, 20, 40, 40);
  _silenceLabel->setGeometry(30, 65, S - 60, 20);
  _speakerOutButton->setGeometry(S + (S - 40) / 2, 20, 40, 40);
  _speakerOutLabel->setGeometry(S + 30, 65, S - 60, 20);
  // The labels end at 85 and a gap of 30 gives 115. The 40 high buttons then end at 155, inside
  // the band of 180.
  const int top = 65 + 20 + 30;
  _rejectButton->setGeometry((S - 100) / 2, top, 100, 40);
  _answerButton->setGeometry(S + (S - 100) / 2, top, 100, 40);
  _hangupButton->setGeometry((W - 200) / 2, top, 200, 40);
  placeVideoViews();
}

void CallViewController::startRing() {
  // Silences an earlier player before its replacement below.
  stopRing();
  ui::Image::initResources();  // the ring is a resource of the app
  _ringPlayer = std::make_unique<SoundFilePlayer>(QStringLiteral(":/sounds/callRing.mp3"));
  _ringPlayer->setVolume(1.0);
  _ringPlayer->setNumberOfLoops(-1);
  // If the sound cannot be prepared the call goes on without a ring.
  if (_ringPlayer->prepareToPlay()) _ringPlayer->play();
}

void CallViewController::stopRing() {
  if (_ringPlayer) _ringPlayer->stop();
}

void CallViewController::startClock() {
  // Zero also means "never connected" to isMissedCall and endTextForReason, and it stays zero
  // until the first full second has passed.
  _timeLength = 0;
  _timeTimer.start(1.0, [this]() {
    ++_timeLength;
    if (_timeLabel) _timeLabel->setText(timeText(_timeLength));
  });
}

// Leaves _timeLength as it is: hangupAction stops the clock before the ended event arrives, and
// the end text still depends on whether the call ran.
void CallViewController::stopClock() { _timeTimer.stop(); }

// Missed means that the call rang in, no button was pressed here, no second was counted, and the
// caller hung up or timed out. Pressing reject sets actedHere_, so the same reasons no longer
// count as missed.
bool CallViewController::isMissedCall(int reason) const {
  return _isIncoming && !actedHere_ && _timeLength == 0 &&
         (reason == ImCallEndReason::NoResponse || reason == ImCallEndReason::Hangup);
}

QString CallViewController::endTextForReason(int reason) const {
  if (isMissedCall(reason)) return callViewFile::kMissedCallText;
  // A hang-up after 42 seconds reads "通话结束"; the same reason at zero seconds on the caller's side
  // falls through to "取消通话".
  if (_timeLength != 0) return QStringLiteral("通话结束");
  switch (reason) {
    case ImCallEndReason::Offline: return QStringLiteral("对方不在线");
    // The caller's time-out: on the callee's side the caller gave up calling.
    case ImCallEndReason::NoResponse: return _isIncoming ? QStringLiteral("取消通话") : QStringLiteral("对方无回应");
    case ImCallEndReason::Hangup: return QStringLiteral("取消通话");
    case ImCallEndReason::Busy: return QStringLiteral("对方正忙");
    case ImCallEndReason::Failure: return QStringLiteral("通话失败");
    default: return QStringLiteral("通话结束");
  }
}

void CallViewController::onCallStateChanged(const ImCallSession &session, int endReason, const ImError &error) {
  // After closing began the call is dropped, so late events find no match.
  if (_callSession.isNull() || session.callId != _callSession.callId) return;
  hideHud();
  stopRing();
  if (error.isError()) {
    statusLabel_->setText(QStringLiteral("连接失败"));
    _insertMessageWithStr(QStringLiteral("连接失败"));
    lastInsertMessageText_ = QStringLiteral("连接失败");
    auto *alert = new ui::AlertView(QStringLiteral("通话失败"), QStringLiteral("对方不在线"), this, QStringLiteral("好"));
    // The mark by which clickedButtonAtIndex knows this alert from others.
    alert->setProperty("tag", 100);
    failAlert_ = alert;
    alert->show();
    // The screen and its session stay until the alert is answered; clickedButtonAtIndex then ends
    // the call and closes.
    return;
  }
  if (session.callPhase == ImCallStatus::Disconnected) {
    stopClock();
    statusLabel_->setText(QStringLiteral("通话结束"));
    const QString endText = endTextForReason(endReason);
    // The result goes into the chat whenever it differs from the last call
    // text of this screen (none counts as different).
    if (endText != lastInsertMessageText_) {
      // A missed call is the caller's doing: it shows on her side of the chat.
      if (isMissedCall(endReason))
        insertMissedCallMessage();
      else
        _insertMessageWithStr(endText);
      lastInsertMessageText_ = endText;
    }
    showHint(endText);
    _close();
    return;
  }
  if (session.callPhase == ImCallStatus::Accepted) {
    statusLabel_->setText(_callSession.callKind == ImCallType::Video ? QStringLiteral("视频通话连接成功")
                                                                      : QStringLiteral("语音通话连接成功"));
    // Starts from zero, so the time shown counts from acceptance and leaves out the ringing.
    startClock();
    showAcceptedControls();
    if (_callSession.callKind == ImCallType::Video && isShowCallInfo()) {
      // Read once right away, since the timer's first turn comes only after two seconds. Hanging
      // up or closing stops it.
      _reloadPropertyData();
      _propertyTimer.start(2.0, [this]() { _reloadPropertyData(); });
    }
  }
}

void CallViewController::showAcceptedControls() {
  // Only the callee has buttons to swap; the caller has shown the hang-up button since the view
  // loaded.
  if (_isIncoming) {
    _answerButton->hide();
    _rejectButton->hide();
    _hangupButton->show();
  }
  for (QWidget *w : std::initializer_list<QWidget *>{_silenceButton, _silenceLabel, _speakerOutButton, _speakerOutLabel}) w->show();
}

void CallViewController::clickedButtonAtIndex(ui::AlertView *alert, int) {
  if (!alert || alert->property("tag").toInt() != 100) return;
  // Ended while the id is still at hand. The result is not looked at, because the screen closes
  // either way.
  if (!_callSession.isNull()) callService().endCall(_callSession.callId, ImCallEndReason::None);
  _callSession = ImCallSession();
  _close();
}

void CallViewController::answerAction() {
  // Set before the service is asked, so an end that follows at once is not taken for a missed
  // call.
  actedHere_ = true;
  showHint(QStringLiteral("初始化中..."));
  stopRing();
  AudioSession &audio = AudioSession::sharedInstance();
  // Remembered for hangupAction to put back. It stays empty on the caller's side, where hanging up
  // then leaves the category alone.
  _audioCategory = audio.category();
  if (*_audioCategory != AudioSession::Category::PlayAndRecord) {
    audio.setCategory(AudioSession::Category::PlayAndRecord);
    audio.setActive(true, false);
  }
  // Only a request: the controls and the clock change when the Accepted event arrives.
  callService().answerCall(_callSession.callId);
}

void CallViewController::rejectAction() {
  actedHere_ = true;
  stopClock();
  stopRing();
  showHint(QStringLiteral("拒绝通话"));
  // After a successful request the Disconnected event writes the end text and closes. A failed one
  // may bring no event, so the screen closes itself.
  if (callService().endCall(_callSession.callId, ImCallEndReason::Reject).isError()) _close();
}

void CallViewController::hangupAction() {
  actedHere_ = true;
  if (_openGLView) _openGLView->hide();
  stopClock();
  _propertyTimer.stop();
  stopRing();
  // Filled only by answerAction, so a call that was not answered here has nothing to restore.
  if (_audioCategory) {
    AudioSession::sharedInstance().setCategory(*_audioCategory);
    AudioSession::sharedInstance().setActive(true, false);
  }
  // As with rejecting, success leaves the closing to the Disconnected event.
  if (callService().endCall(_callSession.callId, ImCallEndReason::Hangup).isError()) _close();
}

void CallViewController::silenceAction() {
  _silenceButton->setChecked(!_silenceButton->isChecked());
  // Reads the state after the flip above: a button that was off is now on, and the call is muted.
  callService().setCallMuted(_callSession.callId, _silenceButton->isChecked());
}

void CallViewController::speakerOutAction() {
  AudioSession &audio = AudioSession::sharedInstance();
  // Read before the flip below, hence the negation: a button that is off sends the sound to the
  // speaker and then turns on.
  audio.overrideOutputToSpeaker(!_speakerOutButton->isChecked());
  audio.setActive(true, false);
  _speakerOutButton->setChecked(!_speakerOutButton->isChecked());
}

void CallViewController::_close() {
  // An event, the alert, a failed request and a cellular call can all lead here; the first one
  // does the work and the rest return.
  if (closing_) return;
  closing_ = true;
  // Events that still arrive now return early in onCallStateChanged. Callers that need the id must
  // use it before closing.
  _callSession = ImCallSession();
  if (_openGLView) _openGLView->hide();
  delete _propertyView.data();
  hideHud();
  stopClock();
  _propertyTimer.stop();
  stopCapture();
  // Put off so that a service event or button handler that led here can finish before the listener
  // is detached and the screen dismissed.
  Dispatch::mainAsync(this, [this]() {
    AudioSession::sharedInstance().setActive(false, true);
    callService().detachListener(this);
    // CallOpener refuses incoming calls while this key is set, so it is cleared for the next one.
    Preferences::standard().setBool(QStringLiteral("isShowPicker"), false);
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("callControllerClose"));
    dismissViewController(true);
    // Cleared last: until here takeIncomingCall ignores a new call, so no second screen opens over
    // one that is still leaving.
    LoginManager::sharedManager()->setIsShow(false);
  });
}
