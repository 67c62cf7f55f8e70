#include "ChatSendRefusals.h"

#include "ImError.h"

QString ChatSendRefusals::wordsFor(const ImError &error) {
  switch (error.code()) {
    case ImError::SensitiveWords:
      return QStringLiteral("您的信息内有敏感词汇，拒绝发送");
    // The SDK's words for these are the host's: what he stored beyond his
    // bounds, a file larger than he may send, a group he is not in, a
    // peer without an account.
    case ImError::OverQuota:
    case ImError::TooLarge:
    case ImError::NotGroupMember:
    case ImError::AccountNotFound:
      return error.description();
    default:
      return {};
  }
}
