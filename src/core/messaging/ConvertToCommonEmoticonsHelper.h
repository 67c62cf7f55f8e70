#pragma once
// Chat texts travel with the emoji of the code table written as their codes
// ("[):]") and are shown with the emoji. Matching is literal over UTF-16 code
// units: no case folding, no normalisation; anything not in the table stays.
#include <QString>
#include <QVariant>

class ConvertToCommonEmoticonsHelper {
 public:
  // Every emoji of the table replaced by its code.
  static QString convertToCommonEmoticons(const QString &text);
  // Every code replaced by its emoji; "" for an empty text or a value that is
  // no text.
  static QString convertToSystemEmoticons(const QString &text);
  static QString convertToSystemEmoticons(const QVariant &value);

 private:
  ConvertToCommonEmoticonsHelper() = delete;
};
