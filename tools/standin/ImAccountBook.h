/*
 * Registers messaging accounts and checks their passwords for the hub, holding nothing itself but
 * a reference to the store.
 */
#pragma once
// Messaging accounts of the stand-in host, kept in the "im_accounts" document.
#include <QJsonObject>
#include <QString>

class StandinStore;

class ImAccountBook {
 public:
  // Of these, only BadPassword makes the hub record a failed sign-in attempt at login.
  enum class Result { Ok, Exists, NoAccount, BadPassword, Invalid, StoreFailed };

  explicit ImAccountBook(StandinStore &store) : store_(store) {}

  static bool isValidAccount(const QString &account);
  Result registerAccount(const QString &account, const QString &password);
  Result verify(const QString &account, const QString &password) const;
  bool exists(const QString &account) const;
  int count() const;
  bool setPushOptions(const QString &account, const QJsonObject &options);
  QJsonObject pushOptions(const QString &account) const;

 private:
  // Not owned, so the store must outlive this book.
  StandinStore &store_;
};
