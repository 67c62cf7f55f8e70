/*
 * Checks reading JSON into variants and writing variants as compact JSON. Parsing accepts bare
 * values as well as objects and lists, and its table fixes both the value and its stored type, or
 * demands an error text. The write table sends each result back through the parser and writes it
 * again, so both directions must agree. Null and missing are kept apart on reading, though both
 * are written as null.
 */
#include "JsonText.h"
#include "Value.h"
#include <gtest/gtest.h>

namespace {

struct ParseCase {
  const char *name;
  QByteArray text;
  QVariant expected;  // invalid: a parse failure is expected
};

class JsonTextParse : public testing::TestWithParam<ParseCase> {};

TEST_P(JsonTextParse, GivesTheValueOrAnError) {
  const ParseCase &c = GetParam();
  QString error;
  const QVariant v = JsonText::parseText(c.text, &error);
  // An invalid variant stands for failure only; a JSON null is expected as Value::null(), which is
  // valid and takes the path below.
  if (!c.expected.isValid()) {
    EXPECT_FALSE(v.isValid()) << v.toString().toStdString();
    EXPECT_FALSE(error.isEmpty());
    return;
  }
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  // Comparing variants may convert between number types, so 3.0 could pass for the integer 3. The
  // type ids are compared first to pin whether an integer or a double was stored.
  EXPECT_EQ(v.metaType().id(), c.expected.metaType().id());
  EXPECT_EQ(v, c.expected);
}

// Whole numbers must stay exact up to both ends of the 64-bit range, and only beyond it become
// doubles. The text "1,2" must fail although it would be a valid list if brackets were put round
// it; "1],[2" tries the same with brackets of its own.
const ParseCase kParseCases[] = {
    {"object", R"({"Result":1,"Message":"好"})", QVariantMap{{"Result", qint64(1)}, {"Message", QString("好")}}},
    {"list", "[1,\"a\"]", QVariantList{qint64(1), QString("a")}},
    {"bare_integer", "  -3 ", qint64(-3)},
    {"bare_text", "\"ok\"", QString("ok")},
    {"bare_true", "true", true},
    {"bare_null", "null", Value::null()},
    {"double", "[2.5]", QVariantList{2.5}},
    {"integral_double", "[3.0]", QVariantList{qint64(3)}},
    {"phone_number_exact", "[13812345678]", QVariantList{qint64(13812345678LL)}},
    {"int64_max_exact", "[9223372036854775807]", QVariantList{qint64(9223372036854775807LL)}},
    {"int64_min_exact", "[-9223372036854775808]", QVariantList{qint64(std::numeric_limits<qint64>::min())}},
    {"beyond_int64_is_double", "[1e30]", QVariantList{1e30}},
    {"null_in_object", R"({"Data":null})", QVariantMap{{"Data", Value::null()}}},
    {"latin1_fallback", QByteArray("\"caf\xe9\""), QString::fromUtf8("caf\xc3\xa9")},
    {"empty", "", QVariant()},
    {"blank", "   ", QVariant()},
    {"html_page", "<html>500</html>", QVariant()},
    {"two_bare_values", "1,2", QVariant()},
    {"unterminated", R"({"a":)", QVariant()},
    {"trailing_garbage", R"({"a":1} x)", QVariant()},
    {"bracket_escape_attempt", "1],[2", QVariant()},
};

INSTANTIATE_TEST_SUITE_P(Cases, JsonTextParse, testing::ValuesIn(kParseCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(JsonText, NullAndMissingStayApart) {
  // Looking up a key the map lacks gives an invalid variant, which counts as missing, while "a" is
  // present and holds null.
  const QVariantMap m = JsonText::parseText(QByteArray(R"({"a":null})")).toMap();
  EXPECT_TRUE(Value::isNull(m.value("a")));
  EXPECT_TRUE(Value::isMissing(m.value("b")));
}

struct WriteCase {
  const char *name;
  QVariant value;
  QByteArray json;
};

class JsonTextWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(JsonTextWrite, WritesCompactJsonThatParsesBack) {
  const WriteCase &c = GetParam();
  EXPECT_EQ(JsonText::toJson(c.value), c.json);
  const QVariant back = JsonText::parseText(c.json);
  EXPECT_TRUE(back.isValid());
  // The texts are compared, not the variants, because a missing value is written as null and comes
  // back as Value::null().
  EXPECT_EQ(JsonText::toJson(back), c.json);
}

// 9007199254740993 is 2^53 + 1, which a double cannot hold, so this row fails if the integer
// passes through one.
const WriteCase kWriteCases[] = {
    {"map", QVariantMap{{"a", 1}, {"b", QString("x")}}, R"({"a":1,"b":"x"})"},
    {"list", QVariantList{true, Value::null()}, "[true,null]"},
    {"missing_is_null", QVariant(), "null"},
    {"bare_text", QString("引号\""), "\"引号\\\"\""},
    {"big_integer", qint64(9007199254740993LL), "9007199254740993"},
    {"nested", QVariantMap{{"l", QVariantList{QVariantMap{{"k", 2.5}}}}}, R"({"l":[{"k":2.5}]})"},
};

INSTANTIATE_TEST_SUITE_P(Cases, JsonTextWrite, testing::ValuesIn(kWriteCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
