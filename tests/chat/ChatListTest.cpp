// The messages tab on Zhang's signed-in client against the in-process
// stand-in: order, digests, unread badges, the cell's badge, every way a
// row opens its chat (and fails), and both deletes.
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include "AlertController.h"
#include "ApiHttpClient.h"
#include "ChatListCell.h"
#include "ChatListViewController.h"
#include "ChatMessagingFixture.h"
#include "ChatViewController.h"
#include "EMSearchBar.h"
#include "EMSearchDisplayController.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImageView.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "NSStringNow.h"
#include "Preferences.h"
#include "RealtimeSearchUtil.h"
#include "RobotManager.h"
#include "Screen.h"
#include "StatusHud.h"
#include "TabBarItem.h"
#include "TabItemsDelegate.h"
#include "TestSupport.h"
#include "Window.h"

namespace {
QStringList chatListHints(QWidget *window) {
  QStringList out;
  for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window)) out << hud->caption();
  return out;
}
}  // namespace

class ChatListTest : public ChatMessagingSuite {
 protected:
  void SetUp() override {
    ChatMessagingSuite::SetUp();
    // The virtual clock runs behind the host's real time stamps; keep it after them.
    clock->setNow(double(QDateTime::currentSecsSinceEpoch() + 3600));
    AppDelegateAccess::setCurrent(&items);
    zhangToken = imseed::apiToken(standin->httpPort(), imseed::kZhang);
    Preferences::standard().setObject(QStringLiteral("userInfo"),
                                      QVariantMap{{"cruID", imseed::kZhang.cruID}, {"SUID", "520231"}});
    Preferences::standard().setString(QStringLiteral("token"), zhangToken);
    ApiHttpClient::sharedClient()->setValue(zhangToken, QStringLiteral("token"));
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    for (const ImConversationPtr &c : zhang->chatService().loadConversations(true))
      zhang->chatService().removeConversation(c->peer(), true);
    ui::Screen::reset();
    window = std::make_unique<ui::Window>();
    list = new ChatListViewController;
    nav = new ui::NavigationController(list);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    list->loadViewIfNeeded();
  }
  void TearDown() override {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppDelegateAccess::setCurrent(nullptr);
    RealtimeSearchUtil::currentUtil()->waitForQueuedSearches();
    QCoreApplication::processEvents();
    RobotManager::sharedInstance().reset();
    RobotManager::sharedInstance().setChatService(nullptr);
    for (const char *key : {"userInfo", "token", "freindCanSelect", "selectFreinds", "userNameForCRUID"})
      Preferences::standard().removeObject(QString::fromLatin1(key));
    ApiHttpClient::sharedClient()->setValue(QVariant(), QStringLiteral("token"));
    HostConfig::reset();
    ui::StatusHud::hideStatus();
    ChatMessagingSuite::TearDown();
  }

  ImMessagePtr local(const QString &peer, const ImMessageBody &body, qint64 timeMs, const QVariantMap &ext = {},
                     ImChatType type = ImChatType::Chat) {
    ImMessagePtr m = ImMessage::create(peer, {body});
    m->setChatType(type);
    m->setTimeMs(timeMs);
    m->setCustomFields(ext);
    EXPECT_TRUE(zhang->chatService().insertLocalMessage(m));
    return m;
  }
  static ImMessageBody text(const QString &t) { return ImMessageBody::createWith(ImTextContent::create(t)); }
  static ImMessageBody ofKind(ImBodyType kind) {
    ImMessageBody b;
    b.bodyKind = kind;
    return b;
  }
  ChatViewController *topChat() const { return qobject_cast<ChatViewController *>(nav->topViewController()); }
  void tapRow(int row) { list->didSelectRowAtIndexPath(list->tableView(), ui::IndexPath::indexPathForRow(row, 0)); }
  int rowOf(const QString &peer) const {
    const ImConversationList rows = list->dataSource();
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i]->peer() == peer) return i;
    return -1;
  }

  TabItemsDelegate items;
  QString zhangToken;
  std::unique_ptr<ui::Window> window;
  ChatListViewController *list = nullptr;
  ui::NavigationController *nav = nullptr;
  const qint64 t0 = 1690000000000;
};

