#include "ImConversationSearch.h"

#include "ImConversation.h"
#include "NSStringNow.h"
#include "RobotManager.h"
#include "UserProfileManager.h"
#include "Value.h"

namespace {
// The name the rows' lookups keep for an id, or the id itself.
QString conversationSearchCachedName(const QString &peer) {
  const QString cached = NSStringNow::userNameForCRUID(peer);
  return cached.isEmpty() ? peer : cached;
}
}  // namespace

QString ImConversationSearch::showName(const ImConversation &conversation) {
  const QString peer = conversation.peer();
  switch (conversation.chatType()) {
    case ImChatType::Chat: {
      if (RobotManager::sharedInstance().isRobotWithUsername(peer))
        return RobotManager::sharedInstance().getRobotNickWithUsername(peer);
      // The profile store answers the account itself when it knows no nickname.
      const QString nick = UserProfileManager::sharedInstance().getNickNameWithUsername(peer);
      return nick != peer ? nick : conversationSearchCachedName(peer);
    }
    case ImChatType::GroupChat: {
      const QVariantMap extras = conversation.customFields();
      if (extras.contains(QStringLiteral("groupSubject")) || extras.contains(QStringLiteral("isPublic")))
        return Value::text(extras.value(QStringLiteral("groupSubject")));
      return conversationSearchCachedName(peer);
    }
    default:
      return peer;
  }
}
