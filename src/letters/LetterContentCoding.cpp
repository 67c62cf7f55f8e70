/*
 * Codes a letter's body for sending and reads it back from a record. Both directions depend on the
 * same two values stored beside the body, the coding string and the start, so a record must keep
 * all three together.
 */
#include "LetterContentCoding.h"

#include <QRandomGenerator>

#include "SecurityUtil.h"
#include "Util.h"
#include "Value.h"

QString LetterContentCoding::ret32bitString() {
  QRandomGenerator *random = QRandomGenerator::system();
  QString coding;
  coding.reserve(kCodingLength);
  for (int i = 0; i < kCodingLength; ++i) coding.append(QChar(u'A' + char16_t(random->bounded(26))));
  return coding;
}

// The largest start, 14, ends the key at letter 30 of 32, so the key has its full 16 letters.
int LetterContentCoding::randomStart() { return int(QRandomGenerator::system()->generate() % kStarts); }

QVariantMap LetterContentCoding::codingWithPara(const QVariantMap &para) {
  return codingWithPara(para, ret32bitString(), randomStart());
}

QVariantMap LetterContentCoding::codingWithPara(const QVariantMap &para, const QString &coding, int start) {
  QVariantMap coded = para;
  // A start of 3 takes the letters at positions 3 to 18.
  const QString key = coding.mid(start, kKeyLength);
  // A body the cipher cannot take goes out empty rather than in the clear.
  const QString body = Value::text(para.value(QStringLiteral("content")));
  coded.insert(QStringLiteral("content"), SecurityUtil::encryptAESData(body, key, Util::reversed(key)).value_or(QString()));
  coded.insert(QStringLiteral("k"), QString::number(start));
  coded.insert(QStringLiteral("Coding"), coding);
  return coded;
}

QString LetterContentCoding::decodedContent(const QVariantMap &record) {
  const QVariant content = record.value(QStringLiteral("content"));
  const QVariant coding = record.value(QStringLiteral("Coding"));
  const QVariant k = record.value(QStringLiteral("k"));
  // Coded records hold digits in "k", so an empty text marks a plain body; a null body or coding
  // string goes on to the decoder.
  if (Value::isString(k) && k.toString().isEmpty() && !Value::isNull(content) && !Value::isNull(coding))
    return Value::text(content);
  return Util::encodingStringWithCodingString(content, coding, k, kKeyLength).value_or(QString());
}
