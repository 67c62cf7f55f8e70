#pragma once
// Text sizes for the comment bar, on Qt's text layout: one line, or wrapped
// within a size. Heights are whole lines of the font (ascent + descent), so
// a text that fits on one line measures the same both ways.
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTextOption>

class NSStringHXReplyInputView {
 public:
  // The string on one line (line breaks count as blanks), rounded up.
  static QSizeF sizeForFont(const QString &text, const QFont &font);
  // The bounding size laid out from the top-left within size, width and
  // height rounded up to whole points; lines below the height are left out.
  static QSizeF sizeForFont(const QString &text, const QFont &font, const QSizeF &size,
                            QTextOption::WrapMode lineBreakMode);

 private:
  NSStringHXReplyInputView() = delete;
};
