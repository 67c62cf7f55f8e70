// The two patterns of status-post texts, the range helpers, and the shown
// text of a post: what counts as a mobile number or a web link, and where
// each entry points once the links are replaced.
#include <gtest/gtest.h>

#include "ILRegularExpressionManager.h"
#include "NSStringNSString_ILExtension.h"
#include "TextLinkEntry.h"
#include "WFTextLayout.h"
#include "YMTextData.h"

#include <limits>

namespace {

TEST(TextPatternsTest, MobileNumbersOfTheThreeOperatorsMatchAndNoOthers) {
  struct Case {
    const char *text;
    bool matches;
  };
  const Case cases[] = {
      {"13812345678", true},     {"(86)15012345678", true}, {"18912345678", true},   {"13012345678", true},
      {"15312345678", true},     {"15512345678", true},     {"18012345678", true},   {"18212345678", true},
      {"18512345678", true},     {"14712345678", false},    {"15412345678", false},  {"18312345678", false},
      {"18412345678", false},    {"16612345678", false},    {"17712345678", false},  {"19912345678", false},
      {"1381234567", false},  // ten digits
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    const TextLinkEntries found = ILRegularExpressionManager::matchMobileLink(text);
    if (!c.matches) {
      EXPECT_TRUE(found.isEmpty());
      continue;
    }
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().value, text) << "the (86) prefix belongs to the number";
    EXPECT_EQ(found.first().key(), QStringLiteral("{0, %1}").arg(text.size()));
  }
}

TEST(TextPatternsTest, WebLinksWithSchemeOrWwwPortAndPath) {
  struct Case {
    const char *text;
    const char *link;  // nullptr: no link
  };
  const Case cases[] = {
      {"看 http://example.com 吧", "http://example.com"},
      {"https://a.b.example.org:8080/x/y?z=1&w=2 后面", "https://a.b.example.org:8080/x/y?z=1&w=2"},
      {"ftp://files.example.net/pub", "ftp://files.example.net/pub"},
      {"HTTPS://EXAMPLE.COM/Path", "HTTPS://EXAMPLE.COM/Path"},
      {"去www.example.cn:81/a看", "www.example.cn:81/a"},
      {"WWW.Example.info", "WWW.Example.info"},
      {"http://example.c", nullptr},        // last label of one letter
      {"http://example.museum", "http://example.muse"},  // four letters at most
      {"example.com", nullptr},             // neither scheme nor www
      {"mailto://x", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const TextLinkEntries found = ILRegularExpressionManager::matchWebLink(QString::fromUtf8(c.text));
    if (!c.link) {
      EXPECT_TRUE(found.isEmpty());
      continue;
    }
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().value, QString::fromUtf8(c.link));
  }
}

TEST(TextPatternsTest, RangesCountUtf16UnitsAndAnInvalidPatternGivesNothing) {
  // An emoji outside the basic plane is two units.
  const QString text = QStringLiteral("\U0001F600 13812345678");
  const auto ranges = ILRegularExpressionManager::itemIndexesWithPattern(ILRegularExpressionManager::kMobilePattern, text);
  ASSERT_TRUE(ranges.has_value());
  ASSERT_EQ(ranges->size(), 1);
  EXPECT_EQ(ranges->first(), (TextRange{3, 11}));
  EXPECT_TRUE(ILRegularExpressionManager::itemIndexesWithPattern(QStringLiteral("x"), text)->isEmpty());
  EXPECT_FALSE(ILRegularExpressionManager::itemIndexesWithPattern(QStringLiteral("(["), text).has_value());
  EXPECT_FALSE(NSStringNSString_ILExtension::itemsForPattern(text, QStringLiteral("(["), 1).has_value());
  EXPECT_FALSE(NSStringNSString_ILExtension::itemsForPattern(text, QString(), 1).has_value());
}

