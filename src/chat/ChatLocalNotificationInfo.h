#pragma once
// The user information of the local notification for a new message: what
// the app needs to open the conversation when the member taps it.
#include <QString>
#include <QVariantMap>

#include "ImMessage.h"

namespace ChatLocalNotificationInfo {
inline const QString kMessageType = QStringLiteral("MessageType");
inline const QString kConversationChatter = QStringLiteral("ConversationChatter");

inline QVariantMap of(const ImMessage &message) {
  return {{kMessageType, int(message.chatType())}, {kConversationChatter, message.chatPeer()}};
}
}  // namespace ChatLocalNotificationInfo
