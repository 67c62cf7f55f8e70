/*
 * Checks the list of identity fields that IdentityHeaders::compute builds from preferences, the
 * secure store and a time. A StateCase writes its state through the fixture and compares the
 * rendered list as a whole, so names, values and order all count. The two Way values differ in
 * that OneShot adds "key" and "Cuiv" ahead of "cct". The two last tests look at single fields, the
 * password length and the time.
 */
#include "CoreNetFixture.h"
#include "IdentityHeaders.h"

namespace {

struct StateCase {
  const char *name;
  QVariant userInfo;  // invalid: nothing stored
  bool withSession;   // "bt", "at", "cct", token, phone, password stored
  IdentityHeaders::Way way;
  QStringList expected;  // "name=value", "name!" for a removal
};

// An invalid value means the header is to be removed, which differs from an empty one: an invalid
// "bt" renders as "bt!", an empty "cu" as "cu=".
QStringList render(const QList<IdentityHeaders::Field> &fields) {
  QStringList out;
  for (const auto &f : fields) out << (f.value.isValid() ? f.name + "=" + f.value.toString() : f.name + "!");
  return out;
}

class IdentityHeadersCases : public CoreNetTest, public testing::WithParamInterface<StateCase> {};

TEST_P(IdentityHeadersCases, FollowTheStoredState) {
  const StateCase &c = GetParam();
  if (c.userInfo.isValid()) store("userInfo", c.userInfo);
  if (c.withSession) {
    store("bt", "3");
    store("at", 11);
    store("cct", "r4nd0mText");
    store("token", "T1");
    store("tempPhone", "13800000000");
    store("keyValue", "K");
    store("iv", "IV");
    // Two Chinese characters and three letters make "pl" 5; a count of UTF-8 bytes would give 9.
    SecureStore::setSecret("pw", "密码abc");
  }
  EXPECT_EQ(render(IdentityHeaders::compute(c.way, 1700000000.25)), c.expected);
}

const QVariantMap kRecord{{"cruID", 10001}, {"sName", "张"}};

// The record's form decides "cu": no record or a text gives an empty value, a map with other keys
// gives "(null)". An empty map leaves out "cu", "bt", "at" and "lt" altogether, even with "bt" and
// "at" stored.
const StateCase kCases[] = {
    {"record_with_session", kRecord, true, IdentityHeaders::Way::Handle,
     {"cu=10001", "bt=3", "at=11", "lt=1", "pl=5", "pu=13800000000", "ct=1700000000.250000", "token=T1",
      "cct=r4nd0mText"}},
    {"record_one_shot_adds_key_and_iv", kRecord, true, IdentityHeaders::Way::OneShot,
     {"cu=10001", "bt=3", "at=11", "lt=1", "pl=5", "pu=13800000000", "ct=1700000000.250000", "token=T1", "key=K",
      "Cuiv=IV", "cct=r4nd0mText"}},
    {"nothing_stored", QVariant(), false, IdentityHeaders::Way::Handle,
     {"cu=", "bt!", "at!", "lt=1", "pl=0", "pu=(null)", "ct=1700000000.250000", "token= ", "cct!"}},
    {"nothing_stored_one_shot", QVariant(), false, IdentityHeaders::Way::OneShot,
     {"cu=", "bt!", "at!", "lt=1", "pl=0", "pu=(null)", "ct=1700000000.250000", "token= ", "key=(null)",
      "Cuiv=(null)", "cct!"}},
    {"record_as_text", QString("10001"), true, IdentityHeaders::Way::Handle,
     {"cu=", "bt=3", "at=11", "lt=1", "pl=5", "pu=13800000000", "ct=1700000000.250000", "token=T1", "cct=r4nd0mText"}},
    {"record_without_keys_leaves_cu_bt_at_lt", QVariantMap(), true, IdentityHeaders::Way::Handle,
     {"pl=5", "pu=13800000000", "ct=1700000000.250000", "token=T1", "cct=r4nd0mText"}},
    {"record_without_member_id", QVariantMap{{"sName", "x"}}, false, IdentityHeaders::Way::Handle,
     {"cu=(null)", "bt!", "at!", "lt=1", "pl=0", "pu=(null)", "ct=1700000000.250000", "token= ", "cct!"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, IdentityHeadersCases, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CoreNetTest, PasswordLengthComesFromTheSecureStoreOnly) {
  store("pw", "a-password-in-the-clear");  // a stray clear-text value is never read
  auto pl = [] {
    for (const auto &f : IdentityHeaders::compute(IdentityHeaders::Way::Handle))
      if (f.name == "pl") return f.value.toString();
    return QString();
  };
  EXPECT_EQ(pl(), "0");
  SecureStore::setSecret("pw", "123456");
  EXPECT_EQ(pl(), "6");
}

TEST_F(CoreNetTest, TimeComesFromTheAppClock) {
  // The fixture's clock stands at 1700000000, so 1.5 seconds more must show in "ct", written with
  // six decimals.
  clock->advance(1.5);
  for (const auto &f : IdentityHeaders::compute(IdentityHeaders::Way::Handle))
    if (f.name == "ct") EXPECT_EQ(f.value.toString(), "1700000001.500000");
}

}  // namespace
