// The voice half of the shared MessageReadManager: which voice message of the
// chat screen is playing. It lives with the chat, whose message rows it reads;
// the photo browser half lives below the features.
#include "EMCDDeviceManager.h"
#include "MessageModel.h"
#include "MessageReadManager.h"

bool MessageReadManager::prepareMessageAudioModel(const MessageModelPtr &model, const AudioUpdate &updateViewCompletion) {
  if (!model || model->type != qint64(ImBodyType::Voice)) return false;
  MessageModelPtr previous = audioMessageModel_;
  audioMessageModel_ = model;
  if (model->isPlaying) {
    model->isPlaying = false;
    audioMessageModel_.reset();
    EMCDDeviceManager::sharedInstance().stopPlaying();
    if (updateViewCompletion) updateViewCompletion(previous, nullptr);
    return false;
  }
  model->isPlaying = true;
  if (previous && previous != model) previous->isPlaying = false;
  if (!model->isPlayed) {
    model->isPlayed = true;
    if (model->message) {
      QVariantMap extras = model->message->customFields();
      if (!extras.isEmpty() && !extras.value(QStringLiteral("isPlayed")).toBool()) {
        extras.insert(QStringLiteral("isPlayed"), true);
        model->message->setCustomFields(extras);
        model->message->saveExtras();
      }
    }
  }
  if (updateViewCompletion) updateViewCompletion(previous, model);
  return true;
}

MessageModelPtr MessageReadManager::stopMessageAudioModel() {
  if (!audioMessageModel_ || audioMessageModel_->type != qint64(ImBodyType::Voice)) return nullptr;
  MessageModelPtr result = audioMessageModel_->isPlaying ? audioMessageModel_ : nullptr;
  audioMessageModel_->isPlaying = false;
  audioMessageModel_.reset();
  return result;
}
