// The OpenSSL part of the app, built as a module and loaded with the first
// cipher run (NSDataEncryption.cpp): linked with the program, libcrypto was
// loaded and relocated before main() at every start.
#include <openssl/evp.h>

#include <QByteArray>
#include <memory>

extern "C" Q_DECL_EXPORT bool creditcircle_aes128cbc(bool encrypt, const unsigned char *key, const unsigned char *iv,
                                                     const QByteArray &data, QByteArray *out) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) return false;
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1) return false;
  // One block more than the input holds the padding.
  QByteArray result(data.size() + 16, Qt::Uninitialized);
  int written = 0;
  auto *dst = reinterpret_cast<unsigned char *>(result.data());
  if (EVP_CipherUpdate(ctx.get(), dst, &written, reinterpret_cast<const unsigned char *>(data.constData()),
                       static_cast<int>(data.size())) != 1)
    return false;
  int tail = 0;
  if (EVP_CipherFinal_ex(ctx.get(), dst + written, &tail) != 1) return false;
  result.resize(written + tail);
  *out = result;
  return true;
}
