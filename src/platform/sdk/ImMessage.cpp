/*
 * Builds message bodies from their contents and moves them through two JSON forms: the wire form,
 * checked strictly on arrival because it comes from outside, and the stored form, which adds local
 * paths and states and is read back leniently. Messages wrap a list of such bodies with state that
 * several threads share, so the accessors take the message's mutex and hand out copies. A changed
 * copy has to be put back through a setter, and a setter changes memory only; saveExtras is the
 * step here that reaches the store.
 */
#include "ImMessage.h"
#include "ImChatStore.h"
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace {
// A present field of the wrong type spoils the body; an absent one reads as empty.
bool imMessageTextField(const QJsonObject &o, const char *key, QString *out) {
  const QJsonValue v = o.value(QLatin1String(key));
  // Returning true without touching out lets the caller's initial value stand.
  if (v.isUndefined() || v.isNull()) return true;
  if (!v.isString()) return false;
  *out = v.toString();
  return true;
}
bool imMessageNumberField(const QJsonObject &o, const char *key, double *out) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return true;
  // A NaN would slip through the range checks in fromWire, since every comparison with it is
  // false.
  if (!v.isDouble() || !std::isfinite(v.toDouble())) return false;
  *out = v.toDouble();
  return true;
}
bool imMessageIsWebUrl(const QString &url) {
  return url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"));
}
}  // namespace

ImMessageBody ImMessageBody::createWith(const ImTextContent &c) {
  ImMessageBody b;
  b.bodyKind = ImBodyType::Text;
  b.text = c.text;
  return b;
}

ImMessageBody ImMessageBody::createWith(const ImLocationContent &c) {
  ImMessageBody b;
  b.bodyKind = ImBodyType::Location;
  b.latitude = c.latitude;
  b.longitude = c.longitude;
  b.address = c.address;
  return b;
}

ImMessageBody ImMessageBody::createWith(const ImCommandContent &c) {
  ImMessageBody b;
  b.bodyKind = ImBodyType::Command;
  b.action = c.commandText;
  return b;
}

// The file has to be complete before this call, as its size is read once here; a missing file
// gives 0.
ImMessageBody ImMessageBody::createWith(const ImVoiceContent &c) {
  ImMessageBody b;
  b.bodyKind = ImBodyType::Voice;
  b.localFile = c.localPath;
  b.displayName = c.displayName;
  b.duration = c.duration;
  b.fileBytes = QFileInfo(c.localPath).size();
  return b;
}

ImMessageBody ImMessageBody::createWith(const ImVideoContent &c) {
  // The cast selects the voice overload. Without it the call would pick this same overload again
  // and recurse without end.
  ImMessageBody b = createWith(static_cast<const ImVoiceContent &>(c));
  b.bodyKind = ImBodyType::Video;
  return b;
}

// The picture stays in memory: localFile is empty and fileBytes 0 at this point. Without
// sendOptions the body keeps its default quality.
ImMessageBody ImMessageBody::createWithImage(const ImImageContent &c) {
  ImMessageBody b;
  b.bodyKind = ImBodyType::Image;
  b.displayName = c.displayName;
  b.pendingImage = c.image;
  b.size = QSizeF(c.image.size());
  if (c.sendOptions) b.jpegQuality = c.sendOptions->jpegQuality();
  return b;
}

bool ImMessageBody::hasAttachment() const {
  return bodyKind == ImBodyType::Image || bodyKind == ImBodyType::Video || bodyKind == ImBodyType::Voice ||
         bodyKind == ImBodyType::File;
}

// The default branch serves the attachment kinds, which share name, address and byte count. A
// duration of 0 is left out, and fromWire reads the absent field as 0 again.
QJsonObject ImMessageBody::toWire() const {
  QJsonObject o{{"kind", int(bodyKind)}};
  switch (bodyKind) {
    case ImBodyType::Text: o.insert("text", text); break;
    case ImBodyType::Location:
      o.insert("lat", latitude);
      o.insert("lng", longitude);
      o.insert("addr", address);
      break;
    case ImBodyType::Command: o.insert("action", action); break;
    default:
      o.insert("name", displayName);
      o.insert("url", remoteUrl);
      o.insert("bytes", fileBytes);
      if (duration > 0) o.insert("duration", duration);
      if (hasThumbnail()) {
        // An unknown size (QSizeF() is -1 by -1) travels as 0.
        o.insert("width", std::max(0.0, size.width()));
        // The clamping matters because fromWire refuses the whole body of an attachment with a
        // negative size.
        o.insert("height", std::max(0.0, size.height()));
        o.insert("thumbUrl", thumbnailRemoteUrl);
        o.insert("thumbWidth", std::max(0.0, thumbnailSize.width()));
        o.insert("thumbHeight", std::max(0.0, thumbnailSize.height()));
      }
  }
  return o;
}

