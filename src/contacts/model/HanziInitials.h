#pragma once
// Ordering and finding names by the initials of their Mandarin readings:
// the character function, the initials key with its search initials, and
// the section text of ChineseString. A name's first character is read as a
// surname (单 s, 曾 z); the rest by their common reading.
#include <QList>
#include <QString>
#include <QStringList>

// The first letter of the unit's reading: a lower-case letter for U+4E00 to
// U+9FA5 ("#" for the few without a reading), the zero character for U+9FA6,
// "#" for every other unit. A bounds test and one table read.
inline char hanziInitialLetter(char16_t unit);
// The same, with the letter of the unit's reading as a surname.
char hanziSurnameLetter(char16_t unit);

class InitialsKey {
 public:
  // "<initials>,<id>": one character per UTF-16 unit of the name (the first
  // as a surname), then "," and the id. Lists sort ascending by it.
  static QString make(const QString &name, const QString &id);
  // The same with every character by its common reading (单 d): a search
  // matches either key, so 单, d and s all find 单雄信.
  static QString plain(const QString &name, const QString &id);
  // The letters a search text stands for: ideographs by their letter, Latin
  // letters lower-cased, anything else (digits too) dropped.
  static QString searchInitials(const QString &text);
  // True when the initials are not empty and occur in the key.
  static bool matches(const QString &key, const QString &initials);
  // Positions of the keys in ascending key order (equal keys keep their order).
  static QList<int> order(const QStringList &keys);
};

class ChineseString {
 public:
  QString string() const { return string_; }
  void setString(const QString &s) { string_ = s; }
  QString pinYin() const { return pinYin_; }
  void setPinYin(const QString &p) { pinYin_ = p; }

  // The section text of a name: for a name starting with a character of
  // three UTF-8 bytes, the upper-cased letter of every unit ("#" outside the
  // table); any other name as it is; empty for an empty name.
  static QString pinYinOf(const QString &name);

 private:
  QString string_;
  QString pinYin_;
};

#include "HanziInitialTable.h"

inline char hanziInitialLetter(char16_t unit) {
  const unsigned index = unsigned(unit) - 0x4E00u;
  return index < unsigned(kHanziInitialTableSize) ? kHanziInitialTable[index] : '#';
}
