// Hashes, colours, web addresses and JSON texts of the utility classes.
#include "AlertView.h"
#include "JsonText.h"
#include "NSStringNow.h"
#include "Util.h"

#include <gtest/gtest.h>

namespace {

// The Chinese sample would give other digests if the text were hashed in any encoding but UTF-8.
// The empty text must give the digest of zero bytes, not an empty result.
TEST(Hashes, LowerCaseHexOfTheUtf8Bytes) {
  struct Case {
    QString text;
    QString md5;
    QString sha1;
  };
  // Reference digests from md5sum / sha1sum.
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {QString::fromUtf8("信用圈"), "f00f492539ccf5a55ece4110663056ee", "39ba9d48607b9373ca55fd99c8e1a065a0694f68"}};
  for (const Case &c : cases) {
    EXPECT_EQ(Util::md5Hash(c.text), c.md5);
    EXPECT_EQ(Util::sha1(c.text), c.sha1);
  }
}

TEST(WebAddress, MarksPagesAsExternal) {
  struct Case {
    QString in;
    QString out;
  };
  // The mark is joined with "?" when the address has no query yet and with "&" when it has one. An
  // empty address is not treated specially and gives the bare query.
  const Case cases[] = {{"http://h/app/home/index", "http://h/app/home/index?External=true"},
                        {"http://h/helper/index?t=ReleaseRules", "http://h/helper/index?t=ReleaseRules&External=true"},
                        {"", "?External=true"}};
  for (const Case &c : cases) EXPECT_EQ(Util::getWebString(c.in), c.out);
}

TEST(Contains, SecondTextContainsTheFirst) {
  struct Case {
    QString a, b;
    bool yes;
  };
  // The text to look for is the first argument, the reverse of QString::contains. Case matters,
  // and an empty first text counts as not contained, where QString::contains would say yes.
  const Case cases[] = {{"圈", "信用圈", true}, {"信用圈", "圈", false}, {"abc", "xabcx", true}, {"", "abc", false},
                        {"A", "abc", false}};
  for (const Case &c : cases) EXPECT_EQ(Util::containsString(c.a, c.b), c.yes) << c.a.toStdString();
}

TEST(Colours, SixHexDigitsAreRedGreenBlue) {
  struct Case {
    QString hex;
    QColor colour;  // invalid: not a colour
  };
  // Each pair of digits is one channel, in either case: "1a2B3c" gives 26, 43 and 60. The length
  // must be exactly six, and every character must be a hex digit. "0x1234" and " FF000" have six
  // characters and still fail.
  const Case cases[] = {{"FF0000", QColor(255, 0, 0)}, {"00ff80", QColor(0, 255, 128)}, {"1a2B3c", QColor(26, 43, 60)},
                        {"fff", QColor()},              {"", QColor()},                  {"0x1234", QColor()},
                        {"GG0000", QColor()},           {"FF00001", QColor()},           {" FF000", QColor()}};
  for (const Case &c : cases) {
    const QColor got = Util::getColor(c.hex);
    EXPECT_EQ(got.isValid(), c.colour.isValid()) << c.hex.toStdString();
    // An invalid QColor still returns a value from rgb(), so channels are compared only where a
    // colour is expected.
    if (c.colour.isValid()) {
      EXPECT_EQ(got.rgb(), c.colour.rgb()) << c.hex.toStdString();
      EXPECT_EQ(got.alpha(), 255);
    }
  }
}

TEST(Alert, OneConfirmButtonAndGoneWhenTapped) {
  Util::showAlert(QString::fromUtf8("提示"), QString::fromUtf8("网络不给力"));
  // The list of visible alerts is shared, so this holds only if no other alert is open. ASSERT
  // stops the test here, because first() needs a list that is not empty.
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
  ui::AlertView *alert = ui::AlertView::visibleAlerts().first();
  EXPECT_EQ(alert->title(), QString::fromUtf8("提示"));
  EXPECT_EQ(alert->message(), QString::fromUtf8("网络不给力"));
  ASSERT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), QString::fromUtf8("确定"));
  EXPECT_EQ(alert->delegate(), nullptr);
  EXPECT_TRUE(alert->tapButton(QString::fromUtf8("确定")));
  // Tapping the button must also take the alert off the shared list, or it would still be there
  // for later tests.
  EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
}

TEST(Layout, TwentyPointsUnderTheStatusBar) { EXPECT_EQ(Util::windowsFix(), 20); }

TEST(JsonTexts, DictionaryOfTextsRoundTrips) {
  // The quotation mark inside a value checks the escaping, and the empty text checks that such an
  // entry is kept.
  const QVariantMap dict{{"name", QString::fromUtf8("张三")}, {"quote", "a\"b"}, {"empty", ""}};
  const QVariant back = JsonText::parseText(NSStringNow::getJSONStrWithPragma(dict));
  // The parsed maps are compared rather than the JSON text, so spacing and key order do not
  // matter.
  EXPECT_EQ(back.toMap(), dict);
  EXPECT_EQ(NSStringNow::getJSONStrWithPragma({}), "{}");
}

}  // namespace
