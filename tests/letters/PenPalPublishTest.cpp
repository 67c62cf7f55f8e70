// Publishing the declaration: the four checks at their limits, the 16
// parameters, the location lookups and both replies.
#include <QLineEdit>

#include "BarButtonItem.h"
#include "LocationGeocoder.h"
#include "NavigationItem.h"
#include "PenPalRequests.h"
#include "LocationManager.h"
#include "PenPalFixture.h"
#include "PublishMessageViewController.h"
#include "ShownAlerts.h"

namespace {
using namespace penpaltest;
using LocationStatus = LocationManager::AuthorizationStatus;

// Wangfujing, Beijing, and a point far from every known place.
constexpr double kBeijingLat = 39.9150, kBeijingLng = 116.4100;
constexpr double kSeaLat = -40.0, kSeaLng = -30.0;

// Opens the publishing page directly, without the pen-pal page beneath it. `page` hides the
// fixture's member of the same name, and `published` counts the calls of the opener's callback.
class PenPalPublishTest : public PenPalFixture {
 protected:
  void SetUp() override {
    PenPalFixture::SetUp();
    page = new PublishMessageViewController;
    page->setActionBlock([this] { ++published; });
    nav->pushViewController(page, false);
    page->loadViewIfNeeded();
    pump();
  }
  // The simulated device and the alerts are set through static calls, not on the page, so they are
  // put back here to keep them out of the next test.
  void TearDown() override {
    ShownAlerts::dismissAll();
    LocationManager::useDeviceSource();
    PenPalFixture::TearDown();
  }
  // Relies on getLocation() setting the label to kLocating before it returns. Otherwise the wait
  // would end at once on the text of the lookup before.
  void locate() {
    page->getLocation();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
      pump();
      return page->addressLabel()->text() != PublishMessageViewController::kLocating;
    }, 5000));
  }
  // Province and city of Beijing as the device geocoder names them.
  static QString beijing() {
    // Asks the geocoder for the expected place instead of writing it down, so the test follows the
    // names the geocoder uses. No answer in time gives an empty string, which the caller must rule
    // out.
    LocationGeocoder geocoder;
    QString place;
    bool done = false;
    geocoder.reverseGeocodeLocation(DeviceLocation{kBeijingLat, kBeijingLng, 10, 0},
                                    [&](const QList<Placemark> &p, int) {
                                      // Province first, then city, joined without a separator, as
                                      // the page shows them.
                                      if (!p.isEmpty()) place = p.first().administrativeArea + p.first().locality;
                                      done = true;
                                    });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return done; }, 3000)) << "the geocoder's answer";
    return place;
  }

  QPointer<PublishMessageViewController> page;
  int published = 0;
};

// The title is checked before the text, and emptiness before length. 30 characters of title and
// 2000 of text still pass; 31 and 2001 do not. Blanks alone count as empty, yet " 标 " is sent with
// its blanks.
TEST_F(PenPalPublishTest, ChecksInOrderAtTheirLimits) {
  // Refused, so the page stays open for the next case.
  host.on(kPublish, {.body = result(0)});
  struct Case {
    QString title, text;
    const char *hint;  // "" sends
  };
  const QString t30(30, QChar(0x7B14)), t31(31, QChar(0x7B14));
  // Latin text: the test host takes form bodies up to 8 KB (2000 escaped Chinese
  // characters are 18 KB); PenPalEndToEndTest sends 2000 of them to the stand-in.
  const QString x2000(2000, QLatin1Char('x')), x2001(2001, QChar(0x4FE1));
  for (const Case &c : {Case{"", "正文", "请输入标题"}, Case{t31, "正文", "请输入30字以内的的标题"},
                        Case{t30, "", "请输入留言内容"}, Case{t30, x2001, "交友宣言最多2000字"},
                        Case{"   ", "正文", "请输入标题"}, Case{t30, " \n\t ", "请输入留言内容"},
                        Case{" 标 ", " 文 ", ""}, Case{t30, x2000, ""}}) {
    SCOPED_TRACE(QStringLiteral("%1 %2/%3").arg(c.hint).arg(c.title.size()).arg(c.text.size()).toStdString());
    host.clearRequests();
    page->titleView()->setText(c.title);
    page->detailView()->setPlainText(c.text);
    page->publish();
    // Lets a request that should not have been sent arrive before the list is checked for being
    // empty.
    settle();
    if (*c.hint) {
      EXPECT_EQ(hints(), QStringList{c.hint});
      EXPECT_TRUE(requestsTo(kPublish).isEmpty());
    } else {
      ASSERT_TRUE(waitFor(kPublish, 1)) << hints().join(",").toStdString() << host.requestCount();
      // Compared with the untouched input, so trimming for the check must not change what is sent.
      EXPECT_EQ(requestsTo(kPublish).first().form("Title"), c.title);
      EXPECT_EQ(requestsTo(kPublish).first().form("DatingDeclaration"), c.text);
    }
    // Moves past this case's hint, so the next case compares its own alone.
    clock->advance(3);
    pump();
  }
  // The counter follows the text in UTF-16 units.
  page->detailView()->setPlainText(QStringLiteral("写信😀"));
  // 写 and 信 are one unit each and the emoji is a surrogate pair, so 1 + 1 + 2 = 4.
  EXPECT_EQ(page->sumLabel()->text(), "当前4字，最多2000字");
}

