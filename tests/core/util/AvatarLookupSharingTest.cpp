// Record lookups behind names and avatars are shared: views asking for one
// id while its request is in flight wait for it, a fresh answer serves every
// later view without a request, and failures and refusals are not kept.
#include <QLabel>

#include "AvatarLookup.h"
#include "Clock.h"
#include "ImageView.h"
#include "NSStringNow.h"
#include "NameAvatarFixture.h"
#include "UIImageViewHeadImage.h"
#include "UILabelPrase.h"

// Counts the lookups that reach a test host to show when a view sends its own request and when it
// shares another's. Held replies keep a request in flight while more views ask, and a virtual
// clock ages the kept answers. Expected requests are waited for; unwanted ones are given a pause
// to turn up before the exact count is compared. The kept answers belong to AvatarLookup and not
// to a view, so they outlast the labels that asked.
class AvatarLookupSharingTest : public NameAvatarFixture {
 protected:
  void SetUp() override {
    NameAvatarFixture::SetUp();
    host.on("/p/blue.png", {.body = png(Qt::blue), .contentType = "image/png"});
  }
  void TearDown() override {
    NameAvatarFixture::TearDown();
    // The clock is process-wide, so it is taken out even if the test never installed one.
    Clock::install(nullptr);
  }
  // Freshness is tested on a virtual clock, with names only (pictures load on the real one).
  void useVirtualClock() {
    clock = std::make_shared<VirtualClock>(1.7e9);
    Clock::install(clock);
  }
  // Placeholder picture. It differs from the blue one on the host, so a blue view must have
  // received the download.
  static QImage yellow() {
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    return image;
  }
  // Waits for at least n, so a surplus request passes here. Tests that need an exact number pause
  // and then compare lookups().
  [[nodiscard]] bool waitForLookups(int n) {
    return TestSupport::waitUntil([&] { return lookups() >= n; });
  }
  // Filters by path because picture downloads reach the same host. Each comparison adds 0 or 1.
  int lookups(const char *path = "/API/GetUsersInfoByCRUID") const {
    int n = 0;
    for (const TestHost::Request &r : host.requests()) n += r.path == QLatin1String(path);
    return n;
  }
  std::shared_ptr<VirtualClock> clock;
  // An id of 7 digits is looked up as a user; the 13 digits in the group test go to the group
  // address instead.
  const QString id = QStringLiteral("1234567");
  const char *record = R"({"Result":1,"Data":{"yl2":"p/blue.png","yl3":"张三","SUID":"520"}})";
};

// Four asks from three views end in one lookup.
TEST_F(AvatarLookupSharingTest, ViewsAskingWhileARequestIsInFlightShareIt) {
  host.on("/API/GetUsersInfoByCRUID", {.body = record, .hold = true});
  ui::ImageView a, b;
  QLabel name;
  UIImageViewHeadImage::imageWithUsername(&a, id, yellow());
  UIImageViewHeadImage::imageWithUsername(&b, id, yellow());
  UILabelPrase::setTextWithUsername(&name, id);
  UIImageViewHeadImage::imageWithUsername(&a, id, yellow());  // a layout pass asks again
  ASSERT_TRUE(host.waitForRequests(1));
  // The first request has arrived; the pause gives a second one time to follow.
  pauseThenCheckNothing();
  EXPECT_EQ(lookups(), 1);
  host.release();
  EXPECT_TRUE(TestSupport::waitUntil([&] { return shows(a.image(), Qt::blue); }));
  EXPECT_TRUE(TestSupport::waitUntil([&] { return shows(b.image(), Qt::blue); }));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return name.text() == QStringLiteral("张三"); }));
  EXPECT_EQ(lookups(), 1);
}

