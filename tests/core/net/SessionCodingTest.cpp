// AES-128-CBC/PKCS#7 and Base64 coding of the login and letter texts.
#include "NSDataEncryption.h"
#include "SecurityUtil.h"

#include <gtest/gtest.h>

namespace {

// Ciphertexts computed once with the command line tool, e.g.
//   printf '%s' TEXT | openssl enc -aes-128-cbc -K HEXKEY -iv HEXIV -base64 -A
// with the key and IV zero-filled to 16 bytes.
struct Vector {
  // The name labels the case and is also what a failed test prints.
  const char *name;
  QString plain;
  QString key;
  QString iv;
  QString base64;
};
// Keeps failure output readable: googletest would otherwise print the raw bytes of the struct.
void PrintTo(const Vector &p, std::ostream *os) { *os << p.name; }

class KnownVectors : public testing::TestWithParam<Vector> {};

// Both directions are held against the stored ciphertext. A mere round trip would also pass if
// encryption and decryption shared the same mistake.
TEST_P(KnownVectors, EncryptsToTheReferenceAndBack) {
  const Vector &v = GetParam();
  const auto coded = SecurityUtil::encryptAESData(v.plain, v.key, v.iv);
  ASSERT_TRUE(coded.has_value());
  EXPECT_EQ(*coded, v.base64);
  const auto plain = SecurityUtil::decryptAESData(v.base64, v.key, v.iv);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(*plain, v.plain);
}

// Padding is always added: 20 bytes of "login" and exactly 16 bytes both become 32 bytes, or 44
// Base64 characters, and the empty text still gives one block. The Chinese text is 18 bytes in
// UTF-8, so it takes two blocks.
INSTANTIATE_TEST_SUITE_P(
    Aes, KnownVectors,
    testing::Values(
        Vector{"login", "13812345678secret123", "5678abcdefgh8901", "1098hgfedcba8765",
               "eJfAO1c7gbzDe2jXSLSceEyh6aPmy/qNlQXQ38/vSOc="},
        Vector{"oneFullBlockGetsAPaddingBlock", "0123456789abcdef", "5678abcdefgh8901", "1098hgfedcba8765",
               "TyvKQvo3tYD8Mg9LFuW4JE6olKvSTvU+2tB3bstY7xg="},
        Vector{"emptyText", "", "5678abcdefgh8901", "1098hgfedcba8765", "G4ensK+YYvTyWQ+BfURiAg=="},
        Vector{"shortKeyAndIvAreZeroFilled", QString::fromUtf8("你好，信用圈"), "short", "iv",
               "hK+hREsTGljNVbR9iRlLUZogr9GReZyqB+U1nrF4MfU="}),
    [](const testing::TestParamInfo<Vector> &info) { return std::string(info.param.name); });

TEST(AesKeyBytes, OnlyTheFirstSixteenBytesOfALongKeyCount) {
  const QString key = "5678abcdefgh8901";
  const QString iv = "1098hgfedcba8765";
  const auto reference = SecurityUtil::encryptAESData("abc", key, iv);
  // The key grows to 21 bytes and the IV to 20, yet the result has to stay the same because the
  // excess is cut off.
  const auto longer = SecurityUtil::encryptAESData("abc", key + "EXTRA", iv + "MORE");
  ASSERT_TRUE(reference && longer);
  EXPECT_EQ(*reference, *longer);
}

TEST(AesBytes, CodedBytesAreWholeBlocksAndDecodeBack) {
  for (int n : {0, 1, 15, 16, 17, 1000}) {
    const QByteArray data(n, 'x');
    const auto coded = NSDataEncryption::AES128EncryptWithKey(data, "k", "v");
    ASSERT_TRUE(coded.has_value()) << n;
    // A full block of padding follows data that already fills its blocks: 15 bytes give 16, 16
    // give 32, and 1000 give 63 blocks, or 1008 bytes.
    EXPECT_EQ(coded->size(), (n / 16 + 1) * 16) << n;
    const auto plain = NSDataEncryption::AES128DecryptWithKey(*coded, "k", "v");
    ASSERT_TRUE(plain.has_value()) << n;
    EXPECT_EQ(*plain, data) << n;
  }
}

struct BadInput {
  const char *name;
  QString base64;
  QString key;
};
void PrintTo(const BadInput &p, std::ostream *os) { *os << p.name; }

class DecodingFailures : public testing::TestWithParam<BadInput> {};

TEST_P(DecodingFailures, GiveNoText) {
  const BadInput &b = GetParam();
  // An empty optional is the only sign of failure, whether the Base64, the block length or the
  // padding is wrong.
  EXPECT_FALSE(SecurityUtil::decryptAESData(b.base64, b.key, "1098hgfedcba8765").has_value());
}

// Most rows damage the "login" ciphertext. "badLength" lacks the final "=", and "notWholeBlocks"
// decodes to 15 bytes. The first block alone decrypts to "13812345678secre", whose last byte is
// 101 and so cannot be a padding length between 1 and 16.
INSTANTIATE_TEST_SUITE_P(
    Aes, DecodingFailures,
    testing::Values(
        BadInput{"notBase64", "not base64!!", "5678abcdefgh8901"},
        BadInput{"lineBreakInside", "eJfAO1c7gbzDe2jXSLSceEyh\n6aPmy/qNlQXQ38/vSOc=", "5678abcdefgh8901"},
        BadInput{"badLength", "eJfAO1c7gbzDe2jXSLSceEyh6aPmy/qNlQXQ38/vSOc", "5678abcdefgh8901"},
        BadInput{"empty", "", "5678abcdefgh8901"},
        BadInput{"notWholeBlocks", "eJfAO1c7gbzDe2jXSLSc", "5678abcdefgh8901"},
        BadInput{"firstBlockAloneHasNoPadding", "eJfAO1c7gbzDe2jXSLSceA==", "5678abcdefgh8901"},
        BadInput{"wrongKeyBreaksPadding", "eJfAO1c7gbzDe2jXSLSceEyh6aPmy/qNlQXQ38/vSOc=", "0000abcdefgh8901"}),
    [](const testing::TestParamInfo<BadInput> &info) { return std::string(info.param.name); });

TEST(AesText, PlainBytesThatAreNotUtf8GiveNoText) {
  // These three bytes encrypt and decrypt without trouble; only turning them into text fails, and
  // that must give no value rather than replacement characters.
  const auto coded = NSDataEncryption::AES128EncryptWithKey(QByteArray("\xff\xfe\x80", 3), "k", "v");
  ASSERT_TRUE(coded.has_value());
  EXPECT_FALSE(SecurityUtil::decryptAESData(SecurityUtil::encodeBase64Data(*coded), "k", "v").has_value());
}

TEST(Base64Text, EncodesUtf8AndDecodesStrictly) {
  struct Case {
    QString text;
    QString base64;
  };
  // The empty text decodes to an empty text, not to a failure, unlike an empty ciphertext. The
  // last pair is six UTF-8 bytes and therefore needs no "=" at the end.
  const Case cases[] = {{"", ""}, {"a", "YQ=="}, {"ab+/", "YWIrLw=="}, {QString::fromUtf8("信用"), "5L+h55So"}};
  for (const Case &c : cases) {
    EXPECT_EQ(SecurityUtil::encodeBase64String(c.text), c.base64);
    EXPECT_EQ(SecurityUtil::encodeBase64Data(c.text.toUtf8()), c.base64);
    EXPECT_EQ(SecurityUtil::decodeBase64String(c.base64), std::optional<QString>(c.text));
    EXPECT_EQ(SecurityUtil::decodeBase64Data(c.base64.toUtf8()), std::optional<QString>(c.text));
  }
  // Both the text and the byte overload report bad input by an empty optional.
  EXPECT_FALSE(SecurityUtil::decodeBase64String("@@@").has_value());
  EXPECT_FALSE(SecurityUtil::decodeBase64Data("/w==").has_value());  // 0xff is not UTF-8
}

}  // namespace
