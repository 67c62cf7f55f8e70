// The records a sign-in keeps: layout, key names, secrets kept out of the
// preferences file, and the value rules of the flags.
#include "JsonText.h"
#include "Preferences.h"
#include "SecureStore.h"
#include "SessionStore.h"
#include "Value.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The tests write through SessionStore and then look beneath it, at the raw preference values, the
// secure store and the bytes on disk, so they pin the stored layout as well as the round trip.
// Preferences and SecureStore are shared by the whole process, hence the clearing before each
// test.
class SessionStoreTest : public ::testing::Test {
 protected:
  // Clearing the preferences is not enough, as secrets live in a separate store and are removed by
  // name. A test that saves a secret under another key needs that key added here, or its value may
  // carry over.
  void SetUp() override {
    Preferences::standard().clear();
    SecureStore::removeSecret("pw");
    SecureStore::removeSecret("lastCount.password");
  }
  // Reads the value as kept, past SessionStore's own conversions; a missing key gives an invalid
  // variant.
  static QVariant stored(const QString &key) { return Preferences::standard().objectForKey(key); }
  // Every file of the data folder except the secure store's own.
  static QByteArray preferencesBytes() {
    // The files are joined into one buffer, so a single search covers them all; a file that does
    // not open adds nothing.
    QByteArray all;
    QDirIterator it(Preferences::dataDirectory(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (path.endsWith("secrets.bin")) continue;
      QFile f(path);
      if (f.open(QIODevice::ReadOnly)) all += f.readAll();
    }
    return all;
  }
};

TEST_F(SessionStoreTest, SavedCredentialsComeBackWholeWithThePasswordOutOfThePreferencesFile) {
  EXPECT_TRUE(SessionStore::savedCredentials().isEmpty());
  const QString password = QStringLiteral("Qz7#secret-密码");
  SessionStore::setSavedCredentials("13800138001", password);
  // The byte searches below read the files themselves, so the save has to reach the disk first.
  Preferences::standard().synchronize();

  const QVariantMap expected{{"username", "13800138001"}, {"password", password}};
  EXPECT_EQ(SessionStore::savedCredentials(), expected);
  EXPECT_EQ(stored("lastCount").toMap(), (QVariantMap{{"username", "13800138001"}}));
  EXPECT_FALSE(preferencesBytes().contains(password.toUtf8()));
  // A plain search would miss a password written in encoded form, so its Base64 text is looked for
  // too.
  EXPECT_FALSE(preferencesBytes().contains(password.toUtf8().toBase64()));

  SessionStore::clearSavedCredentials();
  // Clearing leaves an empty map under the key. The kind is checked first because toMap() on a
  // missing key is empty as well.
  EXPECT_TRUE(Value::isMap(stored("lastCount")));
  EXPECT_TRUE(stored("lastCount").toMap().isEmpty());
  EXPECT_TRUE(SessionStore::savedCredentials().isEmpty());
  EXPECT_FALSE(SecureStore::hasSecret("lastCount.password"));
}

TEST_F(SessionStoreTest, SessionPasswordLivesInTheSecureStore) {
  SessionStore::setSessionPassword("abc123456");
  EXPECT_EQ(SessionStore::sessionPassword(), "abc123456");
  EXPECT_EQ(SecureStore::secret("pw"), "abc123456");
  EXPECT_FALSE(Preferences::standard().contains("pw"));
  EXPECT_FALSE(preferencesBytes().contains("abc123456"));
}

TEST_F(SessionStoreTest, PrivacyFlagsCopyEachFieldToItsOwnKeyInTableOrder) {
  // The table is compared as a list, so a changed order fails just as a changed name does.
  const QList<QPair<QString, QString>> expectedOrder = {
      {"sousuo_code", "isCodeSearch"}, {"shibie", "isFaceSearch"}, {"tongzhi", "isNewMsgAlert"},
      {"sousuo", "isPhoneSearch"},     {"chakan", "isShowCredit"}, {"YS", "isPeopleNearby"}};
  EXPECT_EQ(SessionStore::privacyFlagTable(), expectedOrder);

  // Distinct values per field, so a swapped pair shows.
  QVariantMap record;
  int i = 0;
  // Gives isCodeSearch "v0" through to isPeopleNearby "v5"; the count restarts below, so
  // sousuo_code must hold "v0" and YS "v5".
  for (const auto &[key, field] : expectedOrder) record.insert(field, QString("v%1").arg(i++));
  SessionStore::storePrivacyFlags(record);
  i = 0;
  for (const auto &[key, field] : expectedOrder) EXPECT_EQ(stored(key), QVariant(QString("v%1").arg(i++))) << key.toStdString();
}

TEST_F(SessionStoreTest, PrivacyFlagValuesKeepTheirFormExceptNull) {
  struct Case {
    const char *name;
    QVariant field;
    QVariant expected;  // invalid: the key is removed
  } cases[] = {
      {"text one", QString("1"), QString("1")},
      {"text zero", QString("0"), QString("0")},
      {"number", qint64(1), qint64(1)},
      {"null", Value::null(), QString("")},
      {"missing", QVariant(), QVariant()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // An older value is put in first, so the missing field has to remove the key, not merely leave
    // it unwritten.
    Preferences::standard().setObject("tongzhi", QString("previous"));
    QVariantMap record;
    // An invalid variant stands for a field left out of the record, while a null is inserted as a
    // value of its own.
    if (c.field.isValid()) record.insert("isNewMsgAlert", c.field);
    SessionStore::storePrivacyFlags(record);
    EXPECT_EQ(stored("tongzhi"), c.expected);
    // Validity is compared separately, so an empty text cannot pass for a removed key.
    EXPECT_EQ(stored("tongzhi").isValid(), c.expected.isValid());
  }
}

// The switches are read back from the stored flags: the number 0 comes out as "0", the null,
// stored as empty text, as "", and isShowCredit, never given, as "(null)".
TEST_F(SessionStoreTest, UserSecurityParametersCarryEachSwitchAsTextAndAMissingOneAsNull) {
  SessionStore::setUserInfoRecord({{"sCode", "110101199001011234"}, {"sPhone", "13800138001"}});
  SessionStore::storePrivacyFlags({{"isCodeSearch", "1"}, {"isFaceSearch", qint64(0)}, {"isNewMsgAlert", Value::null()},
                                   {"isPhoneSearch", "0"}, {"isPeopleNearby", "1"}});
  const QVariantMap params = SessionStore::userSecurityParameters("13800138001");
  const QVariantMap expected{{"c_r_u_code", "110101199001011234"}, {"c_r_u_name", "13800138001"},
                             {"isCodeSearch", "1"},  {"isFaceSearch", "0"},
                             {"isNewMsgAlert", ""},  {"isPhoneSearch", "0"},
                             {"isShowCredit", "(null)"}, {"isPeopleNearby", "1"}};
  EXPECT_EQ(params, expected);
}

TEST_F(SessionStoreTest, TopLevelNullsBecomeEmptyTextsNestedOnesStay) {
  const QVariantMap record =
      JsonText::parseText(QByteArray(R"({"cruID":"100231","sCode":null,"isOver":1,"yl2":"",)"
                                     R"("nested":{"a":null,"b":"x"},"list":[null,1]})"))
          .toMap();
  const QVariantMap copy = SessionStore::replacingTopLevelNulls(record);
  EXPECT_EQ(copy.value("sCode"), QVariant(QString("")));
  // Checks the kind too, since the replacement must be a text and no longer a null.
  EXPECT_TRUE(Value::isString(copy.value("sCode")));
  EXPECT_EQ(copy.value("cruID"), record.value("cruID"));
  EXPECT_EQ(copy.value("isOver"), record.value("isOver"));
  EXPECT_TRUE(Value::isNull(copy.value("nested").toMap().value("a")));
  EXPECT_EQ(copy.value("nested").toMap().value("b"), QVariant(QString("x")));
  EXPECT_TRUE(Value::isNull(copy.value("list").toList().value(0)));
  EXPECT_EQ(copy.size(), record.size());
}

// The match is exact: "1 " and "11" fail, and so does the number 1.
TEST_F(SessionStoreTest, ProfileFlagCountsOnlyTheOneCharacterTextOne) {
  struct Case {
    const char *name;
    QVariant value;
    bool expected;
  } cases[] = {{"one", QString("1"), true},     {"one blank", QString("1 "), false},
               {"true", QString("true"), false}, {"zero", QString("0"), false},
               {"number one", qint64(1), false}, {"eleven", QString("11"), false},
               {"missing", QVariant(), false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Preferences::standard().setObject("100231_isOver", c.value);
    EXPECT_EQ(SessionStore::profileFlag("100231"), c.expected);
  }
  // The setter writes the texts "1" and "0", not a boolean, which the reader above would not count
  // as set.
  SessionStore::setProfileFlag("100231", true);
  EXPECT_EQ(stored("100231_isOver"), QVariant(QString("1")));
  SessionStore::setProfileFlag("100231", false);
  EXPECT_EQ(stored("100231_isOver"), QVariant(QString("0")));
}

TEST_F(SessionStoreTest, RecordPresenceAndMemberId) {
  EXPECT_FALSE(SessionStore::hasUserInfoRecord());
  EXPECT_EQ(SessionStore::memberId(), "(null)");
  // A value that is not a map counts as no record and reads back empty.
  Preferences::standard().setObject("userInfo", QString("not a record"));
  EXPECT_FALSE(SessionStore::hasUserInfoRecord());
  EXPECT_TRUE(SessionStore::userInfoRecord().isEmpty());
  // A numeric id is given back as text.
  Preferences::standard().setObject("userInfo", QVariantMap{{"cruID", qint64(100231)}});
  EXPECT_TRUE(SessionStore::hasUserInfoRecord());
  EXPECT_EQ(SessionStore::memberId(), "100231");
  // An empty map still counts as a record, so presence does not promise a member id: the id is
  // then the text "(null)", not an empty one.
  SessionStore::setUserInfoRecord(QVariantMap());
  EXPECT_TRUE(SessionStore::hasUserInfoRecord());
  EXPECT_EQ(SessionStore::memberId(), "(null)");
}

}  // namespace
