/*
 * Runs at most one call at a time, from ringing to hang-up, on top of the chat connection.
 * Signalling goes out as transport requests, and call events coming back move the phase from
 * Connecting to Ringing to Accepted; finish() is the one way a call ends. Media runs only while
 * the call is Accepted: microphone samples and camera pictures are encoded, numbered and sent, and
 * arriving packets are decoded, played or shown. Call state belongs to the main thread, while
 * preview frames use a mutex-guarded copy and atomic counters. Listeners hear of each phase change
 * asynchronously.
 */
#include "ImCallService.h"

#include "AudioDevices.h"
#include "Dispatch.h"
#include "ImCallListener.h"
#include "ImCallLive.h"
#include "ImCallMedia.h"
#include "ImChatMessagingChecks.h"
#include "ImChatService.h"
#include "ImTransport.h"
#include "ImVideoView.h"
#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace {
qint64 imCallNowMs() { return qint64(std::llround(Clock::instance().now() * 1000)); }
constexpr double kImCallWindowSeconds = 1.0;
}  // namespace

// Takes over the chat service's callback slots. The lambdas hold a bare this, so the destructor
// has to empty the slots again.
ImCallService::ImCallService(ImChatService &chat, QObject *parent) : QObject(parent), chat_(chat), chatAlive_(&chat) {
  chat_.onCallEvent = [this](const QJsonObject &e) { handleEvent(e); };
  chat_.onConnectionLost = [this]() { connectionLost(); };
  chat_.transport().onBinary = [this](const QByteArray &b) { handleMedia(b); };
}

ImCallService::~ImCallService() {
  // chat_ is a reference and cannot tell whether its object still exists; chatAlive_ is asked
  // before it is touched.
  if (chatAlive_) {
    chat_.onCallEvent = nullptr;
    chat_.onConnectionLost = nullptr;
    chat_.transport().onBinary = nullptr;
  }
  Dispatch::cancel(timeout_);
  stopMedia();
}

