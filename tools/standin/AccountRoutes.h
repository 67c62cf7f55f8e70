#pragma once
// The API host's sign-in: "Account/App_Login1" with the session coding.
#include <QString>
#include <QtGlobal>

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

  // A token unused this long is void.
  static constexpr qint64 kTokenIdleSeconds = 30LL * 24 * 3600;
  // This many wrong passwords for one phone within the window shut the
  // phone's sign-in (answered -7) until the window has passed.
  static constexpr int kMaxWrongPasswords = 10;
  static constexpr qint64 kWrongPasswordWindowSeconds = 10 * 60;

  // A member holds this many sessions at most: a sign-in beyond them ends
  // his oldest one.
  static constexpr int kSessionsPerMember = 5;

  static void registerRoutes(Standin &standin);
  // Opens a session of the member, as a right password does, and answers
  // its token (64 hex digits; only its SHA-256 is kept).
  static QString openSession(StandinStore &store, const QString &cruID);
  // The member a live token handed out by the login belongs to; "" when
  // none, revoked or unused for too long. The first overload counts the
  // call as a use of the token.
  static QString memberForToken(StandinStore &store, const QString &token);
  static QString memberForToken(const StandinStore &store, const QString &token);
  // Voids every token of the member (the member signed out).
  static void revokeTokensOf(StandinStore &store, const QString &cruID);
};
