/*
 * Measures text by laying it out line by line without drawing it. Both public calls prepare the
 * line breaks and then share hxLayoutSize(), one with limits too large to matter, the other with
 * the caller's size and wrap mode.
 */
#include "NSStringHXReplyInputView.h"

#include <QTextLayout>
#include <cmath>

namespace {
QSizeF hxLayoutSize(const QString &text, const QFont &font, double width, double maxHeight,
                    QTextOption::WrapMode mode) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(mode);
  layout.setTextOption(option);
  layout.setCacheEnabled(false);
  double w = 0, h = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    const double lineHeight = line.ascent() + line.descent();
    // h > 0 lets the first line count even when it is taller than maxHeight. With lines of 18 and
    // a maxHeight of 170, nine lines make 162 and a tenth would make 180, so it is left out.
    if (h > 0 && h + lineHeight > maxHeight) break;
    w = std::max(w, line.naturalTextWidth());
    h += lineHeight;
  }
  layout.endLayout();
  return QSizeF(std::ceil(std::min(w, width)), std::ceil(h));
}
}  // namespace

QSizeF NSStringHXReplyInputView::sizeForFont(const QString &text, const QFont &font) {
  QString oneLine = text;
  oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return hxLayoutSize(oneLine, font, 1e6, 1e9, QTextOption::NoWrap);
}

QSizeF NSStringHXReplyInputView::sizeForFont(const QString &text, const QFont &font, const QSizeF &size,
                                             QTextOption::WrapMode lineBreakMode) {
  // "\n" breaks the line, as the phone's measurement does.
  QString shown = text;
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return hxLayoutSize(shown, font, size.width(), size.height(), lineBreakMode);
}
