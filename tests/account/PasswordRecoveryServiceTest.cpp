// The registered-identity look-up of password recovery: each reply's kind and
// its "Result" as it came, so callers can tell the codes apart.
#include <gtest/gtest.h>

#include <optional>

#include "PasswordRecoveryService.h"
#include "ProfileRecoveryFixture.h"
#include "Value.h"

// Runs a table of raw reply bodies through the look-up and compares the kind, the raw result and
// the name its callback delivers. Each row replaces the host's answer for the same path and uses a
// new service. The callback stores its identity in an optional, which the test polls until it is
// filled.
class PasswordRecoveryServiceTest : public ProfileRecoveryFixture {};

TEST_F(PasswordRecoveryServiceTest, RegisteredIdentityKeepsTheRawResult) {
  using Kind = PasswordRecoveryService::RegisteredIdentity::Kind;
  struct Case {
    const char *body;
    Kind kind;
    QVariant result;  // invalid: no "Result" to report
    const char *name;
  };
  const Case cases[] = {
      {R"({"Result":1,"Data":{"Name":"刘*","Code":"1101"}})", Kind::Found, 1, "刘*"},
      {R"({"Result":2,"Data":{"Name":"王*"}})", Kind::Found, 2, "王*"},
      {R"({"Result":"1"})", Kind::Found, QString("1"), "(null)"},
      {R"({"Result":0})", Kind::Refused, 0, ""},
      {R"({"Result":-1})", Kind::Refused, -1, ""},
      {R"({"Result":null})", Kind::Refused, Value::null(), ""},
      {R"({"Data":{}})", Kind::Refused, QVariant(), ""},
      {"1", Kind::NoObject, QVariant(), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    host.on("/API/FindPwdGetUser", {.body = c.body});
    PasswordRecoveryService service;
    std::optional<PasswordRecoveryService::RegisteredIdentity> got;
    service.fetchRegisteredIdentity([&](const PasswordRecoveryService::RegisteredIdentity &i) { got = i; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->kind, c.kind);
    EXPECT_EQ(got->result.isValid(), c.result.isValid());
    EXPECT_EQ(Value::isNull(got->result), Value::isNull(c.result));
    // Comparing integers alone could let the string "1" pass for the number 1, so the type is
    // compared too. Invalid and null results hold no number and stop at the checks above.
    if (c.result.isValid() && !Value::isNull(c.result)) {
      EXPECT_EQ(Value::longLongValue(got->result), Value::longLongValue(c.result));
      EXPECT_EQ(Value::isString(got->result), Value::isString(c.result));
    }
    // A found reply may lack "Data": the third row then expects the text "(null)" as its name.
    if (c.kind == Kind::Found) EXPECT_EQ(got->name, QString::fromUtf8(c.name));
  }
}
