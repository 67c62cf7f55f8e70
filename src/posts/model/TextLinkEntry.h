#pragma once
// One clickable range of a shown text: the range, in UTF-16 units of that
// text, and what it stands for (a link, a mobile number, a member name). Its
// key is the range text "{location, length}" that the rows and the stored
// lists use.
#include <QList>
#include <QString>

#include "NSArrayNSArray_ILExtension.h"
#include "TextRange.h"

struct TextLinkEntry {
  TextRange range;
  QString value;

  QString key() const { return NSArrayNSArray_ILExtension::stringFromRange(range); }
  friend bool operator==(const TextLinkEntry &, const TextLinkEntry &) = default;

  // The range of a range text: its first two integers, as the platform reads
  // "{l, n}"; {0, 0} when there are none.
  static TextRange rangeFromString(const QString &text);
};

using TextLinkEntries = QList<TextLinkEntry>;
