#pragma once
// Measures and the floor reading the circle post page's parts share.

#include <QSizeF>
#include <QVariant>

#include "CircleCellKit.h"
#include "Screen.h"
#include "Util.h"

namespace CircleShuoShuoDetailAndPLViewControllerKit {
inline double textHeight(const QVariant &text, double fontSize, double width) {
  return Util::sizeWithString(text, QSizeF(width, 1e7), CircleCellKit::font(fontSize)).height();
}

inline QVariantList repliesOf(const QVariantMap &floor) { return floor.value(QStringLiteral("zipl")).toList(); }
}  // namespace CircleShuoShuoDetailAndPLViewControllerKit
