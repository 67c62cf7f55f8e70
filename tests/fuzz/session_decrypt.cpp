// The session coding: decoding any text with any key is safe, the letter
// reader's key cut never leaves the coding string, and whatever is coded
// decodes back unchanged.
#include "FuzzInput.h"
#include "SecurityUtil.h"
#include "Util.h"

#include <QVariant>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput in(data, size);
  const int keyLength = int(in.byte()) - 8;
  const bool startAsNumber = in.byte() & 1;
  qint64 number = 0;
  for (int i = 0; i < 8; ++i) number = qint64(quint64(number) << 8 | in.byte());
  const QList<QByteArray> p = in.pieces(4);
  const QString coded = QString::fromUtf8(p[0]), key = QString::fromUtf8(p[1]), iv = QString::fromUtf8(p[2]);
  const QString coding = QString::fromUtf8(p[3]);

  (void)SecurityUtil::decryptAESData(coded, key, iv);
  const QVariant start = startAsNumber ? QVariant(number) : QVariant(QString::fromUtf8(p[2]));
  (void)Util::encodingStringWithCodingString(coded, coding, start, keyLength);

  const std::optional<QString> sealed = SecurityUtil::encryptAESData(coding, key, iv);
  FUZZ_CHECK(sealed.has_value());
  const std::optional<QString> opened = SecurityUtil::decryptAESData(*sealed, key, iv);
  FUZZ_CHECK(opened.has_value() && *opened == coding);
  return 0;
}
