#pragma once
// The generated pinyin initial tables (HanziInitialTable.cpp, written by
// tools/pinyin from ICU's readings).

// One lower-case letter per unit from U+4E00 to U+9FA5 ("#" for the ten
// without a Mandarin reading), then the zero byte of U+9FA6.
constexpr int kHanziInitialTableSize = 20903;
extern const char kHanziInitialTable[kHanziInitialTableSize];

// Ideographs whose first letter as a surname differs (单 s, 曾 z ...), by unit.
struct HanziSurnameEntry {
  char16_t unit;
  char letter;
};
extern const HanziSurnameEntry kHanziSurnameTable[];
extern const int kHanziSurnameTableSize;
