// Display names of member ids: the cached name at once, the server's name
// only while the label shows nothing or the short id.
#include <QLabel>

#include "NameAvatarFixture.h"
#include "NSStringNow.h"
#include "UILabelPrase.h"

class UILabelPraseTest : public NameAvatarFixture {};

TEST_F(UILabelPraseTest, ServerNameReplacesOnlyAnEmptyOrGuestName) {
  struct Case {
    const char *name;
    QString cached;
    std::string reply;
    QString shown;        // after the reply
    QString cachedAfter;  // name cache after the reply
  };
  const Case cases[] = {
      {"nothing cached", "", R"({"Result":1,"Data":{"yl3":"张三","SUID":"123456"}})", "张三", "张三"},
      {"cached name kept", "老王", R"({"Result":1,"Data":{"yl3":"张三","SUID":"123456"}})", "老王", "老王"},
      {"guest name replaced", "游客_123456", R"({"Result":1,"Data":{"yl3":"张三","SUID":123456}})", "张三", "张三"},
      {"null name empties", "", R"({"Result":1,"Data":{"yl3":null,"SUID":"123456"}})", "", ""},
      {"empty SUID is no match", "老王", R"({"Result":1,"Data":{"yl3":"张三","SUID":""}})", "老王", "老王"},
      {"refused lookup", "游客_123456", R"({"Result":0,"Data":null})", "游客_123456", "游客_123456"},
      {"not JSON", "游客_123456", "<html>", "游客_123456", "游客_123456"},
  };
  const QString id = QStringLiteral("10086");
  for (const Case &c : cases) {
    host.clearRequests();
    host.on("/API/GetUsersInfoByCRUID", {.body = c.reply});
    if (!c.cached.isEmpty()) NSStringNow::saveUserName(c.cached, id);
    else Preferences::standard().removeObject(QStringLiteral("userNameForCRUID"));
    QLabel label(QStringLiteral("旧的"));
    UILabelPrase::setTextWithUsername(&label, id);
    EXPECT_EQ(label.text(), c.cached) << c.name << ": the cached name shows at once";
    ASSERT_TRUE(host.waitForRequests(1)) << c.name;
    EXPECT_EQ(host.requests()[0].form(QStringLiteral("cruid")), id) << c.name;
    if (c.shown != c.cached) ASSERT_TRUE(TestSupport::waitUntil([&] { return label.text() == c.shown; })) << c.name;
    else roundTrip();
    EXPECT_EQ(label.text(), c.shown) << c.name;
    EXPECT_EQ(NSStringNow::userNameForCRUID(id), c.cachedAfter) << c.name;
  }
}

TEST_F(UILabelPraseTest, GroupIdLeavesTheLabelAndAsksNothing) {
  host.on("/API/GetUsersInfoByCRUID", {.body = R"({"Data":{"yl3":"张三"}})"});
  QLabel label(QStringLiteral("群聊"));
  UILabelPrase::setTextWithUsername(&label, QStringLiteral("1234567890"));  // 10 characters: a group
  roundTrip();
  EXPECT_EQ(label.text(), QStringLiteral("群聊"));
  EXPECT_EQ(host.requestCount(), 0);

  UILabelPrase::setTextWithUsername(&label, QStringLiteral("123456789"));  // 9: a member
  ASSERT_TRUE(TestSupport::waitUntil([&] { return label.text() == QStringLiteral("张三"); }));
}

TEST_F(UILabelPraseTest, ReusedLabelKeepsTheNewerIdsName) {
  host.on("/API/GetUsersInfoByCRUID", {.body = R"({"Data":{"yl3":"甲"}})", .hold = true});
  QLabel label;
  UILabelPrase::setTextWithUsername(&label, QStringLiteral("111"));
  ASSERT_TRUE(host.waitForRequests(1));
  NSStringNow::saveUserName(QStringLiteral("乙"), QStringLiteral("222"));
  host.on("/API/GetUsersInfoByCRUID", {.body = R"({"Data":{"yl3":"乙"}})"});
  UILabelPrase::setTextWithUsername(&label, QStringLiteral("222"));
  EXPECT_EQ(label.text(), QStringLiteral("乙"));
  ASSERT_TRUE(host.waitForRequests(2));
  host.release();
  roundTrip();
  EXPECT_EQ(label.text(), QStringLiteral("乙"));
  EXPECT_EQ(NSStringNow::userNameForCRUID(QStringLiteral("222")), QStringLiteral("乙"));
  EXPECT_EQ(NSStringNow::userNameForCRUID(QStringLiteral("111")), QString()) << "a dropped reply caches nothing";
}