TEST(TextPatternsTest, ReplacingRangesAndCollectingEmoticonNumbers) {
  const QString raw = QStringLiteral("a[em:12:]b[EM:3:]c");
  const auto tags = ILRegularExpressionManager::itemIndexesWithPattern(ILRegularExpressionManager::kEmotionPattern, raw);
  ASSERT_TRUE(tags.has_value());
  ASSERT_EQ(tags->size(), 2);
  EXPECT_EQ(NSStringNSString_ILExtension::replaceCharactersAtIndexes(raw, *tags, QString()), QStringLiteral("abc"));
  EXPECT_EQ(NSStringNSString_ILExtension::replaceCharactersAtIndexes(raw, *tags, QStringLiteral("##")),
            QStringLiteral("a##b##c"));
  EXPECT_EQ(NSStringNSString_ILExtension::itemsForPattern(raw, ILRegularExpressionManager::kEmotionPattern, 1),
            (QStringList{"12", "3"}));
  // Where the tags stand once removed: each moved back by the tags before it.
  EXPECT_EQ(NSArrayNSArray_ILExtension::offsetRangesInArrayBy(*tags, 0), (QStringList{"{1, 0}", "{2, 0}"}));
  // A range reaching past the text is cut, never read past the end.
  EXPECT_EQ(NSStringNSString_ILExtension::replaceCharactersAtIndexes(QStringLiteral("abc"), {{2, 50}}, QStringLiteral("X")),
            QStringLiteral("abX"));
}

TEST(TextPatternsTest, RangeTextsReadBack) {
  EXPECT_EQ(TextLinkEntry::rangeFromString(QStringLiteral("{12, 5}")), (TextRange{12, 5}));
  EXPECT_EQ(TextLinkEntry::rangeFromString(QStringLiteral("{0, 0}")), (TextRange{0, 0}));
  EXPECT_EQ(TextLinkEntry::rangeFromString(QStringLiteral("junk")), (TextRange{0, 0}));
  EXPECT_EQ((TextLinkEntry{{7, 3}, "x"}).key(), QStringLiteral("{7, 3}"));
}


// A range text with huge numbers: the intersection's ends stop at the 64-bit
// limit instead of wrapping, and a range read into a comment line stays
// within that line.
TEST(TextPatternsTest, HugeRangesStayWithinTheirText) {
  const TextRange huge = TextLinkEntry::rangeFromString(QStringLiteral("{5555555555555555555, 5555555555555555555}"));
  ASSERT_EQ(huge, (TextRange{5555555555555555555LL, 5555555555555555555LL}));
  struct Case {
    TextRange a, b, want;
  };
  const QList<Case> cases{
      {huge, {6000000000000000000LL, 10}, {6000000000000000000LL, 10}},
      {{0, 10}, huge, {5555555555555555555LL, 0}},
      {huge, huge, {5555555555555555555LL, std::numeric_limits<qint64>::max() - 5555555555555555555LL}},
      {{2, 5}, {4, 10}, {4, 3}},
  };
  for (const Case &c : cases) EXPECT_EQ(WFTextLayout::rangeIntersection(c.a, c.b), c.want);

  const WFTextLayout layout(QStringLiteral("张伟:好"), QStringLiteral("张伟:好"), {{huge, "x"}}, 200);
  EXPECT_TRUE(layout.rectsForRange(huge).isEmpty());
  EXPECT_EQ(layout.rectsForRange({1, 5555555555555555555LL}).size(), 1);

  YMTextData data;
  auto body = std::make_shared<WFMessageBody>();
  body->posterReplies << WFReplyBody{"张伟", "100231", "", "", "好", "1"};
  data.setMessageBody(body);
  data.defineAttrData = {{QStringLiteral("{5555555555555555555, 5555555555555555555}"), QStringLiteral("{1, 99}")}};
  data.calculateReplyHeightWithWidth(375);
  ASSERT_EQ(data.attributedDataReply.size(), 1);
  const qint64 size = data.completionReplySource.value(0).size();
  for (const TextLinkEntry &e : data.attributedDataReply.first()) {
    EXPECT_GE(e.range.location, 0);
    EXPECT_LE(e.range.location + e.range.length, size) << e.key().toStdString();
  }
}

}  // namespace
