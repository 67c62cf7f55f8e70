/*
 * Derives a PBKDF2-SHA256 hash from a password and a random 16-byte salt, and checks a password by
 * deriving again with the salt and iteration count kept in its record.
 */
#include "PasswordHash.h"
#include <QByteArray>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {
constexpr int kIterations = 20000;
constexpr int kBytes = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations) {
  const QByteArray pw = password.toUtf8();
  QByteArray out(kBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(pw.constData(), pw.size(), reinterpret_cast<const unsigned char *>(salt.constData()),
                        salt.size(), iterations, EVP_sha256(), kBytes,
                        reinterpret_cast<unsigned char *>(out.data())) != 1) {
    return {};
  }
  return out;
}
}  // namespace

// An empty object means that no salt or hash could be made, so callers must check for it before
// storing.
QJsonObject PasswordHash::make(const QString &password) {
  QByteArray salt(16, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), salt.size()) != 1) return {};
  const QByteArray hash = derive(password, salt, kIterations);
  if (hash.isEmpty()) return {};
  return {{"salt", QString::fromLatin1(salt.toHex())},
          {"hash", QString::fromLatin1(hash.toHex())},
          {"iterations", kIterations}};
}

bool PasswordHash::verify(const QJsonObject &record, const QString &password) {
  const QByteArray salt = QByteArray::fromHex(record.value(QStringLiteral("salt")).toString().toLatin1());
  const QByteArray expected = QByteArray::fromHex(record.value(QStringLiteral("hash")).toString().toLatin1());
  const int iterations = record.value(QStringLiteral("iterations")).toInt();
  // The count comes from the record, so records made with another count still verify; the upper
  // limit bounds the work one check can cost.
  if (salt.isEmpty() || expected.size() != kBytes || iterations < 1 || iterations > 10000000) return false;
  const QByteArray actual = derive(password, salt, iterations);
  // A failed derivation is empty, so its size is checked before 32 bytes are compared. The
  // comparison takes the same time wherever the bytes differ.
  return actual.size() == kBytes && CRYPTO_memcmp(actual.constData(), expected.constData(), kBytes) == 0;
}
