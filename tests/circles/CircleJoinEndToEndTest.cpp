// Two seed members on the in-process stand-in: 刘洋 opens the card of 张伟's
// circle and asks to join; 张伟 finds the request under 系统消息 and allows
// it; 刘洋 is then in the circle and its chat group, has the outcome as a
// command message, and reads the circle's notices. UI_SCREENSHOT_DIR keeps
// the screens.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "../platform/sdk/ImMessagingFixture.h"

#include "AlertController.h"
#include "ApiRequestHandle.h"
#include "ChatSendHelper.h"
#include "CircleItemsViewController.h"
#include "CircleKit.h"
#include "CircleDetailViewViewController.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "JudgeMessage.h"
#include "LoginService.h"
#include "ManageCircleViewController.h"
#include "NavigationController.h"
#include "NoticePublishCell.h"
#include "NoticesViewController.h"
#include "OverlayHud.h"
#include "PicturesViewController.h"
#include "RightNavWindow.h"
#include "Screenshots.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "StandinStore.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Window.h"

namespace {

class CircleJoinEndToEndTest : public StandinSuite {
 protected:
  void SetUp() override {
    clock = SessionTestState::begin();
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    window = std::make_unique<ui::Window>();
    tabs = new ui::TabBarController;
    hubNav = new ui::NavigationController(new ui::ViewController);
    tabs->setViewControllers({new ui::ViewController, new ui::ViewController, hubNav, new ui::ViewController});
    tabs->setSelectedIndex(2);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    ShownAlerts::dismissAll();
    ui::StatusHud::hideStatus();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ChatSendHelper::setChatService(nullptr);
    clients.clear();
    SessionTestState::end();
  }

  void signIn(const imseed::Member &m) {
    const auto params = LoginService::prepare(m.phone, m.password);
    ASSERT_TRUE(params.has_value());
    ApiRequestHandle handle;
    std::optional<LoginService::Reply> reply;
    LoginService::send(&handle, *params, [&](const LoginService::Reply &r) { reply = r; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply.has_value(); }));
    ASSERT_EQ(reply->kind, LoginService::Reply::Kind::SignedIn);
    SessionStore::setUserInfoRecord(reply->record);
  }

  // The member's messaging client, signed in, with its events logged.
  ImClient &messaging(const imseed::Member &m, ImEventLog *log) {
    static int counter = 0;
    auto c = std::make_unique<ImClient>(QStringLiteral("joine2e%1").arg(++counter));
    c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort())));
    c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    c->chatService().setSessionToken(imseed::apiToken(standin->httpPort(), m));
    c->chatService().attachListener(log);
    ImMessagingSuite::signIn(*c, m.cruID);
    clients.push_back(std::move(c));
    return *clients.back();
  }

  void settle() {
    clock->advance(0.1);
    QCoreApplication::processEvents();
  }

  bool until(const std::function<bool()> &done) {
    return TestSupport::waitUntil([&] {
      clock->advance(0.1);
      return done();
    });
  }

  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) out << h->caption();
    return out;
  }

  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ui::Window> window;
  ui::TabBarController *tabs = nullptr;
  ui::NavigationController *hubNav = nullptr;
  // The logs outlive the clients that report to them.
  ImEventLog liuLog, zhangLog;
  std::vector<std::unique_ptr<ImClient>> clients;
};

