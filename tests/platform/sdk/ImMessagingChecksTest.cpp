// The ids and accounts the messaging client takes from frames and from its
// callers: the whole text is checked, so nothing after the last character
// that counts (a line break, a carriage return, a blank) gets through.
#include <gtest/gtest.h>

#include "ImChatMessagingChecks.h"

namespace {

TEST(ImMessagingChecks, IdsAndAccountsAreCheckedToTheirVeryEnd) {
  struct Case {
    QString text;
    bool id, account;
  };
  const QString longest(64, QLatin1Char('a'));
  const Case cases[] = {
      {"msg_1-a", true, true},
      {"100231", true, true},
      {"a.b", false, true},
      {longest, true, true},
      {longest + "a", false, false},
      {"", false, false},
      {"100231\n", false, false},
      {"100231\r\n", false, false},
      {"100231 ", false, false},
      {"\n100231", false, false},
      {"1002\n31", false, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(imMessagingValidId(c.text), c.id) << c.text.toStdString();
    EXPECT_EQ(imMessagingValidAccount(c.text), c.account) << c.text.toStdString();
  }
}

}  // namespace
