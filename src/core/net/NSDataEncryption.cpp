/*
 * Runs AES-128-CBC through a function looked up at run time in a separate module. Both public
 * methods go through run(), which gets that function, shapes key and IV to 16 bytes and turns a
 * missing module or a failed cipher into nullopt. The lookup happens on the first call and its
 * result is shared by the later ones.
 */
#include "NSDataEncryption.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <array>

#include "Log.h"

// Where the build put the module (CryptoModulePath.cpp).
extern const char kCryptoModuleBuilt[];

namespace {

// 16 bytes of the text's UTF-8, zero-filled when shorter.
std::array<unsigned char, 16> keyBytes(const QString &text) {
  // Starts all zero, so "abc" gives its three bytes and 13 zeros. The cut counts bytes, not
  // characters: six three-byte characters make 18 bytes, and the cut falls inside the last one.
  std::array<unsigned char, 16> out{};
  const QByteArray utf8 = text.toUtf8();
  const qsizetype n = std::min<qsizetype>(utf8.size(), static_cast<qsizetype>(out.size()));
  std::copy(utf8.constBegin(), utf8.constBegin() + n, out.begin());
  return out;
}

// The cipher lives in a module with OpenSSL (crypto/), loaded with its first
// use rather than with the program.
using CreditCircleAes = bool (*)(bool encrypt, const unsigned char *key, const unsigned char *iv,
                                 const QByteArray &data, QByteArray *out);

CreditCircleAes loadCipher() {
  // The static is set once, so a failed search is kept as well and not tried again while the
  // program runs.
  static const CreditCircleAes cipher = [] {
    const QString name = QStringLiteral("libcreditcircle_crypto.so");
    QStringList places;
    if (QCoreApplication::instance()) places << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    places << QString::fromUtf8(kCryptoModuleBuilt);
    for (const QString &path : places) {
      QLibrary module(path);
      if (!module.load()) continue;
      // The cast is unchecked: CreditCircleAes must match the module's exported signature. The
      // pointer stays valid after `module` is gone, since QLibrary's destructor does not unload.
      if (auto f = reinterpret_cast<CreditCircleAes>(module.resolve("creditcircle_aes128cbc"))) return f;
    }
    Log::line(QStringLiteral("encryption: the crypto module cannot be loaded"));
    return CreditCircleAes(nullptr);
  }();
  return cipher;
}

std::optional<QByteArray> run(bool encrypt, const QByteArray &data, const QString &key, const QString &iv) {
  const CreditCircleAes cipher = loadCipher();
  if (!cipher) return std::nullopt;
  const auto k = keyBytes(key);
  const auto v = keyBytes(iv);
  QByteArray out;
  if (!cipher(encrypt, k.data(), v.data(), data, &out)) return std::nullopt;
  return out;
}

}  // namespace

std::optional<QByteArray> NSDataEncryption::AES128EncryptWithKey(const QByteArray &data, const QString &key,
                                                                 const QString &iv) {
  return run(true, data, key, iv);
}

std::optional<QByteArray> NSDataEncryption::AES128DecryptWithKey(const QByteArray &data, const QString &key,
                                                                 const QString &iv) {
  return run(false, data, key, iv);
}
