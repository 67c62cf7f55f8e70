// Name and avatar caches in the preferences store.
#include "HostConfig.h"
#include "NSStringNow.h"
#include "Preferences.h"
#include "Value.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Reader = std::function<QString(const QVariant &)>;
using Writer = std::function<void(const QVariant &, const QVariant &)>;

// Each row joins a store key with the reader and writer that use it and two ids, and every
// NameCache test runs once per row, so all these caches must keep the same rules: entries keyed by
// the id's text, an empty text on a miss, no change from a missing value. The NullValues tests
// then save explicit nulls and plant damaged data, where the group cache behaves differently from
// the member caches. The last test builds a group picture address under the API host. The
// preferences store is shared by the tests, so both fixtures remove their keys before and after
// each test.
struct Cache {
  const char *name;
  QString key;
  Reader read;
  Writer save;
  QVariant id;       // member ids are shorter than 10 characters, group ids longer
  QVariant otherId;  // the same digits in another text
};
// gtest finds this overload through the argument's namespace and prints the row's name in failure
// messages instead of the bytes of the struct.
void PrintTo(const Cache &p, std::ostream *os) { *os << p.name; }

class NameCache : public testing::TestWithParam<Cache> {
 protected:
  void SetUp() override { Preferences::standard().removeObject(GetParam().key); }
  // Two rows share the key "userNameForCRUID", so entries left by one would be seen by the other.
  void TearDown() override { SetUp(); }
};

// Reading has a side effect: the first read of an absent cache writes an empty map under its key.
// That is why the absence is checked before any read.
TEST_P(NameCache, FirstReadStoresAnEmptyCache) {
  const Cache &c = GetParam();
  ASSERT_FALSE(Preferences::standard().contains(c.key));
  EXPECT_EQ(c.read(c.id), "");
  // A null QString equals "", so the comparison above cannot tell them apart; callers get an empty
  // text, not a null one.
  EXPECT_FALSE(c.read(c.id).isNull());
  ASSERT_TRUE(Preferences::standard().contains(c.key));
  EXPECT_EQ(Preferences::standard().objectForKey(c.key), QVariant(QVariantMap()));
}

TEST_P(NameCache, HitsAndMissesCompareIdsAsTexts) {
  const Cache &c = GetParam();
  c.save("first", c.id);
  EXPECT_EQ(c.read(c.id), "first");
  // For the row whose id is the number 1001, this reads through the text form what was saved under
  // the number.
  EXPECT_EQ(c.read(Value::str(c.id)), "first");
  EXPECT_EQ(c.read(c.otherId), "");
  c.save("other", c.otherId);
  // Saving again under the same id replaces its value and leaves the other id alone, so two
  // entries are stored at the end, not three.
  c.save("second", c.id);
  EXPECT_EQ(c.read(c.id), "second");
  EXPECT_EQ(c.read(c.otherId), "other");
  // Stored whole under the cache's key, keyed by the id's text.
  const QVariantMap stored = Preferences::standard().dictionaryForKey(c.key);
  EXPECT_EQ(stored.value(Value::str(c.id)), "second");
  EXPECT_EQ(stored.size(), 2);
}

