#pragma once
// The coding of a letter's body. Every request draws a fresh 32-letter coding
// string and a start from 0 to 14; the key is the 16 letters from the start,
// the IV the key reversed, and the body goes out as Base64 of its AES-128-CBC
// ciphertext. The coding string and the start travel beside the body
// ("Coding" and "k"), because every client and every stored letter reads it
// so: it hides the body from a casual look, it does not protect it.
#include <QString>
#include <QVariant>
#include <optional>

class LetterContentCoding {
 public:
  static constexpr int kCodingLength = 32;
  static constexpr int kKeyLength = 16;
  static constexpr int kStarts = 15;

  // A copy of `para` whose "content" is the coded body, "k" the start and
  // "Coding" the coding string; every other entry unchanged.
  static QVariantMap codingWithPara(const QVariantMap &para);
  // The same with a given coding string and start (tests, benchmarks).
  static QVariantMap codingWithPara(const QVariantMap &para, const QString &coding, int start);
  // 32 capital letters, each drawn from the system's cryptographic source.
  static QString ret32bitString();
  // A start from 0 to 14 from the same source.
  static int randomStart();

  // The plain body of a record: "密钥为空，内容解析失败" when "content",
  // "Coding" or "k" is JSON null, "content" as it is when "k" is an empty
  // text (a body never coded), "" when it does not decode.
  static QString decodedContent(const QVariantMap &record);

 private:
  LetterContentCoding() = delete;
};
