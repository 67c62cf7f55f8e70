/*
 * Checks how the push service changes tags and alias: a call replaces only the parts it is given,
 * a bad value leaves both as they were, and the outcome comes through a callback on the
 * application's thread after the call has returned. One parameterised test runs a table of cases
 * from the same starting state; two plain tests cover a call made before the start and the mask of
 * push types.
 */
#include "PushService.h"
#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct TagsAliasCase {
  const char *name;
  // No value means leave this part alone, whereas an empty set or string clears it.
  std::optional<QSet<QString>> tags;
  std::optional<QString> alias;
  int expected;
  QSet<QString> tagsAfter;
  QString aliasAfter;
};

class PushTagsAliasTest : public ::testing::TestWithParam<TagsAliasCase> {};

TEST_P(PushTagsAliasTest, ChangesOnlyWhatIsGivenAndOnlyWhenValid) {
  const TagsAliasCase &c = GetParam();
  PushService push;
  push.startWithLaunchOptions({});
  // Every row starts from these values, so a row expecting "vip" or "10000001" afterwards expects
  // that part unchanged.
  push.setTagsAndAlias(QSet<QString>{"vip"}, QStringLiteral("10000001"));
  bool returned = false, early = false, offMain = false, done = false;
  int result = -1;
  QString alias;
  QSet<QString> tags;
  push.setTagsAndAlias(c.tags, c.alias, [&](int r, const QSet<QString> &t, const QString &a) {
    // The flag is raised only after the call comes back, so a callback run from inside it would be
    // recorded as early.
    early = !returned;
    offMain = QThread::currentThread() != QCoreApplication::instance()->thread();
    result = r;
    tags = t;
    alias = a;
    done = true;
  });
  returned = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
  EXPECT_FALSE(early);
  EXPECT_FALSE(offMain);
  EXPECT_EQ(result, c.expected);
  EXPECT_EQ(tags, c.tagsAfter);
  EXPECT_EQ(alias, c.aliasAfter);
  EXPECT_EQ(push.tags(), c.tagsAfter);
  EXPECT_EQ(push.alias(), c.aliasAfter);
}

const QSet<QString> kVip{"vip"};

// The alias limit counts UTF-8 bytes: 14 characters of U+4E2D take 3 bytes each, 42 in all, and
// fail although they are few. In emptyTag the alias is fine but is not taken either, because one
// bad part rejects the whole call. The line break rows matter because a regular expression ending
// in $ also matches just before a final line break.
INSTANTIATE_TEST_SUITE_P(
    Cases, PushTagsAliasTest,
    ::testing::Values(
        TagsAliasCase{"aliasOnly", std::nullopt, QString("10000002"), PushService::Ok, kVip, "10000002"},
        TagsAliasCase{"clearBoth", QSet<QString>{}, QString(""), PushService::Ok, {}, ""},
        TagsAliasCase{"tagsOnly", QSet<QString>{"a", "b"}, std::nullopt, PushService::Ok, {"a", "b"}, "10000001"},
        TagsAliasCase{"aliasTooLong", std::nullopt, QString(41, 'x'), PushService::InvalidAlias, kVip, "10000001"},
        TagsAliasCase{"chineseAliasOver40Bytes", std::nullopt, QString(14, QChar(0x4E2D)), PushService::InvalidAlias, kVip, "10000001"},
        TagsAliasCase{"aliasWithBlank", std::nullopt, QString("a b"), PushService::InvalidAlias, kVip, "10000001"},
        TagsAliasCase{"emptyTag", QSet<QString>{""}, QString("x"), PushService::InvalidTags, kVip, "10000001"},
        TagsAliasCase{"aliasWithAFinalLineBreak", std::nullopt, QString("10000002\n"), PushService::InvalidAlias, kVip,
                      "10000001"},
        TagsAliasCase{"tagWithAFinalLineBreak", QSet<QString>{"a\n"}, std::nullopt, PushService::InvalidTags, kVip,
                      "10000001"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PushService, BindingBeforeStartFailsAndKeepsNothing) {
  PushService push;
  // Stands for no answer yet; the refusal also arrives through the callback, so the test has to
  // wait for it.
  int result = -1;
  push.setTagsAndAlias(std::nullopt, QStringLiteral("10000001"), [&](int r, const QSet<QString> &, const QString &) { result = r; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return result != -1; }, 2000));
  EXPECT_EQ(result, PushService::NotStarted);
  EXPECT_TRUE(push.alias().isEmpty());
}

TEST(PushService, RequestedTypesKeepOnlyBadgeSoundAndAlert) {
  PushService push;
  // Sets all eight low bits, of which only the three known types may survive.
  push.requestPushTypes(0xFF);
  EXPECT_EQ(push.pushTypes(), PushService::Badge | PushService::Sound | PushService::Alert);
}

}  // namespace
