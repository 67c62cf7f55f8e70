// The committed pinyin tables are what the generator makes from ICU today,
// and what the app reads from them is that table.
#include <gtest/gtest.h>

#include <QFile>

#include "HanziInitials.h"
#include "HanziTableGen.h"
#include "TestSupport.h"

TEST(HanziTable, TheCommittedSourceIsTheGeneratorsOutput) {
  QFile committed(TestSupport::sourceRoot() + QStringLiteral("/src/contacts/model/HanziInitialTable.cpp"));
  ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
  EXPECT_TRUE(committed.readAll() == QByteArray::fromStdString(HanziTableGen::source()))
      << "run build/tools/pinyin/hanzi_table_gen src/contacts/model/HanziInitialTable.cpp";
}

TEST(HanziTable, TheAppReadsTheGeneratedLetters) {
  const std::string letters = HanziTableGen::initialLetters();
  ASSERT_EQ(letters.size(), 20902u);
  for (size_t i = 0; i < letters.size(); ++i)
    ASSERT_EQ(hanziInitialLetter(char16_t(0x4E00 + i)), letters[i]) << std::hex << 0x4E00 + i;
  EXPECT_EQ(hanziInitialLetter(0x9FA6), '\0');

  const auto surnames = HanziTableGen::surnameLetters();
  ASSERT_EQ(int(surnames.size()), kHanziSurnameTableSize);
  for (int i = 0; i < kHanziSurnameTableSize; ++i) {
    EXPECT_EQ(kHanziSurnameTable[i].unit, surnames[i].first);
    EXPECT_EQ(hanziSurnameLetter(surnames[i].first), surnames[i].second);
  }
}