TEST_F(ChatListTest, RowsAreNewestFirstWithTheirDigest) {
  const QVariantMap robotMenu{{"em_robot_message", true},
                              {"msgtype", QVariantMap{{"choice", QVariantMap{{"title", "请选择服务"}, {"list", QVariantList{"查信用", "人工"}}}}}}};
  struct Case {
    QString peer;
    ImMessageBody body;
    QVariantMap ext;
    QString digest;
  };
  const Case cases[] = {
      {"200001", text("你好[):]"), {}, QStringLiteral("你好\U0001F60A")},
      {"200002", ofKind(ImBodyType::Image), {{"isYHJF", "1"}}, QStringLiteral("一条悄悄话")},
      {"200003", text("秘密"), {{"isYHJF", ""}}, QStringLiteral("一条悄悄话")},
      {"200004", text("ignored"), robotMenu, QStringLiteral("请选择服务")},
      {"200005", ofKind(ImBodyType::Image), {}, QStringLiteral("[图片]")},
      {"200006", ofKind(ImBodyType::Video), {}, QStringLiteral("[视频]")},
      {"200007", ofKind(ImBodyType::Location), {}, QStringLiteral("[位置]")},
      {"200008", ofKind(ImBodyType::Voice), {}, QStringLiteral("[语音]")},
      {"200009", ofKind(ImBodyType::File), {}, QString()},
  };
  qint64 time = t0;
  for (const Case &c : cases) local(c.peer, c.body, time += 1000, c.ext);
  // A conversation opened but never written in counts as time 0 and is
  // removed each time the list shows.
  zhang->chatService().openConversation(QStringLiteral("200010"), ImChatType::Chat);
  list->refreshDataSource();
  ASSERT_EQ(list->dataSource().size(), 10);
  EXPECT_EQ(list->dataSource().last()->peer(), QStringLiteral("200010"));
  EXPECT_EQ(list->subTitleMessageByConversation(list->dataSource().last()), QString());
  EXPECT_EQ(list->lastMessageTimeByConversation(list->dataSource().last()), QString());

  list->viewWillAppear(false);
  ASSERT_EQ(list->dataSource().size(), 9);
  for (int i = 0; i < 9; ++i) {
    const Case &c = cases[8 - i];  // newest first
    SCOPED_TRACE(c.peer.toStdString());
    ASSERT_EQ(list->dataSource()[i]->peer(), c.peer);
    EXPECT_EQ(list->subTitleMessageByConversation(list->dataSource()[i]), c.digest);
    EXPECT_FALSE(list->lastMessageTimeByConversation(list->dataSource()[i]).isEmpty());
  }
  // The cells carry the same texts and the placeholder by chat type.
  auto *cell = qobject_cast<ChatListCell *>(list->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(8, 0)));
  ASSERT_NE(cell, nullptr);
  cell->layoutSubviews();
  EXPECT_EQ(cell->name(), QStringLiteral("200001"));
  EXPECT_EQ(cell->detailLabel()->text(), QStringLiteral("你好\U0001F60A"));
  EXPECT_EQ(cell->timeLabel()->text(), list->lastMessageTimeByConversation(list->dataSource()[8]));
}

namespace {
// Counts one kind of event reaching a widget.
class ChatListEventCounter : public QObject {
 public:
  ChatListEventCounter(QObject *watched, QEvent::Type type, int *count) : type_(type), count_(count) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == type_) ++*count_;
    return false;
  }

 private:
  QEvent::Type type_;
  int *count_;
};
}  // namespace

TEST_F(ChatListTest, BadgeFontsAndHiding) {
  struct Case {
    qint64 count;
    int points;
  };
  const Case cases[] = {{1, 13}, {8, 13}, {9, 10}, {10, 12}, {57, 12}, {98, 12}, {99, 10}, {120, 10}};
  ChatListCell cell;
  cell.resize(320, 60);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    cell.setUnreadCount(c.count);
    cell.layoutSubviews();
    EXPECT_FALSE(cell.unreadLabel()->isHidden());
    EXPECT_EQ(cell.unreadLabel()->font().pixelSize(), c.points);
    EXPECT_EQ(cell.unreadLabel()->text(), QString::number(c.count));
  }
  // Selecting and highlighting keep the badge red without restyling it each
  // time (a cell reused in a burst is unhighlighted every time).
  cell.show();
  QCoreApplication::processEvents();
  int restyled = 0;
  ChatListEventCounter counter(cell.unreadLabel(), QEvent::StyleChange, &restyled);
  for (int i = 0; i < 5; ++i) {
    cell.setSelected(i % 2 == 0);
    cell.setHighlighted(i % 2 == 1);
  }
  cell.setSelected(true);
  EXPECT_EQ(restyled, 0);
  EXPECT_TRUE(cell.unreadLabel()->styleSheet().contains(QStringLiteral("background: red")));
  const QImage badge = cell.unreadLabel()->grab().toImage();
  const QColor middle = badge.pixelColor(badge.width() / 2, 1);
  EXPECT_GT(middle.red(), 200);
  EXPECT_LT(middle.green(), 60);
  cell.unreadLabel()->setStyleSheet(QString());
  cell.setHighlighted(false);
  EXPECT_TRUE(cell.unreadLabel()->styleSheet().contains(QStringLiteral("background: red")));
  cell.setUnreadCount(0);
  cell.layoutSubviews();
  EXPECT_TRUE(cell.unreadLabel()->isHidden());
}

