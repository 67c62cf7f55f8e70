// Session key pieces of the login and the letter reader.
#include "Preferences.h"
#include "SecurityUtil.h"
#include "Util.h"
#include "Value.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <limits>

#include <set>

namespace {

// Every preference these tests write or cause to be written. A new one has to be added here, or
// its value stays in the shared store for the next test.
const QStringList kSessionKeys = {"tempPhone", "keyValue", "iv", "cct", "bt", "at", "serverCct", "serverBt"};

class SessionKey : public testing::Test {
 protected:
  void SetUp() override {
    for (const QString &k : kSessionKeys) Preferences::standard().removeObject(k);
  }
  // Clears again afterwards, because the store is shared by the whole process and other suites
  // would see the leftovers.
  void TearDown() override { SetUp(); }
  Preferences &prefs() { return Preferences::standard(); }
};

struct Cut {
  const char *name;
  QString phone;
  QString text;
  int start;
  QString key;  // empty: too short for the cut
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the struct's raw bytes.
void PrintTo(const Cut &p, std::ostream *os) { *os << p.name; }

class KeyCuts : public testing::TestWithParam<Cut> {};

// For the phone 13812345678 the outer parts are "2345" and "5678"; the eighth digit, 5, is used in
// both. With start 0 the middle is "-1234567", sign included, which makes a key of 16 characters.
TEST_P(KeyCuts, TakePhoneDigitsAroundTheCut) {
  const Cut &c = GetParam();
  EXPECT_EQ(Util::sessionKey(c.phone, c.text, c.start), c.key);
}

// The long text has 20 characters, so 12 is the last start that leaves eight. The 18-character
// text fails at 12 because 12 + 8 = 20 is past its end. A phone needs eleven digits, and a twelfth
// is ignored. Each failure gives an empty key.
INSTANTIATE_TEST_SUITE_P(
    Session, KeyCuts,
    testing::Values(
        // 5th-8th and 8th-11th digits of the phone around 8 characters of the text.
        Cut{"startZero", "13812345678", "-1234567890123456789", 0, "2345-12345675678"},
        Cut{"startTwelveTakesTheLastEight", "13812345678", "-1234567890123456789", 12, "234523456789" "5678"},
        Cut{"longerPhoneUsesItsFirstElevenPlaces", "138123456789", "-1234567890123456789", 1, "2345123456785678"},
        Cut{"shortPhone", "1381234567", "-1234567890123456789", 0, ""},
        Cut{"textTooShortForTheCut", "13812345678", "-12345678901234567", 12, ""},
        Cut{"negativeStart", "13812345678", "-1234567890123456789", -1, ""}),
    [](const testing::TestParamInfo<Cut> &info) { return std::string(info.param.name); });

TEST_F(SessionKey, BuildsAndStoresFreshPiecesForEveryLogin) {
  prefs().setObject("tempPhone", "13812345678");
  // A sign and 19 digits make 20 characters, which is why the start checked below may not exceed
  // 20 - 8 = 12.
  const QRegularExpression randomForm("^-[0-9]{19}$");
  std::set<QString> randomTexts;
  for (int i = 0; i < 200; ++i) {
    const QVariantMap info = Util::getKeyAndIv();
    const QString cct = info.value("cct").toString();
    const int bt = Value::intValue(info.value("bt"));
    ASSERT_TRUE(randomForm.match(cct).hasMatch()) << cct.toStdString();
    ASSERT_GE(bt, 0);
    ASSERT_LE(bt, 12);
    EXPECT_EQ(info.value("bt").toString(), QString::number(bt));
    // "at" is the end of the cut, one past its last character: a start of 3 gives 11.
    EXPECT_EQ(info.value("at").toString(), QString::number(bt + 8));
    EXPECT_EQ(info.value("key").toString(), "2345" + cct.mid(bt, 8) + "5678");
    EXPECT_EQ(info.value("iv").toString(), Util::reversed(info.value("key").toString()));
    // The sign and the leading nine digits stay; only the last ten vary.
    if (!randomTexts.empty()) {
      EXPECT_EQ(cct.left(10), randomTexts.begin()->left(10));
    }
    // Added after the prefix check, so the first round has nothing to compare with and later
    // rounds compare with an earlier text.
    randomTexts.insert(cct);

    // What was returned must also be what was stored, as returnKeyAndIv and later logins work from
    // preferences and not from this map.
    EXPECT_EQ(prefs().objectForKey("keyValue"), info.value("key"));
    EXPECT_EQ(prefs().objectForKey("iv"), info.value("iv"));
    EXPECT_EQ(prefs().objectForKey("cct"), info.value("cct"));
    EXPECT_EQ(prefs().objectForKey("bt"), info.value("bt"));
    EXPECT_EQ(prefs().objectForKey("at"), info.value("at"));
  }
  // The texts are random, so a few repeats among the 200 are allowed, but a generator stuck on a
  // handful of values fails.
  EXPECT_GT(randomTexts.size(), 190u);
}

// A phone that is too short and one that is absent behave alike: the result is empty, and the
// pieces stored by the last good login are not overwritten or cleared.
TEST_F(SessionKey, ShortStoredPhoneBuildsNothingAndKeepsThePreviousPieces) {
  prefs().setObject("tempPhone", "13812345678");
  const QVariantMap previous = Util::getKeyAndIv();
  for (const QVariant &phone : {QVariant("1381234"), QVariant()}) {
    prefs().setObject("tempPhone", phone);
    EXPECT_TRUE(Util::getKeyAndIv().isEmpty());
    EXPECT_EQ(prefs().objectForKey("keyValue"), previous.value("key"));
    EXPECT_EQ(prefs().objectForKey("cct"), previous.value("cct"));
  }
}

TEST_F(SessionKey, ServerKeyFromTheClientsOwnPiecesIsTheClientsKey) {
  prefs().setObject("tempPhone", "13987654321");
  for (int i = 0; i < 20; ++i) {
    const QVariantMap client = Util::getKeyAndIv();
    // Plays the server's part by handing the client's own text and start back, so both sides must
    // cut the same key from the same phone.
    prefs().setObject("serverCct", client.value("cct"));
    prefs().setObject("serverBt", client.value("bt"));
    const QVariantMap server = Util::returnKeyAndIv();
    // QVariantMap keeps its keys sorted, hence "iv" before "key".
    EXPECT_EQ(server.keys(), QStringList({"iv", "key"}));
    EXPECT_EQ(server.value("key"), client.value("key"));
    EXPECT_EQ(server.value("iv"), client.value("iv"));

    const auto coded = SecurityUtil::encryptAESData(QString::fromUtf8("{\"cruID\":\"1001\"}"),
                                                    client.value("key").toString(), client.value("iv").toString());
    // Has to come before the dereference below, which is undefined on an empty optional.
    ASSERT_TRUE(coded.has_value());
    // Encrypted with the client's pair and decrypted with the server's, so the two are shown to be
    // interchangeable in use and not just equal as strings.
    EXPECT_EQ(SecurityUtil::decryptAESData(*coded, server.value("key").toString(), server.value("iv").toString()),
              std::optional<QString>(QString::fromUtf8("{\"cruID\":\"1001\"}")));
  }
}

TEST_F(SessionKey, ServerKeyNeedsPiecesLongEnoughForTheCut) {
  struct Case {
    QVariant cct;
    QVariant bt;
    QString key;
  };
  // A start may be text or a number. With 20 characters 12 is the last that fits, since 13 + 8 =
  // 21; a negative start or a text under eight characters gives an empty key as well.
  const Case cases[] = {
      {"-1234567890123456789", "12", "7654" "23456789" "4321"},
      {"-1234567890123456789", 12, "7654" "23456789" "4321"},
      {"-1234567890123456789", "13", ""},
      {"-1234567890123456789", "-1", ""},
      {"-12345", "0", ""},
      {QVariant(), "0", ""},
      {"-1234567890123456789", QVariant(), "7654-12345674321"},  // a missing start reads as 0
  };
  prefs().setObject("tempPhone", "13987654321");
  for (const Case &c : cases) {
    prefs().setObject("serverCct", c.cct);
    prefs().setObject("serverBt", c.bt);
    const QVariantMap server = Util::returnKeyAndIv();
    EXPECT_EQ(server.value("key").toString(), c.key) << Value::str(c.cct).toStdString() << " " << Value::str(c.bt).toStdString();
    // For a refused cut only the empty key is checked; nothing is claimed about the iv.
    if (!c.key.isEmpty()) {
      EXPECT_EQ(server.value("iv").toString(), Util::reversed(c.key));
    }
  }
}

// The result has three outcomes: the decoded text, the fixed message when an input is missing or
// null, and nullopt when the inputs are there but cannot be used.
struct Letter {
  const char *name;
  QVariant coded;
  QVariant coding;
  QVariant start;
  std::optional<QString> result;
};
void PrintTo(const Letter &p, std::ostream *os) { *os << p.name; }

// The coding string has 20 characters and the cut takes 16, so 4 is the last start that fits.
// Start 3 still fits but yields "678abcdefgh8901y", a wrong key, and start 5 would need 21
// characters.
const QString kCoding = "xx5678abcdefgh8901yy";  // key "5678abcdefgh8901" from position 2
// Tied to the key in kCoding: if that key changes, this text has to be encrypted anew.
const QString kCoded = "eJfAO1c7gbzDe2jXSLSceEyh6aPmy/qNlQXQ38/vSOc=";
const QString kMissing = QString::fromUtf8("密钥为空，内容解析失败");

class LetterReader : public testing::TestWithParam<Letter> {};

TEST_P(LetterReader, DecodesWithTheKeyCutFromTheCodingString) {
  const Letter &l = GetParam();
  EXPECT_EQ(Util::encodingStringWithCodingString(l.coded, l.coding, l.start, 16), l.result);
}

// The huge starts guard the bounds check: 9223372036854775800 + 16 does not fit a signed 64-bit
// number, so a check that adds the cut length to the start would overflow instead of refusing.
INSTANTIATE_TEST_SUITE_P(
    Letters, LetterReader,
    testing::Values(
        Letter{"startAsNumber", kCoded, kCoding, 2, QString("13812345678secret123")},
        Letter{"startAsText", kCoded, kCoding, "2", QString("13812345678secret123")},
        Letter{"nullStart", kCoded, kCoding, Value::null(), kMissing},
        Letter{"missingStart", kCoded, kCoding, QVariant(), kMissing},
        Letter{"nullCoding", kCoded, Value::null(), 2, kMissing},
        Letter{"nullContent", Value::null(), kCoding, 2, kMissing},
        Letter{"wrongStart", kCoded, kCoding, 3, std::nullopt},
        Letter{"codingTooShortForTheCut", kCoded, kCoding, 5, std::nullopt},
        Letter{"negativeStart", kCoded, kCoding, -1, std::nullopt},
        Letter{"largestStartAsText", kCoded, kCoding, "9223372036854775807", std::nullopt},
        Letter{"largestStartAsNumber", kCoded, kCoding, std::numeric_limits<qint64>::max(), std::nullopt},
        Letter{"startJustPastTheEnd", kCoded, kCoding, "9223372036854775800", std::nullopt},
        Letter{"contentNotBase64", "%%%", kCoding, 2, std::nullopt}),
    [](const testing::TestParamInfo<Letter> &info) { return std::string(info.param.name); });

}  // namespace
