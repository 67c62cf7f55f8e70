#pragma once
// Text-level AES coding used by the login and the letters: UTF-8 text in,
// Base64 text out, and back.
#include <QByteArray>
#include <QString>
#include <optional>

class SecurityUtil {
 public:
  // Base64 text of the AES-coded UTF-8 bytes of `text`; nothing when the cipher fails.
  static std::optional<QString> encryptAESData(const QString &text, const QString &key, const QString &iv);
  // Plain text, or nothing when the input is not Base64, the key is wrong,
  // the padding is bad or the bytes are not UTF-8.
  static std::optional<QString> decryptAESData(const QString &base64, const QString &key, const QString &iv);

  static QString encodeBase64Data(const QByteArray &data);
  static QString encodeBase64String(const QString &text);
  // UTF-8 text of the decoded bytes; nothing on bad Base64 or bad UTF-8.
  static std::optional<QString> decodeBase64String(const QString &base64);
  static std::optional<QString> decodeBase64Data(const QByteArray &base64);
};
