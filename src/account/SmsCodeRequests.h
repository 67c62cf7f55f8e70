#pragma once
// The SMS-code steps that the full screens and the overlay views of the
// account forms take alike: asking for a code and checking the typed one.
// Replies that come after the form has gone change nothing.
#include <QString>

class PasswordRecoveryService;
class QLineEdit;
class QObject;
class SmsCountdown;

class SmsCodeRequests {
 public:
  // Profile completion: the count starts; the reply's "cuserm" value and its
  // decoded code are kept in `yzmBase64` / `yzmCode` (the code only when the
  // header came). No header or a value below 1 says "获取失败，请重试" and the
  // count runs on.
  static void requestProfileCode(QObject *form, SmsCountdown *countdown, const QString &mobile, QString *yzmBase64,
                                 QString *yzmCode);
  // Password recovery: the count starts; a refused or failed request stops it,
  // says why and takes the focus from the code field.
  static void requestRecoveryCode(QObject *form, PasswordRecoveryService &service, SmsCountdown *countdown,
                                  const QString &phone, QLineEdit *codeField);
  // Password recovery's phone check before it is sent: an empty or wrong code
  // is refused with the reason; a matching one puts up the busy HUD.
  static bool acceptRecoveryCode(const PasswordRecoveryService &service, const QString &typed);

 private:
  SmsCodeRequests() = delete;
};
