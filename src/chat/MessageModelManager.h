#pragma once
// The one place chat row models are made.
#include "MessageModel.h"

class ImChatService;

class MessageModelManager {
 public:
  // The own account is the one signed in on the app's messaging client.
  static MessageModelPtr modelWithMessage(const ImMessagePtr &message);
  // The same against a given service's signed-in account.
  static MessageModelPtr modelWithMessage(const ImMessagePtr &message, const ImChatService &chat);

 private:
  MessageModelManager() = delete;
};
