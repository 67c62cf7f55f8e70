#pragma once
// AES-128-CBC with PKCS#7 padding on bytes, keyed the way the servers expect:
// key and IV texts are taken as UTF-8, cut to 16 bytes and zero-filled.
#include <QByteArray>
#include <QString>
#include <optional>

class NSDataEncryption {
 public:
  // Coded bytes, or nothing when the cipher fails.
  static std::optional<QByteArray> AES128EncryptWithKey(const QByteArray &data, const QString &key,
                                                        const QString &iv);
  // Plain bytes, or nothing on a wrong key, bad padding or a broken length.
  static std::optional<QByteArray> AES128DecryptWithKey(const QByteArray &data, const QString &key,
                                                        const QString &iv);
};
