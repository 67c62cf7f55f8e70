// Local notifications scheduled through the application: shown when their
// fire date comes on the app clock, recorded with everything they carry, and
// kept off a desktop that has no notification area.
#include <QSystemTrayIcon>

#include "Application.h"
#include "UiFixture.h"

namespace {

// The application object is shared, so notifications still scheduled or recorded would carry over
// into the next test. Both lists are therefore emptied before and after each one, after the base
// set-up and before the base tear-down.
class LocalNotificationTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    app().cancelAllLocalNotifications();
    app().clearDeliveredLocalNotifications();
  }
  void TearDown() override {
    app().cancelAllLocalNotifications();
    app().clearDeliveredLocalNotifications();
    UiFixture::TearDown();
  }
  static ui::Application &app() { return ui::Application::shared(); }
  // Takes seconds from the clock's present time and turns them into milliseconds since the epoch:
  // with the clock at 1000, 10 gives 1010000. A negative value gives a date already past.
  ui::LocalNotification notification(double inSeconds, const QString &body) {
    ui::LocalNotification n;
    n.fireDate = QDateTime::fromMSecsSinceEpoch(qint64((clock->now() + inSeconds) * 1000));
    n.timeZone = clock->timeZone();
    n.alertBody = body;
    n.alertAction = QStringLiteral("打开应用");
    n.soundName = ui::LocalNotification::kDefaultSoundName;
    n.userInfo = {{QStringLiteral("MessageType"), 0}, {QStringLiteral("ConversationChatter"), QStringLiteral("1001")}};
    return n;
  }
  QStringList deliveredBodies() {
    QStringList bodies;
    for (const auto &d : app().deliveredLocalNotifications()) bodies << d.notification.alertBody;
    return bodies;
  }
};

TEST_F(LocalNotificationTest, ShownWhenTheirFireDateComes) {
  struct Case {
    double fireIn;
    QString body;
  };
  // The first two are due at once, the others later. The ten-second one is scheduled before the
  // four-second one, so that order of scheduling and order of firing differ.
  const Case cases[] = {{0, QStringLiteral("现在")}, {-5, QStringLiteral("已过")}, {10, QStringLiteral("十秒后")},
                        {4, QStringLiteral("四秒后")}};
  for (const Case &c : cases) app().scheduleLocalNotification(notification(c.fireIn, c.body));
  ui::LocalNotification undated = notification(0, QStringLiteral("无日期"));
  undated.fireDate = QDateTime();
  app().scheduleLocalNotification(undated);

  // Due, overdue and undated notifications are delivered within the scheduling call, in the order
  // of the calls, without the clock moving.
  EXPECT_EQ(deliveredBodies(), (QStringList{QStringLiteral("现在"), QStringLiteral("已过"), QStringLiteral("无日期")}));
  ASSERT_EQ(app().scheduledLocalNotifications().size(), 2);
  // Waiting notifications are listed in the order they were scheduled, not by fire date, so the
  // ten-second one comes first.
  EXPECT_EQ(app().scheduledLocalNotifications().at(0).alertBody, QStringLiteral("十秒后"));

  clock->advance(4);
  EXPECT_EQ(deliveredBodies().last(), QStringLiteral("四秒后"));
  // The record carries the time on the app clock at which it fired, here exactly 4 seconds after
  // the start.
  EXPECT_EQ(app().deliveredLocalNotifications().last().firedAt, clock->now());
  // 4 + 6 = 10 reaches the last fire date exactly, and it counts as due. Three delivered at once
  // and two later make five.
  clock->advance(6);
  EXPECT_EQ(deliveredBodies().size(), 5);
  EXPECT_EQ(deliveredBodies().last(), QStringLiteral("十秒后"));
  EXPECT_TRUE(app().scheduledLocalNotifications().isEmpty());
}

TEST_F(LocalNotificationTest, RecordKeepsEverythingTheNotificationCarries) {
  // Differs from the other notification only in having no sound, so the last check on `soundName`
  // shows that an empty name isn't replaced by the default.
  ui::LocalNotification silent = notification(0, QStringLiteral("您有一条新消息"));
  silent.soundName.clear();
  app().scheduleLocalNotification(notification(0, QStringLiteral("您有一条新消息")));
  app().scheduleLocalNotification(silent);
  const auto delivered = app().deliveredLocalNotifications();
  ASSERT_EQ(delivered.size(), 2);
  // Refers into the local `delivered` list, which has to outlive it.
  const ui::LocalNotification &first = delivered.at(0).notification;
  EXPECT_EQ(first.alertAction, QStringLiteral("打开应用"));
  EXPECT_EQ(first.soundName, ui::LocalNotification::kDefaultSoundName);
  EXPECT_EQ(first.userInfo.value(QStringLiteral("ConversationChatter")).toString(), QStringLiteral("1001"));
  EXPECT_EQ(first.userInfo.value(QStringLiteral("MessageType")).toInt(), 0);
  EXPECT_EQ(first.timeZone, clock->timeZone());
  EXPECT_TRUE(delivered.at(1).notification.soundName.isEmpty());
  // Offscreen there is no notification area: recorded, not shown.
  for (const auto &d : delivered) EXPECT_EQ(d.shownOnDesktop, QSystemTrayIcon::isSystemTrayAvailable());
}

TEST_F(LocalNotificationTest, CancelledOnesNeverShowAndTheBadgeIsTheCallersToChange) {
  app().setApplicationIconBadgeNumber(2);
  app().scheduleLocalNotification(notification(3, QStringLiteral("取消的")));
  app().cancelAllLocalNotifications();
  // Goes past the fire time of 3 seconds, when the notification would have shown had it not been
  // cancelled.
  clock->advance(5);
  EXPECT_TRUE(app().deliveredLocalNotifications().isEmpty());
  EXPECT_TRUE(app().scheduledLocalNotifications().isEmpty());
  // Cancelling must also take the timer off the clock, not just empty the list.
  EXPECT_EQ(clock->pendingTimers(), 0);
  app().scheduleLocalNotification(notification(0, QStringLiteral("新的")));
  // Neither cancelling nor delivering may touch the number the caller set.
  EXPECT_EQ(app().applicationIconBadgeNumber(), 2);
  // The badge is shared state that `TearDown` doesn't reset, so the test puts it back itself.
  app().setApplicationIconBadgeNumber(0);
}

}  // namespace
