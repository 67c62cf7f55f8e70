#pragma once
// Voice and video calls of the messaging SDK, signalled on the chat
// service's connection (docs/im-protocol.md, "Calls"). One call at a time.
// Media: the microphone in 20 ms AMR-NB 12.2 frames and, in video calls, each
// pushed camera frame as a JPEG picture, both in binary frames that the host
// relays only between the two parties of a connected call. The figures are
// measured on what arrives. Main thread, except pushPreviewFrame.
#include "Clock.h"
#include "ImCallSession.h"
#include "ImError.h"
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QVector>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class ImCallListener;
class ImChatService;
class QImage;
class QJsonObject;
class AudioInputDevice;
class AudioOutputDevice;
namespace ImCallMedia {
class AmrEncoder;
class AmrDecoder;
struct Packet;
}  // namespace ImCallMedia

class ImCallService : public QObject {
 public:
  explicit ImCallService(ImChatService &chat, QObject *parent = nullptr);
  ~ImCallService() override;

  // A call to chatter that rings for at most timeoutSeconds. On an immediate
  // refusal (not signed in, bad peer, a call going on) the session is null
  // and *error says why; later failures arrive as status events.
  ImCallSession startVoiceCall(const QString &chatter, int timeoutSeconds, ImError *error = nullptr);
  ImCallSession startVideoCall(const QString &chatter, int timeoutSeconds, ImError *error = nullptr);
  ImError answerCall(const QString &callId);
  // Ends the call with a reason (ImCallEndReason); the status event follows.
  ImError endCall(const QString &callId, int reason);
  // A muted call sends no audio.
  ImError setCallMuted(const QString &callId, bool muted);
  bool isCallMuted() const;
  // The call going on, or a null session.
  ImCallSession currentSession() const;

  // Any thread (the camera's queue): a planar 4:2:0 frame turned a quarter
  // clockwise from a width x height camera frame (width x height x 3 / 2
  // bytes). Sent only while a video call is accepted; frames that find two
  // still waiting to go out are dropped.
  void pushPreviewFrame(const uchar *data, int width, int height);
  // The same for a frame that is upright as the camera took it (a desktop
  // camera's): planar 4:2:0, width wide and height tall.
  void pushUprightPreviewFrame(const uchar *data, int width, int height);

  // The figures of the video link, measured over the last second.
  int videoWidth() const { return videoWidth_; }
  int videoHeight() const { return videoHeight_; }
  int videoDelay() const;         // ms from the sender's clock to arrival
  int videoFrameRate() const;     // frames a second
  int videoLostPackets() const { return int(counters_.videoLost); }
  int localVideoBitrate() const;  // kbit/s sent
  int remoteVideoBitrate() const; // kbit/s received

  // Totals of the current or last call.
  struct Counters {
    qint64 audioSent = 0, audioReceived = 0, audioLost = 0;
    qint64 videoSent = 0, videoReceived = 0, videoLost = 0, videoDropped = 0;
    qint64 bytesSent = 0, bytesReceived = 0;
  };
  Counters counters() const;

  void attachListener(ImCallListener *listener);
  void detachListener(ImCallListener *listener);
  // The chat service whose connection carries the calls.
  ImChatService &chatService() { return chat_; }

  static constexpr int kMaxPendingVideoFrames = 2;
  // Decoded audio waiting for the speaker, at most (200 ms).
  static constexpr int kMaxQueuedSamples = 1600;

 private:
  struct Arrival {
    double at;
    qint64 bytes;
    qint64 delayMs;
  };
  ImCallSession startCall(const QString &chatter, int kind, int timeoutSeconds, ImError *error);
  void handleEvent(const QJsonObject &event);
  void handleMedia(const QByteArray &bytes);
  void handleAudio(const ImCallMedia::Packet &packet);
  void handleVideo(const ImCallMedia::Packet &packet, qint64 bytes);
  void connectionLost();
  void setPhase(int phase);
  void finish(int reason, const ImError &error);
  void notify(const ImCallSession &session, int reason, const ImError &error);
  void startMedia();
  void stopMedia();
  void hearSamples(const qint16 *samples, int count);
  void sendPacket(ImCallMedia::Packet &packet);
  // Any thread: whether a video frame may go out now, and for which call.
  bool videoSendable(QString *callId);
  void pushPicture(const QString &callId, const QImage &picture);
  void sendVideo(const QString &callId, const QByteArray &jpeg, int width, int height);
  void playQueued();
  void trimWindows() const;

  ImChatService &chat_;
  QPointer<ImChatService> chatAlive_;  // the client may release the chat service first
  std::vector<ImCallListener *> listeners_;
  std::optional<ImCallSession> call_;
  bool muted_ = false;
  Clock::TimerId timeout_ = 0;
  quint32 audioSeq_ = 0, videoSeq_ = 0;
  quint32 nextAudioIn_ = 0, nextVideoIn_ = 0;
  std::unique_ptr<AudioInputDevice> microphone_;
  std::unique_ptr<AudioOutputDevice> speaker_;
  bool speakerBusy_ = false;
  QVector<qint16> heard_, toPlay_;
  std::unique_ptr<ImCallMedia::AmrEncoder> encoder_;
  std::unique_ptr<ImCallMedia::AmrDecoder> decoder_;
  Counters counters_;
  int videoWidth_ = 0, videoHeight_ = 0;
  mutable QList<Arrival> received_, sent_;  // video, last second
  // What the camera's queue reads.
  mutable QMutex mediaMutex_;
  QString mediaCallId_;
  bool mediaVideoOn_ = false;
  std::atomic<int> pendingVideo_{0};
  std::atomic<qint64> droppedVideo_{0};
};
