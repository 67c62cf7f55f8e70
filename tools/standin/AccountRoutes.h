#pragma once
// The API host's sign-in: "Account/App_Login1" with the session coding.
#include <QString>

class Standin;
class StandinStore;

class AccountRoutes {
 public:
  // Result codes of the login reply, as the login screen reads them.
  enum Code {
    Ok = 1,
    EmptyParameter = -1,
    NoSuchMemberOrWrongPassword = -7,
    Incomplete = -8,
    Unactivated = -9,
    Unverified = -16,
    IllegalLogin = -44,
  };

  static void registerRoutes(Standin &standin);
  // The member a token handed out by the login belongs to; "" when none.
  static QString memberForToken(const StandinStore &store, const QString &token);
};