TEST_F(CircleJoinEndToEndTest, AMemberAsksTheCreatorAllowsAndTheMemberReadsTheNotices) {
  const QString group = QStringLiteral("1445330000002");
  messaging(imseed::kLiu, &liuLog);
  ImClient &zhang = messaging(imseed::kZhang, &zhangLog);

  // 刘洋 asks to join 北京创业交流 from its card.
  signIn(imseed::kLiu);
  auto *card = CircleDetailViewViewController::initWithCircleID("302");
  hubNav->pushViewController(card, false);
  card->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return card->joinButton() != nullptr; }));
  EXPECT_EQ(card->title(), "北京创业交流");
  EXPECT_EQ(card->joinButton()->text(), "加入圈子");
  Screenshots::keep(window->grab().toImage(), "circle-card.png");
  QTest::mouseClick(card->joinButton(), Qt::LeftButton);
  ASSERT_TRUE(until([&] { return !card->joinButton()->isEnabled(); }));
  EXPECT_EQ(card->joinButton()->text(), "已发送申请");
  EXPECT_TRUE(hints().contains("已发送请求"));
  hubNav->popToRootViewController(false);
  clock->advance(5);

  // 张伟 reviews it under 系统消息.
  signIn(imseed::kZhang);
  ChatSendHelper::setChatService(&zhang.chatService());
  auto *mine = new ManageCircleViewController;
  hubNav->pushViewController(mine, false);
  mine->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return mine->navigationItem()->rightBarButtonItem() != nullptr; }));
  mine->rightNavWindow()->rightNavigationTableSelectedRow(2);
  auto *review = qobject_cast<JudgeMessage *>(hubNav->topViewController());
  ASSERT_NE(review, nullptr);
  review->loadViewIfNeeded();
  int row = -1;
  for (int i = 0; i < review->data().size(); ++i)
    if (review->data()[i].toMap().value("cruid").toString() == imseed::kLiu.cruID) row = i;
  ASSERT_GE(row, 0);
  const int pending = int(review->data().size());
  settle();
  Screenshots::keep(window->grab().toImage(), "circle-join-review.png");
  review->didSelectRowAtIndexPath(review->tableView(), {0, row});
  ASSERT_EQ(ui::AlertController::visibleAlertControllers().size(), 1);
  EXPECT_EQ(ui::AlertController::visibleAlertControllers().first()->message(), "刘洋 想加入圈子：‘北京创业交流’");
  ui::AlertController::visibleAlertControllers().first()->tapButton("允许");
  ASSERT_TRUE(until([&] { return hints().contains("添加成功"); }));
  EXPECT_EQ(review->data().size(), pending - 1);
  EXPECT_EQ(mine->judgeData().size(), pending - 1) << "the list came back to 我的圈子";
  ASSERT_TRUE(until([&] { return !liuLog.commands.isEmpty(); }));
  EXPECT_EQ(liuLog.commands.last()->bodies().first().commandText(), "圈子:‘北京创业交流’ 通过您的请求,处理人:张伟");
  auto g = standin->hub().hubStore().group(group);
  ASSERT_TRUE(g.has_value());
  EXPECT_TRUE(g->members.contains(QString::fromLatin1(imseed::kLiu.cruID)));
  ASSERT_TRUE(until([&] { return hubNav->topViewController() == mine; })) << "the review closes a second later";

  // 刘洋, now a member, reads the circle's notices.
  hubNav->popToRootViewController(false);
  signIn(imseed::kLiu);
  auto *again = CircleDetailViewViewController::initWithCircleID("302");
  hubNav->pushViewController(again, false);
  again->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return again->joinButton() != nullptr; }));
  EXPECT_EQ(again->joinButton()->text(), "已加入");
  auto *notices = new NoticesViewController;
  notices->setCircleId("302");
  notices->setState(0);
  hubNav->pushViewController(notices, false);
  notices->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return notices->noticeArray().size() == 2; }));
  Screenshots::keep(window->grab().toImage(), "circle-notices.png");
  notices->didSelectRowAtIndexPath(notices->noticeTable(), {0, 0});
  auto *detail = qobject_cast<NoticeDetailViewController *>(hubNav->topViewController());
  ASSERT_NE(detail, nullptr);
  detail->loadViewIfNeeded();
  settle();
  auto *cell = qobject_cast<NoticePublishCell *>(detail->noticeDetailTable()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->titleLabel()->text(), "本周六线下交流会");
  EXPECT_TRUE(cell->noticeContentLabel()->text().startsWith("本周六下午两点"));
  Screenshots::keep(window->grab().toImage(), "circle-notice-detail.png");

  // The album: 张伟's post with two pictures.
  circlekit::ensureSeeded(standin->store());
  standin->store().update(circlekit::kDocument, [](QJsonObject &doc) {
    QJsonArray list = doc.value("circles").toArray();
    for (qsizetype c = 0; c < list.size(); ++c) {
      QJsonObject circle = list.at(c).toObject();
      if (circle.value("ID").toInt() != 302) continue;
      QJsonArray posts = circle.value("posts").toArray();
      posts.prepend(QJsonObject{{"ID", 3299},
                                {"Title", "交流会照片"},
                                {"fbz_ID", imseed::kZhang.cruID},
                                {"fbz_Name", "张伟"},
                                {"Imgs", "Upload/Circle/302.jpg#120#120,Upload/Circle/301.jpg#120#120"},
                                {"createTime", "2026-12-11 18:00:00"}});
      circle.insert("posts", posts);
      list.replace(c, circle);
    }
    doc.insert("circles", list);
    return true;
  });
  auto *album = new PicturesViewController;
  album->setCircleId("302");
  hubNav->pushViewController(album, false);
  album->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return album->picturesMutableArr().size() == 1; }));
  EXPECT_EQ(album->picturesCollectionView()->numberOfItemsInSection(0), 2);
  EXPECT_FALSE(album->noDataLabel()->isVisible());
  TestSupport::waitUntil([&] {  // the pictures arrive
    clock->advance(0.1);
    return false;
  }, 1500);
  Screenshots::keep(window->grab().toImage(), "circle-album.png");

  // The statistics: two members now.
  auto *items = CircleItemsViewController::initWIthCircleID("302");
  hubNav->pushViewController(items, false);
  items->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return items->menLabel() != nullptr; }));
  EXPECT_EQ(items->cruIDs().size(), 2);
  EXPECT_EQ(items->avatars().size(), 2);
  Screenshots::keep(window->grab().toImage(), "circle-members.png");
}

}  // namespace
