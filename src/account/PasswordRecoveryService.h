#pragma once
// The requests of password recovery, shared by the screen and the overlay
// view, with the state they carry from step to step: the SMS code of the
// last code reply, the "vcCode" token of the verification and the phone
// that the verification proved. Every later step names that proven phone,
// whatever the phone field holds by then. No code, token or password is
// ever written to the log.
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class PasswordRecoveryService {
 public:
  static constexpr int kMinimumPasswordLength = 6;

  enum class CodeOutcome { Sent, Unregistered, Failed };
  enum class VerifyOutcome { NeedIdentity, SkipIdentity, Failed };
  struct RegisteredIdentity {
    // Found: "Result" 1 or more; Refused: any other reply object; NoObject: no reply object.
    enum class Kind { Found, Refused, NoObject } kind = Kind::NoObject;
    QVariant result;  // the reply's "Result" as it came; invalid when missing or with no object
    QString name;  // "%@" of "Data"."Name"
    QString code;  // "%@" of "Data"."Code"
  };
  enum class PasswordCheck { Ok, TooShort, Mismatch };
  struct ChangeOutcome {
    bool requestFailed = false;
    bool changed = false;
  };

  // "Public/GetValidateCode" with "type" "3"; keeps "cuserm" and its code.
  void requestCode(const QString &phone, std::function<void(CodeOutcome)> completion);
  // False for an empty yzmCode or any other code than the one received.
  bool codeMatches(const QString &typed) const;
  // "Public/Verification" with "type" "3"; on 1 or 100 keeps "vcCode" and
  // the phone it proved.
  void verify(const QString &phone, const QString &code, std::function<void(VerifyOutcome)> completion);
  // "API/FindPwdGetUser" "t" "1": the registered name and card number.
  void fetchRegisteredIdentity(std::function<void(const RegisteredIdentity &)> completion);
  // "API/FindPwdGetUser" "t" "2" with the typed card number; true when it passed.
  void checkIdentity(const QString &idNumber, std::function<void(bool)> completion);
  static PasswordCheck checkNewPassword(const QString &password, const QString &repeat);
  // "Account/ChangePasswordAPP" for the proven phone. Without a proven phone
  // nothing is sent and the change fails.
  void changePassword(const QString &password, const QString &repeat, std::function<void(const ChangeOutcome &)> completion);

  QString yzmBase64() const { return s_->yzmBase64; }
  QString yzmCode() const { return s_->yzmCode; }
  QString vcCode() const { return s_->vcCode; }
  QString provenPhone() const { return s_->provenPhone; }

 private:
  // Replies may come after the owner has gone: they write through a weak link.
  struct State {
    QString yzmBase64;
    QString yzmCode;
    QString vcCode;
    QString provenPhone;
  };
  std::shared_ptr<State> s_ = std::make_shared<State>();
};
