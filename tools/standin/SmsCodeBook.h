#pragma once
// Short-lived secrets of the stand-in's SMS flows, kept in memory only: the
// codes handed out per phone and kind, the phones proven for profile
// completion, and the recovery tokens ("vcCode") bound to the phone they
// proved. Nothing here is ever logged. Safe from the HTTP worker threads.
#include <QHash>
#include <QObject>
#include <QString>
#include <chrono>
#include <mutex>
#include <optional>

class Standin;

class SmsCodeBook : public QObject {
 public:
  static constexpr int kMaxFailures = 5;
  static constexpr std::chrono::minutes kLifetime{10};

  struct Token {
    QString phone;
    bool needsIdentity = false;    // the member has an identity on record
    bool identityChecked = false;  // and typed its card number right
  };
  struct LastCode {
    QString code;
    QString kind;
  };

  // The book of this stand-in (made on first use, owned by it).
  static SmsCodeBook &of(Standin &standin);

  // A fresh six-digit code; it replaces the phone's earlier code of that kind.
  QString issue(const QString &phone, const QString &kind);
  // True once for the right code; a wrong code counts, and the fifth wrong
  // one voids the code.
  bool consume(const QString &phone, const QString &kind, const QString &typed);
  std::optional<LastCode> lastCode(const QString &phone) const;

  void markProven(const QString &phone);
  bool isProven(const QString &phone) const;

  QString issueToken(const QString &phone, bool needsIdentity);
  std::optional<Token> token(const QString &value) const;
  void markIdentityChecked(const QString &value);
  // A wrong card number counts; the fifth voids the token.
  void failIdentity(const QString &value);
  void dropToken(const QString &value);

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  struct Code {
    QString code;
    TimePoint issuedAt;
    int failures = 0;
  };
  struct TokenEntry {
    Token token;
    TimePoint issuedAt;
    int failures = 0;
  };
  explicit SmsCodeBook(QObject *parent) : QObject(parent) {}
  static bool fresh(TimePoint issuedAt);

  mutable std::mutex mutex_;
  QHash<QString, Code> codes_;  // phone + "/" + kind
  QHash<QString, LastCode> last_;
  QHash<QString, TimePoint> proven_;
  QHash<QString, TokenEntry> tokens_;
};
