#include "LetterPaper.h"

#include "Screen.h"

namespace LetterPaper {

namespace {
// The frames the design gives in points for a page W × H.
TextFrame inPoints(const QSizeF &page) {
  const double W = page.width(), H = page.height();
  TextFrame frame;
  frame.page = QRectF(25, 64, W - 40, H - 96);
  frame.container = QSizeF(W - 40, H - 112);
  frame.style.lineSpacing = 8;
  frame.style.maximumLineHeight = 60;
  frame.style.firstLineHeadIndent = 40;
  frame.style.alignment = Qt::AlignLeft;  // natural: the text runs left to right
  return frame;
}
}  // namespace

TextFrame textFrame(const QSizeF &page, const QRectF &paper, const QSizeF &picture) {
  if (page.width() <= ui::Screen::kDefaultWidth || picture.isEmpty() || paper.isEmpty()) return inPoints(page);
  TextFrame frame = inPoints(picture);
  const double sx = paper.width() / picture.width(), sy = paper.height() / picture.height();
  // The first line's slot ends on the first rule, as at the picture's size.
  const double top = paper.top() + (kFirstRule - kRulePitch) * sy;
  frame.page = QRectF(paper.left() + frame.page.left() * sx, top, frame.page.width() * sx, frame.page.height() * sy);
  frame.container = QSizeF(frame.container.width() * sx, frame.container.height() * sy);
  // Every line a rule's pitch below the one before, its text at the bottom of
  // its slot: the spacing under it ends on its rule. The font keeps its size.
  const double line = kRulePitch * sy - frame.style.lineSpacing;
  frame.style.minimumLineHeight = line;
  frame.style.maximumLineHeight = line;
  return frame;
}

}  // namespace LetterPaper
