// Display names of member ids: the cached name at once, the server's name
// only while the label shows nothing, the id itself or the short id.
#include <QLabel>

#include "NameAvatarFixture.h"
#include "NSStringNow.h"
#include "UILabelPrase.h"

// No extra set-up is needed, because these tests load no pictures. They share the host and the
// stored name cache, so each test sets the replies and cached names that it depends on.
class UILabelPraseTest : public NameAvatarFixture {};

TEST_F(UILabelPraseTest, ServerNameReplacesOnlyAnEmptyOrGuestName) {
  struct Case {
    const char *name;
    QString cached;
    std::string reply;
    QString shown;        // after the reply
    QString cachedAfter;  // name cache after the reply
  };
  // A cached name gives way only if it is empty, equal to the id, or "游客_" followed by the "SUID"
  // in the reply. That number may come as text or as a number. "老王" is none of these and stays,
  // even when the reply has an empty "SUID". A refused or unreadable reply changes neither label
  // nor cache.
  const Case cases[] = {
      {"nothing cached", "", R"({"Result":1,"Data":{"yl3":"张三","SUID":"123456"}})", "张三", "张三"},
      {"cached name kept", "老王", R"({"Result":1,"Data":{"yl3":"张三","SUID":"123456"}})", "老王", "老王"},
      // A label that shows the id itself until the name comes (the call screen).
      {"the id itself replaced", "10086", R"({"Result":1,"Data":{"yl3":"张三","SUID":"123456"}})", "张三", "张三"},
      {"guest name replaced", "游客_123456", R"({"Result":1,"Data":{"yl3":"张三","SUID":123456}})", "张三", "张三"},
      {"null name empties", "", R"({"Result":1,"Data":{"yl3":null,"SUID":"123456"}})", "", ""},
      {"empty SUID is no match", "老王", R"({"Result":1,"Data":{"yl3":"张三","SUID":""}})", "老王", "老王"},
      {"refused lookup", "游客_123456", R"({"Result":0,"Data":null})", "游客_123456", "游客_123456"},
      {"not JSON", "游客_123456", "<html>", "游客_123456", "游客_123456"},
  };
  const QString id = QStringLiteral("10086");
  for (const Case &c : cases) {
    AvatarLookup::forgetAnswers();  // each case asks the host anew
    host.clearRequests();
    host.on("/API/GetUsersInfoByCRUID", {.body = c.reply});
    // With no name to save, the whole cache entry is removed, or the name from the case before
    // would show at once.
    if (!c.cached.isEmpty()) NSStringNow::saveUserName(c.cached, id);
    else Preferences::standard().removeObject(QStringLiteral("userNameForCRUID"));
    // The label starts with old text, as a reused one would. When nothing is cached it must turn
    // empty at once instead of showing someone else's name.
    QLabel label(QStringLiteral("旧的"));
    UILabelPrase::setTextWithUsername(&label, id);
    EXPECT_EQ(label.text(), c.cached) << c.name << ": the cached name shows at once";
    ASSERT_TRUE(host.waitForRequests(1)) << c.name;
    EXPECT_EQ(host.requests()[0].form(QStringLiteral("cruid")), id) << c.name;
    // If the text is not expected to change, there is nothing to wait for, so a pause leaves time
    // for a wrong change to show.
    if (c.shown != c.cached) ASSERT_TRUE(TestSupport::waitUntil([&] { return label.text() == c.shown; })) << c.name;
    else pauseThenCheckNothing();
    EXPECT_EQ(label.text(), c.shown) << c.name;
    EXPECT_EQ(NSStringNow::userNameForCRUID(id), c.cachedAfter) << c.name;
  }
}

TEST_F(UILabelPraseTest, GroupNameComesFromMessagingAndItsFailureBlanksTheLabel) {
  // This reply has no "Result" at all, and the member lookup at the end of the test still takes
  // its name.
  host.on("/API/GetUsersInfoByCRUID", {.body = R"({"Data":{"yl3":"张三"}})"});
  // A name is cached under the group's id so that the test would notice if the label took it from
  // there.
  NSStringNow::saveUserName(QStringLiteral("旧群名"), QStringLiteral("1234567890"));
  QLabel label(QStringLiteral("群聊"));
  // 10 characters: a group. Nobody is signed in to messaging here, so the
  // lookup fails; the API host is not asked and no cached name shows.
  UILabelPrase::setTextWithUsername(&label, QStringLiteral("1234567890"));
  // The old text stays right after the call, since the failure is reported only later and blanks
  // the label then.
  EXPECT_EQ(label.text(), QStringLiteral("群聊"));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return label.text().isEmpty(); }));
  EXPECT_EQ(host.requestCount(), 0);

  QLabel chatLabel(QStringLiteral("群聊"));
  UILabelPrase::setChatTextWithUsername(&chatLabel, QStringLiteral("1234567890"));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return chatLabel.text().isEmpty(); }));

  // The label that the group lookup left blank is used again, now for a member id, which goes to
  // the API host and fills in the name.
  UILabelPrase::setTextWithUsername(&label, QStringLiteral("123456789"));  // 9: a member
  ASSERT_TRUE(TestSupport::waitUntil([&] { return label.text() == QStringLiteral("张三"); }));
}