// One publish a tap: the second click of a double click on 发布 while the
// publish is out sends nothing; the answer opens it again.
TEST_F(PenPalPublishTest, ADoubleClickPublishesOnce) {
  page->titleView()->setText(QStringLiteral("以笔会友"));
  page->detailView()->setPlainText(QStringLiteral("想认识写信的朋友"));
  host.on(kPublish, {.body = result(0), .hold = true});
  // Uses the bar item itself, so what is tested is the path of a tap on 发布, not a direct call of
  // publish().
  ui::BarButtonItem *publish = page->navigationItem()->rightBarButtonItem();
  ASSERT_NE(publish, nullptr);
  EXPECT_EQ(publish->title(), "发布");
  publish->trigger();
  publish->trigger();
  ASSERT_TRUE(host.waitForHeld(1));
  // The first request is already held here; this gives a second one time to show up.
  settle();
  EXPECT_EQ(requestsTo(kPublish).size(), 1);
  host.release();
  // The hint shows that the page has handled the failure. Only then may a further tap send again.
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    pump();
    return hints().contains(PenPalRequests::kPublishFailed);
  }));
  host.on(kPublish, {.body = result(0)});
  publish->trigger();
  // Counts both publishes, as the first was not cleared.
  ASSERT_TRUE(waitFor(kPublish, 2));
  settle();
  EXPECT_EQ(requestsTo(kPublish).size(), 2);
}

TEST_F(PenPalPublishTest, SixteenParametersAndBothReplies) {
  page->titleView()->setText(QStringLiteral("以笔会友"));
  page->detailView()->setPlainText(QStringLiteral("想认识写信的朋友"));
  host.on(kPublish, {.body = result(0)});
  page->publish();
  ASSERT_TRUE(waitFor(kPublish, 1));
  EXPECT_EQ(hints(), QStringList{"数据请求失败，请重试"});
  EXPECT_EQ(nav->topViewController(), page.data());
  EXPECT_EQ(published, 0);
  const TestHost::Request r = requestsTo(kPublish).first();
  // The loop below looks up known keys only, so an extra field would go unnoticed without this
  // count.
  EXPECT_EQ(r.formFields.size(), 16);
  // Only the id, name, title and text are filled. LastAddress is empty because no location has
  // been looked up, but the empty fields are sent all the same.
  const QList<QPair<QString, QString>> expected{
      {"CRUID", "100231"}, {"CreateTime", ""}, {"DatingDeclaration", "想认识写信的朋友"}, {"ID", ""},
      {"LastAddress", ""}, {"LastTime", ""},   {"Name", "张伟"},   {"Title", "以笔会友"},
      {"WriteNumber", ""}, {"img", ""},        {"label", ""},      {"writeLetter", ""},
      {"yl", ""},          {"yl1", ""},        {"yl2", ""},        {"yl3", ""}};
  for (const auto &[key, value] : expected) EXPECT_EQ(r.form(key), value) << key.toStdString();
  clock->advance(3);
  pump();

  host.clearRequests();
  host.on(kPublish, {.body = result(2)});
  page->publish();
  ASSERT_TRUE(waitFor(kPublish, 1));
  // A success, here "Result" 2, calls the opener once and closes the page; the refusal above did
  // neither.
  EXPECT_EQ(published, 1);
  EXPECT_NE(nav->topViewController(), page.data());
}

// The label and addressStr() are separate: the label tells how the last lookup went, while
// addressStr() holds the last place found and is what gets published.
TEST_F(PenPalPublishTest, LocationCases) {
  LocationManager::simulateDevice(false, LocationStatus::AuthorizedWhenInUse);
  page->getLocation();
  // With location services off no lookup starts: an alert explains it and the label keeps its
  // prompt.
  EXPECT_EQ(ShownAlerts::messages(), QStringList{PublishMessageViewController::kServicesOff});
  EXPECT_EQ(page->addressLabel()->text(), "添加地理位置");
  ShownAlerts::dismissAll();

  // The first tap may find no fix yet: that lookup fails.
  LocationManager::simulateDevice(true, LocationStatus::AuthorizedWhenInUse);
  LocationManager::simulateNoFix();
  locate();
  EXPECT_EQ(page->addressLabel()->text(), PublishMessageViewController::kLocateFailed);
  EXPECT_EQ(page->addressStr(), "");

  const QString place = beijing();
  // An empty place would make the comparisons below meaningless, so the test stops here.
  ASSERT_FALSE(place.isEmpty());
  LocationManager::simulatePosition(kBeijingLat, kBeijingLng);
  locate();
  EXPECT_EQ(page->addressLabel()->text(), place);
  EXPECT_EQ(page->addressStr(), place);

  // A failed lookup after a success keeps the place found, and that place is sent.
  LocationManager::simulatePosition(kSeaLat, kSeaLng);
  locate();
  EXPECT_EQ(page->addressLabel()->text(), PublishMessageViewController::kLocateFailed);
  EXPECT_EQ(page->addressStr(), place);
  page->titleView()->setText(QStringLiteral("以笔会友"));
  page->detailView()->setPlainText(QStringLiteral("想认识写信的朋友"));
  host.on(kPublish, {.body = result(1)});
  page->publish();
  ASSERT_TRUE(waitFor(kPublish, 1));
  // Sending the label's text instead would publish the failure message as an address.
  EXPECT_EQ(requestsTo(kPublish).first().form("LastAddress"), place);
}

// On this page rightItemPressed() leaves without publishing. With the text still empty, a publish
// would have been stopped by the checks and the page would have stayed open.
TEST_F(PenPalPublishTest, CancelSendsNothing) {
  page->titleView()->setText(QStringLiteral("以笔会友"));
  page->rightItemPressed();
  settle();
  EXPECT_NE(nav->topViewController(), page.data());
  EXPECT_TRUE(requestsTo(kPublish).isEmpty());
}
}  // namespace
