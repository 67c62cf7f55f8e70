#include "NSDataEncryption.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace {

// 16 bytes of the text's UTF-8, zero-filled when shorter.
std::array<unsigned char, 16> keyBytes(const QString &text) {
  std::array<unsigned char, 16> out{};
  const QByteArray utf8 = text.toUtf8();
  const qsizetype n = std::min<qsizetype>(utf8.size(), static_cast<qsizetype>(out.size()));
  std::copy(utf8.constBegin(), utf8.constBegin() + n, out.begin());
  return out;
}

std::optional<QByteArray> run(bool encrypt, const QByteArray &data, const QString &key, const QString &iv) {
  const auto k = keyBytes(key);
  const auto v = keyBytes(iv);
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                       &EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k.data(), v.data(), encrypt ? 1 : 0) != 1)
    return std::nullopt;
  // One block more than the input holds the padding.
  QByteArray out(data.size() + 16, Qt::Uninitialized);
  int written = 0;
  auto *dst = reinterpret_cast<unsigned char *>(out.data());
  if (EVP_CipherUpdate(ctx.get(), dst, &written, reinterpret_cast<const unsigned char *>(data.constData()),
                       static_cast<int>(data.size())) != 1)
    return std::nullopt;
  int tail = 0;
  if (EVP_CipherFinal_ex(ctx.get(), dst + written, &tail) != 1) return std::nullopt;
  out.resize(written + tail);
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
