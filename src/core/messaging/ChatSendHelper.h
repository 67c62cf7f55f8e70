#pragma once
// Turns one piece of content into a message with the app's extras and hands
// it to the messaging service. The message comes back at once; the outcome
// arrives later on the chat listener (onMessageSent / onSendRefused).
#include <QImage>
#include <QString>
#include <QVariantMap>

#include "ImMessage.h"

class ImChatService;

class ChatSendHelper {
 public:
  // System emoji travel as their codes.
  static ImMessagePtr sendTextMessageWithString(const QString &text, const QString &toUsername, ImChatType messageType,
                                                bool requireEncryption, const QVariantMap &ext);
  // Display name "image", JPEG quality 0.9.
  static ImMessagePtr sendImageMessageWithImage(const QImage &image, const QString &toUsername,
                                                ImChatType messageType, bool requireEncryption,
                                                const QVariantMap &ext);
  static ImMessagePtr sendVoice(const ImVoiceContent &voice, const QString &toUsername, ImChatType messageType,
                                bool requireEncryption, const QVariantMap &ext);
  static ImMessagePtr sendVideo(const ImVideoContent &video, const QString &toUsername, ImChatType messageType,
                                bool requireEncryption, const QVariantMap &ext);
  static ImMessagePtr sendLocationLatitude(double latitude, double longitude, const QString &address,
                                           const QString &toUsername, ImChatType messageType,
                                           bool requireEncryption, const QVariantMap &ext);

  // The twins: isChatGroup true is a group chat (1), false one-to-one (0).
  static ImMessagePtr sendTextMessageWithString(const QString &text, const QString &toUsername, bool isChatGroup,
                                                bool requireEncryption, const QVariantMap &ext);
  static ImMessagePtr sendImageMessageWithImage(const QImage &image, const QString &toUsername, bool isChatGroup,
                                                bool requireEncryption, const QVariantMap &ext);
  static ImMessagePtr sendVoice(const ImVoiceContent &voice, const QString &toUsername, bool isChatGroup,
                                bool requireEncryption, const QVariantMap &ext);
  static ImMessagePtr sendVideo(const ImVideoContent &video, const QString &toUsername, bool isChatGroup,
                                bool requireEncryption, const QVariantMap &ext);
  static ImMessagePtr sendLocationLatitude(double latitude, double longitude, const QString &address,
                                           const QString &toUsername, bool isChatGroup, bool requireEncryption,
                                           const QVariantMap &ext);

  // The common last step: one body to the receiver, through the app's client.
  static ImMessagePtr sendMessage(const QString &toUsername, const ImMessageBody &messageBody,
                                  ImChatType messageType, bool requireEncryption, const QVariantMap &ext);

  // The service messages go through; the app's own client unless set (a
  // second signed-in client in tests and tools). Null restores the default.
  static void setChatService(ImChatService *chat);
  static ImChatService &chatService();

  static inline const QString kImageDisplayName = QStringLiteral("image");
  static inline const QString kVoiceDisplayName = QStringLiteral("audio");
  static inline const QString kVideoDisplayName = QStringLiteral("video.mp4");

 private:
  ChatSendHelper() = delete;
};
