#include "CircleJoinNotice.h"

#include "ChatSendHelper.h"
#include "Dispatch.h"
#include "ImChatService.h"

CircleJoinNotice::CircleJoinNotice(std::function<void(const QString &)> onNotice)
    : onNotice_(std::move(onNotice)) {
  ChatSendHelper::chatService().attachListener(this);
}

// The listener leaves its services itself.
CircleJoinNotice::~CircleJoinNotice() {
  if (timer_) Dispatch::cancel(timer_);
}

bool CircleJoinNotice::isNotice(const ImMessagePtr &message) {
  // Any member can send a command; only the host's own sender speaks for the host.
  return message && message->sender() == ImChatService::kHostSender && !message->bodies().isEmpty() &&
         message->bodies().last().bodyKind == ImBodyType::Command && message->bodies().last().commandText() == kAction;
}

void CircleJoinNotice::onCommandMessageReceived(const ImMessagePtr &message) {
  if (isNotice(message)) note(message->customFields().value(QStringLiteral("circleID")).toString());
}

// A batch at sign-in reloads once, whatever it holds.
void CircleJoinNotice::onOfflineCommandMessagesReceived(const ImMessageList &messages) {
  for (const ImMessagePtr &m : messages)
    if (isNotice(m)) return note(QString());
}

void CircleJoinNotice::note(const QString &circleId) {
  pending_ = !pending_ || *pending_ == circleId ? circleId : QString();
  if (!timer_) timer_ = Dispatch::after(kCoalesceSeconds, [this]() { fire(); });
}

void CircleJoinNotice::fire() {
  timer_ = 0;
  const std::optional<QString> named = std::exchange(pending_, std::nullopt);
  if (named && onNotice_) onNotice_(*named);
}