TEST_P(NameCache, MissingValueSavesNothingNew) {
  const Cache &c = GetParam();
  c.save("kept", c.id);
  c.save(QVariant(), c.id);
  EXPECT_EQ(c.read(c.id), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Caches, NameCache,
    testing::Values(
        Cache{"memberName", "userNameForCRUID", NSStringNow::userNameForCRUID, NSStringNow::saveUserName, "123", "0123"},
        Cache{"memberNumberId", "userNameForCRUID", NSStringNow::userNameForCRUID, NSStringNow::saveUserName, 1001,
              "1001.0"},
        Cache{"memberAvatar", "imgURLForCRUID", NSStringNow::imgURLForCRUID, NSStringNow::saveUserImgURL, "100234",
              "100234 "},
        Cache{"memberFullAvatar", "clearImgURLForCRUID", NSStringNow::clearImgURLForCRUID,
              NSStringNow::saveUserClearImgURL, "999999999", "0999999999"},
        Cache{"groupPicture", "groupURLForCRUID", NSStringNow::groupImgURLForCRUID, NSStringNow::saveGroupImgURL,
              "1452223334445", "01452223334445"}),
    [](const testing::TestParamInfo<Cache> &info) { return std::string(info.param.name); });

class NullValues : public testing::Test {
 protected:
  void SetUp() override {
    for (const char *k : {"userNameForCRUID", "imgURLForCRUID", "clearImgURLForCRUID", "groupURLForCRUID"})
      Preferences::standard().removeObject(k);
  }
  void TearDown() override { SetUp(); }
};

TEST_F(NullValues, NullAvatarPathLeavesTheCachedPath) {
  NSStringNow::saveUserImgURL("Upload/head/7.jpg", "7");
  NSStringNow::saveUserImgURL(Value::null(), "7");
  EXPECT_EQ(NSStringNow::imgURLForCRUID("7"), "Upload/head/7.jpg");
}

TEST_F(NullValues, NullNamesAndFullAvatarsLeaveTheCachedValue) {
  NSStringNow::saveUserName(QString::fromUtf8("张三"), "8");
  NSStringNow::saveUserName(Value::null(), "8");
  NSStringNow::saveUserClearImgURL("big/8.jpg", "8");
  NSStringNow::saveUserClearImgURL(Value::null(), "8");
  EXPECT_EQ(NSStringNow::userNameForCRUID("8"), QString::fromUtf8("张三"));
  EXPECT_EQ(NSStringNow::clearImgURLForCRUID("8"), "big/8.jpg");
}

// Unlike the member caches, the group cache stores a null as an empty text, and one save also
// turns nulls already in the map into empty texts. Here the save for 3452223334445 changes the old
// null of 1452223334445 to "" while "g/2.jpg" stays.
TEST_F(NullValues, NullGroupPictureIsCachedAsEmptyAndOldNullsAreCleared) {
  QVariantMap old;
  old.insert("1452223334445", Value::null());
  old.insert("2452223334445", "g/2.jpg");
  Preferences::standard().setObject("groupURLForCRUID", old);
  NSStringNow::saveGroupImgURL(Value::null(), "3452223334445");
  const QVariantMap stored = Preferences::standard().dictionaryForKey("groupURLForCRUID");
  EXPECT_EQ(stored.value("3452223334445"), QVariant(QString("")));
  EXPECT_EQ(stored.value("1452223334445"), QVariant(QString("")));
  EXPECT_EQ(stored.value("2452223334445"), QVariant(QString("g/2.jpg")));
  EXPECT_EQ(NSStringNow::groupImgURLForCRUID("3452223334445"), "");
}

// A value that is not a map reads as an empty cache, and the read itself replaces it with an empty
// map.
TEST_F(NullValues, CorruptCacheReadsAsEmpty) {
  Preferences::standard().setObject("imgURLForCRUID", "not a dictionary");
  EXPECT_EQ(NSStringNow::imgURLForCRUID("7"), "");
  EXPECT_EQ(Preferences::standard().objectForKey("imgURLForCRUID"), QVariant(QVariantMap()));
}

// The id's text goes into the address unchanged: a leading zero stays, and 1452223334445, too
// large for 32 bits, keeps all its digits when it is given as a number.
TEST(GroupPicture, FullSizeAddressUnderTheApiHost) {
  const QString api = "http://api.example.test/";
  HostConfig::setApiHost(api);
  struct Case {
    QVariant id;
    QString address;
  };
  const Case cases[] = {{"1452223334445", api + "Upload/app_QTX/1452223334445.jpg"},
                        {"01452223334445", api + "Upload/app_QTX/01452223334445.jpg"},
                        {QVariant(qint64(1452223334445)), api + "Upload/app_QTX/1452223334445.jpg"}};
  for (const Case &c : cases) EXPECT_EQ(NSStringNow::getGroupHeaderUrlWithGroupID(c.id), c.address);
  // The host setting outlives the test. The EXPECT checks above do not return on failure, so this
  // line is still reached.
  HostConfig::reset();
}

}  // namespace
