#pragma once
// A member's text as the chat's send button sends it, and the texts a copy
// keeps of one chat, oldest first: what the messaging tests between members
// check. Header only: the executables that use it link the messaging client.
#include <QString>
#include <QStringList>

#include "ImChatService.h"
#include "ImClient.h"
#include "ImConversation.h"
#include "ImMessage.h"

namespace imtexts {

inline ImMessagePtr send(ImClient &from, const QString &to, const QString &text) {
  ImMessagePtr m = ImMessage::create(to, {ImMessageBody::createWith(ImTextContent::create(text))});
  from.chatService().sendMessageAsync(m);
  return m;
}

inline QStringList stored(ImClient &c, const QString &peer) {
  QStringList texts;
  if (ImConversationPtr chat = c.chatService().openConversation(peer, ImChatType::Chat))
    for (const ImMessagePtr &m : chat->fetchStoredMessages()) texts << m->firstBody().text;
  return texts;
}

}  // namespace imtexts
