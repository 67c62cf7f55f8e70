#include "AppFont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QString>

namespace AppFont {

void apply() {
  const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
  if (!QFontDatabase::families().contains(cjk)) return;
  QFont font(cjk);
  font.setPixelSize(14);
  QApplication::setFont(font);
}

}  // namespace AppFont
