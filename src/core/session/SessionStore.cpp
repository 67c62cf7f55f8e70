/*
 * Keeps a member's sign-in data in two places: records and switches in the preferences, the saved
 * and session passwords in the secure store. No stored value is cached here, so a getter reads the
 * stores anew. Reading the saved credentials joins both halves again, and the privacy table drives
 * both the copy from a record into the preferences and the way back into request parameters.
 * Profile flags are keyed by member, so the id has to be known first.
 */
#include "SessionStore.h"
#include "Preferences.h"
#include "SecureStore.h"
#include "Value.h"

const QString SessionStore::kUserInfo = QStringLiteral("userInfo");
const QString SessionStore::kLastCount = QStringLiteral("lastCount");
const QString SessionStore::kTempPhone = QStringLiteral("tempPhone");
const QString SessionStore::kPassword = QStringLiteral("pw");
const QString SessionStore::kCct = QStringLiteral("cct");
const QString SessionStore::kBt = QStringLiteral("bt");
const QString SessionStore::kAt = QStringLiteral("at");
const QString SessionStore::kLastCountPassword = QStringLiteral("lastCount.password");

namespace {
const QString kUsername = QStringLiteral("username");
const QString kPasswordField = QStringLiteral("password");
}  // namespace

bool SessionStore::hasUserInfoRecord() { return Value::isMap(Preferences::standard().objectForKey(kUserInfo)); }

QVariantMap SessionStore::userInfoRecord() { return Preferences::standard().dictionaryForKey(kUserInfo); }

void SessionStore::setUserInfoRecord(const QVariantMap &record) { Preferences::standard().setObject(kUserInfo, record); }

// Without a record this gives the text "(null)", not an empty one, so an isEmpty() test does not
// detect a missing member; the profile flag is then looked up under "(null)_isOver".
QString SessionStore::memberId() {
  const QVariant record = Preferences::standard().objectForKey(kUserInfo);
  return Value::str(Value::isMap(record) ? record.toMap().value(QStringLiteral("cruID")) : QVariant());
}

QVariantMap SessionStore::replacingTopLevelNulls(const QVariantMap &record) {
  QVariantMap copy = record;
  for (auto it = copy.begin(); it != copy.end(); ++it)
    if (Value::isNull(it.value())) it.value() = QString(QLatin1String(""));
  return copy;
}

QVariantMap SessionStore::savedCredentials() {
  const QVariant stored = Preferences::standard().objectForKey(kLastCount);
  if (!Value::isMap(stored)) return {};
  QVariantMap credentials = stored.toMap();
  // After clearSavedCredentials() the dictionary is empty and must stay so: without this return, a
  // secret still in the store would yield a password with no username.
  if (credentials.isEmpty()) return credentials;
  // The password never sits in the preferences file; it joins the
  // dictionary here so readers see the layout the login screen saved.
  if (SecureStore::hasSecret(kLastCountPassword))
    credentials.insert(kPasswordField, SecureStore::secret(kLastCountPassword));
  return credentials;
}

void SessionStore::setSavedCredentials(const QString &username, const QString &password) {
  SecureStore::setSecret(kLastCountPassword, password);
  Preferences::standard().setObject(kLastCount, QVariantMap{{kUsername, username}});
}

// The session password under "pw" is a separate secret and is left in place.
void SessionStore::clearSavedCredentials() {
  SecureStore::removeSecret(kLastCountPassword);
  Preferences::standard().setObject(kLastCount, QVariantMap());
}

const QList<QPair<QString, QString>> &SessionStore::privacyFlagTable() {
  static const QList<QPair<QString, QString>> table = {
      {QStringLiteral("sousuo_code"), QStringLiteral("isCodeSearch")},
      {QStringLiteral("shibie"), QStringLiteral("isFaceSearch")},
      {QStringLiteral("tongzhi"), QStringLiteral("isNewMsgAlert")},
      {QStringLiteral("sousuo"), QStringLiteral("isPhoneSearch")},
      {QStringLiteral("chakan"), QStringLiteral("isShowCredit")},
      {QStringLiteral("YS"), QStringLiteral("isPeopleNearby")},
  };
  return table;
}

void SessionStore::storePrivacyFlags(const QVariantMap &record) {
  Preferences &prefs = Preferences::standard();
  for (const auto &[key, field] : privacyFlagTable()) {
    // Missing and null differ: a record without isNewMsgAlert removes "tongzhi", which
    // LoginManager::applyMessagingPushOptions() takes as alerts on, while a null one stores an
    // empty text, which counts as off.
    const QVariant v = record.value(field);
    // Readers take the integer value of a switch; an empty text reads as off.
    prefs.setObject(key, Value::isNull(v) ? QVariant(QString(QLatin1String(""))) : v);
  }
}

QVariantMap SessionStore::userSecurityParameters(const QString &cRuName) {
  QVariantMap params{{QStringLiteral("c_r_u_code"), userInfoRecord().value(QStringLiteral("sCode"))},
                     {QStringLiteral("c_r_u_name"), cRuName}};
  Preferences &prefs = Preferences::standard();
  // The pairs are used the other way round from storePrivacyFlags(): the preferences key is read
  // and the record field names the parameter, so a stored "YS" of 1 goes out as isPeopleNearby
  // "1".
  for (const auto &[key, field] : privacyFlagTable()) params.insert(field, Value::str(prefs.objectForKey(key)));
  return params;
}

QString SessionStore::sessionPassword() { return SecureStore::secret(kPassword); }

void SessionStore::setSessionPassword(const QString &password) { SecureStore::setSecret(kPassword, password); }

QString SessionStore::profileFlagKey(const QString &memberId) { return memberId + QStringLiteral("_isOver"); }

bool SessionStore::profileFlag(const QString &memberId) {
  // A stored number 1 reads as false too, so write the flag through setProfileFlag(), which stores
  // text.
  const QVariant v = Preferences::standard().objectForKey(profileFlagKey(memberId));
  return Value::isString(v) && v.toString() == QLatin1String("1");
}

void SessionStore::setProfileFlag(const QString &memberId, bool complete) {
  Preferences::standard().setObject(profileFlagKey(memberId), complete ? QStringLiteral("1") : QStringLiteral("0"));
}
