/*
 * Checks how a QVariant is read as text, integer or bool when it may hold a string, a number,
 * bytes, a null marker or nothing at all. Null and missing are two different states: the marker is
 * a value stored under a key, while missing is the invalid QVariant a map returns for an absent
 * key. The printing form shows the two differently, the reading form blanks both, and the last
 * test turns nested markers into empty strings.
 */
#include <gtest/gtest.h>
#include <QVariantMap>
#include "Value.h"

struct StrCase { QVariant in; QString out; };

TEST(ValueTest, PercentAtFormatting) {
  const std::vector<StrCase> cases = {
      {QVariant(), "(null)"},
      {Value::null(), "<null>"},
      {QString("abc"), "abc"},
      {QString(), ""},
      {42, "42"},
      {qint64(13800138000), "13800138000"},
      {1.5, "1.5"},
      {2.0, "2"},
      {true, "1"},
      {QByteArray("x"), "x"},
  };
  for (const auto &c : cases) EXPECT_EQ(Value::str(c.in), c.out) << c.out.toStdString();
}

TEST(ValueTest, NamesAndIdsReadNullAndMissingAsEmpty) {
  // Only the marker itself is blanked: a string that merely spells "<null>" comes back unchanged.
  const std::vector<StrCase> cases = {
      {QVariant(), ""},       {Value::null(), ""}, {QString("张伟"), "张伟"}, {QString(""), ""},
      {qint64(100231), "100231"}, {2.0, "2"},      {QString("<null>"), "<null>"},
  };
  for (const auto &c : cases) EXPECT_EQ(Value::text(c.in), c.out) << c.in.typeName();
}

TEST(ValueTest, IntegerValueIsLeadingParseWith64Bits) {
  struct C { QVariant in; qint64 out; };
  // Parsing skips leading spaces, takes a sign and stops at the first character that is no digit,
  // so "12ab" gives 12 and "x1" gives 0. Too many digits end at the 64-bit limit, and fractions
  // are cut towards zero, so -3.9 gives -3.
  const std::vector<C> cases = {
      {QString("12ab"), 12}, {QString("  -3"), -3}, {QString("+7"), 7}, {QString("x1"), 0},
      {QString(""), 0}, {QVariant(), 0}, {Value::null(), 0},
      {QString("13800138000"), 13800138000LL},
      {QString("99999999999999999999999"), std::numeric_limits<qint64>::max()},
      {QString("-99999999999999999999999"), std::numeric_limits<qint64>::min()},
      {3.9, 3}, {-3.9, -3}, {true, 1},
  };
  for (const auto &c : cases) EXPECT_EQ(Value::longLongValue(c.in), c.out) << Value::str(c.in).toStdString();
  // 13800138000 is above 2147483647, so the 32-bit reading stops at the maximum and does not wrap.
  EXPECT_EQ(Value::intValue(QString("13800138000")), std::numeric_limits<int>::max());
}

TEST(ValueTest, BoolValueOfTexts) {
  EXPECT_TRUE(Value::boolValue(QString("1")));
  EXPECT_TRUE(Value::boolValue(QString("YES")));
  EXPECT_TRUE(Value::boolValue(QString("true")));
  // Leading zeros do not settle the answer; the 7 after them makes it true.
  EXPECT_TRUE(Value::boolValue(QString("007")));
  EXPECT_FALSE(Value::boolValue(QString("0")));
  EXPECT_FALSE(Value::boolValue(QString("NO")));
  EXPECT_FALSE(Value::boolValue(QString("")));
  EXPECT_FALSE(Value::boolValue(QVariant()));
}

TEST(ValueTest, NullIsNotMissing) {
  QVariantMap m{{"a", Value::null()}};
  EXPECT_TRUE(Value::isNull(m.value("a")));
  EXPECT_FALSE(Value::isMissing(m.value("a")));
  EXPECT_TRUE(Value::isMissing(m.value("b")));
  EXPECT_FALSE(Value::isNull(m.value("b")));
}

TEST(ValueTest, NullsToEmptyReplacesNestedNulls) {
  QVariantMap in{{"a", Value::null()}, {"b", QVariantMap{{"c", Value::null()}}}, {"d", 5}};
  const QVariantMap out = Value::nullsToEmpty(in).toMap();
  EXPECT_TRUE(Value::isString(out["a"]));
  EXPECT_EQ(out["a"].toString(), "");
  EXPECT_EQ(out["b"].toMap()["c"].toString(), "");
  EXPECT_EQ(out["d"].toInt(), 5);
}
