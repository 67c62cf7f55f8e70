#pragma once
// Standard Base64 (RFC 4648 alphabet with "=" padding).
#include <QByteArray>
#include <QString>

class Base64Codec {
 public:
  static QString encode(const QByteArray &data);
  // Lines of `lineLength` characters separated by "\r\n" (uploads need 64).
  static QString encode(const QByteArray &data, int lineLength);
  // Strict: any character outside the alphabet (line breaks and blanks
  // included) or a bad length is a failure; `ok` tells which.
  static QByteArray decode(const QString &text, bool *ok = nullptr);
  // Accepts line breaks and blanks between the characters, as wrapped
  // encodings carry them; anything else is still a failure.
  static QByteArray decodeIgnoringLineBreaks(const QString &text, bool *ok = nullptr);
};