std::optional<ImMessageBody> ImMessageBody::fromWire(const QJsonObject &o) {
  const QJsonValue kind = o.value(QLatin1String("kind"));
  if (!kind.isDouble()) return std::nullopt;
  const double k = kind.toDouble();
  // Whole numbers from 1 to 7 pass, so 2.5 and 8 are refused. The upper bound has to grow together
  // with ImBodyType.
  if (k != std::floor(k) || k < 1 || k > 7) return std::nullopt;
  ImMessageBody b;
  b.bodyKind = ImBodyType(int(k));
  // Numbers land in doubles first, so their range can be checked before the conversion to
  // integers.
  double bytes = 0, duration = 0, w = 0, h = 0, tw = 0, th = 0;
  const bool ok = imMessageTextField(o, "text", &b.text) && imMessageTextField(o, "addr", &b.address) &&
                  imMessageTextField(o, "action", &b.action) && imMessageTextField(o, "name", &b.displayName) &&
                  imMessageTextField(o, "url", &b.remoteUrl) && imMessageTextField(o, "thumbUrl", &b.thumbnailRemoteUrl) &&
                  imMessageNumberField(o, "lat", &b.latitude) && imMessageNumberField(o, "lng", &b.longitude) &&
                  imMessageNumberField(o, "bytes", &bytes) && imMessageNumberField(o, "duration", &duration) &&
                  imMessageNumberField(o, "width", &w) && imMessageNumberField(o, "height", &h) &&
                  imMessageNumberField(o, "thumbWidth", &tw) && imMessageNumberField(o, "thumbHeight", &th);
  if (!ok) return std::nullopt;
  // The field helper accepts an absent text, but a text body must have one. An empty string
  // passes.
  if (b.bodyKind == ImBodyType::Text && !o.value(QLatin1String("text")).isString()) return std::nullopt;
  if (b.bodyKind == ImBodyType::Command && !o.value(QLatin1String("action")).isString()) return std::nullopt;
  if (b.hasAttachment()) {
    // Only web addresses are ever fetched.
    if (!imMessageIsWebUrl(b.remoteUrl)) return std::nullopt;
    if (!b.thumbnailRemoteUrl.isEmpty() && !imMessageIsWebUrl(b.thumbnailRemoteUrl)) return std::nullopt;
    // These limits also keep the conversions below defined: 1e12 fits a qint64 and 1e7 an int.
    // Fractions are cut off, so a duration of 3.9 becomes 3.
    if (bytes < 0 || bytes > 1e12 || duration < 0 || duration > 1e7 || w < 0 || h < 0 || tw < 0 || th < 0 ||
        w > 1e6 || h > 1e6 || tw > 1e6 || th > 1e6)
      return std::nullopt;
    b.fileBytes = qint64(bytes);
    b.duration = int(duration);
    b.size = QSizeF(w, h);
    b.thumbnailSize = QSizeF(tw, th);
    b.downloadState = ImAttachmentState::NotDownloaded;
    // With no thumbnail address there is nothing to fetch, so the state is Done at once.
    b.thumbnailState = b.hasThumbnail() && !b.thumbnailRemoteUrl.isEmpty() ? ImAttachmentState::NotDownloaded
                                                                           : ImAttachmentState::Done;
  }
  return b;
}

// pendingImage and jpegQuality are not kept, so a picture that exists only in memory does not
// survive storing.
QJsonObject ImMessageBody::toStored() const {
  QJsonObject o = toWire();
  o.insert("file", localFile);
  o.insert("thumbFile", thumbnailFile);
  o.insert("state", int(downloadState));
  o.insert("thumbState", int(thumbnailState));
  // toWire writes the size for pictures and videos only. Other kinds get it here unclamped, so an
  // unset size comes back as -1 by -1 and not 0 by 0.
  if (!hasThumbnail()) {
    o.insert("width", size.width());
    o.insert("height", size.height());
  }
  return o;
}

// Unlike fromWire this refuses nothing: missing fields take defaults, and a missing kind reads as
// Text.
ImMessageBody ImMessageBody::fromStored(const QJsonObject &o) {
  ImMessageBody b;
  b.bodyKind = ImBodyType(o.value("kind").toInt(1));
  b.text = o.value("text").toString();
  b.latitude = o.value("lat").toDouble();
  b.longitude = o.value("lng").toDouble();
  b.address = o.value("addr").toString();
  b.action = o.value("action").toString();
  b.displayName = o.value("name").toString();
  b.remoteUrl = o.value("url").toString();
  b.thumbnailRemoteUrl = o.value("thumbUrl").toString();
  b.fileBytes = o.value("bytes").toInteger();
  b.duration = o.value("duration").toInt();
  b.size = QSizeF(o.value("width").toDouble(), o.value("height").toDouble());
  b.thumbnailSize = QSizeF(o.value("thumbWidth").toDouble(), o.value("thumbHeight").toDouble());
  b.localFile = o.value("file").toString();
  b.thumbnailFile = o.value("thumbFile").toString();
  // A missing state reads as 1, Done; numbers outside the enum are pulled to its ends, so 9
  // becomes 3, NotDownloaded.
  b.downloadState = ImAttachmentState(std::clamp(o.value("state").toInt(1), 0, 3));
  b.thumbnailState = ImAttachmentState(std::clamp(o.value("thumbState").toInt(1), 0, 3));
  return b;
}