void ImCallService::attachListener(ImCallListener *l) {
  // Null and repeated listeners are ignored, so one listener gets an event once however often it
  // is attached.
  if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void ImCallService::detachListener(ImCallListener *l) { std::erase(listeners_, l); }

void ImCallService::notify(const ImCallSession &session, int reason, const ImError &error) {
  Dispatch::mainAsync(this, [this, session, reason, error]() {
    // Iterates over a copy, since a listener may attach or detach others from inside its callback.
    const auto snapshot = listeners_;
    for (ImCallListener *l : snapshot) {
      // A listener detached by an earlier one in this round hears nothing more.
      if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
        l->onCallStateChanged(session, reason, error);
    }
  });
}

ImCallSession ImCallService::currentSession() const { return call_ ? *call_ : ImCallSession(); }

ImCallSession ImCallService::startVoiceCall(const QString &chatter, int timeoutSeconds, ImError *error) {
  return startCall(chatter, ImCallType::Voice, timeoutSeconds, error);
}

ImCallSession ImCallService::startVideoCall(const QString &chatter, int timeoutSeconds, ImError *error) {
  return startCall(chatter, ImCallType::Video, timeoutSeconds, error);
}

// Checks the preconditions in order, sets the call up locally and then asks the server. The
// returned session only says that dialling has begun: later progress, including a refusal by the
// server, reaches the listeners. On refusal an empty session comes back and call_ is left as it
// was.
ImCallSession ImCallService::startCall(const QString &chatter, int kind, int timeoutSeconds, ImError *error) {
  auto refuse = [error](ImError::Code code) {
    if (error) *error = ImError::make(code);
    return ImCallSession();
  };
  if (!chat_.isLoggedIn()) return refuse(ImError::NotLoggedIn);
  const QString own = chat_.currentLogin().value(QStringLiteral("username")).toString();
  if (!imMessagingValidAccount(chatter) || chatter == own || timeoutSeconds <= 0) return refuse(ImError::InvalidArgument);
  if (call_) return refuse(ImError::InCall);
  if (error) *error = ImError();

  ImCallSession s;
  s.callId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  s.peer = chatter;
  s.callKind = kind;
  s.callPhase = ImCallStatus::Connecting;
  s.isCaller = true;
  s.live = std::make_shared<ImCallLive>();
  s.live->phase = ImCallStatus::Connecting;
  // Stored before the request goes out, so that the reply and later events find a call with this
  // id.
  call_ = s;
  muted_ = false;
  counters_ = {};
  const QString id = s.callId;
  // The id is captured because a different call may be current when the timer fires. The limit
  // spans Connecting and Ringing; acceptance cancels it.
  timeout_ = Dispatch::after(timeoutSeconds, this, [this, id]() {
    timeout_ = 0;
    if (!call_ || call_->callId != id || call_->currentPhase() == ImCallStatus::Accepted) return;
    chat_.transport().request({{"op", "callEnd"}, {"callId", id}, {"reason", ImCallEndReason::NoResponse}},
                              [](const QJsonObject &, const ImError &) {});
    finish(ImCallEndReason::NoResponse, ImError());
  });
  chat_.transport().request({{"op", "callStart"}, {"callId", id}, {"peer", chatter}, {"kind", kind}},
                            [this, id](const QJsonObject &, const ImError &e) {
                              // Success needs no action, as the Ringing event brings the next
                              // phase. An error ends the call only if it is still the same one.
                              if (e.isError() && call_ && call_->callId == id) finish(ImCallEndReason::Failure, e);
                            });
  return s;
}

// Valid only for an incoming call that is still ringing. An empty error means the answer was sent;
// the phase stays Ringing and no media starts until the Accepted event arrives in handleEvent().
ImError ImCallService::answerCall(const QString &callId) {
  if (!call_ || call_->callId != callId || call_->isCaller || call_->currentPhase() != ImCallStatus::Ringing)
    return ImError::make(ImError::CallNotFound);
  chat_.transport().request({{"op", "callAnswer"}, {"callId", callId}}, [this, callId](const QJsonObject &, const ImError &e) {
    if (e.isError() && call_ && call_->callId == callId) finish(ImCallEndReason::Failure, e);
  });
  return ImError();
}

ImError ImCallService::endCall(const QString &callId, int reason) {
  if (!call_ || call_->callId != callId) return ImError::make(ImError::CallNotFound);
  // The local call ends whether or not the server can be told. A later Disconnected event for this
  // id finds no call and is ignored.
  if (chat_.transport().isOpen())
    chat_.transport().request({{"op", "callEnd"}, {"callId", callId}, {"reason", reason}},
                              [](const QJsonObject &, const ImError &) {});
  finish(reason, ImError());
  return ImError();
}

ImError ImCallService::setCallMuted(const QString &callId, bool muted) {
  if (!call_ || call_->callId != callId) return ImError::make(ImError::CallNotFound);
  muted_ = muted;
  // Drops the leftover samples of an unfinished frame, so that unmuting does not send sound from
  // before the mute.
  if (muted) heard_.clear();
  return ImError();
}

bool ImCallService::isCallMuted() const { return muted_; }

// Needs a current call with its live part set. The phase is written twice: into this session value
// and into the state its copies share.
void ImCallService::setPhase(int phase) {
  call_->callPhase = phase;
  call_->live->phase = phase;
  // Preview frames are checked against these two fields instead of call_, so the thread pushing
  // them never reads the session itself. Leaving Accepted turns video off here.
  QMutexLocker lock(&mediaMutex_);
  mediaVideoOn_ = phase == ImCallStatus::Accepted && call_->callKind == ImCallType::Video;
  mediaCallId_ = call_->callId;
}

// Ends the current call and does nothing without one, so competing endings report once. The phase
// changes first, which stops new video frames, and then the media is released. call_ is emptied
// before listeners are told, so one of them may start the next call from its callback. counters_
// stays readable until another call begins.
void ImCallService::finish(int reason, const ImError &error) {
  if (!call_) return;
  Dispatch::cancel(timeout_);
  timeout_ = 0;
  setPhase(ImCallStatus::Disconnected);
  stopMedia();
  const ImCallSession ended = *call_;
  call_.reset();
  notify(ended, reason, error);
}

void ImCallService::connectionLost() {
  if (call_) finish(ImCallEndReason::Failure, ImError::make(ImError::ConnectionLost));
}

// Applies a server event to the current call or opens an incoming one. Phases only move forward:
// Ringing counts from Connecting, Accepted from Ringing, and Disconnected from anywhere. Repeated
// or out-of-order events for the current call are ignored.
void ImCallService::handleEvent(const QJsonObject &event) {
  const QString callId = event.value(QStringLiteral("callId")).toString();
  const QJsonValue phaseValue = event.value(QStringLiteral("phase"));
  if (callId.isEmpty() || !phaseValue.isDouble()) return;
  const int phase = phaseValue.toInt(-1);
  if (call_ && call_->callId == callId) {  // ids compared as texts
    if (phase == ImCallStatus::Disconnected) {
      const int reason = event.value(QStringLiteral("reason")).toInt(ImCallEndReason::None);
      return finish(reason, ImError());
    }
    if (phase == ImCallStatus::Ringing && call_->currentPhase() == ImCallStatus::Connecting) {
      setPhase(phase);
      return notify(*call_, ImCallEndReason::None, ImError());
    }
    // A repeated Accepted must not get through: startMedia() would set the sequence numbers back
    // to 0 and the other side would discard our packets as late.
    if (phase == ImCallStatus::Accepted && call_->currentPhase() == ImCallStatus::Ringing) {
      Dispatch::cancel(timeout_);
      timeout_ = 0;
      setPhase(phase);
      // Runs after setPhase(), because hearSamples() discards samples until the phase is Accepted.
      startMedia();
      return notify(*call_, ImCallEndReason::None, ImError());
    }
    return;
  }
  // A new call for this account. The host answers "busy" for a member in a
  // call, so a second ring here means this device lost track: refuse it.
  const QString from = event.value(QStringLiteral("from")).toString();
  if (phase != ImCallStatus::Ringing || !imMessagingValidAccount(from)) return;
  if (call_) {
    // Carries the id of the new call, so the call in progress is not affected.
    chat_.transport().request({{"op", "callEnd"}, {"callId", callId}, {"reason", ImCallEndReason::Busy}},
                              [](const QJsonObject &, const ImError &) {});
    return;
  }
  ImCallSession s;
  s.callId = callId;
  s.peer = from;
  s.callKind = event.value(QStringLiteral("kind")).toInt() == ImCallType::Video ? ImCallType::Video : ImCallType::Voice;
  s.isCaller = false;
  // Must exist before setPhase(), which writes through it.
  s.live = std::make_shared<ImCallLive>();
  call_ = s;
  muted_ = false;
  counters_ = {};
  setPhase(ImCallStatus::Ringing);
  notify(*call_, ImCallEndReason::None, ImError());
}

// ---- media ----

void ImCallService::startMedia() {
  // Numbering starts at 0 for each accepted call, and the first packet expected from the other
  // side is 0 as well.
  audioSeq_ = videoSeq_ = nextAudioIn_ = nextVideoIn_ = 0;
  videoWidth_ = videoHeight_ = 0;
  received_.clear();
  sent_.clear();
  // Fresh codecs for every call, since they carry state from one frame to the next.
  encoder_ = std::make_unique<ImCallMedia::AmrEncoder>();
  decoder_ = std::make_unique<ImCallMedia::AmrDecoder>();
  // No microphone (or access refused): the call goes on without our voice.
  microphone_ = AudioDevices::makeMicrophone();
  if (microphone_ && !microphone_->start(ImCallMedia::kSampleRate, [this](const qint16 *s, int n) { hearSamples(s, n); }))
    microphone_.reset();
}

// Also runs for calls that were never accepted and from the destructor, so each device and codec
// may be absent.
void ImCallService::stopMedia() {
  if (microphone_) microphone_->stop();
  microphone_.reset();
  if (speaker_) speaker_->stop();
  speaker_.reset();
  speakerBusy_ = false;
  heard_.clear();
  toPlay_.clear();
  encoder_.reset();
  decoder_.reset();
  // Moves the drop count over in one atomic step, so a frame dropped by another thread meanwhile
  // is neither lost nor counted twice.
  counters_.videoDropped += droppedVideo_.exchange(0);
}

// Cuts the microphone's chunks, whatever their size, into 160-sample frames. With 400 samples
// waiting, two frames go out and 80 samples stay for the next chunk.
void ImCallService::hearSamples(const qint16 *samples, int count) {
  if (!call_ || call_->currentPhase() != ImCallStatus::Accepted || !encoder_ || muted_) return;
  heard_.append(QVector<qint16>(samples, samples + count));
  int at = 0;
  while (heard_.size() - at >= ImCallMedia::kSamplesPerFrame) {
    ImCallMedia::Packet p;
    p.kind = ImCallMedia::Kind::Audio;
    p.payload = encoder_->encode(heard_.constData() + at);
    at += ImCallMedia::kSamplesPerFrame;
    // A frame that fails to encode uses up its samples but no sequence number, so the receiver
    // does not count it as lost.
    if (p.payload.isEmpty()) continue;
    p.seq = audioSeq_++;
    ++counters_.audioSent;
    sendPacket(p);
  }
  heard_.remove(0, at);
}

// Fills in the call id and send time; the caller has already set kind, payload and sequence
// number. There must be a current call.
void ImCallService::sendPacket(ImCallMedia::Packet &p) {
  p.callId = call_->callId;
  p.sentMs = imCallNowMs();
  const QByteArray bytes = ImCallMedia::encode(p);
  counters_.bytesSent += bytes.size();
  chat_.transport().sendBinary(bytes);
}

// The pointer carries no length, so the caller must provide width * height * 3 / 2 bytes, 460800
// for 640 x 480. Asking videoSendable() first spares the conversion of a frame that would be
// dropped.
void ImCallService::pushPreviewFrame(const uchar *data, int width, int height) {
  QString callId;
  if (!videoSendable(&callId)) return;
  pushPicture(callId, ImCallMedia::imageFromTurnedPlanar(data, qsizetype(width) * height * 3 / 2, width, height));
}

void ImCallService::pushUprightPreviewFrame(const uchar *data, int width, int height) {
  QString callId;
  if (!videoSendable(&callId)) return;
  pushPicture(callId, ImCallMedia::imageFromPlanar(data, qsizetype(width) * height * 3 / 2, width, height));
}

bool ImCallService::videoSendable(QString *callId) {
  {
    QMutexLocker lock(&mediaMutex_);
    if (!mediaVideoOn_) return false;
    *callId = mediaCallId_;
  }
  // Holds back frames when the main queue falls behind: while too many pictures wait there, new
  // ones are dropped and counted instead of piling up.
  if (pendingVideo_.load() >= kMaxPendingVideoFrames) {
    ++droppedVideo_;
    return false;
  }
  return true;
}

// Compresses on the calling thread and leaves only the sending to the main queue.
void ImCallService::pushPicture(const QString &callId, const QImage &picture) {
  if (picture.isNull()) return;
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "JPEG", ImCallMedia::kJpegQuality)) return;
  ++pendingVideo_;
  const int w = picture.width(), h = picture.height();
  Dispatch::mainAsync(this, [this, callId, jpeg, w, h]() {
    // Comes before sendVideo(), which may return early; the slot is freed in either case.
    --pendingVideo_;
    sendVideo(callId, jpeg, w, h);
  });
}

