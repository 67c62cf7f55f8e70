#pragma once
// A message of the messaging service with its bodies and the contents they are
// made from. The store keeps one live ImMessage per id, shared by whoever holds
// it (screens, models, serial queues), so its changing state is locked.
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class ImChatStore;

enum class ImBodyType : int { Text = 1, Image = 2, Video = 3, Location = 4, Voice = 5, File = 6, Command = 7 };
enum class ImChatType : int { Chat = 0, GroupChat = 1, ChatRoom = 2 };
enum class ImSendState : int { Pending = 0, Sending = 1, Delivered = 2, Failed = 3 };
enum class ImAttachmentState : int { Downloading = 0, Done = 1, Failed = 2, NotDownloaded = 3 };

struct ImTextContent {
  QString text;
  static ImTextContent create(const QString &text) { return {text}; }
};

struct ImLocationContent {
  double latitude = 0;
  double longitude = 0;
  QString address;
  static ImLocationContent create(double latitude, double longitude, const QString &address) {
    return {latitude, longitude, address};
  }
};

struct ImCommandContent {
  QString commandText;
  static ImCommandContent create(const QString &text) { return {text}; }
};

// How a picture is coded when it is sent.
class ImImageOptions {
 public:
  virtual ~ImImageOptions() = default;
  virtual double jpegQuality() const = 0;
};

struct ImImageContent {
  QImage image;
  QString displayName;
  std::shared_ptr<const ImImageOptions> sendOptions;  // none: quality 0.75
  static ImImageContent fromImage(const QImage &image, const QString &displayName) { return {image, displayName, {}}; }
};

// A recorded file: a voice clip (duration in seconds) or, as ImVideoContent, a video.
struct ImVoiceContent {
  QString localPath;
  QString displayName;
  int duration = 0;
  static ImVoiceContent fromPath(const QString &path, const QString &displayName, int duration = 0) {
    return {path, displayName, duration};
  }
};

struct ImVideoContent : ImVoiceContent {
  static ImVideoContent fromPath(const QString &path, const QString &displayName, int duration = 0) {
    ImVideoContent c;
    c.localPath = path;
    c.displayName = displayName;
    c.duration = duration;
    return c;
  }
};

// One body; which fields count depends on bodyKind. Only the first body of a
// message is sent.
struct ImMessageBody {
  ImBodyType bodyKind = ImBodyType::Text;
  QString text;                                // text
  double latitude = 0, longitude = 0;          // location
  QString address;                             // location
  QString action;                              // command text
  QString displayName;                         // attachments
  QString localFile;                           // attachment file on this device
  QString remoteUrl;                           // where the host keeps it
  QString thumbnailFile;                       // picture / video thumbnail on this device
  QString thumbnailRemoteUrl;
  qint64 fileBytes = 0;
  int duration = 0;                            // voice / video, seconds
  QSizeF size;                                 // picture / video pixel size
  QSizeF thumbnailSize;
  ImAttachmentState downloadState = ImAttachmentState::Done;
  ImAttachmentState thumbnailState = ImAttachmentState::Done;
  // A picture not yet written to a file, and its JPEG quality.
  QImage pendingImage;
  double jpegQuality = 0.75;

  static ImMessageBody createWith(const ImTextContent &c);
  static ImMessageBody createWith(const ImLocationContent &c);
  static ImMessageBody createWith(const ImCommandContent &c);
  static ImMessageBody createWith(const ImVoiceContent &c);
  static ImMessageBody createWith(const ImVideoContent &c);
  static ImMessageBody createWithImage(const ImImageContent &c);

  bool hasAttachment() const;
  bool hasThumbnail() const { return bodyKind == ImBodyType::Image || bodyKind == ImBodyType::Video; }
  QString commandText() const { return action; }

  // The form that travels: no local paths or states.
  QJsonObject toWire() const;
  // Nothing for an unknown kind or a field of the wrong type.
  static std::optional<ImMessageBody> fromWire(const QJsonObject &o);
  // The form the local store keeps: the wire form plus paths and states.
  QJsonObject toStored() const;
  static ImMessageBody fromStored(const QJsonObject &o);
};
using ImTextBody = ImMessageBody;
using ImImageBody = ImMessageBody;
using ImAttachmentBody = ImMessageBody;
using ImCommandBody = ImMessageBody;

class ImMessage {
 public:
  // A new message to a member or group with a fresh id, not yet stored.
  static std::shared_ptr<ImMessage> create(const QString &receiver, const QList<ImMessageBody> &bodies);
  // A one-to-one note kept here in the peer's name and never sent (a missed
  // call): incoming from sender to receiver, unread, delivered, its receipt
  // counted as sent so that no receipt goes out for it.
  static std::shared_ptr<ImMessage> createLocalFromPeer(const QString &sender, const QString &receiver,
                                                        const QList<ImMessageBody> &bodies);

  QString msgId() const;
  QString sender() const;
  QString receiver() const;
  QString groupSender() const;  // the member who wrote a group message
  QString chatPeer() const;     // the conversation it belongs to
  ImChatType chatType() const;
  void setChatType(ImChatType type);
  bool encrypted() const;
  void setEncrypted(bool on);
  qint64 timeMs() const;
  // Sending stamps the time; a message stored without sending keeps this one.
  void setTimeMs(qint64 ms);
  bool isOutgoing() const;

  QList<ImMessageBody> bodies() const;
  ImMessageBody firstBody() const;
  void setBody(int index, const ImMessageBody &body);

  ImSendState sendPhase() const;
  void setSendPhase(ImSendState state);
  bool read() const;
  void setRead(bool read);
  // Incoming: this device sent its read receipt. Outgoing: the peer's arrived.
  bool readReceiptSent() const;
  void setReadReceiptSent(bool sent);

  QVariantMap customFields() const;
  void setCustomFields(const QVariantMap &fields);
  // Writes the extras to the local store only; false when that fails.
  bool saveExtras();

 private:
  friend class ImChatStore;
  friend class ImChatService;
  mutable QMutex mutex_;
  QString id_, sender_, receiver_, groupSender_, peer_;
  ImChatType chatType_ = ImChatType::Chat;
  bool encrypted_ = false;
  bool outgoing_ = true;
  qint64 timeMs_ = 0;
  QList<ImMessageBody> bodies_;
  ImSendState sendPhase_ = ImSendState::Pending;
  bool read_ = true;
  bool receiptSent_ = false;
  QVariantMap ext_;
  std::weak_ptr<ImChatStore> store_;
};

using ImMessagePtr = std::shared_ptr<ImMessage>;
using ImMessageList = QList<ImMessagePtr>;

struct ImReadReceipt {
  QString readMessageId;
  QString from;  // the member who read it
  qint64 timeMs = 0;
};

struct ImContact {
  QString account;
  bool operator==(const ImContact &o) const = default;
};
using ImContactList = QList<ImContact>;

struct ImRobot : ImContact {
  QString nickname;
};
using ImRobotList = QList<ImRobot>;