// The sender stays empty, the time 0 and the store unset, so saveExtras fails until the message
// has a store. It starts as read because it is the member's own.
std::shared_ptr<ImMessage> ImMessage::create(const QString &receiver, const QList<ImMessageBody> &bodies) {
  auto m = std::make_shared<ImMessage>();
  m->id_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
  m->receiver_ = receiver;
  m->peer_ = receiver;
  m->bodies_ = bodies;
  m->outgoing_ = true;
  m->read_ = true;
  return m;
}

// Starts from create and then turns the direction round. The peer becomes the sender: a note from
// "a" to "b" belongs to the conversation with "a", where create alone would have filed it under
// "b".
std::shared_ptr<ImMessage> ImMessage::createLocalFromPeer(const QString &sender, const QString &receiver,
                                                         const QList<ImMessageBody> &bodies) {
  auto m = create(receiver, bodies);
  m->sender_ = sender;
  m->peer_ = sender;
  m->outgoing_ = false;
  m->read_ = false;
  m->receiptSent_ = true;
  m->sendPhase_ = ImSendState::Delivered;
  return m;
}

// The mutex is not recursive, so a method already holding it must not call this or another locking
// accessor.
QString ImMessage::msgId() const {
  QMutexLocker l(&mutex_);
  return id_;
}
QString ImMessage::sender() const {
  QMutexLocker l(&mutex_);
  return sender_;
}
QString ImMessage::receiver() const {
  QMutexLocker l(&mutex_);
  return receiver_;
}
QString ImMessage::groupSender() const {
  QMutexLocker l(&mutex_);
  return groupSender_;
}
QString ImMessage::chatPeer() const {
  QMutexLocker l(&mutex_);
  // Falls back to the receiver when no peer was set.
  return peer_.isEmpty() ? receiver_ : peer_;
}
ImChatType ImMessage::chatType() const {
  QMutexLocker l(&mutex_);
  return chatType_;
}
void ImMessage::setChatType(ImChatType type) {
  QMutexLocker l(&mutex_);
  chatType_ = type;
}
bool ImMessage::encrypted() const {
  QMutexLocker l(&mutex_);
  return encrypted_;
}
void ImMessage::setEncrypted(bool on) {
  QMutexLocker l(&mutex_);
  encrypted_ = on;
}
qint64 ImMessage::timeMs() const {
  QMutexLocker l(&mutex_);
  return timeMs_;
}
void ImMessage::setTimeMs(qint64 ms) {
  QMutexLocker l(&mutex_);
  timeMs_ = ms;
}
bool ImMessage::isOutgoing() const {
  QMutexLocker l(&mutex_);
  return outgoing_;
}
QList<ImMessageBody> ImMessage::bodies() const {
  QMutexLocker l(&mutex_);
  return bodies_;
}
// A message without bodies gives a default body, which looks like an empty text.
ImMessageBody ImMessage::firstBody() const {
  QMutexLocker l(&mutex_);
  return bodies_.isEmpty() ? ImMessageBody() : bodies_.first();
}
// Replaces the whole body and ignores an index out of range. Reading a body, changing it and
// setting it back takes two separate locks, so of two threads doing this the later one overwrites
// the other's change.
void ImMessage::setBody(int index, const ImMessageBody &body) {
  QMutexLocker l(&mutex_);
  if (index >= 0 && index < bodies_.size()) bodies_[index] = body;
}
ImSendState ImMessage::sendPhase() const {
  QMutexLocker l(&mutex_);
  return sendPhase_;
}
// Each setter locks by itself, so another thread may see the new phase before a flag that is set
// right after it.
void ImMessage::setSendPhase(ImSendState state) {
  QMutexLocker l(&mutex_);
  sendPhase_ = state;
}
bool ImMessage::read() const {
  QMutexLocker l(&mutex_);
  return read_;
}
void ImMessage::setRead(bool read) {
  QMutexLocker l(&mutex_);
  read_ = read;
}
bool ImMessage::readReceiptSent() const {
  QMutexLocker l(&mutex_);
  return receiptSent_;
}
void ImMessage::setReadReceiptSent(bool sent) {
  QMutexLocker l(&mutex_);
  receiptSent_ = sent;
}
QVariantMap ImMessage::customFields() const {
  QMutexLocker l(&mutex_);
  return ext_;
}
void ImMessage::setCustomFields(const QVariantMap &fields) {
  QMutexLocker l(&mutex_);
  ext_ = fields;
}

// Fails when the message has no store or the store is gone. The strong pointer keeps the store
// alive during the write.
bool ImMessage::saveExtras() {
  std::shared_ptr<ImChatStore> store;
  {
    // The lock ends with this block because msgId() and customFields() below take the same mutex;
    // holding it on would deadlock.
    QMutexLocker l(&mutex_);
    store = store_.lock();
  }
  return store && store->saveExtras(msgId(), customFields());
}
