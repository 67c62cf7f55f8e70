#include "ImConversationSearch.h"

#include "ImConversation.h"
#include "RobotManager.h"
#include "UserProfileManager.h"
#include "Value.h"

QString ImConversationSearch::showName(const ImConversation &conversation) {
  const QString peer = conversation.peer();
  switch (conversation.chatType()) {
    case ImChatType::Chat:
      if (RobotManager::sharedInstance().isRobotWithUsername(peer))
        return RobotManager::sharedInstance().getRobotNickWithUsername(peer);
      return UserProfileManager::sharedInstance().getNickNameWithUsername(peer);
    case ImChatType::GroupChat: {
      const QVariantMap extras = conversation.customFields();
      if (extras.contains(QStringLiteral("groupSubject")) || extras.contains(QStringLiteral("isPublic")))
        return Value::str(extras.value(QStringLiteral("groupSubject")));
      return peer;
    }
    default:
      return peer;
  }
}
