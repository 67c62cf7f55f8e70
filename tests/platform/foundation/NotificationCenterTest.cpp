/*
 * Checks delivery by name, the end of an observer with its owner, and removal during a delivery.
 * The center is shared by the tests, and handlers hold references to locals, so observers must be
 * gone when a test ends. That happens through the owner's destruction or removeObserver.
 */
#include <gtest/gtest.h>
#include "NotificationCenter.h"

TEST(NotificationCenterTest, DeliversByNameWithObjectAndUserInfo) {
  auto &nc = NotificationCenter::defaultCenter();
  QObject owner;
  QVariant got;
  QVariantMap info;
  int other = 0;
  nc.addObserver(&owner, "login", [&](const Notification &n) { got = n.objectValue; info = n.userInfo; });
  nc.addObserver(&owner, "failLogin", [&](const Notification &) { ++other; });
  nc.postNotificationName("login", QVariant(QVariantMap{{"step", "1"}}), {{"k", 2}});
  EXPECT_EQ(got.toMap()["step"].toString(), "1");
  EXPECT_EQ(info["k"].toInt(), 2);
  EXPECT_EQ(other, 0);
}

TEST(NotificationCenterTest, ObserverGoesWithItsOwner) {
  auto &nc = NotificationCenter::defaultCenter();
  int count = 0;
  {
    QObject owner;
    nc.addObserver(&owner, "userDidLogOff", [&](const Notification &) { ++count; });
    nc.postNotificationName("userDidLogOff");
  }
  nc.postNotificationName("userDidLogOff");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(nc.observerCount("userDidLogOff"), 0);
}

TEST(NotificationCenterTest, HandlerMayRemoveOthersWhileDelivering) {
  auto &nc = NotificationCenter::defaultCenter();
  QObject a, b;
  int bCalls = 0;
  // The first observer removes the second within the same post, so the second's handler must be
  // skipped although it was registered when the post began.
  nc.addObserver(&a, "x", [&](const Notification &) { nc.removeObserver(&b); });
  nc.addObserver(&b, "x", [&](const Notification &) { ++bCalls; });
  nc.postNotificationName("x");
  EXPECT_EQ(bCalls, 0);
  nc.removeObserver(&a);
}