// Events that arrive together (a burst of messages, the unread change that
// follows them, a group list update) rebuild the rows once, not once each.
TEST_F(ChatListTest, ABurstOfEventsRefreshesTheRowsOnce) {
  local(imseed::kWang.cruID, text("旧的"), t0);
  list->refreshDataSource();
  QCoreApplication::processEvents();
  // Stored as a receive stores them: unread, then announced in one turn.
  ImMessageList fresh;
  for (int i = 0; i < 300; ++i) {
    ImMessagePtr m = ImMessage::create(imseed::kLi.cruID, {text(QString::number(i))});
    m->setRead(false);
    m->setTimeMs(t0 + 1000 + i);
    ASSERT_TRUE(zhang->chatService().insertLocalMessage(m));
    fresh << m;
  }
  TestSupport::pauseThenCheckNothing(50);  // the store's own unread notice has come and gone
  const int before = list->refreshCount();
  for (const ImMessagePtr &m : fresh) list->onMessageReceived(m);
  list->onUnreadCountChanged();
  list->onGroupListUpdated({}, ImError());
  EXPECT_EQ(list->refreshCount(), before) << "refreshed before the loop turned";
  QCoreApplication::processEvents();
  EXPECT_EQ(list->refreshCount(), before + 1);
  EXPECT_EQ(rowOf(imseed::kLi.cruID), 0);
  EXPECT_EQ(items.news->badgeValue(), QStringLiteral("300"));
  // A later event gets its own refresh.
  list->onUnreadCountChanged();
  QCoreApplication::processEvents();
  EXPECT_EQ(list->refreshCount(), before + 2);
}

// A burst over many conversations is read a few rows a pass (one pass never
// holds the window long); the passes go on by themselves until every row is right.
TEST_F(ChatListTest, ABurstOverManyConversationsEndsWithEveryRowRight) {
  local(imseed::kWang.cruID, text("旧的"), t0);
  list->refreshDataSource();
  QCoreApplication::processEvents();
  const int peers = 3 * 24 + 5;
  for (int p = 0; p < peers; ++p)
    for (int i = 0; i < 2; ++i) {
      ImMessagePtr m = ImMessage::create(QStringLiteral("77%1").arg(1000 + p), {text(QStringLiteral("%1-%2").arg(p).arg(i))});
      m->setRead(false);
      m->setTimeMs(t0 + 1000 + 10 * p + i);
      ASSERT_TRUE(zhang->chatService().insertLocalMessage(m));
    }
  list->onUnreadCountChanged();
  ASSERT_TRUE(waitFor([&] { return items.news->badgeValue() == QString::number(2 * peers); }))
      << items.news->badgeValue().toStdString();
  ASSERT_EQ(list->dataSource().size(), peers + 1);
  for (int p = 0; p < peers; ++p) {
    const ImConversationPtr row = list->dataSource()[p];
    EXPECT_EQ(row->peer(), QStringLiteral("77%1").arg(1000 + peers - 1 - p)) << "newest first, row " << p;
    EXPECT_EQ(list->unreadMessageCountByConversation(row), 2);
  }
  EXPECT_EQ(rowOf(imseed::kWang.cruID), peers);
}

