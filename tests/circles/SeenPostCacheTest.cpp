// The member's seen posts: what a visit records (nulls as "", one entry an
// id, newest last), when a post has news, and how the member's own likes and
// comments are folded in so that they light no red point.
#include <gtest/gtest.h>

#include "Preferences.h"
#include "SeenPostCache.h"
#include "SessionStore.h"
#include "Value.h"

namespace {

QVariantMap seenPost(const QVariant &id, const QVariant &pl, const QVariant &zan) {
  return {{"ID", id}, {"pl", pl}, {"zan", zan}, {"Title", "标题"}};
}

QStringList seenIds() {
  QStringList out;
  for (const QVariant &v : SeenPostCache::entries()) out << Value::text(v.toMap().value("ID"));
  return out;
}

class SeenPostCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::standard().clear();
    SessionStore::setUserInfoRecord({{"cruID", "100231"}});
  }
  void TearDown() override { Preferences::standard().clear(); }
};

TEST_F(SeenPostCacheTest, VisitsAreKeptPerMemberOneEntryAnIdNewestLast) {
  EXPECT_EQ(SeenPostCache::key(), "baseCircleData_100231");
  SeenPostCache::recordVisit(seenPost(1, 2, 3));
  SeenPostCache::recordVisit(seenPost("2", 0, 0));
  // The same id as text and number is one post; it moves to the end.
  SeenPostCache::recordVisit(seenPost("1", 5, 6));
  EXPECT_EQ(seenIds(), (QStringList{"2", "1"}));
  EXPECT_EQ(SeenPostCache::entries().last().toMap().value("pl").toInt(), 5);

  // Nulls are stored as empty texts, and other fields travel along.
  QVariantMap withNulls = seenPost(3, Value::null(), 1);
  withNulls.insert("Title", Value::null());
  SeenPostCache::recordVisit(withNulls);
  const QVariantMap stored = SeenPostCache::entries().last().toMap();
  EXPECT_EQ(stored.value("pl"), QVariant(QString()));
  EXPECT_EQ(stored.value("Title"), QVariant(QString()));

  // Another member has a list of their own.
  SessionStore::setUserInfoRecord({{"cruID", "1002417"}});
  EXPECT_TRUE(SeenPostCache::entries().isEmpty());
  EXPECT_TRUE(Preferences::standard().contains("baseCircleData_100231"));
}

TEST_F(SeenPostCacheTest, NewsIsAHigherCountThanSeenOrAnEmptyList) {
  // Nothing opened yet: every post has news.
  EXPECT_TRUE(SeenPostCache::hasNews(seenPost(1, 0, 0)));
  SeenPostCache::recordVisit(seenPost(1, 2, 3));
  struct Case {
    const char *name;
    QVariantMap post;
    bool news;
  };
  const Case cases[] = {
      {"same counts", seenPost(1, 2, 3), false},
      {"a higher comment count", seenPost(1, 3, 3), true},
      {"a higher like count", seenPost("1", "2", "4"), true},
      {"lower counts", seenPost(1, 1, 0), false},
      {"never opened, once the list has an entry", seenPost(9, 50, 50), false},
      {"no id", QVariantMap{{"pl", 9}}, false},
  };
  for (const Case &c : cases) EXPECT_EQ(SeenPostCache::hasNews(c.post), c.news) << c.name;

  // A later visit is what counts from then on.
  SeenPostCache::recordVisit(seenPost(1, 3, 3));
  EXPECT_FALSE(SeenPostCache::hasNews(seenPost(1, 3, 3)));
}

TEST_F(SeenPostCacheTest, OwnLikesMoveTheStoredLikeCount) {
  // Without a stored list only an empty one is stored.
  SeenPostCache::foldOwnLike("1", true);
  EXPECT_TRUE(Preferences::standard().contains(SeenPostCache::key()));
  EXPECT_TRUE(SeenPostCache::entries().isEmpty());

  SeenPostCache::recordVisit(seenPost(1, 2, 3));
  SeenPostCache::recordVisit(seenPost(2, 0, 0));
  SeenPostCache::foldOwnLike("1", true);
  EXPECT_EQ(seenIds(), (QStringList{"2", "1"}));
  EXPECT_EQ(SeenPostCache::entries().last().toMap().value("zan"), QVariant(QStringLiteral("4")));
  EXPECT_FALSE(SeenPostCache::hasNews(seenPost(1, 2, 4)));
  SeenPostCache::foldOwnLike("1", false);
  EXPECT_EQ(SeenPostCache::entries().last().toMap().value("zan"), QVariant(QStringLiteral("3")));
  // An unknown post changes nothing.
  const QVariantList before = SeenPostCache::entries();
  SeenPostCache::foldOwnLike("7", true);
  EXPECT_EQ(SeenPostCache::entries(), before);
}

TEST_F(SeenPostCacheTest, OwnCommentsMoveTheStoredCommentCount) {
  SeenPostCache::foldOwnComment("1");
  EXPECT_TRUE(Preferences::standard().contains(SeenPostCache::key()));
  EXPECT_TRUE(SeenPostCache::entries().isEmpty());

  // A stored empty list gets an entry holding only the comment count.
  SeenPostCache::foldOwnComment("5");
  ASSERT_EQ(SeenPostCache::entries().size(), 1);
  EXPECT_EQ(SeenPostCache::entries().first().toMap(), (QVariantMap{{"pl", "1"}}));
  // That entry names no post: it matches none, not even post 0.
  EXPECT_FALSE(SeenPostCache::hasNews(seenPost(0, 5, 5)));

  SeenPostCache::recordVisit(seenPost(1, 2, 3));
  SeenPostCache::recordVisit(seenPost(2, 0, 0));
  SeenPostCache::foldOwnComment("1");
  EXPECT_EQ(SeenPostCache::entries().last().toMap().value("pl"), QVariant(QStringLiteral("3")));
  EXPECT_FALSE(SeenPostCache::hasNews(seenPost(1, 3, 3)));
  EXPECT_TRUE(SeenPostCache::hasNews(seenPost(1, 4, 3)));
}

}  // namespace
