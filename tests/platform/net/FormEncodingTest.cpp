/*
 * Checks how values, names and whole parameter maps become form text and address queries. Single
 * values run through a table; longer texts are compared with Qt's own percent encoding, both alone
 * and inside a joined form. The query tests then cover how that form text is attached to an
 * address.
 */
#include "FormEncoding.h"
#include <gtest/gtest.h>

namespace {

struct EscapeCase {
  const char *name;
  QVariant value;
  QByteArray encoded;
};

class FormValue : public testing::TestWithParam<EscapeCase> {};

TEST_P(FormValue, EscapesEveryReservedCharacter) { EXPECT_EQ(FormEncoding::encodeValue(GetParam().value), GetParam().encoded); }

// A text that already looks escaped is escaped again: the percent sign of "%2B" becomes "%25",
// giving "%252B". A missing value is sent as the text "(null)", whose brackets are escaped too.
const EscapeCase kValues[] = {
    {"plain", QString("abc-._~09"), "abc-._~09"},
    {"plus", QString("a+b"), "a%2Bb"},
    {"ampersand_equals", QString("a&b=c"), "a%26b%3Dc"},
    {"slash_blank", QString("a/b c"), "a%2Fb%20c"},
    {"base64_text", QString("iVBO+/9k=="), "iVBO%2B%2F9k%3D%3D"},
    {"chinese_utf8", QString("好"), "%E5%A5%BD"},
    {"percent_escaped_once", QString("%2B"), "%252B"},
    {"integer", 42, "42"},
    {"long_phone", qint64(13812345678LL), "13812345678"},
    {"double", 2.5, "2.5"},
    {"missing", QVariant(), "%28null%29"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FormValue, testing::ValuesIn(kValues),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FormEncoding, JoinsPairsInMapOrderAndEscapesNames) {
  // The map sorts by the unescaped name, so "a b" comes before "b" whatever order the pairs were
  // written in.
  EXPECT_EQ(FormEncoding::encode({{"b", "2"}, {"a b", "1"}}), QByteArray("a%20b=1&b=2"));
  EXPECT_TRUE(FormEncoding::encode({}).isEmpty());
}

// The escaping is its own loop for ASCII texts: it must give what Qt's
// percent encoding of the UTF-8 gives, character for character and for a
// picture's Base64 lines.
TEST(FormEncoding, EscapesAsPercentEncodingOfTheUtf8Does) {
  QString every;
  for (char16_t c = 0; c < 0x80; ++c) every.append(QChar(c));
  QString lines;
  for (int i = 0; i < 2000; ++i) lines += QStringLiteral("iVBORw0KGgo+/AAAANSUhEUgAA%1==\r\n").arg(i);
  // The last texts leave ASCII: a character after the full ASCII run, a surrogate pair, and a lone
  // high surrogate, which has no valid UTF-8 form and must still match Qt's replacement.
  const QString texts[] = {QString(), every, lines, QStringLiteral("标题 a+b"), every + QStringLiteral("好"),
                           QStringLiteral("x\U0001F600y"), QString(QChar(0xD800)) + "a"};
  for (const QString &text : texts) {
    EXPECT_EQ(FormEncoding::escape(text), text.toUtf8().toPercentEncoding()) << text.left(40).toStdString();
    EXPECT_EQ(FormEncoding::encode({{"Imgs", text}, {"a", "1"}}),
              "Imgs=" + text.toUtf8().toPercentEncoding() + "&a=1");
  }
}

TEST(FormEncoding, AppendsQueryOnlyWhenThereArePairs) {
  EXPECT_EQ(FormEncoding::appendQuery("http://h/p", {}), QString("http://h/p"));
  EXPECT_EQ(FormEncoding::appendQuery("http://h/p", {{"q", "a b"}}), QString("http://h/p?q=a%20b"));
  // An address that already has a query is extended with "&", since a second "?" would not start a
  // new one.
  EXPECT_EQ(FormEncoding::appendQuery("http://h/p?x=1", {{"q", "2"}}), QString("http://h/p?x=1&q=2"));
}

}  // namespace
