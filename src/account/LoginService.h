#pragma once
// The sign-in to the API host, shared by the login screen and the overlay
// login view: the input checks, the stored session pieces, the coded
// password, "Account/App_Login1" and how its reply reads (codes, texts, the
// decoded record), and the messaging sign-in under the member id. The
// screens choose their own HUDs, alerts and what they open. The password
// and the key pieces are never written to the log.
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "ImChatService.h"

class ApiRequestHandle;

class LoginService {
 public:
  static constexpr int kMinimumPasswordLength = 6;

  enum class InputCheck { Ok, BadPhone, ShortPassword };
  // 11 characters beginning with "1"; nothing else is checked.
  static bool isPhoneShape(const QString &phone);
  // The phone first, then the password's length.
  static InputCheck checkInput(const QString &phone, const QString &password);

  // Stores "tempPhone" (the key is cut from it), codes the phone followed by
  // the password with fresh key pieces, stores "cct", "bt", "at" and "pw" and
  // synchronises. The request parameters; none when no key could be made.
  static std::optional<QVariantMap> prepare(const QString &phone, const QString &password);

  struct Reply {
    enum class Kind { Disconnected, Refused, SignedIn, Undecodable } kind = Kind::Disconnected;
    qint64 result = 0;
    QString alertText;     // Disconnected and Refused
    int profileStep = -1;  // Refused codes that open profile completion at step 0 or 1
    QVariantMap record;    // SignedIn: the decoded "Data", never empty
  };
  // "Account/App_Login1" through the handle, with no loading or completion text.
  static void send(ApiRequestHandle *handle, const QVariantMap &parameters,
                   std::function<void(const Reply &reply)> completion);
  static Reply readReply(const QVariant &reply);

  // The messaging account of a record: "%@" of "cruID".
  static QString messagingAccount(const QVariantMap &record);
  // On a global queue: registers the account with the shared messaging
  // password first when asked (its outcome is not looked at), then signs in.
  // The completion runs on the main queue.
  static void signInToMessaging(const QString &account, bool registerFirst, ImChatService::LoginCompletion completion);
  // The alert of a failed messaging sign-in: the screen's own text, or where
  // the host said why (too many wrong sign-ins from this device, a session no
  // longer valid, a host holding all the links it can) "登录失败：" with the reason.
  static QString messagingFailureText(const ImError &error, const QString &plain);

 private:
  LoginService() = delete;
};
