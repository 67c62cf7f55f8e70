// The text of a message's first body, for the screens that show one line of it.
#include <gtest/gtest.h>

#include "ImMessage.h"
#include "NSStringNow.h"

// Runs a table of messages through NSStringNow::stringForMessage and checks that the first body
// alone decides the result: a text body gives its text unchanged, while a location body, a command
// body, an empty body list and a null message all give an empty text.
TEST(MessageTextTest, FirstBodyTextOnly) {
  struct Case {
    const char *name;
    QList<ImMessageBody> bodies;
    QString text;
  };
  const Case cases[] = {
      {"text", {ImMessageBody::createWith(ImTextContent::create(QStringLiteral("你好[):]")))}, "你好[):]"},
      {"first of two", {ImMessageBody::createWith(ImTextContent::create("甲")), ImMessageBody::createWith(ImTextContent::create("乙"))}, "甲"},
      {"location", {ImMessageBody::createWith(ImLocationContent::create(1, 2, "北京"))}, ""},
      {"command", {ImMessageBody::createWith(ImCommandContent::create("delete all messages"))}, ""},
      {"no body", {}, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(NSStringNow::stringForMessage(ImMessage::create("100231", c.bodies)), c.text) << c.name;
  // QString counts null and empty as equal, so either one passes here.
  EXPECT_EQ(NSStringNow::stringForMessage(nullptr), QString());
}
