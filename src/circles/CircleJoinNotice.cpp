#include "CircleJoinNotice.h"

#include "ChatSendHelper.h"
#include "ImChatService.h"

CircleJoinNotice::CircleJoinNotice(std::function<void(const QString &)> onNotice)
    : onNotice_(std::move(onNotice)) {
  ChatSendHelper::chatService().attachListener(this);
}

CircleJoinNotice::~CircleJoinNotice() = default;  // the listener leaves its services itself

bool CircleJoinNotice::isNotice(const ImMessagePtr &message) {
  return message && !message->bodies().isEmpty() && message->bodies().last().bodyKind == ImBodyType::Command &&
         message->bodies().last().commandText() == kAction;
}

void CircleJoinNotice::onCommandMessageReceived(const ImMessagePtr &message) {
  if (isNotice(message) && onNotice_) onNotice_(message->customFields().value(QStringLiteral("circleID")).toString());
}

// A batch at sign-in reloads once, whatever it holds.
void CircleJoinNotice::onOfflineCommandMessagesReceived(const ImMessageList &messages) {
  for (const ImMessagePtr &m : messages)
    if (isNotice(m)) {
      if (onNotice_) onNotice_(QString());
      return;
    }
}
