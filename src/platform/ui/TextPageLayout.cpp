/*
 * Breaks text into paragraphs and lines on demand and deals the lines out to containers, which a
 * widget can then paint. addTextContainer drives it: it asks for a paragraph when the next line
 * needs one, places lines until the height is used up, and leaves the next paragraph, line and
 * character for the following call. Containers refer to paragraphs and lines by index, so
 * paragraphs are only ever appended. Queries and drawing read those placements back without
 * changing the layout.
 */
#include "TextPageLayout.h"

#include <algorithm>

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace ui {

TextPageLayout::TextPageLayout(const QString &text, const QFont &font, const ParagraphStyle &style)
    : text_(text), font_(font), style_(style) {}

// Defined here because the header only forward-declares QTextLayout, which the paragraphs'
// unique_ptr must see complete to delete.
TextPageLayout::~TextPageLayout() = default;

void TextPageLayout::layOutParagraph(double width) {
  Paragraph p;
  p.start = paragraphs_.empty() ? 0 : paragraphs_.back().start + paragraphs_.back().length + 1;
  const qsizetype cut = text_.indexOf(QLatin1Char('\n'), p.start);
  p.length = int((cut < 0 ? text_.size() : cut) - p.start);
  // The layout gets a copy of this paragraph alone, so its line offsets count from 0 and p.start
  // must be added to get offsets in text_.
  p.layout = std::make_unique<QTextLayout>(text_.mid(p.start, p.length), font_);
  QTextOption option(style_.alignment);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  p.layout->setTextOption(option);
  p.layout->setCacheEnabled(true);
  p.layout->beginLayout();
  for (QTextLine line = p.layout->createLine(); line.isValid(); line = p.layout->createLine()) {
    line.setLeadingIncluded(true);
    const double indent = line.lineNumber() == 0 ? style_.firstLineHeadIndent : 0;
    // An indent wider than the page still leaves a positive width to wrap in.
    line.setLineWidth(std::max(1.0, width - indent));
    // Every line stays at y 0 here; its height on a page is settled when a container places it.
    line.setPosition(QPointF(indent, 0));
  }
  p.layout->endLayout();
  p.lineCount = p.layout->lineCount();
  paragraphs_.push_back(std::move(p));
}

// The minimum is applied first and the maximum last, so the maximum wins if the two conflict.
double TextPageLayout::lineHeight(int paragraph, int line) const {
  const double h = std::max(paragraphs_.at(paragraph).layout->lineAt(line).height(), style_.minimumLineHeight);
  return style_.maximumLineHeight > 0 ? std::min(h, style_.maximumLineHeight) : h;
}

bool TextPageLayout::reachedEnd() const {
  if (paragraphs_.empty()) return false;
  const Paragraph &last = paragraphs_.back();
  // Both halves are needed: the last paragraph made must touch the end of the text, and its lines
  // must all be placed. "ab\n" has size 3, so its first paragraph, ending at 2, is followed by an
  // empty one starting at 3.
  return last.start + last.length >= text_.size() && nextParagraph_ >= int(paragraphs_.size());
}

int TextPageLayout::addTextContainer(const QSizeF &size) {
  Container c;
  c.size = size;
  c.range.location = nextCharacter_;
  double y = 0;
  while (!reachedEnd()) {
    // A paragraph that runs on into a later container keeps the line breaks made for this width,
    // even if that container is wider or narrower.
    if (nextParagraph_ >= int(paragraphs_.size())) layOutParagraph(size.width());
    Paragraph &p = paragraphs_.at(nextParagraph_);
    if (p.lineCount == 0) {  // nothing to place; move past its break
      nextCharacter_ = std::min(int(text_.size()), p.start + p.length + 1);
      ++nextParagraph_;
      continue;
    }
    const double h = lineHeight(nextParagraph_, nextLineIndex_);
    if (!c.lines.isEmpty() && y + h > size.height()) break;
    QTextLine line = p.layout->lineAt(nextLineIndex_);
    // A 14 high line raised to 20 is placed 6 lower.
    const double raised = std::max(0.0, h - line.height());
    const QPointF position(line.lineNumber() == 0 ? style_.firstLineHeadIndent : 0, y + raised);
    c.lines.append({nextParagraph_, nextLineIndex_, position});
    y += h + style_.lineSpacing;
    const bool lastLine = nextLineIndex_ + 1 >= p.lineCount;
    nextCharacter_ = p.start + (lastLine ? p.length : line.textStart() + line.textLength());
    if (lastLine) {
      // For "ab\ncd" the first line moves this from 2 to 3, past the break; the second stops at 5,
      // the text's end.
      if (nextCharacter_ < text_.size()) ++nextCharacter_;  // the line break
      ++nextParagraph_;
      nextLineIndex_ = 0;
    } else {
      ++nextLineIndex_;
    }
  }
  c.range.length = nextCharacter_ - c.range.location;
  containers_.push_back(std::move(c));
  return int(containers_.size()) - 1;
}

QSizeF TextPageLayout::containerSize(int index) const {
  return index >= 0 && index < int(containers_.size()) ? containers_.at(index).size : QSizeF();
}

TextPageLayout::Range TextPageLayout::glyphRangeForTextContainer(int index) const {
  return index >= 0 && index < int(containers_.size()) ? containers_.at(index).range : Range{};
}

QList<TextPageLayout::ShownLine> TextPageLayout::shownLines(int index) const {
  QList<ShownLine> shown;
  if (index < 0 || index >= int(containers_.size())) return shown;
  for (const PlacedLine &placed : containers_.at(index).lines) {
    const Paragraph &p = paragraphs_.at(placed.paragraph);
    const QTextLine line = p.layout->lineAt(placed.line);
    shown.append({Range{p.start + line.textStart(), line.textLength()},
                  QRectF(placed.position, QSizeF(line.naturalTextWidth(), line.height()))});
  }
  return shown;
}

// QTextLine::draw adds the line's own position to the point it is given, so that position is
// subtracted to avoid counting the indent twice.
void TextPageLayout::drawTextContainer(QPainter *painter, int index, const QPointF &origin) const {
  if (index < 0 || index >= int(containers_.size())) return;
  for (const PlacedLine &placed : containers_.at(index).lines) {
    const QTextLine line = paragraphs_.at(placed.paragraph).layout->lineAt(placed.line);
    // Lines keep the paragraph's own positions; draw each where its page put it.
    line.draw(painter, origin + placed.position - line.position());
  }
}

// The layout must not be null, as text() and painting use it unchecked. An index with no container
// gives an empty text and paints no lines.
TextPageView::TextPageView(std::shared_ptr<const TextPageLayout> layout, int container, QWidget *parent)
    : QWidget(parent), layout_(std::move(layout)), container_(container) {
  setAttribute(Qt::WA_TranslucentBackground);
}

QString TextPageView::text() const {
  const TextPageLayout::Range r = range();
  return layout_->text().mid(r.location, r.length);
}

void TextPageView::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  layout_->drawTextContainer(&painter, container_, QPointF(0, 0));
}

}  // namespace ui
