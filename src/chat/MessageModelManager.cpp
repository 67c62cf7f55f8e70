/*
 * Builds a chat row's model from a message and later tells whether that model still matches it.
 * modelWithMessage copies the read flag, first body and extras into the model, then fills the
 * fields that belong to the body's kind. stillShows compares those copies with the message as it
 * stands, so a change the builder makes to the message has to be copied back into the model.
 * Building can write: a voice message without extras gets an unplayed mark, which is saved.
 */
#include "MessageModelManager.h"

#include <atomic>

#include "ChatMessageExt.h"
#include "ConvertToCommonEmoticonsHelper.h"
#include "ImChatService.h"
#include "ImClient.h"

namespace {
std::atomic<qint64> made{0};

// Compares field by field, so a field added to the body goes unnoticed by stillShows until it is
// listed here. The pending image is compared by cache key, which avoids reading pixels; two
// separately loaded copies of one picture therefore count as different.
bool sameBody(const ImMessageBody &a, const ImMessageBody &b) {
  return a.bodyKind == b.bodyKind && a.text == b.text && a.latitude == b.latitude && a.longitude == b.longitude &&
         a.address == b.address && a.action == b.action && a.displayName == b.displayName &&
         a.localFile == b.localFile && a.remoteUrl == b.remoteUrl && a.thumbnailFile == b.thumbnailFile &&
         a.thumbnailRemoteUrl == b.thumbnailRemoteUrl && a.fileBytes == b.fileBytes && a.duration == b.duration &&
         a.size == b.size && a.thumbnailSize == b.thumbnailSize && a.downloadState == b.downloadState &&
         a.thumbnailState == b.thumbnailState && a.pendingImage.cacheKey() == b.pendingImage.cacheKey();
}
}  // namespace

bool MessageModelManager::stillShows(const MessageModel &model, const ImMessage &message) {
  if (!model.message || model.message->msgId() != message.msgId()) return false;
  if (model.isRead != message.read()) return false;
  // The row reads the send state from its own message.
  if (model.message.get() != &message && model.message->sendPhase() != message.sendPhase()) return false;
  return sameBody(model.messageBody, message.firstBody()) && model.messageExtras == message.customFields();
}

qint64 MessageModelManager::modelsMade() { return made; }

MessageModelPtr MessageModelManager::modelWithMessage(const ImMessagePtr &message) {
  return modelWithMessage(message, ImClient::shared().chatService());
}

MessageModelPtr MessageModelManager::modelWithMessage(const ImMessagePtr &message, const ImChatService &chat) {
  if (!message) return nullptr;
  const ImMessageBody body = message->firstBody();
  const QString own = chat.currentLogin().value(QStringLiteral("username")).toString();
  const bool oneToOne = message->chatType() == ImChatType::Chat;
  const QString sender = oneToOne ? message->sender() : message->groupSender();

  auto model = std::make_shared<MessageModel>();
  // Counted after the null check, so a call with a null message leaves the number as it was.
  ++made;
  model->isRead = message->read();
  model->messageBody = body;
  model->messageExtras = message->customFields();
  model->message = message;
  model->type = qint64(body.bodyKind);
  // Accounts compare as texts; an empty own account is nobody's.
  model->isSender = !own.isEmpty() && own == sender;
  model->isPlaying = false;
  model->messageType = qint64(message->chatType());
  model->username = model->messageType != 0 ? message->groupSender() : message->sender();

  switch (body.bodyKind) {
    case ImBodyType::Text:
      model->content = ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(body.text);
      break;
    case ImBodyType::Image:
      model->thumbnailSize = body.thumbnailSize;
      model->size = body.size;
      model->localPath = body.localFile;
      if (!model->isSender) model->imageRemoteURL = QUrl(body.remoteUrl);
      break;
    case ImBodyType::Video:
      // A video's thumbnail takes the size of the video itself, and localPath below names the
      // thumbnail file, not the clip.
      model->thumbnailSize = body.size;
      model->size = body.size;
      model->localPath = body.thumbnailFile;
      break;
    case ImBodyType::Location:
      model->address = body.address;
      model->latitude = body.latitude;
      model->longitude = body.longitude;
      break;
    case ImBodyType::Voice: {
      model->time = body.duration;
      model->chatVoice = ImVoiceContent::fromPath(body.localFile, body.displayName, body.duration);
      const QVariantMap ext = message->customFields();
      if (!ext.isEmpty()) {
        // Extras that lack the key read as not played, because an invalid QVariant converts to
        // false.
        model->isPlayed = ext.value(ChatMessageExt::kIsPlayed).toBool();
      } else {
        // Written once: the next model of this message finds the extras.
        message->setCustomFields({{ChatMessageExt::kIsPlayed, false}});
        message->saveExtras();
        // The copy taken above was still empty. Without this second copy stillShows would compare
        // {} with the extras just written, find them different and have the row's model rejected.
        model->messageExtras = message->customFields();
        model->isPlayed = false;
      }
      model->localPath = body.localFile;
      model->remotePath = body.remoteUrl;
      break;
    }
    // Other kinds fill no fields of their own; their details stay readable in messageBody.
    default:
      break;
  }
  return model;
}
