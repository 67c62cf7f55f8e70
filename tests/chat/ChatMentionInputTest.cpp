// A mention as the member makes it in a group chat: "@" typed into the input
// opens the chooser, a tap on 李娜 and 完成 put "@李娜 " after it, and the
// keys he presses next, and what he pastes, go on into the input, so 发送
// sends all of it.
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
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
#include "ImClient.h"
#include "NavigationBar.h"
#include "Preferences.h"
#include "StatusHud.h"
#include "TableView.h"

namespace {

class ChatMentionInputTest : public ChatScreenSuite {
 protected:
  void SetUp() override {
    ChatScreenSuite::SetUp();
    // The chooser looks the group's members up at the API host, whose
    // sessions age on its real clock.
    clock->setNow(double(QDateTime::currentSecsSinceEpoch()));
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    const QString token = imseed::apiToken(standin->httpPort(), imseed::kZhang);
    ASSERT_FALSE(token.isEmpty());
    ApiHttpClient::sharedClient()->setValue(token, QStringLiteral("token"));
    Preferences::standard().setString(QStringLiteral("token"), token);
    // The chooser takes the group's members from the app's own client, as
    // the app has it signed in with its groups fetched.
    ImClient &app = ImClient::shared();
    app.setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort())));
    app.startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    app.chatService().setSessionToken(imseed::apiToken(standin->httpPort(), imseed::kZhang));
    signIn(app, imseed::kZhang.cruID);
    bool fetched = false;
    app.chatService().fetchMyGroupsAsync([&](const ImGroupList &, const ImError &) { fetched = true; });
    ASSERT_TRUE(waitFor([&] { return fetched; }));
    ChatSendHelper::setChatService(&app.chatService());
  }
  void TearDown() override {
    ImClient::shared().chatService().signOut(false);
    ApiHttpClient::sharedClient()->setValue(QVariant(), QStringLiteral("token"));
    Preferences::standard().removeObject(QStringLiteral("token"));
    HostConfig::reset();
    ui::StatusHud::hideStatus();
    ChatScreenSuite::TearDown();
  }
  // A key as the keyboard sends it: to the window, which hands it to whatever holds the focus.
  void press(char key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window->windowHandle(), key, modifiers);
    QCoreApplication::processEvents();
  }
  [[nodiscard]] bool passTime(const std::function<bool()> &done) {
    return waitFor([&] {
      clock->advance(0.05);
      return done();
    });
  }
  static ui::IndexPath rowNamed(CreateGroupChooseFriendsViewController *chooser, const QString &name) {
    const QVariantList sections = chooser->friendsListArr();
    for (int s = 0; s < sections.size(); ++s) {
      const QVariantList rows = sections.at(s).toList();
      for (int r = 0; r < rows.size(); ++r)
        if (rows.at(r).toMap().value("yl3").toString() == name) return {s, r};
    }
    return {-1, -1};
  }
};

TEST_F(ChatMentionInputTest, AfterTheChooserTheMembersKeysAndPasteGoOnInTheInput) {
  ImClient::shared().chatService().removeConversation(kSharedGroup, true);
  auto *chat = ChatViewController::initWithChatter(kSharedGroup, ChatViewController::GroupChat, {});
  nav->pushViewController(chat, false);
  ChatInputTextView *input = chat->inputTextView();
  QTest::mouseClick(input->viewport(), Qt::LeftButton);
  ASSERT_TRUE(passTime([&] { return input->hasFocus(); })) << "the input never took the focus";
  press('h');
  press('i');
  press(' ');  // after a letter "@" would be an address's
  press('@');
  auto *chooser = qobject_cast<CreateGroupChooseFriendsViewController *>(nav->topViewController());
  ASSERT_NE(chooser, nullptr) << "\"@\" opened no chooser; the input holds " << input->text().toStdString();
  ASSERT_TRUE(passTime([&] { return rowNamed(chooser, QStringLiteral("李娜")).row >= 0 && !ui::StatusHud::isVisible(); }))
      << "李娜 was never offered; members " << chooser->group().memberAccounts.join(',').toStdString() << ", offered "
      << chooser->offeredEntries().size() << (ui::StatusHud::isVisible() ? ", still loading" : "");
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
  EXPECT_EQ(input->text(), QStringLiteral("hi @李娜 "));

  press('o');
  press('k');
  QGuiApplication::clipboard()->setText(QStringLiteral("!"));
  press('v', Qt::ControlModifier);
  EXPECT_EQ(input->text(), QStringLiteral("hi @李娜 ok!")) << "the keys after 完成 went elsewhere";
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
  EXPECT_EQ(sent->firstBody().text, QStringLiteral("hi @李娜 ok!"));
  EXPECT_EQ(input->text(), QString());
}

}  // namespace
