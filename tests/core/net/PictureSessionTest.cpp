// The API host's pictures go with the member's session (it serves a post's
// pictures only to those who may see the post); no other host gets it.
#include <QImage>

#include "CoreNetFixture.h"
#include "ImageDiskCache.h"
#include "ImageView.h"
#include "RemoteImage.h"
#include "TestImages.h"

namespace {

// Runs a second host beside the fixture's own, which plays the API host, so that the same picture
// path can be asked of both.
class PictureSessionTest : public CoreNetTest {
 protected:
  static TestHost::Reply pictureSessionPng() {
    return {.body = TestImages::pngBytes(Qt::red, {4, 4}), .contentType = "image/png"};
  }
  // A picture cached by an earlier test would be shown without a request, and waiting for one
  // would then fail. Memory and disk are both emptied, and the disk work is finished before the
  // test starts.
  void SetUp() override {
    CoreNetTest::SetUp();
    ImageDiskCache::shared().clearMemory();
    ImageDiskCache::shared().clearDisk();
    ImageDiskCache::shared().waitForDisk();
  }
  // Disk work left over from the downloads ends before the hosts go, so it cannot run into the
  // next test.
  void TearDown() override {
    ImageDiskCache::shared().waitForDisk();
    other.stop();
    CoreNetTest::TearDown();
  }
  TestHost other;
};

TEST_F(PictureSessionTest, TheApiHostsPicturesCarryTheSessionAndNoOtherHostGetsIt) {
  host.on("/Upload/Moments/7_0.jpg", pictureSessionPng());
  other.on("/Upload/Moments/7_0.jpg", pictureSessionPng());
  store("token", "session-of-the-member");
  ui::ImageView own, foreign;
  RemoteImage::setImage(&own, HostConfig::apiHost() + "Upload/Moments/7_0.jpg", QImage());
  RemoteImage::setImage(&foreign, other.url("Upload/Moments/7_0.jpg"), QImage());
  ASSERT_TRUE(host.waitForRequests(1));
  ASSERT_TRUE(other.waitForRequests(1));
  EXPECT_EQ(host.requests().at(0).header("token"), "session-of-the-member");
  EXPECT_FALSE(other.requests().at(0).hasHeader("token"));
  // The views and their downloads must not overlap: the views are locals, so the test stays until
  // nothing is pending.
  ASSERT_TRUE(TestSupport::waitUntil([] { return RemoteImage::pendingDownloads() == 0; }));
}

TEST_F(PictureSessionTest, WithoutASessionNothingIsSent) {
  host.on("/Upload/Moments/8_0.jpg", pictureSessionPng());
  ui::ImageView view;
  RemoteImage::setImage(&view, HostConfig::apiHost() + "Upload/Moments/8_0.jpg", QImage());
  ASSERT_TRUE(host.waitForRequests(1));
  // With no token stored the header is absent, not sent empty.
  EXPECT_FALSE(host.requests().at(0).hasHeader("token"));
  ASSERT_TRUE(TestSupport::waitUntil([] { return RemoteImage::pendingDownloads() == 0; }));
}

}  // namespace
