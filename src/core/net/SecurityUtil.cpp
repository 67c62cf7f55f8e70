/*
 * Chains UTF-8, AES and Base64 steps into conversions from text to text. Encoding ends in
 * encodeBase64Data, and the decoding methods go through fromBase64 and strictUtf8. Each step that
 * can fail returns nullopt, which the caller passes on at once.
 */
#include "SecurityUtil.h"

#include "Base64Codec.h"
#include "NSDataEncryption.h"

#include <QStringDecoder>

namespace {

std::optional<QByteArray> fromBase64(const QString &text) {
  bool ok = false;
  QByteArray bytes = Base64Codec::decode(text, &ok);
  if (!ok) return std::nullopt;
  return bytes;
}

std::optional<QString> strictUtf8(const QByteArray &bytes) {
  // Stateless makes a character cut off at the end an error; otherwise the decoder would hold its
  // bytes for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoding happens in the conversion to QString, so hasError() means something only after
  // this line.
  QString text = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<QString> SecurityUtil::encryptAESData(const QString &text, const QString &key, const QString &iv) {
  // Padding is always added: 2 bytes of text become 16 coded bytes, and 16 become 32.
  const auto coded = NSDataEncryption::AES128EncryptWithKey(text.toUtf8(), key, iv);
  if (!coded) return std::nullopt;
  return encodeBase64Data(*coded);
}

std::optional<QString> SecurityUtil::decryptAESData(const QString &base64, const QString &key, const QString &iv) {
  const auto bytes = fromBase64(base64);
  if (!bytes) return std::nullopt;
  const auto plain = NSDataEncryption::AES128DecryptWithKey(*bytes, key, iv);
  if (!plain) return std::nullopt;
  return strictUtf8(*plain);
}

QString SecurityUtil::encodeBase64Data(const QByteArray &data) { return Base64Codec::encode(data); }

QString SecurityUtil::encodeBase64String(const QString &text) { return encodeBase64Data(text.toUtf8()); }

std::optional<QString> SecurityUtil::decodeBase64String(const QString &base64) {
  const auto bytes = fromBase64(base64);
  if (!bytes) return std::nullopt;
  return strictUtf8(*bytes);
}

std::optional<QString> SecurityUtil::decodeBase64Data(const QByteArray &base64) {
  const auto bytes = fromBase64(QString::fromUtf8(base64));
  if (!bytes) return std::nullopt;
  return strictUtf8(*bytes);
}
