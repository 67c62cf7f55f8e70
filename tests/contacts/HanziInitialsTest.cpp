// Name sorting: the character table at its edges and telling entries, the
// initials key with its order and search initials, and the section text.
#include <gtest/gtest.h>

#include <map>

#include "HanziInitials.h"

// Pins the block 0x4E00 to 0x9FA5 from both sides. The unit below it gives '#', the one just past
// its end gives a NUL character instead of '#', and from 0x9FA7 on it is '#' again. Latin letters,
// digits and lone surrogate halves give '#' too.
TEST(HanziInitials, TheCharacterFunctionAtItsEdgesAndTellingEntries) {
  struct Case {
    char16_t unit;
    char letter;
  };
  const Case cases[] = {
      {0x4DFF, '#'}, {0x4E00, 'y'}, {0x9FA5, 'y'}, {0x9FA6, '\0'}, {0x9FA7, '#'}, {u'A', '#'}, {u'a', '#'},
      {u'1', '#'},   {0xD83D, '#'}, {0xDE00, '#'}, {0xFFFF, '#'},  {0x0000, '#'},
      // The telling entries: 23 agree with ICU's readings, 哦 keeps "e".
      {u'一', 'y'}, {u'丁', 'd'}, {u'二', 'e'}, {u'中', 'z'}, {u'人', 'r'}, {u'王', 'w'}, {u'张', 'z'}, {u'李', 'l'},
      {u'陈', 'c'}, {u'阿', 'a'}, {u'欧', 'o'}, {u'哦', 'e'}, {u'长', 'z'}, {u'重', 'z'}, {u'行', 'x'}, {u'乐', 'l'},
      {u'单', 'd'}, {u'曾', 'c'}, {u'区', 'q'}, {u'仇', 'c'}, {u'解', 'j'}, {u'查', 'c'}, {u'朴', 'p'}, {u'龥', 'y'},
  };
  // The cast prints the unit as a number, so a failure on 张 shows 5f20.
  for (const Case &c : cases) EXPECT_EQ(hanziInitialLetter(c.unit), c.letter) << std::hex << int(c.unit);
}

TEST(HanziInitials, TheTableHoldsLowerCaseLettersButIUVAndTheUnreadTen) {
  std::map<char, int> counts;
  // 0x9FA5 - 0x4E00 + 1 = 20902 units, the total expected below. A NUL for a unit inside the block
  // would fail the letter check.
  for (char32_t u = 0x4E00; u <= 0x9FA5; ++u) ++counts[hanziInitialLetter(char16_t(u))];
  int total = 0;
  for (const auto &[letter, n] : counts) {
    total += n;
    EXPECT_TRUE(letter == '#' || (letter >= 'a' && letter <= 'z')) << int(letter);
  }
  EXPECT_EQ(total, 20902);
  EXPECT_EQ(counts['#'], 10);
  // count() asks without inserting, where operator[] would add a zero entry. No pinyin syllable
  // starts with these three letters.
  for (char never : {'i', 'u', 'v'}) EXPECT_EQ(counts.count(never), 0u) << never;
  // The real count of "n" (docs/contacts.md), not a count met by wrong letters.
  EXPECT_EQ(counts['n'], 480);
}

// 单 is 'd' in the character table but 's' as a surname. 李 and 张 read the same both ways, and a
// Latin letter stays '#'.
TEST(HanziInitials, SurnamesReadAsNames) {
  struct Case {
    char16_t unit;
    char letter;
  };
  const Case cases[] = {{u'单', 's'}, {u'曾', 'z'}, {u'区', 'o'}, {u'仇', 'q'}, {u'解', 'x'},
                        {u'乐', 'y'}, {u'查', 'z'}, {u'李', 'l'}, {u'张', 'z'}, {u'A', '#'}};
  for (const Case &c : cases) EXPECT_EQ(hanziSurnameLetter(c.unit), c.letter) << std::hex << int(c.unit);
}

