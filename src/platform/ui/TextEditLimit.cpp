/*
 * Shortens an over-long text edit by removing the excess through a text cursor.
 */
#include "TextEditLimit.h"

#include <QTextCursor>
#include <QTextEdit>

namespace ui {

bool TextEditLimit::cut(QTextEdit *edit, int maxLength) {
  if (!edit || maxLength <= 0) return false;
  const QString text = edit->toPlainText();
  const int excess = int(text.size()) - maxLength;
  if (excess <= 0) return false;
  QTextCursor cursor = edit->textCursor();
  int end = cursor.position();
  // With a limit of 10, 13 units and the cursor at 8, units 5 to 7 go; at 2, start is -1 and units
  // 10 to 12 go instead.
  int start = end - excess;
  if (start < 0 || end > text.size()) {
    start = maxLength;
    end = int(text.size());
  }
  if (start > 0 && text.at(start - 1).isHighSurrogate()) --start;
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  edit->setTextCursor(cursor);
  return true;
}

}  // namespace ui
