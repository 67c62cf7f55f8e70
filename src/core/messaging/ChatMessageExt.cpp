/*
 * Builds and recognises two kinds of message, the delete-all command and the circle post
 * announcement, by their body text and custom fields.
 */
#include "ChatMessageExt.h"

#include "Value.h"

namespace ChatCommandMessage {

ImMessagePtr deleteAllMessages(const QString &peer, const QString &ownMemberId) {
  ImMessagePtr m = ImMessage::create(peer, {ImMessageBody::createWith(ImCommandContent::create(kDeleteAllMessages))});
  m->setChatType(ImChatType::Chat);
  m->setCustomFields({{ChatMessageExt::kDeleteID, ownMemberId}});
  return m;
}

// Only the last body counts; a message without bodies is no command.
bool isDeleteAllMessages(const ImMessage &m) {
  const QList<ImMessageBody> bodies = m.bodies();
  return !bodies.isEmpty() && bodies.last().bodyKind == ImBodyType::Command &&
         bodies.last().commandText() == kDeleteAllMessages;
}

bool isTrustedDeleteAllMessages(const ImMessage &m, const QString &ownAccount) {
  if (!isDeleteAllMessages(m) || m.chatType() != ImChatType::Chat) return false;
  const QString deleteID = Value::str(m.customFields().value(ChatMessageExt::kDeleteID));
  // The empty checks matter: without them a missing deleteID would match an empty sender, and an
  // unknown own account an empty receiver.
  return !deleteID.isEmpty() && deleteID == m.sender() && !ownAccount.isEmpty() && m.receiver() == ownAccount;
}

}  // namespace ChatCommandMessage

namespace CirclePostLinkExt {

QString announcementText(const QString &postTitle) {
  return QStringLiteral("“我刚发布了帖子《%1》，点击查看帖子详情！”").arg(postTitle);
}

QVariantMap extras(const QVariant &postId, const QVariant &circleId) {
  // The post id is turned into text, while the circle id keeps the type it came with.
  return {{ChatMessageExt::kTID, Value::str(postId)}, {ChatMessageExt::kCircleID, circleId}};
}

ImMessagePtr announcement(const QString &groupId, const QString &postTitle, const QVariant &postId,
                          const QVariant &circleId) {
  ImMessagePtr m = ImMessage::create(groupId, {ImMessageBody::createWith(ImTextContent::create(announcementText(postTitle)))});
  m->setChatType(ImChatType::GroupChat);
  m->setCustomFields(extras(postId, circleId));
  return m;
}

// Presence of the key decides; an empty value still counts as a link.
bool isPostLink(const QVariantMap &ext) { return ext.contains(ChatMessageExt::kTID); }

}  // namespace CirclePostLinkExt