// A key is one letter per UTF-16 unit, a comma, then the id. make() reads the first character as a
// surname and plain() does not, so 单雄信 with id 8 gives "sxx,8" and "dxx,8". An empty or null name
// still keeps the comma.
TEST(HanziInitials, KeysOfNamesAndIds) {
  struct Case {
    QString name, id, key, plain;
  };
  const Case cases[] = {
      {"李小明", "1023", "lxm,1023", "lxm,1023"},
      {"李小龙", "1023", "lxl,1023", "lxl,1023"},
      {"Amy", "7", "###,7", "###,7"},
      {"", "5", ",5", ",5"},
      {QString(), "5", ",5", ",5"},
      {"单雄信", "8", "sxx,8", "dxx,8"},
      {"曾小明", "9", "zxm,9", "cxm,9"},
      {"张 三", "3", "z#s,3", "z#s,3"},
      {QString::fromUtf16(u"\U0001F600"), "1", "##,1", "##,1"},  // both halves of a pair
  };
  for (const Case &c : cases) {
    EXPECT_EQ(InitialsKey::make(c.name, c.id), c.key) << c.name.toStdString();
    EXPECT_EQ(InitialsKey::plain(c.name, c.id), c.plain) << c.name.toStdString();
  }
}

// Plain character order decides: '#' (0x23) comes before ',' (0x2C), which comes before the lower
// case letters. The three "zw" keys fall back to their ids as text, so "100305" sorts before
// "123".
TEST(HanziInitials, KeysSortLatinThenEmptyThenByLettersThenByIdAsText) {
  const QStringList keys{InitialsKey::make("单雄信", "8"),    InitialsKey::make("李小明", "1023"),
                         InitialsKey::make("", "5"),         InitialsKey::make("Amy", "7"),
                         InitialsKey::make("赵薇", "100305"), InitialsKey::make("张伟", "0123"),
                         InitialsKey::make("周文", "123")};
  QStringList sorted;
  // order() returns positions in keys, not the sorted keys themselves.
  for (int i : InitialsKey::order(keys)) sorted << keys[i];
  EXPECT_EQ(sorted, (QStringList{"###,7", ",5", "lxm,1023", "sxx,8", "zw,0123", "zw,100305", "zw,123"}));
}

TEST(HanziInitials, SearchInitialsAndMatches) {
  struct Case {
    QString text, initials;
  };
  const Case cases[] = {{"Li", "li"}, {"李", "l"}, {"12", ""}, {"单", "d"}, {"S x", "sx"}, {"zW", "zw"}, {"", ""}};
  for (const Case &c : cases) EXPECT_EQ(InitialsKey::searchInitials(c.text), c.initials) << c.text.toStdString();

  const QString key = InitialsKey::make("单雄信", "8"), plain = InitialsKey::plain("单雄信", "8");
  // Either key may match: 单 is typed as "d", found only in "dxx,8", while "s" is found only in
  // "sxx,8". 雄信 gives "xx", which starts neither key, so a match may begin after the first letter.
  for (const QString &typed : {QStringLiteral("单"), QStringLiteral("d"), QStringLiteral("s"), QStringLiteral("雄信")}) {
    const QString initials = InitialsKey::searchInitials(typed);
    EXPECT_TRUE(InitialsKey::matches(key, initials) || InitialsKey::matches(plain, initials)) << typed.toStdString();
  }
  // Digits make no initials, and no initials match nothing (the id part is never searched).
  EXPECT_FALSE(InitialsKey::matches(key, InitialsKey::searchInitials("8")));
  EXPECT_FALSE(InitialsKey::matches(key, QString()));
}

// The first unit decides: a name that starts with a Chinese character becomes upper case initials
// with '#' for the other units, so 张Tom gives "Z###". A name that starts with anything else, even
// half of an emoji, is kept whole.
TEST(HanziInitials, SectionTextOfNames) {
  struct Case {
    QString name, pinYin;
  };
  const Case cases[] = {{"张三", "ZS"},   {"Tom张", "Tom张"}, {"张Tom", "Z###"}, {"明li", "M##"}, {"li明", "li明"},
                        {"曾小明", "ZXM"}, {"单雄信", "SXX"},  {"", ""},         {"12", "12"},
                        {QString::fromUtf16(u"\U0001F600张"), QString::fromUtf16(u"\U0001F600张")}};
  for (const Case &c : cases) EXPECT_EQ(ChineseString::pinYinOf(c.name), c.pinYin) << c.name.toStdString();
  ChineseString s;
  s.setString("张三");
  s.setPinYin(ChineseString::pinYinOf(s.string()));
  EXPECT_EQ(s.pinYin(), "ZS");
}
