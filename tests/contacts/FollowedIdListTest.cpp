// The follow list "ATTENTIONDATA" and the follow request that changes it:
// no duplicates, removals of absent ids change nothing, the relation field,
// and a refused request that leaves the list as it was.
#include "ContactsFixture.h"
#include "FollowedIdList.h"
#include "Value.h"

class FollowedIdListTest : public ContactsSuite {};

TEST_F(FollowedIdListTest, AddAndRemoveKeepOneEntryAnId) {
  FollowedIdList::add("100231");
  FollowedIdList::add("1002417");
  FollowedIdList::add("100231");
  EXPECT_EQ(FollowedIdList::ids(), (QStringList{"100231", "1002417"}));
  FollowedIdList::remove("999");
  EXPECT_EQ(FollowedIdList::ids(), (QStringList{"100231", "1002417"}));
  FollowedIdList::remove("100231");
  EXPECT_EQ(Preferences::standard().objectForKey("ATTENTIONDATA").toList(), QVariantList{"1002417"});
  // Ids are texts: "0123" is not "123".
  FollowedIdList::add("0123");
  EXPECT_FALSE(FollowedIdList::contains("123"));
  FollowedIdList::clear();
  EXPECT_TRUE(FollowedIdList::ids().isEmpty());
}

TEST_F(FollowedIdListTest, APostShowsFollowedByTheListOrItsRelation) {
  FollowedIdList::add("100231");
  struct Case {
    QString author;
    QVariant relation;
    bool followed;
  };
  const Case cases[] = {{"100231", QVariant(), true},   {"100264", QVariant(), false}, {"100264", Value::null(), false},
                        {"100264", 3, true},           {"100264", "2", true},         {"100264", 1, false},
                        {"100264", "4", false}};
  for (const Case &c : cases)
    EXPECT_EQ(FollowedIdList::isFollowed(c.author, c.relation), c.followed) << c.author.toStdString() << " "
                                                                            << c.relation.toString().toStdString();
}

TEST_F(FollowedIdListTest, TheRequestChangesTheListOnlyOnSuccess) {
  ImClient &sun = signedIn(contactsseed::kSun);
  actAs(contactsseed::kSun, sun);
  Preferences::standard().setObject("userInfo", QVariantMap{{"cruID", "100300"}});
  auto send = [&](const QString &id, bool follow) {
    bool done = false, result = false;
    FollowedIdList::sendFollow(id, follow, [&](bool ok) {
      result = ok;
      done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
    return result;
  };
  EXPECT_TRUE(send("100231", true));
  EXPECT_TRUE(send("100231", true));  // the feed and the followers tab both follow him
  EXPECT_EQ(FollowedIdList::ids(), QStringList{"100231"});
  EXPECT_EQ(standin->store().document("follows").value("100300").toArray(), QJsonArray{"100231"});
  EXPECT_FALSE(send("no-such", true));
  EXPECT_EQ(FollowedIdList::ids(), QStringList{"100231"});
  // A request in another member's name is refused: nothing changes.
  Preferences::standard().setObject("userInfo", QVariantMap{{"cruID", "100231"}});
  EXPECT_FALSE(send("1002417", true));
  EXPECT_EQ(FollowedIdList::ids(), QStringList{"100231"});
  Preferences::standard().setObject("userInfo", QVariantMap{{"cruID", "100300"}});
  EXPECT_TRUE(send("100231", false));
  EXPECT_TRUE(FollowedIdList::ids().isEmpty());
  EXPECT_TRUE(standin->store().document("follows").value("100300").toArray().isEmpty());
}
