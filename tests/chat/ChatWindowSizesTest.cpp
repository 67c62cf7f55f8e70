// A chat opened as other pages open it, read at its newest message while
// the member resizes the window: the newest message stays in sight above the
// input bar at every size, and every message scrolled to is painted.
#include <QCoreApplication>

#include "ChatMessagingFixture.h"
#include "ChatViewController.h"
#include "DXMessageToolBar.h"
#include "ImChatService.h"
#include "ListInSight.h"
#include "PageOpener.h"
#include "Screen.h"
#include "Screenshots.h"
#include "Window.h"

namespace {

class ChatWindowSizesTest : public ChatScreenSuite {
 protected:
  void TearDown() override {
    ChatScreenSuite::TearDown();
    ui::Screen::reset();
  }
  static void settle(ChatViewController *chat) {
    for (int i = 0; i < 4; ++i) {
      chat->waitForMessageQueue();
      QCoreApplication::processEvents();
    }
  }
};

TEST_F(ChatWindowSizesTest, TheNewestMessageStaysAboveTheBarAtEverySize) {
  zhang->chatService().removeConversation(imseed::kLi.cruID, true);
  const qint64 t0 = 1699990000000;
  for (int i = 0; i < 16; ++i) {
    ImMessagePtr m = ImMessage::create(
        imseed::kLi.cruID, {ImMessageBody::createWith(ImTextContent::create(QStringLiteral("第%1条消息").arg(i)))});
    m->setTimeMs(t0 + qint64(i) * 1000);
    ASSERT_TRUE(zhang->chatService().insertLocalMessage(m));
  }
  auto *chat = qobject_cast<ChatViewController *>(pages::make(pages::Chat{imseed::kLi.cruID}));
  ASSERT_NE(chat, nullptr);
  nav->pushViewController(chat, false);
  settle(chat);
  ui::TableView *table = chat->tableView();
  ASSERT_GT(table->numberOfRowsInSection(0), 10);
  EXPECT_EQ(listinsight::endsAboveBars(table, {chat->chatToolBar()}, listinsight::Scroll::AsItIs), "");

  for (const QSize size : {QSize(320, 480), QSize(690, 950), QSize(375, 667), QSize(320, 480)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    window->resize(size);
    settle(chat);
    EXPECT_EQ(listinsight::insideWindow(table, size.width()), "");
    // Read at the newest message, the chat stays there.
    EXPECT_EQ(listinsight::endsAboveBars(table, {chat->chatToolBar()}, listinsight::Scroll::AsItIs), "");
    EXPECT_EQ(chat->chatToolBar()->geometry().bottom(), chat->view()->height() - 1);
    EXPECT_EQ(chat->chatToolBar()->width(), size.width());
    Screenshots::keep(window->grab().toImage(),
                      QStringLiteral("chat-%1x%2.png").arg(size.width()).arg(size.height()));
    EXPECT_EQ(listinsight::scrollThrough(table), "");
    EXPECT_EQ(listinsight::endsAboveBars(table, {chat->chatToolBar()}), "");
  }
}

}  // namespace
