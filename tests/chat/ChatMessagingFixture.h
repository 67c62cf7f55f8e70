#pragma once
// Two messaging clients of seed members (Zhang and Li, who share the group
// 1445330000001) against the suite's stand-in; sends go through the chat
// layer with Zhang's client.
#include "../platform/sdk/ImMessagingFixture.h"

#include "ChatSendHelper.h"

class ChatMessagingSuite : public ImMessagingSuite {
 protected:
  static inline const QString kSharedGroup = QStringLiteral("1445330000001");

  void SetUp() override {
    ImMessagingSuite::SetUp();
    zhang = &signedIn(imseed::kZhang, &zhangLog);
    li = &signedIn(imseed::kLi, &liLog);
    ChatSendHelper::setChatService(&zhang->chatService());
  }
  void TearDown() override {
    ChatSendHelper::setChatService(nullptr);
    ImMessagingSuite::TearDown();
  }

  // Waits for the outcome of a message Zhang sent and for Li to receive it.
  ImMessagePtr deliveredToLi(const ImMessagePtr &sent) {
    EXPECT_TRUE(waitFor([&] { return sent->sendPhase() == ImSendState::Delivered || sent->sendPhase() == ImSendState::Failed; }));
    EXPECT_EQ(sent->sendPhase(), ImSendState::Delivered);
    ImMessagePtr got;
    EXPECT_TRUE(waitFor([&] {
      for (const ImMessagePtr &m : liLog->received)
        if (m->msgId() == sent->msgId()) got = m;
      return got != nullptr;
    }));
    return got;
  }

  ImClient *zhang = nullptr;
  ImClient *li = nullptr;
  ImEventLog *zhangLog = nullptr;
  ImEventLog *liLog = nullptr;
};
