#pragma once
// Emoji characters made from their code points, and the chat's emoji list.
#include <QString>
#include <QStringList>

class Emoji {
 public:
  // The one character of a supplementary-plane code point, built from its
  // four-byte UTF-8 form.
  static QString emojiWithCode(char32_t codePoint);
  // A new list of the entries of EmojiEmoticons::allEmoticons.
  static QStringList allEmoji();

 private:
  Emoji() = delete;
};
