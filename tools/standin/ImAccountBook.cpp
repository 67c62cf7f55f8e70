/*
 * Keeps the messaging accounts in one document, as an object keyed by account name. Each record
 * holds what PasswordHash made, the creation time and, once set, the push options. Changes run
 * inside the store's update; reads take the document and look the name up.
 */
#include "ImAccountBook.h"
#include "PasswordHash.h"
#include "StandinStore.h"
#include "WholeText.h"
#include <QDateTime>

namespace {
const QString kDoc = QStringLiteral("im_accounts");
const QString kAccounts = QStringLiteral("accounts");
}  // namespace

bool ImAccountBook::isValidAccount(const QString &account) {
  static const QRegularExpression re = wholeTextPattern(QStringLiteral("[A-Za-z0-9_.\\-]{1,64}"));
  return re.match(account).hasMatch();
}

ImAccountBook::Result ImAccountBook::registerAccount(const QString &account, const QString &password) {
  // size() counts UTF-16 units, so a character outside the basic plane uses two of the 128.
  if (!isValidAccount(account) || password.isEmpty() || password.size() > 128) return Result::Invalid;
  Result result = Result::Ok;
  const bool written = store_.update(kDoc, [&](QJsonObject &doc) {
    QJsonObject accounts = doc.value(kAccounts).toObject();
    // Looked up in the very document the insert goes into, so an existing record is not
    // overwritten.
    if (accounts.contains(account)) {
      result = Result::Exists;
      return false;
    }
    QJsonObject record = PasswordHash::make(password);
    if (record.isEmpty()) {
      result = Result::StoreFailed;
      return false;
    }
    record.insert(QStringLiteral("created"), QDateTime::currentMSecsSinceEpoch());
    accounts.insert(account, record);
    doc.insert(kAccounts, accounts);
    return true;
  });
  // The lambda sets another result before it returns false, so Ok with nothing written means the
  // store failed.
  if (!written && result == Result::Ok) result = Result::StoreFailed;
  return result;
}

ImAccountBook::Result ImAccountBook::verify(const QString &account, const QString &password) const {
  if (!isValidAccount(account)) return Result::Invalid;
  const QJsonObject accounts = store_.document(kDoc).value(kAccounts).toObject();
  if (!accounts.contains(account)) return Result::NoAccount;
  return PasswordHash::verify(accounts.value(account).toObject(), password) ? Result::Ok : Result::BadPassword;
}

bool ImAccountBook::exists(const QString &account) const {
  return isValidAccount(account) && store_.document(kDoc).value(kAccounts).toObject().contains(account);
}

int ImAccountBook::count() const { return store_.document(kDoc).value(kAccounts).toObject().size(); }

// Replaces the earlier options whole, while the copied record keeps its password hash. False means
// either an unknown account or a failed write.
bool ImAccountBook::setPushOptions(const QString &account, const QJsonObject &options) {
  return store_.update(kDoc, [&](QJsonObject &doc) {
    QJsonObject accounts = doc.value(kAccounts).toObject();
    if (!accounts.contains(account)) return false;
    QJsonObject record = accounts.value(account).toObject();
    record.insert(QStringLiteral("pushOptions"), options);
    accounts.insert(account, record);
    doc.insert(kAccounts, accounts);
    return true;
  });
}

// Each missing level reads as an empty object, so an unknown account and one without options look
// the same.
QJsonObject ImAccountBook::pushOptions(const QString &account) const {
  return store_.document(kDoc).value(kAccounts).toObject().value(account).toObject().value(QStringLiteral("pushOptions")).toObject();
}
