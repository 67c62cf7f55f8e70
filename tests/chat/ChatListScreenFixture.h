#pragma once
// Zhang's messages list over the suite's screens: no conversation left from
// another case, the tab items the list badges, and messages stored as a
// receive stores them.
#include <QDateTime>

#include "ChatListViewController.h"
#include "ChatMessagingFixture.h"
#include "TabItemsDelegate.h"

class ChatListScreenSuite : public ChatScreenSuite {
 protected:
  void SetUp() override {
    ChatScreenSuite::SetUp();
    // The virtual clock runs behind the host's real time stamps; keep it after them.
    clock->setNow(double(QDateTime::currentSecsSinceEpoch() + 3600));
    AppDelegateAccess::setCurrent(&items);
    for (const ImConversationPtr &c : zhang->chatService().loadConversations(true))
      zhang->chatService().removeConversation(c->peer(), true);
  }
  void TearDown() override {
    // The pages go before the tab items they badge.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppDelegateAccess::setCurrent(nullptr);
    ChatScreenSuite::TearDown();
  }
  // A list pushed over the root and read whole.
  template <class List = ChatListViewController>
  List *showList() {
    auto *list = new List;
    nav->pushViewController(list, false);
    list->loadViewIfNeeded();
    list->refreshDataSource();
    return list;
  }
  // A text from peer, stored as a receive stores it: unread.
  ImMessagePtr arrive(const QString &peer, const QString &text, qint64 timeMs) {
    ImMessagePtr m = ImMessage::create(peer, {ImMessageBody::createWith(ImTextContent::create(text))});
    m->setRead(false);
    m->setTimeMs(timeMs);
    EXPECT_TRUE(zhang->chatService().insertLocalMessage(m));
    return m;
  }

  TabItemsDelegate items;
  const qint64 t0 = 1690000000000;
};
