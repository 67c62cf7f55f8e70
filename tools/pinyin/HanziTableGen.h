#pragma once
// Builds the pinyin initial tables from ICU: the first letter of each
// ideograph's Mandarin reading (Han-Latin), and where a surname reads
// otherwise (Han-Latin/Names), that letter. The app ships the generated
// source; the table test builds it again and compares.
#include <string>
#include <utility>
#include <vector>

namespace HanziTableGen {
constexpr char16_t kFirst = 0x4E00;
constexpr char16_t kLast = 0x9FA5;

// One lower-case letter per unit from U+4E00 to U+9FA5 ("#" where ICU knows
// no Mandarin reading), 20,902 characters.
std::string initialLetters();
// (unit, letter) of the ideographs whose surname reading starts with another
// letter than their common reading, in unit order.
std::vector<std::pair<char16_t, char>> surnameLetters();
// The C++ source of both tables, as committed.
std::string source();
}  // namespace HanziTableGen
