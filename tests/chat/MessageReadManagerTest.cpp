// The voice play state: which voice bubble plays, and the played mark.
#include <gtest/gtest.h>
#include <memory>

#include "ImMessage.h"
#include "MessageModel.h"
#include "MessageReadManager.h"

namespace {

MessageModelPtr readManagerVoiceModel(QVariantMap extras = {{"em_robot_message", false}}) {
  auto model = std::make_shared<MessageModel>();
  model->type = qint64(ImBodyType::Voice);
  model->message = ImMessage::create("peer", {ImMessageBody::createWith(ImVoiceContent{})});
  model->message->setCustomFields(extras);
  return model;
}

struct ReadManagerUpdate {
  MessageModelPtr prev, current;
  int calls = 0;
  MessageReadManager::AudioUpdate callback() {
    return [this](MessageModelPtr p, MessageModelPtr c) {
      prev = p;
      current = c;
      ++calls;
    };
  }
};

TEST(MessageReadManagerTest, TapsSwitchAndStopTheVoiceBeingPlayed) {
  MessageReadManager &m = MessageReadManager::defaultManager();
  m.stopMessageAudioModel();
  auto first = readManagerVoiceModel();
  auto second = readManagerVoiceModel();
  ReadManagerUpdate update;

  EXPECT_TRUE(m.prepareMessageAudioModel(first, update.callback()));
  EXPECT_TRUE(first->isPlaying);
  EXPECT_EQ(update.current, first);

  EXPECT_TRUE(m.prepareMessageAudioModel(second, update.callback()));
  EXPECT_FALSE(first->isPlaying);
  EXPECT_TRUE(second->isPlaying);
  EXPECT_EQ(update.prev, first);
  EXPECT_EQ(update.current, second);

  EXPECT_FALSE(m.prepareMessageAudioModel(second, update.callback()));
  EXPECT_FALSE(second->isPlaying);
  EXPECT_EQ(update.prev, second);
  EXPECT_EQ(update.current, nullptr);
  EXPECT_EQ(m.audioMessageModel(), nullptr);

  auto text = std::make_shared<MessageModel>();
  text->type = qint64(ImBodyType::Text);
  const int calls = update.calls;
  EXPECT_FALSE(m.prepareMessageAudioModel(text, update.callback()));
  EXPECT_EQ(update.calls, calls);
}

TEST(MessageReadManagerTest, StopReturnsOnlyAPlayingVoice) {
  MessageReadManager &m = MessageReadManager::defaultManager();
  m.stopMessageAudioModel();
  EXPECT_EQ(m.stopMessageAudioModel(), nullptr);
  auto voice = readManagerVoiceModel();
  ASSERT_TRUE(m.prepareMessageAudioModel(voice, nullptr));
  EXPECT_EQ(m.stopMessageAudioModel(), voice);
  EXPECT_FALSE(voice->isPlaying);
  EXPECT_EQ(m.stopMessageAudioModel(), nullptr);
}

TEST(MessageReadManagerTest, FirstPlayMarksTheExtrasOnce) {
  MessageReadManager &m = MessageReadManager::defaultManager();
  m.stopMessageAudioModel();
  auto voice = readManagerVoiceModel({{"isYHJF", "1"}});
  ASSERT_TRUE(m.prepareMessageAudioModel(voice, nullptr));
  EXPECT_TRUE(voice->isPlayed);
  EXPECT_EQ(voice->message->customFields().value("isPlayed"), QVariant(true));
  EXPECT_EQ(voice->message->customFields().value("isYHJF"), QVariant("1"));
  m.stopMessageAudioModel();

  // Played before: the extras stay as they are.
  voice->message->setCustomFields({{"isYHJF", "1"}});
  ASSERT_TRUE(m.prepareMessageAudioModel(voice, nullptr));
  EXPECT_FALSE(voice->message->customFields().contains("isPlayed"));
  m.stopMessageAudioModel();

  // A message without extras gets none.
  auto bare = readManagerVoiceModel({});
  ASSERT_TRUE(m.prepareMessageAudioModel(bare, nullptr));
  EXPECT_TRUE(bare->message->customFields().isEmpty());
  m.stopMessageAudioModel();
}

}  // namespace