TEST_F(ChatListTest, PeerMessagesRaiseTheRowAndBadgesThatFallWhenRead) {
  local(imseed::kWang.cruID, text("旧的"), t0);
  list->refreshDataSource();
  // Li writes three times one-to-one and four times in the shared group.
  for (int i = 0; i < 3; ++i) sendAndWait(*li, imseed::kZhang.cruID, text(QStringLiteral("一%1").arg(i)));
  for (int i = 0; i < 4; ++i) sendAndWait(*li, kSharedGroup, text(QStringLiteral("群%1").arg(i)), ImChatType::GroupChat);
  ASSERT_TRUE(waitFor([&] { return items.news->badgeValue() == QStringLiteral("7"); })) << items.news->badgeValue().toStdString();
  EXPECT_EQ(list->dataSource().first()->peer(), kSharedGroup);
  EXPECT_EQ(rowOf(imseed::kLi.cruID), 1);
  EXPECT_EQ(rowOf(imseed::kWang.cruID), 2);
  EXPECT_EQ(list->unreadMessageCountByConversation(list->dataSource()[1]), 3);

  // Opening Li's chat shows the three and reads them.
  tapRow(1);
  ASSERT_TRUE(waitFor([&] { return topChat() != nullptr; }));
  ChatViewController *chat = topChat();
  EXPECT_EQ(chat->chatter(), imseed::kLi.cruID);
  EXPECT_EQ(chat->title(), QStringLiteral("李娜"));
  EXPECT_EQ(list->chatter(), imseed::kLi.cruID);
  ASSERT_TRUE(waitFor([&] {
    chat->waitForMessageQueue();
    return chat->messages().size() == 3;
  }));
  chat->pop();
  EXPECT_TRUE(list->chatter().isEmpty());
  ASSERT_TRUE(waitFor([&] { return items.news->badgeValue() == QStringLiteral("4"); }));

  for (const ImConversationPtr &c : list->dataSource()) {
    for (const ImMessagePtr &m : c->fetchStoredMessages()) c->markRead(m, true);
  }
  list->refreshDataSource();
  EXPECT_TRUE(items.news->badgeValue().isEmpty());
}

TEST_F(ChatListTest, MembersOpenFromTheFriendCacheByExactIdOrThroughTheLookup) {
  local(imseed::kLi.cruID, text("a"), t0);
  list->refreshDataSource();
  Preferences::standard().setBool(QStringLiteral("freindCanSelect"), true);
  // "01002417" is another member id than "1002417": no match, so the lookup runs.
  Preferences::standard().setObject(QStringLiteral("selectFreinds"),
                                    QVariantList{QVariantMap{{"cruID", "01002417"}, {"yl3", "别人"}}});
  tapRow(0);
  EXPECT_TRUE(list->isOpeningChat());
  EXPECT_FALSE(list->view()->isEnabled());
  EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("稍等..."));
  tapRow(0);  // a second tap while the first runs starts nothing
  ASSERT_TRUE(waitFor([&] { return topChat() != nullptr; }));
  EXPECT_EQ(nav->viewControllers().size(), 2);
  EXPECT_EQ(topChat()->chatter(), imseed::kLi.cruID);
  EXPECT_EQ(topChat()->title(), QStringLiteral("李娜"));
  EXPECT_EQ(topChat()->info().value("cruID").toString(), imseed::kLi.cruID);
  EXPECT_TRUE(list->view()->isEnabled());
  EXPECT_FALSE(ui::StatusHud::isVisible());
  nav->popToRootViewController(false);

  // An exact match opens at once, with the conversation's own id.
  Preferences::standard().setObject(QStringLiteral("selectFreinds"),
                                    QVariantList{QVariantMap{{"cruID", 1002417}, {"yl3", "娜娜"}}});
  tapRow(0);
  ASSERT_NE(topChat(), nullptr);
  EXPECT_EQ(topChat()->title(), QStringLiteral("娜娜"));
  EXPECT_EQ(topChat()->chatter(), imseed::kLi.cruID);
  EXPECT_FALSE(list->isOpeningChat());
}