void ImCallService::sendVideo(const QString &callId, const QByteArray &jpeg, int width, int height) {
  // The call may have ended or been replaced while the picture waited in the queue, so id and
  // phase are checked again.
  if (!call_ || call_->callId != callId || call_->currentPhase() != ImCallStatus::Accepted) return;
  ImCallMedia::Packet p;
  p.kind = ImCallMedia::Kind::Video;
  p.width = quint16(width);
  p.height = quint16(height);
  p.payload = jpeg;
  p.seq = videoSeq_++;
  ++counters_.videoSent;
  // sendPacket() adds the encoded size to the total, so the difference is the size of this one
  // packet, header included.
  const qint64 before = counters_.bytesSent;
  sendPacket(p);
  sent_.append({Clock::instance().now(), counters_.bytesSent - before, 0});
}

void ImCallService::handleMedia(const QByteArray &bytes) {
  if (!call_ || call_->currentPhase() != ImCallStatus::Accepted) return;
  const std::optional<ImCallMedia::Packet> p = ImCallMedia::decode(bytes);
  // Packets of another call are discarded before they reach the counters.
  if (!p || p->callId != call_->callId) return;
  counters_.bytesReceived += bytes.size();
  if (p->kind == ImCallMedia::Kind::Audio) handleAudio(*p);
  else handleVideo(*p, bytes.size());
}

