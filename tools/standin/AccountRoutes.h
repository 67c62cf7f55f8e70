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
  // the one he used least recently.
  static constexpr int kSessionsPerMember = 5;
  // A session that a sign-in of the same copy replaced still answers this
  // long, for what the copy sent with it before it had the new token.
  static constexpr qint64 kReplacedSessionGraceSeconds = 120;
  // A session's last use is kept in memory at every use and written to the
  // "sessions" document at most this often.
  static constexpr qint64 kUseWrittenEverySeconds = 600;

  static void registerRoutes(Standin &standin);
  // Opens a session of the member, as a right password does, and answers
  // its token (64 hex digits; only its SHA-256 is kept). previousToken is the
  // token the signing-in copy holds: a live session of the same member under
  // it is replaced (it ends after the grace and counts against his share no
  // more); any other token changes nothing.
  static QString openSession(StandinStore &store, const QString &cruID, const QString &previousToken = QString());
  // The member a live token handed out by the login belongs to; "" when
  // none, revoked, replaced more than the grace ago or unused for too long.
  // The first overload counts the call as a use of the session.
  static QString memberForToken(StandinStore &store, const QString &token);
  static QString memberForToken(const StandinStore &store, const QString &token);
  // Voids every token of the member (the member signed out).
  static void revokeTokensOf(StandinStore &store, const QString &cruID);
};