TEST_F(ChatListTest, MemberLookupFailuresOpenNothing) {
  local(imseed::kLi.cruID, text("a"), t0);
  local(QStringLiteral("999999"), text("b"), t0 - 1000);
  list->refreshDataSource();
  struct Case {
    const char *name;
    QString peer;
    bool session;
    bool hostUp;
    QString hint;
  };
  const Case cases[] = {
      {"no session: the refusal is no list", imseed::kLi.cruID, false, true, QStringLiteral("加载失败，请重试")},
      {"an unknown member: empty list", QStringLiteral("999999"), true, true, QStringLiteral("加载失败，请重试")},
      {"host unreachable", imseed::kLi.cruID, true, false, QStringLiteral("网络异常")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Preferences::standard().setString(QStringLiteral("token"), c.session ? zhangToken : QStringLiteral("void"));
    HostConfig::setApiHost(c.hostUp ? QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort())
                                    : QStringLiteral("http://127.0.0.1:1/"));
    ui::OverlayHud::dismiss();
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get())) hud->hideOverlay(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tapRow(rowOf(c.peer));
    ASSERT_TRUE(waitFor([&] { return !list->isOpeningChat(); }));
    EXPECT_TRUE(chatListHints(window.get()).contains(c.hint)) << chatListHints(window.get()).join(",").toStdString();
    EXPECT_EQ(nav->viewControllers().size(), 1);
    EXPECT_TRUE(list->view()->isEnabled());
    EXPECT_FALSE(ui::StatusHud::isVisible());
  }
}

TEST_F(ChatListTest, GroupsOpenPlainOrAsCircleAndFailuresOpenNothing) {
  local(kSharedGroup, text("群"), t0, {}, ImChatType::GroupChat);
  local(QStringLiteral("1445330000003"), text("圈"), t0 - 1000, {}, ImChatType::GroupChat);
  local(QStringLiteral("1445339999999"), text("无"), t0 - 2000, {}, ImChatType::GroupChat);
  list->refreshDataSource();

  tapRow(rowOf(kSharedGroup));
  ASSERT_TRUE(waitFor([&] { return topChat() != nullptr; }));
  EXPECT_EQ(topChat()->title(), QStringLiteral("诚信商友会"));
  EXPECT_EQ(topChat()->conversationType(), 1);
  EXPECT_FALSE(topChat()->isQZQ());
  EXPECT_EQ(topChat()->delelgate(), list);
  EXPECT_TRUE(list->chatter().isEmpty());
  nav->popToRootViewController(false);

  tapRow(rowOf(QStringLiteral("1445330000003")));
  ASSERT_TRUE(waitFor([&] { return topChat() != nullptr; }));
  EXPECT_TRUE(topChat()->isQZQ());
  EXPECT_EQ(topChat()->circleID(), QStringLiteral("301"));
  nav->popToRootViewController(false);

  // An unknown group: the messaging service has none.
  tapRow(rowOf(QStringLiteral("1445339999999")));
  ASSERT_TRUE(waitFor([&] { return !list->isOpeningChat(); }));
  EXPECT_TRUE(chatListHints(window.get()).contains(QStringLiteral("加载失败，请重试")));
  EXPECT_EQ(nav->viewControllers().size(), 1);

  // The group server refuses (another member's SUID): nothing opens.
  Preferences::standard().setObject(QStringLiteral("userInfo"), QVariantMap{{"cruID", imseed::kZhang.cruID}, {"SUID", "1"}});
  tapRow(rowOf(kSharedGroup));
  ASSERT_TRUE(waitFor([&] { return !list->isOpeningChat(); }));
  EXPECT_TRUE(chatListHints(window.get()).contains(QStringLiteral("网络异常")));
  EXPECT_EQ(nav->viewControllers().size(), 1);
  EXPECT_TRUE(list->view()->isEnabled());
  EXPECT_FALSE(ui::StatusHud::isVisible());
}

TEST_F(ChatListTest, SwipeDeletesTheRowWithOrWithoutItsMessages) {
  local(imseed::kLi.cruID, text("留着"), t0);
  local(imseed::kWang.cruID, text("删掉"), t0 - 1000);
  list->refreshDataSource();
  struct Case {
    QString peer;
    QString button;
    bool messagesKept;
  };
  const Case cases[] = {{imseed::kLi.cruID, QStringLiteral("删除消息列表"), true},
                        {imseed::kWang.cruID, QStringLiteral("删除消息列表和聊天记录"), false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.button.toStdString());
    const int before = int(list->dataSource().size());
    const ui::IndexPath path = ui::IndexPath::indexPathForRow(rowOf(c.peer), 0);
    list->tableView()->showDeleteConfirmationForRowAtIndexPath(path);
    list->commitEditingStyle(list->tableView(), ui::TableViewCell::EditingStyle::Delete, path);
    const QList<ui::AlertController *> sheets = ui::AlertController::visibleAlertControllers();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.first()->title(), QStringLiteral("删除消息"));
    // Cancel first: nothing happens.
    ASSERT_TRUE(sheets.first()->tapButton(QStringLiteral("取消")));
    EXPECT_EQ(list->dataSource().size(), before);
    list->commitEditingStyle(list->tableView(), ui::TableViewCell::EditingStyle::Delete, path);
    ASSERT_TRUE(ui::AlertController::visibleAlertControllers().first()->tapButton(c.button));
    EXPECT_EQ(list->dataSource().size(), before - 1);
    EXPECT_EQ(rowOf(c.peer), -1);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), before - 1);
    const ImConversationPtr again = zhang->chatService().openConversation(c.peer, ImChatType::Chat);
    EXPECT_EQ(!again->fetchStoredMessages().isEmpty(), c.messagesKept);
  }
}

