/*
 * Encodes a code point as UTF-8 by hand; the list comes from EmojiEmoticons.
 */
#include "Emoji.h"

#include "EmojiEmoticons.h"

QString Emoji::emojiWithCode(char32_t codePoint) {
  // 0x1F600 gives F0 9F 98 80; the fixed lead byte suits U+10000 to U+3FFFF.
  const char bytes[4] = {char(0xF0), char(0x80 + ((codePoint >> 12) & 0x3F)), char(0x80 + ((codePoint >> 6) & 0x3F)),
                         char(0x80 + (codePoint & 0x3F))};
  return QString::fromUtf8(bytes, 4);
}

QStringList Emoji::allEmoji() { return EmojiEmoticons::allEmoticons(); }
