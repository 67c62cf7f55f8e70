#pragma once
// The records that a sign-in keeps in the preferences store, in one place so
// every login path and every reader uses the same keys and layout:
// - the member's record under "userInfo";
// - the saved credentials under "lastCount" ({"username", "password"}), the
//   password itself kept in the secure store;
// - the six privacy switches, copied from the record in a fixed order;
// - the session password "pw" (secure store) and the per-member profile flag.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class SessionStore {
 public:
  static const QString kUserInfo;       // "userInfo"
  static const QString kLastCount;      // "lastCount"
  static const QString kTempPhone;      // "tempPhone"
  static const QString kPassword;       // "pw" (secure store)
  static const QString kCct, kBt, kAt;  // "cct", "bt", "at"

  // ---- UserInfoRecord ----
  // True when the value under "userInfo" is a dictionary.
  static bool hasUserInfoRecord();
  // The stored record; empty when there is none.
  static QVariantMap userInfoRecord();
  static void setUserInfoRecord(const QVariantMap &record);
  // "%@" of the stored record's "cruID" ("(null)" when there is none).
  static QString memberId();
  // The record with every top-level JSON null replaced by an empty text;
  // nested values are kept as they come.
  static QVariantMap replacingTopLevelNulls(const QVariantMap &record);

  // ---- SavedCredentials ----
  // {"username", "password"} as the login screen saved them; empty when
  // nothing is saved (or after log-off).
  static QVariantMap savedCredentials();
  static void setSavedCredentials(const QString &username, const QString &password);
  // Log-off: leaves an empty dictionary and forgets the password.
  static void clearSavedCredentials();

  // ---- PrivacyFlags ----
  // {preferences key, record field} in the order they are copied.
  static const QList<QPair<QString, QString>> &privacyFlagTable();
  // Copies the six switches from a record (values as the server sent them).
  // A null field is stored as an empty text; a missing one removes the switch.
  static void storePrivacyFlags(const QVariantMap &record);
  // The parameters of "API/UpdateUserSecurity": "c_r_u_code" is the stored
  // record's "sCode" as stored, "c_r_u_name" what the caller passes, and each
  // switch as "%@" of its stored value ("(null)" when missing).
  static QVariantMap userSecurityParameters(const QString &cRuName);

  // ---- Session pieces ----
  static QString sessionPassword();  // "pw"
  static void setSessionPassword(const QString &password);

  // ---- Per-member profile flag "%@_isOver" ----
  static QString profileFlagKey(const QString &memberId);
  // True only when the stored value is exactly the one-character text "1".
  static bool profileFlag(const QString &memberId);
  static void setProfileFlag(const QString &memberId, bool complete);

 private:
  static const QString kLastCountPassword;  // secure-store key of the saved password
};