TEST_F(ChatListTest, SwipeDeleteKeepsItsConversationWhenAMessageReordersTheRows) {
  // Wang's row is on top when the sheet opens; Li's message then lifts Li's
  // row above it before the member chooses.
  local(imseed::kLi.cruID, text("李的旧消息"), t0 - 1000);
  local(imseed::kWang.cruID, text("王的"), t0);
  list->refreshDataSource();
  ASSERT_EQ(rowOf(imseed::kWang.cruID), 0);
  const ui::IndexPath path = ui::IndexPath::indexPathForRow(0, 0);
  list->tableView()->showDeleteConfirmationForRowAtIndexPath(path);
  list->commitEditingStyle(list->tableView(), ui::TableViewCell::EditingStyle::Delete, path);
  ASSERT_EQ(ui::AlertController::visibleAlertControllers().size(), 1);

  sendAndWait(*li, imseed::kZhang.cruID, text(QStringLiteral("新消息")));
  ASSERT_TRUE(waitFor([&] { return rowOf(imseed::kLi.cruID) == 0; }));
  ASSERT_TRUE(ui::AlertController::visibleAlertControllers().first()->tapButton(QStringLiteral("删除消息列表和聊天记录")));

  EXPECT_EQ(rowOf(imseed::kWang.cruID), -1);
  ASSERT_EQ(rowOf(imseed::kLi.cruID), 0);
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), list->dataSource().size());
  EXPECT_TRUE(zhang->chatService().openConversation(imseed::kWang.cruID, ImChatType::Chat)->fetchStoredMessages().isEmpty());
  EXPECT_EQ(zhang->chatService().openConversation(imseed::kLi.cruID, ImChatType::Chat)->fetchStoredMessages().size(), 2);
}

TEST_F(ChatListTest, DigestIsOneElidedLineCentredInItsLabel) {
  struct Case {
    QString message;
    QString shown;  // empty: elided, checked by width
  };
  const QString longLine = QString(60, QChar(u'长'));
  const Case cases[] = {{QStringLiteral("第一行\n第二行"), QStringLiteral("第一行 第二行")},
                        {QStringLiteral("a\r\nb\u2028c"), QStringLiteral("a  b c")},
                        {QStringLiteral("<b>粗</b>"), QStringLiteral("<b>粗</b>")},
                        {longLine, QString()}};
  ChatListCell cell;
  cell.resize(320, 60);
  QLabel *digest = cell.detailLabel();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    cell.setDetailMsg(c.message);
    cell.layoutSubviews();
    const QString shown = digest->text();
    EXPECT_FALSE(shown.contains(u'\n'));
    EXPECT_LE(digest->fontMetrics().horizontalAdvance(shown), digest->width());
    EXPECT_LE(digest->sizeHint().height(), digest->height()) << "the whole line fits the label's height";
    if (!c.shown.isEmpty()) EXPECT_EQ(shown, c.shown);
    else EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  }
  EXPECT_EQ(digest->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
  EXPECT_EQ(digest->textFormat(), Qt::PlainText);
}

