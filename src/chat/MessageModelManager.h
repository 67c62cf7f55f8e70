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
  // Whether `model` still shows `message` as it is now: the same message,
  // read flag, send state, first body and extras. A receipt, a finished
  // download or a burn mark makes a new model.
  static bool stillShows(const MessageModel &model, const ImMessage &message);
  // Models made since the start, for the benchmarks and tests.
  static qint64 modelsMade();

 private:
  MessageModelManager() = delete;
};
