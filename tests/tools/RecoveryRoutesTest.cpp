// The stand-in's password recovery: a token bound to the proven phone, the
// identity step required when one is on record, and the salted new password.
#include "PasswordHash.h"
#include "ProfileRoutes.h"
#include "SeedData.h"
#include "SmsRoutesFixture.h"
#include "StandinStore.h"

namespace {
// Walks the password recovery from the SMS code to the stored hash. A verified code yields a
// token, which goes back in the "vcCode" header of the later steps. The verification's answer
// decides the path: "100" lets the password change follow at once, while "1" means an identity is
// on record and its card number must be checked first. Tests that want the second path therefore
// call giveIdentity() before prove(). The results are judged both by the replies and by the
// password hash in the host's store.
const std::string kPhone = "18612345674";  // 刘洋
const std::string kOther = "13800138001";  // 张伟
const char *kRecoveryId = "11010519491231002X";
}  // namespace

class RecoveryRoutesTest : public SmsRoutesFixture {
 protected:
  // The recovery verification: its bare integer and its token.
  std::pair<std::string, std::string> prove(const std::string &phone) {
    // Kind "3" is the recovery code; giveIdentity() uses kind "5". The code must be requested and
    // verified under the same kind.
    auto res = verify(phone, "3", requestCode(phone, "3"));
    EXPECT_TRUE(res);
    if (!res) return {};
    return {res->body, res->get_header_value("vcCode")};
  }
  void giveIdentity() {
    // The identity step acts only for a phone its SMS code proved.
    ASSERT_EQ(verify(kPhone, "5", requestCode(kPhone, "5"))->body, "1");
    const QJsonObject r = postJson("API/PerfectPersonData", {{"userName", kPhone},
                                                              {"Phone", kPhone},
                                                              {"code", kRecoveryId},
                                                              {"sfzName", "刘洋"},
                                                              {"regSourche", "iOS"}});
    // A failed ASSERT leaves only this helper, not the calling test. The callers notice anyway:
    // they go on to require "1" from prove(), which answers "100" when no identity is on record.
    ASSERT_EQ(r["Result"].toInt(), 1);
  }
  // The old password goes out empty: what entitles the caller to the change is the token together
  // with the phone, both sent as headers.
  int change(const std::string &phone, const std::string &token, const std::string &pwd, const std::string &repeat) {
    return postJson("Account/ChangePasswordAPP", {{"OldPassword", ""}, {"NewPassword", pwd}, {"ConfirmPassword", repeat}},
                    {{"phone", phone}, {"cuser", ""}, {"vcCode", token}})["Result"]
        .toInt();
  }
  // Checks the stored hash directly, without a login. An unknown phone gives false as well, the
  // same as a wrong password.
  bool passwordIs(const std::string &phone, const QString &password) {
    SeedData::Member m;
    return SeedData::findByPhone(standin->store(), QString::fromStdString(phone), &m) &&
           PasswordHash::verify(m.passwordHash, password);
  }
};

TEST_F(RecoveryRoutesTest, WithoutAnIdentityTheVerificationSkipsItsStep) {
  const auto [body, token] = prove(kPhone);
  EXPECT_EQ(body, "100");
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(change(kPhone, token, "newpass1", "newpass1"), 1);
  EXPECT_TRUE(passwordIs(kPhone, "newpass1"));
  EXPECT_FALSE(passwordIs(kPhone, "liuyang2024"));
  // One change a proof.
  EXPECT_EQ(change(kPhone, token, "again123", "again123"), -1);
  // Searches the whole members document, so the plain password would be found under whatever key
  // it was stored.
  const QJsonObject members = standin->store().document("members");
  EXPECT_FALSE(QJsonDocument(members).toJson().contains("newpass1"));
}

TEST_F(RecoveryRoutesTest, TokenActsOnlyForItsOwnPhone) {
  const auto [body, token] = prove(kPhone);
  ASSERT_EQ(body, "100");
  struct Case {
    std::string phone, token;
  };
  // A real token with another member's phone, then the right phone with an empty and with an
  // invented token. The lookup has to refuse them as the change does, or it would give out the
  // masked name and number.
  for (const Case &c : {Case{kOther, token}, Case{kPhone, ""}, Case{kPhone, "forged"}}) {
    EXPECT_EQ(change(c.phone, c.token, "hijack12", "hijack12"), -1) << c.phone << " " << c.token;
    EXPECT_EQ(postJson("API/FindPwdGetUser", {{"p", c.phone}, {"t", "1"}}, {{"vcCode", c.token}})["Result"].toInt(), -1);
  }
  EXPECT_TRUE(passwordIs(kOther, "zhangwei123"));
}

TEST_F(RecoveryRoutesTest, WithAnIdentityItMustBeCheckedBeforeTheChange) {
  giveIdentity();
  const auto [body, token] = prove(kPhone);
  ASSERT_EQ(body, "1");
  const QJsonObject found = postJson("API/FindPwdGetUser", {{"p", kPhone}, {"t", "1"}}, {{"vcCode", token}});
  EXPECT_EQ(found["Result"].toInt(), 1);
  EXPECT_EQ(found["Data"].toObject()["Name"].toString(), QStringLiteral("刘*"));
  // The mask keeps the length: 4 leading characters, 10 stars and 4 trailing ones make up the 18
  // of the number.
  EXPECT_EQ(found["Data"].toObject()["Code"].toString(), QStringLiteral("1101**********002X"));
  EXPECT_EQ(change(kPhone, token, "newpass1", "newpass1"), -2);  // identity not checked yet
  // A wrong card number answers 0 and leaves the token usable, as the next call with the same
  // token shows. That call ends in a small "x" where the stored number has "X", and still matches.
  EXPECT_EQ(postJson("API/FindPwdGetUser", {{"p", kPhone}, {"t", "2"}, {"c", "110105194912310021"}},
                     {{"vcCode", token}})["Result"]
                .toInt(),
            0);
  EXPECT_EQ(postJson("API/FindPwdGetUser", {{"p", kPhone}, {"t", "2"}, {"c", "11010519491231002x"}},
                     {{"vcCode", token}})["Result"]
                .toInt(),
            1);
  struct Case {
    std::string pwd, repeat;
    int result;
  };
  // The order matters: both refusals come first and must not use up the token, because the third
  // case succeeds with it. "abc12" is repeated correctly but too short; "abc123" is long enough
  // but its repeat differs.
  for (const Case &c : {Case{"abc12", "abc12", -3}, Case{"abc123", "abc124", -3}, Case{"abc123", "abc123", 1}})
    EXPECT_EQ(change(kPhone, token, c.pwd, c.repeat), c.result) << c.pwd;
  EXPECT_TRUE(passwordIs(kPhone, "abc123"));
}

TEST_F(RecoveryRoutesTest, FiveWrongCardNumbersVoidTheToken) {
  giveIdentity();
  const auto [body, token] = prove(kPhone);
  ASSERT_EQ(body, "1");
  for (int i = 0; i < 5; ++i)
    postJson("API/FindPwdGetUser", {{"p", kPhone}, {"t", "2"}, {"c", "110105194912310021"}}, {{"vcCode", token}});
  // The number is now the right one, yet the answer is -1 and not 1: the token itself is void. A
  // mere mismatch would have given 0.
  EXPECT_EQ(
      postJson("API/FindPwdGetUser", {{"p", kPhone}, {"t", "2"}, {"c", kRecoveryId}}, {{"vcCode", token}})["Result"].toInt(),
      -1);
}
