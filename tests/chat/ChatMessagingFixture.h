#pragma once
// Two messaging clients of seed members (Zhang and Li, who share the group
// 1445330000001) against the suite's stand-in; sends go through the chat
// layer with Zhang's client.
#include "../platform/sdk/ImMessagingFixture.h"

#include "ChatSendHelper.h"
#include "NavigationController.h"
#include "Preferences.h"
#include "Screen.h"
#include "ViewController.h"
#include "Window.h"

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

// The same, with Zhang's screens in a shown window under a navigation
// controller.
class ChatScreenSuite : public ChatMessagingSuite {
 protected:
  void SetUp() override {
    ChatMessagingSuite::SetUp();
    Preferences::standard().setObject(QStringLiteral("userInfo"), QVariantMap{{"cruID", imseed::kZhang.cruID}});
    ui::Screen::reset();
    window = std::make_unique<ui::Window>();
    root = new ui::ViewController;
    nav = new ui::NavigationController(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Preferences::standard().removeObject(QStringLiteral("userInfo"));
    ChatMessagingSuite::TearDown();
  }

  std::unique_ptr<ui::Window> window;
  ui::ViewController *root = nullptr;
  ui::NavigationController *nav = nullptr;
};
