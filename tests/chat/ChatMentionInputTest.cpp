// A mention as the member makes it in a group chat: "@" typed into the input
// opens the chooser, a tap on 李娜 and 完成 put "@李娜 " after it, and the
// keys he presses next, and what he pastes, go on into the input, so 发送
// sends all of it.
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include "ApiHttpClient.h"
#include "Button.h"
#include "ChatInputTextView.h"
#include "ChatMessagingFixture.h"
#include "ChatViewController.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "DXMessageToolBar.h"
#include "HostConfig.h"
#include "NavigationBar.h"
#include "StatusHud.h"
#include "TableView.h"

namespace {

class ChatMentionInputTest : public ChatScreenSuite {
 protected:
  void SetUp() override {
    ChatScreenSuite::SetUp();
    // The chooser looks the group's members up at the API host.
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    const QString token = imseed::apiToken(standin->httpPort(), imseed::kZhang);
    ASSERT_FALSE(token.isEmpty());
    ApiHttpClient::sharedClient()->setValue(token, QStringLiteral("token"));
  }
  void TearDown() override {
    ApiHttpClient::sharedClient()->setValue(QVariant(), QStringLiteral("token"));
    HostConfig::reset();
    ui::StatusHud::hideStatus();
    ChatScreenSuite::TearDown();
  }
  // A key as the keyboard sends it: to the window, which hands it to whatever holds the focus.
  void press(char key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window->windowHandle(), key, modifiers);
    QCoreApplication::processEvents();
  }
  bool passTime(const std::function<bool()> &done) {
    return waitFor([&] {
      clock->advance(0.05);
      return done();
    });
  }
  static ui::IndexPath rowNamed(CreateGroupChooseFriendsViewController *chooser, const QString &name) {
    ui::TableView *table = chooser->friendsTable();
    for (int s = 0; s < table->numberOfSections(); ++s)
      for (int r = 0; r < table->numberOfRowsInSection(s); ++r)
        if (chooser->entryAt({s, r}).value("yl3").toString() == name) return {s, r};
    return {-1, -1};
  }
};

TEST_F(ChatMentionInputTest, AfterTheChooserTheMembersKeysAndPasteGoOnInTheInput) {
  zhang->chatService().removeConversation(kSharedGroup, true);
  auto *chat = ChatViewController::initWithChatter(kSharedGroup, ChatViewController::GroupChat, {});
  nav->pushViewController(chat, false);
  ChatInputTextView *input = chat->inputTextView();
  QTest::mouseClick(input->viewport(), Qt::LeftButton);
  ASSERT_TRUE(passTime([&] { return input->hasFocus(); })) << "the input never took the focus";
  press('h');
  press('i');
  press('@');
  auto *chooser = qobject_cast<CreateGroupChooseFriendsViewController *>(nav->topViewController());
  ASSERT_NE(chooser, nullptr) << "\"@\" opened no chooser";
  ASSERT_TRUE(passTime([&] { return rowNamed(chooser, QStringLiteral("李娜")).row >= 0 && !ui::StatusHud::isVisible(); }))
      << "李娜 was never offered";
  const ui::IndexPath li = rowNamed(chooser, QStringLiteral("李娜"));
  ui::TableView *table = chooser->friendsTable();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                    table->rectForRowAtIndexPath(li).center() - table->contentOffset());
  ASSERT_EQ(chooser->choosenFriendsArr().size(), 1);
  QPushButton *done = nav->navigationBar()->rightButton();
  ASSERT_EQ(done->text(), QStringLiteral("完成"));
  QTest::mouseClick(done, Qt::LeftButton);
  ASSERT_TRUE(passTime([&] { return nav->topViewController() == chat && chat->view()->isVisible(); }))
      << "the chooser stayed";
  EXPECT_EQ(input->text(), QStringLiteral("hi@李娜 "));

  press('o');
  press('k');
  QGuiApplication::clipboard()->setText(QStringLiteral("!"));
  press('v', Qt::ControlModifier);
  EXPECT_EQ(input->text(), QStringLiteral("hi@李娜 ok!")) << "the keys after 完成 went elsewhere";
  EXPECT_TRUE(input->hasFocus());

  DXMessageToolBar *bar = chat->chatToolBar();
  ASSERT_TRUE(bar->sendButton()->isVisibleTo(bar));
  QTest::mouseClick(bar->sendButton(), Qt::LeftButton);
  ImMessagePtr sent;
  ASSERT_TRUE(passTime([&] {
    chat->waitForMessageQueue();
    for (const ImMessagePtr &m : chat->messages())
      if (m->isOutgoing()) sent = m;
    return sent != nullptr;
  })) << "nothing was sent";
  EXPECT_EQ(sent->firstBody().text, QStringLiteral("hi@李娜 ok!"));
  EXPECT_EQ(input->text(), QString());
}

}  // namespace
