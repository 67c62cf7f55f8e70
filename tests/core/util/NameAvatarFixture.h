#pragma once
// The API host pointed at a local test host, empty name and avatar caches
// with no lookup answers kept, and the app's placeholder pictures found from
// the source tree.
#include <gtest/gtest.h>

#include "AvatarLookup.h"
#include "HostConfig.h"
#include "ImageDiskCache.h"
#include "ImageNamed.h"
#include "Preferences.h"
#include "RemoteImage.h"
#include "TestHost.h"
#include "TestImages.h"
#include "TestSupport.h"

class NameAvatarFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    TestImages::useSourceImages();
    HostConfig::setApiHost(host.baseUrl());
    AvatarLookup::forgetAnswers();
    for (const char *key : {"userNameForCRUID", "imgURLForCRUID", "groupURLForCRUID", "userInfo"})
      Preferences::standard().removeObject(QString::fromLatin1(key));
    ImageDiskCache::shared().clearMemory();
    ImageDiskCache::shared().clearDisk();
    ImageDiskCache::shared().waitForDisk();
  }
  void TearDown() override {
    EXPECT_TRUE(TestSupport::waitUntil([] { return RemoteImage::pendingDownloads() == 0; }))
        << "every picture download ended";
    HostConfig::reset();
  }
  static std::string png(QColor color) { return TestImages::pngBytes(color); }
  static bool shows(const QImage &shown, QColor color) {
    return !shown.isNull() && shown.pixelColor(0, 0) == color;
  }
  static bool same(const QImage &a, const QImage &b) {
    return !a.isNull() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
  }
  // Lets a lookup that changes nothing come back (one request round trip)
  // before a check that nothing changed.
  static void pauseThenCheckNothing() { TestSupport::pauseThenCheckNothing(300); }

  TestHost host;
};
