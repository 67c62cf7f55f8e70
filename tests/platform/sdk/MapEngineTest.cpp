/*
 * Checks that the map engine starts only with a non-blank key and reports its network state later,
 * from the event loop, that the backend service takes an application id and a client key only as a
 * pair, and that app launches are counted. The last case works on the process-wide default ACL and
 * shared service, so it leaves state behind.
 */
#include "BackendAcl.h"
#include "BackendAnalytics.h"
#include "BackendService.h"
#include "MapEngine.h"
#include "MapEngineListener.h"
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct NetworkRecorder : MapEngineListener {
  QList<int> codes;
  void onNetworkState(int code) override { codes << code; }
};

TEST(MapEngine, StartsOnlyWithAKeyAndReportsOnlineLater) {
  NetworkRecorder rec;
  MapEngine engine;
  EXPECT_FALSE(engine.startWithKey("  ", &rec));
  EXPECT_FALSE(engine.isStarted());
  EXPECT_TRUE(engine.startWithKey("key", &rec));
  EXPECT_TRUE(engine.isStarted());
  EXPECT_TRUE(rec.codes.isEmpty());  // never inside the call
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rec.codes.isEmpty(); }, 2000));
  EXPECT_EQ(rec.codes, QList<int>{0});
}

TEST(MapEngine, EngineGoneBeforeDeliveryCallsNobody) {
  NetworkRecorder rec;
  {
    MapEngine engine;
    engine.startWithKey("key", &rec);
  }
  // Gives a delivery still queued by the destroyed engine its chance to run. The recorder outlives
  // the engine, so a stray call would show up in codes.
  QCoreApplication::processEvents();
  EXPECT_TRUE(rec.codes.isEmpty());
}

TEST(BackendService, CredentialsNeedBothParts) {
  struct Case {
    QString id, key;
    bool ok;
  };
  for (const Case &c : {Case{"", "k", false}, Case{"id", " ", false}, Case{"id", "k", true}}) {
    BackendService s;
    EXPECT_EQ(s.setAppCredentials(c.id, c.key), c.ok) << c.id.toStdString();
    // A refused pair leaves nothing behind: "id" with a blank key reads back as an empty id.
    EXPECT_EQ(s.applicationId(), c.ok ? c.id : QString());
    EXPECT_EQ(s.hasClientKey(), c.ok);
  }
}

TEST(BackendService, DefaultAclAndLaunchesFromANotificationAreRecorded) {
  BackendAcl acl;
  acl.setPublicRead(true);
  acl.setPublicWrite(true);
  BackendAcl::setDefaultAcl(acl, true);
  EXPECT_TRUE(BackendAcl::defaultAcl().publicWrite());
  EXPECT_TRUE(BackendAcl::defaultAcl().currentUserAccess());

  BackendService &s = BackendService::shared();
  // The shared counters may already be above zero, so the expectations below are relative to these
  // readings.
  const int opened = s.appOpenedCount(), fromPush = s.appOpenedFromPushCount();
  BackendAnalytics::trackAppOpened({});
  BackendAnalytics::trackAppOpened({{BackendService::kRemoteNotificationKey, QVariantMap{{"type", 2}}}});
  EXPECT_EQ(s.appOpenedCount(), opened + 2);
  EXPECT_EQ(s.appOpenedFromPushCount(), fromPush + 1);
}

}  // namespace