void ImCallService::handleAudio(const ImCallMedia::Packet &p) {
  if (p.seq < nextAudioIn_) return;  // late or repeated
  // A gap counts as lost at once. If 5 is expected and 8 arrives, 3 are lost and 9 is next; should
  // 6 still turn up, it is dropped and stays counted as lost.
  counters_.audioLost += p.seq - nextAudioIn_;
  nextAudioIn_ = p.seq + 1;
  ++counters_.audioReceived;
  if (!decoder_) return;
  const QVector<qint16> samples = decoder_->decode(p.payload);
  if (samples.isEmpty()) return;
  toPlay_ += samples;
  // A short queue: what the speaker cannot take in time is dropped, oldest first.
  if (toPlay_.size() > kMaxQueuedSamples) toPlay_.remove(0, toPlay_.size() - kMaxQueuedSamples);
  playQueued();
}

// Plays one chunk at a time. Samples arriving meanwhile collect in toPlay_, and the completion
// callback calls back in here to play them as the next chunk.
void ImCallService::playQueued() {
  if (speakerBusy_ || toPlay_.isEmpty()) return;
  if (!speaker_) speaker_ = AudioDevices::makeSpeaker();
  if (!speaker_) {
    toPlay_.clear();  // nothing to play on
    return;
  }
  const QVector<qint16> chunk = std::move(toPlay_);
  // A moved-from container has no guaranteed content, so it is emptied explicitly.
  toPlay_.clear();
  // If the speaker does not start, the flag stays false and the next audio packet tries again.
  speakerBusy_ = speaker_->start(ImCallMedia::kSampleRate, 1, chunk, [this]() {
    speakerBusy_ = false;
    playQueued();
  });
}

