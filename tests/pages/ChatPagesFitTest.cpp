// The messaging pages follow the window: 消息 with its rows, a chat with a
// member (text, position and picture messages in it; its more and emoji
// panels risen) and a group chat, the
// group's settings with and without its report sheet, its member list, the
// position page as the chat's more panel and a position message open it, the
// video player over a chat, and the robot list with a robot chat; each opened
// the way the app opens it, at each size and resized between them.
#include <QImage>

#include "AtEachSize.h"
#include "ChatListCell.h"
#include "ChatListViewController.h"
#include "ChatViewController.h"
#include "Button.h"
#include "DXMessageToolBar.h"
#include "GroupManageViewController.h"
#include "ImClient.h"
#include "MessageModel.h"
#include "OLDVideoPlayViewController.h"
#include "PageOpener.h"
#include "RobotListViewController.h"
#include "SocialSweep.h"
#include "TextFit.h"

namespace {

const QString kOwnGroup = QStringLiteral("1445330000001");

class ChatPagesFitTest : public SocialSweep {
 protected:
  void SetUp() override {
    SocialSweep::SetUp();
    // A few kinds of message in the chat with 李娜, newest last.
    ImChatService &chat = ImClient::shared().chatService();
    const qint64 t0 = 1699990000000;
    QList<ImMessageBody> bodies{
        ImMessageBody::createWith(ImTextContent::create(QStringLiteral("今天下午三点在公司楼下见，带上合同。"))),
        ImMessageBody::createWith(ImLocationContent::create(39.9087, 116.3975, QStringLiteral("北京市东城区天安门"))),
        ImMessageBody::createWithImage(ImImageContent::fromImage(
            QImage(TestSupport::sourceRoot() + "/resources/samples/camera-sample.png"), QStringLiteral("sample.png"))),
        ImMessageBody::createWith(ImTextContent::create(QStringLiteral("好的"))),
    };
    for (int i = 0; i < bodies.size(); ++i) {
      ImMessagePtr m = ImMessage::create(imseed::kLi.cruID, {bodies[i]});
      m->setTimeMs(t0 + qint64(i) * 60000);
      chat.insertLocalMessage(m);
    }
  }
  ChatListViewController *chatList() { return qobject_cast<ChatListViewController *>(tabRoot(AppDelegate::NewsTab)); }
  // A chat pushed from the hub as the member and group openers push it.
  ChatViewController *openChat(const QString &chatter, int type, const QString &title) {
    pages::push(hub(), pages::Chat{.chatter = chatter, .type = type, .title = title}, false);
    return qobject_cast<ChatViewController *>(pushedOnHub());
  }
  ChatViewController *memberChat() { return openChat(imseed::kLi.cruID, pages::Chat::kMember, QStringLiteral("李娜")); }
  GroupManageViewController *groupSettings() {
    ChatViewController *chat = openChat(kOwnGroup, pages::Chat::kGroup, QStringLiteral("诚信商友会"));
    if (!chat) return nullptr;
    chat->manageGroup();
    auto *page = qobject_cast<GroupManageViewController *>(pushedOnHub());
    if (page) EXPECT_TRUE(TestSupport::waitUntil([page] { return !page->dataSource().isEmpty(); }, 10000)) << "the group's members";
    EXPECT_EQ(settleRequests(), "") << "after the group's members";
    return page;
  }
  // The member chat with its more panel (or its emoji panel) risen by a tap.
  ChatViewController *chatWithPanel(bool more) {
    ChatViewController *chat = memberChat();
    if (!chat) return nullptr;
    DXMessageToolBar *bar = chat->chatToolBar();
    ui::Button *button = more ? bar->moreButton() : bar->faceButton();
    QTest::mouseClick(button, Qt::LeftButton);
    clock->advance(1);
    settle();
    return button->isSelected() ? chat : nullptr;
  }
  RobotListViewController *robotList() {
    hubNav()->pushViewController(new RobotListViewController, false);
    auto *page = qobject_cast<RobotListViewController *>(pushedOnHub());
    if (page) EXPECT_TRUE(TestSupport::waitUntil([page] { return !page->dataSource().empty(); }, 10000)) << "the robots";
    EXPECT_EQ(settleRequests(), "") << "after the robots";
    return page;
  }
};

TEST_F(ChatPagesFitTest, TheChatListAndChats) {
  sweepAll("chat-list", [this] { return chatList(); });
  sweepAll("chat-member", [this] { return memberChat(); });
  sweepAll("chat-group", [this] { return openChat(kOwnGroup, pages::Chat::kGroup, QStringLiteral("诚信商友会")); });
  // The input bar with its more panel, then its emoji panel, risen.
  for (const char *panel : {"more", "face"}) {
    sweepAll(std::string("chat-") + panel, [this, panel] { return chatWithPanel(std::string(panel) == "more"); });
  }
}

TEST_F(ChatPagesFitTest, GroupSettingsAndMembers) {
  sweepAll("chat-group-settings", [this] { return groupSettings(); });
  sweepAll("chat-group-report", [this]() -> ui::ViewController * {
    GroupManageViewController *page = groupSettings();
    if (!page) return nullptr;
    page->reportPressed();
    clock->advance(1);
    settle();
    return page;
  });
  sweepAll("chat-group-members", [this]() -> ui::ViewController * {
    GroupManageViewController *page = groupSettings();
    if (!page) return nullptr;
    page->didSelectRowAtIndexPath(page->tableView(), {0, 0});
    ui::ViewController *members = pushedOnHub();
    return members == page ? nullptr : members;
  });
}

TEST_F(ChatPagesFitTest, PositionPagesAndTheVideoPlayer) {
  sweepAll("chat-location-send", [this]() -> ui::ViewController * {
    ChatViewController *chat = memberChat();
    if (!chat) return nullptr;
    chat->moreViewLocationAction(nullptr);
    ui::ViewController *page = pushedOnHub();
    return page == chat ? nullptr : page;
  });
  sweepAll("chat-location-view", [this]() -> ui::ViewController * {
    ChatViewController *chat = memberChat();
    if (!chat) return nullptr;
    auto model = std::make_shared<MessageModel>();
    model->latitude = 39.9087;
    model->longitude = 116.3975;
    chat->chatLocationCellBubblePressed(model);
    ui::ViewController *page = pushedOnHub();
    return page == chat ? nullptr : page;
  });
  // As a tap on a downloaded video message presents it.
  sweepAll("chat-video", [this]() -> ui::ViewController * {
    ChatViewController *chat = memberChat();
    if (!chat) return nullptr;
    auto *player = new OLDVideoPlayViewController;
    player->setVideoURL(
        QUrl::fromLocalFile(TestSupport::sourceRoot() + "/resources/samples/camera-movie.mov").toString());
    chat->presentViewController(player, false);
    settle();
    return chat->presentedViewController();
  });
}

TEST_F(ChatPagesFitTest, RobotListAndRobotChat) {
  sweepAll("chat-robots", [this] { return robotList(); });
  sweepAll("chat-robot", [this]() -> ui::ViewController * {
    RobotListViewController *list = robotList();
    if (!list || list->dataSource().empty()) return nullptr;
    list->didSelectRowAtIndexPath(list->tableView(), {0, 0});
    ui::ViewController *chat = pushedOnHub();
    return chat == list ? nullptr : chat;
  });
}

// The more panel's captions read whole at every size: each as high as a
// line of its font and as wide as its words («照片/视频» needs more
// than its picture's 50).
TEST_F(ChatPagesFitTest, TheMorePanelsCaptionsReadWhole) {
  const auto check = [](ChatViewController *chat, const std::string &where) {
    SCOPED_TRACE(where);
    QWidget *panel = chat->chatToolBar()->moreView();
    ASSERT_TRUE(panel && panel->isVisible());
    int captions = 0;
    for (QLabel *caption : panel->findChildren<QLabel *>()) {
      ++captions;
      EXPECT_EQ(textfit::cutInsideACharacter(caption), "");
      EXPECT_EQ(textfit::clippedOrOutside(caption), "");
    }
    EXPECT_EQ(captions, 7);
  };
  ateachsize::openedAndResizedAt({kSmall, kLarge, kWide}, [this](QSize s) { resizeTo(s); },
                                 [this] { return chatWithPanel(true); }, [this] { closeAll(); }, check);
}

// 消息's rows follow a resize made while another tab shows: back on 消息
// every row is as wide as the list, its time at the row's right edge.
TEST_F(ChatPagesFitTest, ChatListRowsFollowAResizeMadeOnAnotherTab) {
  resizeTo(kPhone);
  ChatListViewController *list = chatList();
  ASSERT_TRUE(list);
  ui::TableView *table = list->tableView();
  ASSERT_GT(table->numberOfRowsInSection(0), 0);
  for (const QSize size : {kLarge, kSmall, kPhone}) {
    SCOPED_TRACE(sizeName(size));
    tabRoot(AppDelegate::FindTab);
    resizeTo(size);
    tabRoot(AppDelegate::NewsTab);
    EXPECT_EQ(pagefit::rowsFit(list), "");
    const QList<ui::TableViewCell *> cells = table->visibleCells();
    ASSERT_FALSE(cells.isEmpty());
    for (ui::TableViewCell *c : cells) {
      auto *row = qobject_cast<ChatListCell *>(c);
      if (!row) continue;
      EXPECT_EQ(row->width(), table->viewport()->width());
      EXPECT_EQ(row->timeLabel()->geometry().right() + 1, row->contentView()->width() - 10);
    }
  }
}

}  // namespace
