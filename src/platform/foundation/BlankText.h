#pragma once
// A typed text counts as empty when it holds nothing but blanks: spaces (the
// full-width one too), tabs and line breaks. Every form that refuses an empty
// text refuses these the same way, so no blank bubble, post or signature is
// ever sent.
#include <QString>

inline bool isBlankText(const QString &text) {
  for (QChar c : text)
    if (!c.isSpace()) return false;
  return true;
}
