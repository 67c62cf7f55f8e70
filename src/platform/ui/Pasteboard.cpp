/*
 * Reads and writes Qt's clipboard text through one shared object; without a clipboard, reading
 * gives an empty string and writing does nothing.
 */
#include "Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ui {

Pasteboard &Pasteboard::general() {
  static Pasteboard board;
  return board;
}

QString Pasteboard::string() const {
  QClipboard *clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text() : QString();
}

void Pasteboard::setString(const QString &text) {
  if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

}  // namespace ui