void ImCallService::handleVideo(const ImCallMedia::Packet &p, qint64 bytes) {
  if (call_->callKind != ImCallType::Video || p.seq < nextVideoIn_) return;
  counters_.videoLost += p.seq - nextVideoIn_;
  nextVideoIn_ = p.seq + 1;
  ++counters_.videoReceived;
  const QImage picture = QImage::fromData(p.payload, "JPEG");
  if (picture.isNull()) return;
  // Taken from the decoded JPEG, not from the size stated in the packet.
  videoWidth_ = picture.width();
  videoHeight_ = picture.height();
  // The delay compares two devices' clocks; when the sender's runs ahead the difference is
  // negative and counts as 0.
  received_.append({Clock::instance().now(), bytes, std::max<qint64>(0, imCallNowMs() - p.sentMs)});
  if (ImVideoView *view = call_->remoteVideoView()) view->showFrame(picture);
}

// The statistics readers call this first, so their figures cover the last second only. It changes
// the lists even though it is const.
void ImCallService::trimWindows() const {
  const double from = Clock::instance().now() - kImCallWindowSeconds;
  received_.removeIf([from](const Arrival &a) { return a.at < from; });
  sent_.removeIf([from](const Arrival &a) { return a.at < from; });
}

int ImCallService::videoDelay() const {
  trimWindows();
  if (received_.isEmpty()) return 0;
  qint64 sum = 0;
  for (const Arrival &a : received_) sum += a.delayMs;
  // The mean in whole milliseconds: delays of 40, 50 and 90 give 60.
  return int(sum / received_.size());
}

int ImCallService::videoFrameRate() const {
  trimWindows();
  return int(received_.size() / kImCallWindowSeconds);
}

int ImCallService::localVideoBitrate() const {
  trimWindows();
  qint64 bytes = 0;
  for (const Arrival &a : sent_) bytes += a.bytes;
  // Kilobits per second: 62500 bytes within the window give 500.
  return int(bytes * 8 / 1000 / kImCallWindowSeconds);
}

int ImCallService::remoteVideoBitrate() const {
  trimWindows();
  qint64 bytes = 0;
  for (const Arrival &a : received_) bytes += a.bytes;
  return int(bytes * 8 / 1000 / kImCallWindowSeconds);
}

ImCallService::Counters ImCallService::counters() const {
  Counters c = counters_;
  // Adds the drops that stopMedia() has not yet moved into counters_, so the total is current
  // during a call too.
  c.videoDropped += droppedVideo_.load();
  return c;
}
