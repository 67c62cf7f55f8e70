#pragma once
// The requests of registration, shared by the registration screen and the
// overlay registration view: the image captcha (a standalone POST whose
// "cuser" reply header carries the expected code in Base64) and
// "Account/RegisterMobile", which sends that header back on the shared
// client. The screens keep their own checks and texts for what they refuse.
// Neither the captcha nor the password is ever written to the log.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class RegistrationService {
 public:
  // Reply codes of "Account/RegisterMobile".
  enum Result { Registered = 1, BadCaptcha = -4, AlreadyRegistered = -5, BadParameters = -7, Failed = -1 };

  struct Captcha {
    bool failed = true;   // no reply body, or the request failed
    QByteArray image;     // the reply body
    QString yzmBase64;    // "cuser" exactly as received; null when missing
    QString yzmCode;      // "cuser" decoded from Base64 as ASCII text
  };
  // "Home/GetValidateCode". A captcha that came empties the shared client's
  // queue. Nothing happens once owner has gone.
  static void fetchCaptcha(QObject *owner, std::function<void(const Captcha &captcha)> completion);

  struct Form {
    QString phone;
    QString password;
    QString captcha;
    QString confirmation;
  };
  // Sets "cuser" on the shared client to yzmBase64 (removed when null), then
  // POSTs the four fields. The completion gets the reply's integer value (0
  // for no reply or a failed request) after the shared client's queue has
  // been emptied. Nothing happens on the reply once owner has gone. Answers
  // the request, alive until its reply.
  static QObject *registerMobile(QObject *owner, const Form &form, const QString &yzmBase64,
                                 std::function<void(qint64 result)> completion);

  // The alert of a reply other than Registered and AlreadyRegistered.
  static QString failureText(qint64 result);

 private:
  RegistrationService() = delete;
};
