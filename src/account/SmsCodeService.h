#pragma once
// The SMS-code exchange shared by profile completion and password recovery
// (screens and overlay views alike): the standalone code request whose
// "cuserm" reply header carries the expected code in Base64, and the
// verification POST that sends that header back on the shared client.
// Codes are secrets: nothing here writes them to the log.
#include <QString>
#include <QVariant>
#include <functional>

#include "WebError.h"
#include "WebResponse.h"

class SmsCodeService {
 public:
  // The code kinds the server knows: profile completion and password recovery.
  static constexpr const char *kProfileKind = "5";
  static constexpr const char *kRecoveryKind = "3";
  static constexpr const char *kCodeHeader = "cuserm";

  struct CodeReply {
    bool headerPresent = false;
    QString yzmBase64;  // the header exactly as received; null when absent
    QString yzmCode;    // the header decoded from Base64 as ASCII text
    qint64 value = 0;   // the body's integer value (0 for no body)
  };
  using CodeCompletion = std::function<void(const CodeReply &reply)>;
  using Completion = std::function<void(const QVariant &reply, const WebResponse &response, const WebError &error)>;

  // "Public/GetValidateCode" as a standalone POST ("mobile", "type"); the
  // shared client's queue is emptied first, as both screens do.
  static void requestCode(const QString &mobile, const QString &kind, CodeCompletion completion);
  // "Public/Verification" on the shared client, with "cuserm" set to
  // yzmBase64 just before ("mobile", "code", "type").
  static void verifyCode(const QString &mobile, const QString &code, const QString &kind, const QString &yzmBase64,
                         Completion completion);

  // The expected code of a "cuserm" value; an empty text when it is not Base64.
  static QString decodeCode(const QString &yzmBase64);
  // Integer value of a bare-integer reply (number, text or raw bytes).
  static qint64 integerValue(const QVariant &reply);
  // Full address of an API host path.
  static QString apiAddress(const QString &path);

 private:
  SmsCodeService() = delete;
};
