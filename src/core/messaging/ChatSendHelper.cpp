/*
 * Wraps text, pictures, voice, video and locations into messages and hands them to the chat
 * service. Each kind has two overloads: the one taking a group flag turns it into a chat type and
 * forwards to the one taking the type, which builds the body. All of them end in sendMessage, the
 * one place where a message is put together and sent. The service is looked up per message, so
 * setChatService affects later sends only.
 */
#include "ChatSendHelper.h"

#include <QPointer>
#include <memory>

#include "ChatImageOptions.h"
#include "ConvertToCommonEmoticonsHelper.h"
#include "ImChatService.h"
#include "ImClient.h"

namespace {
// Held weakly and not owned: when a service that was set is destroyed, the pointer turns null
// instead of dangling. As a static inside the function it is set up on first use.
QPointer<ImChatService> &chatSendHelperService() {
  static QPointer<ImChatService> chat;
  return chat;
}
// The flag can express just these two types; other chat types need the overloads that take an
// ImChatType.
ImChatType chatSendHelperType(bool isChatGroup) { return isChatGroup ? ImChatType::GroupChat : ImChatType::Chat; }
}  // namespace

void ChatSendHelper::setChatService(ImChatService *chat) { chatSendHelperService() = chat; }

ImChatService &ChatSendHelper::chatService() {
  ImChatService *chat = chatSendHelperService();
  // Falls back to the shared client's service when none was set, when null was set, or when the
  // one set has been destroyed.
  return chat ? *chat : ImClient::shared().chatService();
}

ImMessagePtr ChatSendHelper::sendTextMessageWithString(const QString &text, const QString &toUsername,
                                                       ImChatType messageType, bool requireEncryption,
                                                       const QVariantMap &ext) {
  // Converted before the body is built, so the message returned to the caller holds the converted
  // text and may differ from what was typed.
  const QString coded = ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(text);
  return sendMessage(toUsername, ImMessageBody::createWith(ImTextContent::create(coded)), messageType,
                     requireEncryption, ext);
}

ImMessagePtr ChatSendHelper::sendImageMessageWithImage(const QImage &image, const QString &toUsername,
                                                       ImChatType messageType, bool requireEncryption,
                                                       const QVariantMap &ext) {
  ImImageContent content = ImImageContent::fromImage(image, kImageDisplayName);
  // A fresh options object per picture, so changing one message's quality can't affect another's.
  // It is attached before the body is made from the content.
  auto options = std::make_shared<ChatImageOptions>();
  options->compressionQuality = ChatImageOptions::kQuality;
  content.sendOptions = options;
  return sendMessage(toUsername, ImMessageBody::createWithImage(content), messageType, requireEncryption, ext);
}

ImMessagePtr ChatSendHelper::sendVoice(const ImVoiceContent &voice, const QString &toUsername, ImChatType messageType,
                                       bool requireEncryption, const QVariantMap &ext) {
  // The clip goes out as the caller filled it; unlike pictures, no send options are added here.
  return sendMessage(toUsername, ImMessageBody::createWith(voice), messageType, requireEncryption, ext);
}

ImMessagePtr ChatSendHelper::sendVideo(const ImVideoContent &video, const QString &toUsername, ImChatType messageType,
                                       bool requireEncryption, const QVariantMap &ext) {
  return sendMessage(toUsername, ImMessageBody::createWith(video), messageType, requireEncryption, ext);
}

ImMessagePtr ChatSendHelper::sendLocationLatitude(double latitude, double longitude, const QString &address,
                                                  const QString &toUsername, ImChatType messageType,
                                                  bool requireEncryption, const QVariantMap &ext) {
  // Latitude comes before longitude here and in the callers; both are plain doubles, so the
  // compiler won't notice a swap.
  return sendMessage(toUsername, ImMessageBody::createWith(ImLocationContent::create(latitude, longitude, address)),
                     messageType, requireEncryption, ext);
}

ImMessagePtr ChatSendHelper::sendTextMessageWithString(const QString &text, const QString &toUsername,
                                                       bool isChatGroup, bool requireEncryption,
                                                       const QVariantMap &ext) {
  // Passing the converted type selects the other overload, where the emoticon conversion happens;
  // doing it here as well would convert the text twice.
  return sendTextMessageWithString(text, toUsername, chatSendHelperType(isChatGroup), requireEncryption, ext);
}

ImMessagePtr ChatSendHelper::sendImageMessageWithImage(const QImage &image, const QString &toUsername,
                                                       bool isChatGroup, bool requireEncryption,
                                                       const QVariantMap &ext) {
  return sendImageMessageWithImage(image, toUsername, chatSendHelperType(isChatGroup), requireEncryption, ext);
}

ImMessagePtr ChatSendHelper::sendVoice(const ImVoiceContent &voice, const QString &toUsername, bool isChatGroup,
                                       bool requireEncryption, const QVariantMap &ext) {
  return sendVoice(voice, toUsername, chatSendHelperType(isChatGroup), requireEncryption, ext);
}

ImMessagePtr ChatSendHelper::sendVideo(const ImVideoContent &video, const QString &toUsername, bool isChatGroup,
                                       bool requireEncryption, const QVariantMap &ext) {
  return sendVideo(video, toUsername, chatSendHelperType(isChatGroup), requireEncryption, ext);
}

ImMessagePtr ChatSendHelper::sendLocationLatitude(double latitude, double longitude, const QString &address,
                                                  const QString &toUsername, bool isChatGroup,
                                                  bool requireEncryption, const QVariantMap &ext) {
  return sendLocationLatitude(latitude, longitude, address, toUsername, chatSendHelperType(isChatGroup),
                              requireEncryption, ext);
}

// Encryption, chat type and extras are all set before the message reaches the service, since it
// shares the object with the caller from then on. An empty ext simply leaves the message without
// custom fields.
ImMessagePtr ChatSendHelper::sendMessage(const QString &toUsername, const ImMessageBody &messageBody,
                                         ImChatType messageType, bool requireEncryption, const QVariantMap &ext) {
  ImMessagePtr message = ImMessage::create(toUsername, {messageBody});
  message->setEncrypted(requireEncryption);
  message->setChatType(messageType);
  message->setCustomFields(ext);
  chatService().sendMessageAsync(message);
  // The same object the service was given. Returning it says nothing about delivery, as no result
  // of the send is looked at here.
  return message;
}