TEST_F(ChatListTest, SearchFindsMembersByNameAndTheirRowsShowIt) {
  // Nothing cached yet: the names come from the member lookups.
  Preferences::standard().removeObject(QStringLiteral("userNameForCRUID"));
  local(imseed::kLi.cruID, text("李"), t0);
  local(imseed::kWang.cruID, text("王"), t0 - 1000);
  list->refreshDataSource();
  EMSearchBar *bar = list->searchBar();
  bar->searchField()->setFocus();
  ASSERT_TRUE(waitFor([&] {
    return NSStringNow::userNameForCRUID(imseed::kLi.cruID) == QStringLiteral("李娜") &&
           NSStringNow::userNameForCRUID(imseed::kWang.cruID) == QStringLiteral("王芳");
  }));
  auto search = [&](const QString &text) {
    bar->setText(text);
    list->searchBarTextDidChange(bar, text);
    RealtimeSearchUtil::currentUtil()->waitForQueuedSearches();
    QCoreApplication::processEvents();
    QStringList peers;
    for (const QVariant &v : list->searchController()->resultsSource()) peers << v.value<ImConversationPtr>()->peer();
    return peers;
  };
  EXPECT_EQ(search(QStringLiteral("王芳")), QStringList{imseed::kWang.cruID});
  EXPECT_EQ(search(QStringLiteral("娜")), QStringList{imseed::kLi.cruID});
  EXPECT_TRUE(search(imseed::kWang.cruID).isEmpty()) << "a named member is found by the name, not the id";

  ASSERT_EQ(search(QStringLiteral("王芳")).size(), 1);
  ui::TableView *results = list->searchController()->searchResultsTableView();
  results->reloadData();
  auto *row = qobject_cast<ChatListCell *>(results->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)));
  ASSERT_NE(row, nullptr);
  row->layoutSubviews();
  EXPECT_EQ(row->textLabel()->text(), QStringLiteral("王芳"));
  // Opened from the search, the chat is titled with the name too.
  list->searchController()->didSelectRowAtIndexPath(results, ui::IndexPath::indexPathForRow(0, 0));
  ASSERT_NE(topChat(), nullptr);
  EXPECT_EQ(topChat()->title(), QStringLiteral("王芳"));
}

TEST_F(ChatListTest, ARobotsRowShowsTheRobotsName) {
  const QString robot = QStringLiteral("robot_xiaocheng");
  local(robot, text("实名认证"), t0);
  local(imseed::kLi.cruID, text("李"), t0 - 1000);
  RobotManager::sharedInstance().reset();
  RobotManager::sharedInstance().setChatService(&zhang->chatService());
  list->refreshDataSource();
  // The robots are learnt from the service; the rows follow once it answers.
  auto shownName = [&](int row) {
    auto *cell = qobject_cast<ChatListCell *>(list->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0)));
    if (!cell) return QString();
    cell->layoutSubviews();
    return cell->textLabel()->text();
  };
  ASSERT_TRUE(waitFor([&] {
    list->refreshDataSource();
    return shownName(rowOf(robot)) == QStringLiteral("诚信小助手");
  }));
  // A lookup answering later for the id never blanks it.
  TestSupport::pauseThenCheckNothing(200);
  EXPECT_EQ(shownName(rowOf(robot)), QStringLiteral("诚信小助手"));
  ASSERT_TRUE(waitFor([&] { return shownName(rowOf(imseed::kLi.cruID)) == QStringLiteral("李娜"); }));
}

