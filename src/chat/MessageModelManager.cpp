#include "MessageModelManager.h"

#include "ChatMessageExt.h"
#include "ConvertToCommonEmoticonsHelper.h"
#include "ImChatService.h"
#include "ImClient.h"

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
  model->isRead = message->read();
  model->messageBody = body;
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
      model->thumbnailImage = QImage(body.thumbnailFile);
      if (model->isSender) model->image = QImage(body.thumbnailFile);
      else model->imageRemoteURL = QUrl(body.remoteUrl);
      break;
    case ImBodyType::Video:
      model->thumbnailSize = body.size;
      model->size = body.size;
      model->localPath = body.thumbnailFile;
      model->thumbnailImage = QImage(body.thumbnailFile);
      model->image = model->thumbnailImage;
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
        model->isPlayed = ext.value(ChatMessageExt::kIsPlayed).toBool();
      } else {
        // Written once: the next model of this message finds the extras.
        message->setCustomFields({{ChatMessageExt::kIsPlayed, false}});
        message->saveExtras();
        model->isPlayed = false;
      }
      model->localPath = body.localFile;
      model->remotePath = body.remoteUrl;
      break;
    }
    default:
      break;
  }
  return model;
}
