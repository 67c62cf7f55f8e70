/*
 * Checks Base64 encoding and decoding against fixed tables and one long value. Each round-trip row
 * runs both ways, so its text must be exactly what the encoder writes. Strict decoding refuses
 * line breaks, while a separate call reads wrapped text.
 */
#include "Base64Codec.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct CodecCase {
  const char *name;
  QByteArray data;
  QString text;
};

class Base64RoundTrip : public testing::TestWithParam<CodecCase> {};

TEST_P(Base64RoundTrip, EncodesAndDecodes) {
  const CodecCase &c = GetParam();
  EXPECT_EQ(Base64Codec::encode(c.data), c.text);
  bool ok = false;
  // The flag starts at the opposite of the expected result, so a decode that left it untouched
  // would fail the test.
  EXPECT_EQ(Base64Codec::decode(c.text, &ok), c.data);
  EXPECT_TRUE(ok);
}

const CodecCase kRoundTrips[] = {
    {"empty", "", ""},
    {"one_byte", "f", "Zg=="},
    {"two_bytes", "fo", "Zm8="},
    {"three_bytes", "foo", "Zm9v"},
    {"binary", QByteArray("\x00\xff\xfe", 3), "AP/+"},
    {"utf8_code", QString("1234").toUtf8(), "MTIzNA=="},
};

INSTANTIATE_TEST_SUITE_P(Cases, Base64RoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const auto &info) { return std::string(info.param.name); });

class Base64Invalid : public testing::TestWithParam<const char *> {};

TEST_P(Base64Invalid, ReportsFailureAndGivesNothing) {
  bool ok = true;
  EXPECT_TRUE(Base64Codec::decode(QString::fromUtf8(GetParam()), &ok).isEmpty());
  EXPECT_FALSE(ok);
}

INSTANTIATE_TEST_SUITE_P(Cases, Base64Invalid,
                         testing::Values("Zg=", "Zm9v!", "Zm 9v", "Zg==Zg==x", "Zm9v\r\nZm9v", "Zm9v=", "中文"));

TEST(Base64Codec, WrapsLinesWithCrLfAndReadsThemBack) {
  // 100 bytes encode to 34 groups of four, 136 characters: wrapped at 64 they give lines of 64, 64
  // and 8.
  const QByteArray data(100, 'x');
  const QString wrapped = Base64Codec::encode(data, 64);
  const QStringList lines = wrapped.split("\r\n");
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0].size(), 64);
  EXPECT_EQ(lines[1].size(), 64);
  EXPECT_EQ(lines.join(""), Base64Codec::encode(data));
  bool ok = false;
  EXPECT_EQ(Base64Codec::decodeIgnoringLineBreaks(wrapped, &ok), data);
  EXPECT_TRUE(ok);
  // The flag is still true from the call before, so strict decoding has to clear it itself.
  Base64Codec::decode(wrapped, &ok);
  EXPECT_FALSE(ok);
}

}  // namespace