// A refresh reads again only the conversations written since the last one;
// every kind of write still reaches its row (digest, time, unread count,
// order, the row's going), and a refresh after nothing changed keeps the table.
TEST_F(ChatListTest, RefreshesFollowEachWriteAndLeaveAnUnchangedTableAlone) {
  auto unread = [&](const QString &peer, const QString &body, qint64 time) {
    ImMessagePtr m = ImMessage::create(peer, {text(body)});
    m->setTimeMs(time);
    m->setRead(false);
    EXPECT_TRUE(zhang->chatService().insertLocalMessage(m));
    return m;
  };
  ImMessagePtr wang = unread(imseed::kWang.cruID, "王的", t0);
  ImMessagePtr li = unread(imseed::kLi.cruID, "李的", t0 + 1000);
  list->refreshDataSource();
  auto detailOf = [&](const QString &peer) {
    const int row = rowOf(peer);
    auto *cell = qobject_cast<ChatListCell *>(list->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0)));
    if (!cell) return QStringLiteral("no cell");
    cell->layoutSubviews();
    return cell->detailLabel()->text() + QLatin1Char('|') + QString::number(cell->unreadCount());
  };
  ASSERT_EQ(rowOf(imseed::kLi.cruID), 0);
  EXPECT_EQ(detailOf(imseed::kWang.cruID), QStringLiteral("王的|1"));

  // Nothing written: the visible cells are the same objects, not rebuilt.
  // (The list's own fetches and the store's background work answer at their
  // pace, and may rebuild it once; a refresh with nothing new must keep it.)
  EXPECT_TRUE(waitFor([&] {
    auto *before = list->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0));
    list->refreshDataSource();
    return before && list->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)) == before;
  }));

  struct Step {
    const char *what;
    std::function<void()> write;
    int wangRow;
    QString wangDetail;
    QString badge;
  };
  const Step steps[] = {
      {"extras turn it into a burn message", [&] {
         wang->setCustomFields({{"isYHJF", "1"}});
         wang->saveExtras();
       }, 1,
       QStringLiteral("一条悄悄话|1"), QStringLiteral("2")},
      {"read", [&] { zhang->chatService().openConversation(imseed::kWang.cruID, ImChatType::Chat)->markRead(wang, true); },
       1, QStringLiteral("一条悄悄话|0"), QStringLiteral("1")},
      {"a newer message", [&] { unread(imseed::kWang.cruID, "又一条", t0 + 5000); }, 0,
       QStringLiteral("又一条|1"), QStringLiteral("2")},
      {"Li's read", [&] { zhang->chatService().openConversation(imseed::kLi.cruID, ImChatType::Chat)->markRead(li, true); },
       0, QStringLiteral("又一条|1"), QStringLiteral("1")},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    s.write();
    list->refreshDataSource();
    ASSERT_EQ(rowOf(imseed::kWang.cruID), s.wangRow);
    EXPECT_EQ(detailOf(imseed::kWang.cruID), s.wangDetail);
    EXPECT_EQ(items.news->badgeValue(), s.badge);
  }
  zhang->chatService().removeConversation(imseed::kLi.cruID, true);
  list->refreshDataSource();
  EXPECT_EQ(rowOf(imseed::kLi.cruID), -1);
  EXPECT_EQ(list->dataSource().size(), 1);
}

// A row laid out again with nothing changed keeps its avatar and name as put
// there; whatever they are shown from (the ids, the placeholder, the cached
// name) changing reaches the row on its next layout.
TEST_F(ChatListTest, ARowsAvatarAndNameFollowWhatTheyAreShownFrom) {
  const QString id = imseed::kWang.cruID;
  NSStringNow::saveUserName(QStringLiteral("王一"), id);
  ChatListCell cell;
  cell.resize(320, 60);
  QImage first(8, 8, QImage::Format_ARGB32);
  first.fill(Qt::red);
  QImage second(8, 8, QImage::Format_ARGB32);
  second.fill(Qt::green);
  cell.setChatter(id);
  cell.setName(id);
  cell.setPlaceholderImage(first);
  cell.layoutSubviews();
  EXPECT_EQ(cell.textLabel()->text(), QStringLiteral("王一"));
  const qint64 shown = cell.headerView()->image().cacheKey();
  cell.layoutSubviews();
  EXPECT_EQ(cell.textLabel()->text(), QStringLiteral("王一"));
  EXPECT_EQ(cell.headerView()->image().cacheKey(), shown);

  NSStringNow::saveUserName(QStringLiteral("王二"), id);
  cell.layoutSubviews();
  EXPECT_EQ(cell.textLabel()->text(), QStringLiteral("王二"));

  struct Step {
    bool placeholderOnly;
    bool asGiven;
    QString name;
    const QImage *placeholder;
    QString text;
  };
  const Step steps[] = {
      {true, true, QStringLiteral("诚信小助手"), &first, QStringLiteral("诚信小助手")},
      {true, true, QStringLiteral("诚信小助手"), &second, QStringLiteral("诚信小助手")},
      {true, true, QStringLiteral("小助手"), &second, QStringLiteral("小助手")},
      {false, false, id, &second, QStringLiteral("王二")},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.text.toStdString());
    cell.setShowsPlaceholderAvatar(s.placeholderOnly);
    cell.setShowsNameAsGiven(s.asGiven);
    cell.setName(s.name);
    cell.setPlaceholderImage(*s.placeholder);
    cell.layoutSubviews();
    EXPECT_EQ(cell.textLabel()->text(), s.text);
    if (s.placeholderOnly) EXPECT_EQ(cell.headerView()->image(), *s.placeholder);
  }
}