TEST_F(UILabelPraseTest, ChatLabelsShortenGuestNames) {
  struct Case {
    const char *name;
    QString cached;
    std::string reply;
    QString atOnce;
    QString shown;
    QString cachedAfter;
  };
  // Chat labels drop the "游客_" prefix for display only: "游客_777" shows as "777" while the cache
  // keeps the full name. A label showing "520231" still counts as a guest, so "张伟" replaces it,
  // but "老王" stays.
  const Case cases[] = {
      {"cached guest name", "游客_520231", R"({"Result":1,"Data":{"yl3":"游客_520231","SUID":"520231"}})", "520231",
       "520231", "游客_520231"},
      {"guest takes the server name", "游客_520231", R"({"Result":1,"Data":{"yl3":"张伟","SUID":"520231"}})", "520231",
       "张伟", "张伟"},
      {"server guest name shortened", "", R"({"Result":1,"Data":{"yl3":"游客_777","SUID":"777"}})", "", "777",
       "游客_777"},
      {"named member kept", "老王", R"({"Result":1,"Data":{"yl3":"张伟","SUID":"520231"}})", "老王", "老王", "老王"},
  };
  const QString id = QStringLiteral("100231");
  for (const Case &c : cases) {
    AvatarLookup::forgetAnswers();  // each case asks the host anew
    SCOPED_TRACE(c.name);
    host.clearRequests();
    host.on("/API/GetUsersInfoByCRUID", {.body = c.reply});
    if (!c.cached.isEmpty()) NSStringNow::saveUserName(c.cached, id);
    else Preferences::standard().removeObject(QStringLiteral("userNameForCRUID"));
    QLabel label;
    UILabelPrase::setChatTextWithUsername(&label, id);
    // The cached name must already be shortened here, before any reply is handled.
    EXPECT_EQ(label.text(), c.atOnce);
    ASSERT_TRUE(host.waitForRequests(1));
    if (c.shown != c.atOnce) ASSERT_TRUE(TestSupport::waitUntil([&] { return label.text() == c.shown; }));
    else pauseThenCheckNothing();
    EXPECT_EQ(label.text(), c.shown);
    EXPECT_EQ(NSStringNow::userNameForCRUID(id), c.cachedAfter);
  }
}

TEST_F(UILabelPraseTest, ReusedLabelKeepsTheNewerIdsName) {
  // Holding this reply makes the older id's answer the last to arrive, which is the order that
  // could overwrite the newer name.
  host.on("/API/GetUsersInfoByCRUID", {.body = R"({"Data":{"yl3":"甲"}})", .hold = true});
  QLabel label;
  UILabelPrase::setTextWithUsername(&label, QStringLiteral("111"));
  ASSERT_TRUE(host.waitForRequests(1));
  NSStringNow::saveUserName(QStringLiteral("乙"), QStringLiteral("222"));
  host.on("/API/GetUsersInfoByCRUID", {.body = R"({"Data":{"yl3":"乙"}})"});
  UILabelPrase::setTextWithUsername(&label, QStringLiteral("222"));
  // The name comes from the cache, so it is there as soon as the call returns.
  EXPECT_EQ(label.text(), QStringLiteral("乙"));
  // Both lookups must have reached the host before the held reply is let go.
  ASSERT_TRUE(host.waitForRequests(2));
  host.release();
  pauseThenCheckNothing();
  EXPECT_EQ(label.text(), QStringLiteral("乙"));
  EXPECT_EQ(NSStringNow::userNameForCRUID(QStringLiteral("222")), QStringLiteral("乙"));
  EXPECT_EQ(NSStringNow::userNameForCRUID(QStringLiteral("111")), QString()) << "a dropped reply caches nothing";
}
