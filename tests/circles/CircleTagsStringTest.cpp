// The circle's "Tags": who manages it (only the elements before the counts,
// compared as texts), the chat's group id, and the header's counts and
// avatar, with texts that are short, empty or carry no "#".
#include <gtest/gtest.h>

#include "CircleTagsString.h"
#include "HostConfig.h"

namespace {

TEST(CircleTagsStringTest, ManagersAreTheElementsUpToTheOneHoldingTheHash) {
  struct Case {
    QString tags;
    QStringList managers;
  };
  const Case cases[] = {
      {"10025839,#2,24,Upload/Circle/301.jpg,1445330000003", {"10025839", "#2"}},
      {"10,22#15,60,p.jpg,144", {"10", "22#15"}},
      {"1,2", {"1", "2"}},
      {"", {""}},
  };
  for (const Case &c : cases) EXPECT_EQ(CircleTagsString::managers(c.tags), c.managers) << c.tags.toStdString();
}

TEST(CircleTagsStringTest, OnlyManagerElementsGrantManagerRights) {
  struct Case {
    const char *name;
    QString tags;
    QString member;
    bool manager;
  };
  const Case cases[] = {
      {"listed before the hash", "10025839,#2,24,p.jpg,1445330000003", "10025839", true},
      {"a second manager", "10,20,#3,24,p.jpg,144", "20", true},
      {"read before its hash", "10,22#15,60,p.jpg,144", "22", true},
      {"an id equal to the post count", "10,#3,5,p.jpg,144", "5", false},
      {"an id equal to the member count", "10,#3,5,p.jpg,144", "3", false},
      {"an id equal to the group id", "10,#3,5,p.jpg,144", "144", false},
      {"the count behind the hash", "10,22#15,60,p.jpg,144", "15", false},
      {"ids compare as texts", "10,0123,#3,5,p.jpg,144", "123", false},
      {"no hash at all", "5,6,7", "5", false},
      {"no member id", "10,#3,5,p.jpg,144", "", false},
      {"an empty manager part", "#3,5,p.jpg,144", "", false},
  };
  for (const Case &c : cases) EXPECT_EQ(CircleTagsString::isManager(c.tags, c.member), c.manager) << c.name;
}

TEST(CircleTagsStringTest, GroupIdIsTheLastElement) {
  EXPECT_EQ(CircleTagsString::groupId("10,#2,24,p.jpg,1445330000003"), "1445330000003");
  EXPECT_EQ(CircleTagsString::groupId("10"), "10");
  EXPECT_EQ(CircleTagsString::groupId(""), "");
}

TEST(CircleTagsStringTest, HeaderTextsAndAvatarComeFromThePartAfterTheHash) {
  HostConfig::setApiHost("http://api.example/");
  EXPECT_EQ(CircleTagsString::memberText("7,#15,60,Upload/c.jpg,144"), "成员 15");
  EXPECT_EQ(CircleTagsString::postText("7,#15,60,Upload/c.jpg,144"), "贴数 60");
  EXPECT_EQ(CircleTagsString::avatarUrl("7,#15,60,Upload/c.jpg,144"), QUrl("http://api.example/Upload/c.jpg"));
  // The manager part may end in the hash without a comma.
  EXPECT_EQ(CircleTagsString::memberText("7#15,60,Upload/c.jpg,144"), "成员 15");

  // Nothing is read out of range: empty texts and no address.
  for (const QString tags : {"", "7,8,9", "7,#15,60", "7,#", "#"}) {
    const CircleTagsString::Header h = CircleTagsString::header(tags);
    EXPECT_FALSE(h.valid) << tags.toStdString();
    EXPECT_EQ(CircleTagsString::memberText(tags), "") << tags.toStdString();
    EXPECT_EQ(CircleTagsString::postText(tags), "") << tags.toStdString();
    EXPECT_TRUE(CircleTagsString::avatarUrl(tags).isEmpty()) << tags.toStdString();
  }
  HostConfig::reset();
}

}  // namespace