TEST_F(AvatarLookupSharingTest, AFreshAnswerServesLaterViewsUntilItIsStale) {
  useVirtualClock();
  host.on("/API/GetUsersInfoByCRUID", {.body = record});
  {
    QLabel first;
    UILabelPrase::setTextWithUsername(&first, id);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return first.text() == QStringLiteral("张三"); }));
  }
  // A label shows the kept answer's name even with the name cache emptied.
  Preferences::standard().removeObject(QStringLiteral("userNameForCRUID"));
  // One second short of the limit. The later step of 2 s lands one second past it.
  clock->advance(AvatarLookup::kFreshSeconds - 1);
  for (int pass = 0; pass < 20; ++pass) {  // scrolling back and forth
    QLabel name;
    UILabelPrase::setTextWithUsername(&name, id);
    // Checked without waiting: a kept answer sets the text during the call itself.
    EXPECT_EQ(name.text(), QStringLiteral("张三"));
  }
  pauseThenCheckNothing();
  EXPECT_EQ(lookups(), 1);

  clock->advance(2);
  QLabel late;
  UILabelPrase::setTextWithUsername(&late, id);
  ASSERT_TRUE(waitForLookups(2));
  pauseThenCheckNothing();
  EXPECT_EQ(lookups(), 2);
}

TEST_F(AvatarLookupSharingTest, FailuresAreNotKeptAndRefusalsOnlyShortly) {
  useVirtualClock();
  struct Case {
    const char *name;
    TestHost::Reply reply;
    double retryAfter;  // seconds after which the next ask sends again
  };
  const Case cases[] = {
      {"refused", {.body = R"({"Result":0,"Data":null})"}, AvatarLookup::kRefusedFreshSeconds},
      {"server error", {.status = 500, .body = "{}"}, AvatarLookup::kRefusedFreshSeconds},
      {"connection closed", {.body = record, .fault = TestHost::Reply::Fault::CloseAfterHeaders}, 0},
  };
  // The order matters: kept answers are dropped, stragglers from the case before get time to
  // arrive, and then the request log is cleared. Otherwise an old request could be counted for
  // this case.
  for (const Case &c : cases) {
    AvatarLookup::forgetAnswers();
    pauseThenCheckNothing();
    host.clearRequests();
    host.on("/API/GetUsersInfoByCRUID", c.reply);
    QLabel label;
    UILabelPrase::setTextWithUsername(&label, id);
    ASSERT_TRUE(waitForLookups(1)) << c.name;
    pauseThenCheckNothing();
    // The baseline is read off, not assumed to be 1, so the next ask is measured against what was
    // really sent.
    const int sent = lookups();
    // A refusal or a server error is held for a short time, so an immediate second ask sends
    // nothing. A dropped connection has 0 here and must be asked again with the clock standing
    // still.
    if (c.retryAfter > 0) {
      UILabelPrase::setTextWithUsername(&label, id);
      pauseThenCheckNothing();
      EXPECT_EQ(lookups(), sent) << c.name << ": asked again at once";
      clock->advance(c.retryAfter + 1);
    }
    UILabelPrase::setTextWithUsername(&label, id);
    EXPECT_TRUE(waitForLookups(sent + 1)) << c.name << ": never asked again";
  }
}

TEST_F(AvatarLookupSharingTest, GroupPicturesAreSharedByIdToo) {
  host.on("/API/GetQunListByIds", {.body = R"({"Result":1,"Data":[{"dc":{"Img":"p/blue.png"}}]})", .hold = true});
  const QString group = QStringLiteral("1234567890123");
  ui::ImageView a, b;
  UIImageViewHeadImage::imageWithUsername(&a, group, yellow());
  UIImageViewHeadImage::imageWithUsername(&b, group, yellow());
  ASSERT_TRUE(host.waitForRequests(1));
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return shows(a.image(), Qt::blue) && shows(b.image(), Qt::blue); }));
  // A view that arrives after the answer gets its picture too, and the lookup count stays at 1.
  ui::ImageView later;
  UIImageViewHeadImage::imageWithUsername(&later, group, yellow());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return shows(later.image(), Qt::blue); }));
  EXPECT_EQ(lookups("/API/GetQunListByIds"), 1);
}
