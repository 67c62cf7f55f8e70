#pragma once
// Process-wide: which voice message of the chat screen is playing.
#include <functional>
#include <memory>

class MessageModel;
using MessageModelPtr = std::shared_ptr<MessageModel>;

class MessageReadManager {
 public:
  using AudioUpdate = std::function<void(MessageModelPtr prevAudioModel, MessageModelPtr currentAudioModel)>;

  static MessageReadManager &defaultManager();

  // A tap on a voice bubble: true when the caller should start playing it.
  bool prepareMessageAudioModel(const MessageModelPtr &model, const AudioUpdate &updateViewCompletion);
  // The model that was playing, or none; clears the play state.
  MessageModelPtr stopMessageAudioModel();
  MessageModelPtr audioMessageModel() const { return audioMessageModel_; }

 private:
  MessageReadManager() = default;
  MessageModelPtr audioMessageModel_;
};
