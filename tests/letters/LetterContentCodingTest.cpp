// The letter body coding: fixed inputs give the bodies every stored letter
// holds, bodies of any script come back whole, null pieces give the fixed
// text, damaged ones an empty body, and every call draws its own coding.
#include <gtest/gtest.h>

#include <QSet>

#include "LetterContentCoding.h"
#include "Value.h"

namespace {

// Thirty-two capitals, the length the last test expects of every drawn coding string.
const QString kCoding = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF");

// Takes bare QVariants so that a test can put a null, a text or a number in each place.
QVariantMap record(const QVariant &content, const QVariant &coding, const QVariant &k) {
  return {{"content", content}, {"Coding", coding}, {"k", k}};
}

TEST(LetterContentCodingTest, FixedInputsGiveTheStoredBodies) {
  struct Case {
    QString body;
    int start;
    const char *coded;
  };
  // Each coded text is 24 Base64 characters, which is 16 bytes. The empty body fills such a block
  // too, so an empty letter is not stored as an empty text. The two "hello" rows differ only in
  // the start, 0 and 7, and share no output.
  const Case cases[] = {
      {QStringLiteral("hello"), 0, "7/TzUSQzA49Ft13c90FW3g=="},
      {QStringLiteral("你好"), 0, "wK0/tGqCjQDcWK08v5Dg5w=="},
      {QString(), 0, "9zTbkV42lSYQxY/syshD4w=="},
      {QStringLiteral("hello"), 7, "My/BKL1k55TiqqufgmvWVw=="},
  };
  for (const Case &c : cases) {
    const QVariantMap out = LetterContentCoding::codingWithPara({{"content", c.body}}, kCoding, c.start);
    EXPECT_EQ(out.value("content").toString(), QString::fromLatin1(c.coded)) << c.body.toStdString();
    EXPECT_EQ(out.value("k").toString(), QString::number(c.start));
    EXPECT_EQ(out.value("Coding").toString(), kCoding);
    // A null QString equals an empty one in Qt, so the third row accepts either from the decoder.
    EXPECT_EQ(LetterContentCoding::decodedContent(out), c.body);
  }
}

TEST(LetterContentCodingTest, BodiesComeBackWholeAndTheStartMayBeANumber) {
  // Mixes characters outside the basic plane, which take two UTF-16 units each, with a dash and a
  // line break, so that a cut by units or lines would show.
  const QString body = QStringLiteral("见字如面 😀𠀀 — 第二行\n末行");
  const QVariantMap out = LetterContentCoding::codingWithPara({{"content", body}});
  EXPECT_EQ(LetterContentCoding::decodedContent(out), body);

  const QVariantMap seven = LetterContentCoding::codingWithPara({{"content", "hello"}}, kCoding, 7);
  QVariantMap numeric = seven;
  // Replaces the text "7" with an int, the form in which the letter box holds the start.
  numeric.insert("k", 7);
  EXPECT_EQ(LetterContentCoding::decodedContent(numeric), "hello");
}

TEST(LetterContentCodingTest, NullPiecesGiveTheFixedTextDamageAnEmptyBody) {
  const QString missingKey = QStringLiteral("密钥为空，内容解析失败");
  const QString coded = QStringLiteral("My/BKL1k55TiqqufgmvWVw==");
  // One piece is null at a time and the other two stay valid, so each null alone has to bring the
  // fixed text.
  EXPECT_EQ(LetterContentCoding::decodedContent(record(Value::null(), kCoding, "7")), missingKey);
  EXPECT_EQ(LetterContentCoding::decodedContent(record(coded, Value::null(), "7")), missingKey);
  EXPECT_EQ(LetterContentCoding::decodedContent(record(coded, kCoding, Value::null())), missingKey);

  struct Case {
    const char *what;
    QVariantMap record;
  };
  // Each row changes one thing in a triple that decodes to "hello" with start 7. Twelve Base64
  // characters are 9 bytes, less than one 16-byte block. Twenty letters leave 13 from place 7 on.
  // 99999999999 does not fit a 32-bit int either.
  const Case damaged[] = {
      {"wrong start", record(coded, kCoding, "6")},
      {"damaged Base64", record(QStringLiteral("My/BKL1k55Ti!!ufgmvWVw=="), kCoding, "7")},
      {"cut ciphertext", record(coded.left(12), kCoding, "7")},
      {"coding string too short for the start", record(coded, kCoding.left(20), "7")},
      {"start past the coding string", record(coded, kCoding, "99999999999")},
      {"negative start", record(coded, kCoding, "-1")},
  };
  for (const Case &c : damaged) EXPECT_EQ(LetterContentCoding::decodedContent(c.record), QString()) << c.what;

  // A body never coded (the editor's preview) reads as it is.
  EXPECT_EQ(LetterContentCoding::decodedContent(record("明文", "", "")), "明文");
}

TEST(LetterContentCodingTest, EveryCallDrawsItsOwnCodingAndLeavesTheCallersMap) {
  // Title and tType are no part of the coding and have to pass through unchanged.
  const QVariantMap para{{"content", "同一封信"}, {"Title", "问候"}, {"tType", 5}};
  const QVariantMap before = para;
  QSet<QString> codings, contents;
  QSet<int> starts;
  for (int i = 0; i < 300; ++i) {
    const QVariantMap out = LetterContentCoding::codingWithPara(para);
    const QString coding = out.value("Coding").toString();
    ASSERT_EQ(coding.size(), 32);
    for (QChar c : coding) ASSERT_TRUE(c >= QLatin1Char('A') && c <= QLatin1Char('Z')) << coding.toStdString();
    bool ok = false;
    const int start = out.value("k").toString().toInt(&ok);
    ASSERT_TRUE(ok);
    ASSERT_GE(start, 0);
    // Starts run from 0 to 14, the 15 values counted at the end.
    ASSERT_LE(start, 14);
    EXPECT_EQ(out.value("k").toString(), QString::number(start));  // no leading zeros
    EXPECT_EQ(out.value("Title"), para.value("Title"));
    EXPECT_EQ(out.value("tType"), para.value("tType"));
    codings << coding;
    contents << out.value("content").toString();
    starts << start;
  }
  // The sets drop duplicates, so 300 entries mean that no two calls agreed.
  EXPECT_EQ(codings.size(), 300);
  EXPECT_EQ(contents.size(), 300);
  // With even draws a given start is missed with chance (14/15)^300, about one in a billion, so
  // this does not fail by luck.
  EXPECT_EQ(starts.size(), 15);  // every start turns up in 300 draws
  EXPECT_EQ(para, before);
}

}  // namespace
