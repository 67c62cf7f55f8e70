/*
 * Derives sort keys, search letters and section texts from names, one UTF-16 unit at a time. Every
 * letter comes from the initial table, with the surname table asked first for a name's opening
 * character. The functions keep no state, so the same name and id give the same key each time.
 */
#include "HanziInitials.h"

#include <algorithm>
#include <numeric>

// The binary search works only while kHanziSurnameTable is sorted ascending by unit. A unit
// without an entry there falls back to its common reading.
char hanziSurnameLetter(char16_t unit) {
  const HanziSurnameEntry *end = kHanziSurnameTable + kHanziSurnameTableSize;
  const HanziSurnameEntry *it = std::lower_bound(kHanziSurnameTable, end, unit,
                                                 [](const HanziSurnameEntry &e, char16_t u) { return e.unit < u; });
  return it != end && it->unit == unit ? it->letter : hanziInitialLetter(unit);
}

namespace {
// 单雄信 with id 7 gives "sxx,7" as a surname key and "dxx,7" as a plain one. Latin letters are
// outside the table, so "Bob" gives "###,7" and names of that kind and length are ordered by id
// alone.
QString initialsKeyOf(const QString &name, const QString &id, bool surname) {
  QString key;
  key.reserve(name.size() + 1 + id.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t u = name.at(i).unicode();
    key += QChar(char16_t(uchar(i == 0 && surname ? hanziSurnameLetter(u) : hanziInitialLetter(u))));
  }
  key += QLatin1Char(',');
  key += id;
  return key;
}
}  // namespace

QString InitialsKey::make(const QString &name, const QString &id) { return initialsKeyOf(name, id, true); }

QString InitialsKey::plain(const QString &name, const QString &id) { return initialsKeyOf(name, id, false); }

QString InitialsKey::searchInitials(const QString &text) {
  QString out;
  for (QChar c : text) {
    const char letter = hanziInitialLetter(c.unicode());
    if (letter >= 'a' && letter <= 'z') {
      out += QLatin1Char(letter);
      continue;
    }
    // Outside the table the unit's low byte counts, as typed Latin letters.
    const char low = char(c.unicode() & 0xFF);
    if (low >= 'a' && low <= 'z') out += QLatin1Char(low);
    else if (low >= 'A' && low <= 'Z') out += QLatin1Char(char(low - 'A' + 'a'));
  }
  return out;
}

bool InitialsKey::matches(const QString &key, const QString &initials) {
  return !initials.isEmpty() && key.contains(initials, Qt::CaseSensitive);
}

// Returns positions instead of sorted keys, so a caller can reorder the list its keys were built
// from.
QList<int> InitialsKey::order(const QStringList &keys) {
  QList<int> positions(keys.size());
  std::iota(positions.begin(), positions.end(), 0);
  // Plain code-unit order, as the keys are compared character by character.
  std::stable_sort(positions.begin(), positions.end(), [&keys](int a, int b) {
    return QStringView(keys[a]).compare(QStringView(keys[b]), Qt::CaseSensitive) < 0;
  });
  return positions;
}

QString ChineseString::pinYinOf(const QString &name) {
  if (name.isEmpty()) return {};
  const char16_t first = name.at(0).unicode();
  // Three bytes in UTF-8: U+0800 to U+FFFF outside the surrogates.
  const bool threeBytes = first >= 0x0800 && !(first >= 0xD800 && first <= 0xDFFF);
  // "Bob" comes back unchanged, while 单Bo goes on and becomes "S##". A leading surrogate is half
  // of a four-byte character and returns here too.
  if (!threeBytes) return name;
  QString out;
  out.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t u = name.at(i).unicode();
    const char letter = i == 0 ? hanziSurnameLetter(u) : hanziInitialLetter(u);
    out += QChar(char16_t(uchar(letter))).toUpper();
  }
  return out;
}
