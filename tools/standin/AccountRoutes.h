#pragma once
// The API host's sign-in: "Account/App_Login1" with the session coding.
#include <QString>
#include <QtGlobal>
#include <functional>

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
    // Not checked: too many guesses for the phone lately (the login screen's
    // "登录尝试过于频繁，请稍后再试").
    TooManyAttempts = -45,
  };

  // A token unused this long is void.
  static constexpr qint64 kTokenIdleSeconds = 30LL * 24 * 3600;
  // Wrong passwords count where they come from: this many for one phone from
  // one address block (IPv4 /24, IPv6 /64) within the window refuse that
  // block's further attempts for the phone (answered TooManyAttempts,
  // unchecked) until the window has passed. Other blocks are not refused.
  static constexpr int kMaxWrongPasswords = 10;
  static constexpr qint64 kWrongPasswordWindowSeconds = 10 * 60;
  // Attempts for a phone from blocks it never signed in from share one budget,
  // whatever their number: this many checks, renewed at an even pace over the
  // window. Beyond it they are answered TooManyAttempts, unchecked. A block
  // the member signed in from before is outside it, and a new password (找回密码
  // by SMS code) starts a new one.
  static constexpr int kGuessesPerPhone = 100;
  static constexpr qint64 kGuessBudgetSeconds = 24 * 3600;
  // The blocks a member last signed in from, kept with the host's state.
  static constexpr int kPlacesPerMember = 16;
  // Password checks the sign-in made since the host started.
  static qint64 passwordChecks(StandinStore &store);

  // A member holds this many live sessions at most, replaced ones included: a
  // sign-in beyond them ends a replaced one first, else the one he used least
  // recently.
  static constexpr int kSessionsPerMember = 5;
  // A session that a sign-in of the same copy replaced still answers what the
  // copy sent with it before it had the new token: until the new session's
  // first use, or this long at most.
  static constexpr qint64 kReplacedSessionGraceSeconds = 120;
  // A session's last use is kept in memory at every use and written to the
  // "sessions" document at most this often.
  static constexpr qint64 kUseWrittenEverySeconds = 600;

  static void registerRoutes(Standin &standin);
  // Opens a session of the member, as a right password does, and answers
  // its token (64 hex digits; only its SHA-256 is kept). previousToken is the
  // token the signing-in copy holds: a live session of the same member under
  // it is replaced (it ends at the new session's first use or after the
  // grace); any other token changes nothing.
  static QString openSession(StandinStore &store, const QString &cruID, const QString &previousToken = QString());
  // The member a live token handed out by the login belongs to; "" when
  // none, ended, replaced more than the grace ago or unused for too long.
  // The first overload counts the call as a use of the session (the first
  // use of a new session ends the one it replaced).
  static QString memberForToken(StandinStore &store, const QString &token);
  static QString memberForToken(const StandinStore &store, const QString &token);

  // A session as a messaging link holds it: its member and the name the host
  // keeps it under (the token's SHA-256), both empty for none.
  struct Session {
    QString member;
    QString key;
  };
  // The session a messaging sign-in presents: live and not replaced (a
  // replaced one serves only what was under way). Counts as a use.
  static Session sessionForSignIn(StandinStore &store, const QString &token);
  // When the session named by key is over unless it is used again before
  // (seconds of the clock: its grace's end once replaced, else a token's idle
  // limit); 0 when it is over now.
  static qint64 sessionEndsBy(const StandinStore &store, const QString &key);
  // Ends one session (its copy signed out), and the one it replaced if that
  // one still serves its grace: both were the copy's.
  static void endSession(StandinStore &store, const QString &key);
  // The same for the session a token names; nothing for one that is none.
  static void endSessionOfToken(StandinStore &store, const QString &token);
  // Ends every session of the member (a password change, either way).
  static void revokeTokensOf(StandinStore &store, const QString &cruID);
  // A new password, either way, sent from `block`: every session of the
  // member ends, and of the places he signed in from only that block counts
  // on (another may be whoever had the old password).
  static void passwordChanged(StandinStore &store, const QString &cruID, const QString &block);
  // Told of every session that ends, or is replaced and will end at `at` at
  // the latest (seconds of the clock; `at` is now for an end), on the thread
  // that ended it, after the change is stored. One watcher a store; an empty
  // one stops it.
  using SessionEndWatcher = std::function<void(const QString &key, qint64 at)>;
  static void watchSessionEnds(StandinStore &store, SessionEndWatcher watcher);
};
