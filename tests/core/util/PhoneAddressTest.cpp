// "tel:" and "sms:" addresses from numbers other members typed: digits and
// one leading "+" only, blanks and "-" dropped, anything else opens nothing.
#include <gtest/gtest.h>

#include "PhoneAddress.h"

namespace {

TEST(PhoneAddress, BuildsAddressesOnlyFromPlainNumbers) {
  struct Case {
    QString number, dialable;
  };
  const Case cases[] = {
      {"13800138001", "13800138001"},
      {" 138 0013 8001 ", "13800138001"},
      {"010-6552-8888", "01065528888"},
      {"+86 138-0013-8001", "+8613800138001"},
      {QString::fromUtf8("138\u30000013\u00a08001"), "13800138001"},  // wide and no-break blanks
      {"", ""},
      {"   ", ""},
      {"-", ""},
      {"+", ""},
      {"++86", ""},
      {"86+", ""},
      {"1380013800;1", ""},
      {"10086,1", ""},
      {"10086#", ""},
      {"*10086", ""},
      {"10086?body=hi", ""},
      {"tel:10086", ""},
      {"10086\n10010", ""},
      {"10086/../x", ""},
      {"%31%30%30", ""},
      {QString::fromUtf8("１００８６"), ""},  // full-width digits
      {QString::fromUtf8("٣٤٥"), ""},         // other scripts' digits
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number.toStdString());
    EXPECT_EQ(PhoneAddress::dialable(c.number), c.dialable);
    if (c.dialable.isEmpty()) {
      EXPECT_TRUE(PhoneAddress::tel(c.number).isEmpty());
      EXPECT_TRUE(PhoneAddress::sms(c.number).isEmpty());
    } else {
      EXPECT_EQ(PhoneAddress::tel(c.number), QUrl("tel:" + c.dialable));
      EXPECT_EQ(PhoneAddress::sms(c.number), QUrl("sms:" + c.dialable));
      EXPECT_EQ(PhoneAddress::tel(c.number).scheme(), "tel");
      EXPECT_EQ(PhoneAddress::tel(c.number).path(), c.dialable);
    }
  }
}

}  // namespace
