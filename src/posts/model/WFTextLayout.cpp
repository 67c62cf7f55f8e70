/*
 * Breaks a shown text into lines in the constructor and reads those lines later for the height,
 * the hit test, the rectangles of a range and the drawing. Indexes are those of the shown text;
 * the raw text serves to find the emoticon tags. An empty shown text leaves layout_ null, so its
 * height is 0 and hits, rectangles and drawing come to nothing. WFTextView keeps one of these to
 * draw, while YMTextData builds short-lived ones to measure, so both break lines by the same
 * rules.
 */
#include "WFTextLayout.h"
#include <limits>

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include "ILRegularExpressionManager.h"
#include "NSArrayNSArray_ILExtension.h"
#include "NSStringNSString_ILExtension.h"

QFont WFTextLayout::textFont() {
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setPixelSize(kFontPixelSize);
  return font;
}

WFTextLayout::WFTextLayout(const QString &oldString, const QString &newString, const TextLinkEntries &entries,
                           double width, const QColor &linkColor)
    : width_(width) {
  // The tags of the raw text, and where each stands once they are gone.
  const QList<TextRange> tags =
      ILRegularExpressionManager::itemIndexesWithPattern(ILRegularExpressionManager::kEmotionPattern, oldString)
          .value_or(QList<TextRange>());
  emotionNames_ = NSStringNSString_ILExtension::itemsForPattern(oldString, ILRegularExpressionManager::kEmotionPattern, 1)
                      .value_or(QStringList());
  emotionRanges_ = NSArrayNSArray_ILExtension::offsetRangesInArrayBy(tags, 0);
  // The tag names and ranges are taken before this return, so a text made of tags alone still
  // reports them.
  if (newString.isEmpty()) return;

  // A line separator breaks the line as "\n" would and keeps every index.
  QString shown = newString;
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
  layout_ = std::make_unique<QTextLayout>(shown, textFont());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAnywhere);
  option.setUseDesignMetrics(true);
  layout_->setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  for (const TextLinkEntry &e : entries) {
    // Both ends are held inside the text: in a text of 8, an entry {5, 10} colours 5 to 8, and one
    // that starts past the end comes out empty and is skipped.
    const qint64 start = qBound<qint64>(0, e.range.location, shown.size());
    const qint64 end = qBound<qint64>(start, e.range.location + e.range.length, shown.size());
    if (end <= start) continue;
    QTextLayout::FormatRange f;
    f.start = int(start);
    f.length = int(end - start);
    f.format.setForeground(linkColor);
    formats << f;
  }
  layout_->setFormats(formats);
  layout_->beginLayout();
  for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
    line.setLineWidth(qMax(1.0, width));
    line.setPosition(QPointF(0, kLinePitch * lineCount_ + kFirstBaseline - line.ascent()));
    ++lineCount_;
    if (lineCount_ == kFoldLines) limitCharIndex_ = line.textStart() + line.textLength();
  }
  layout_->endLayout();
}

// Defined here because the header only declares QTextLayout, and unique_ptr needs the whole type
// to delete it.
WFTextLayout::~WFTextLayout() = default;

double WFTextLayout::measureHeight(const QString &oldString, const QString &newString, const TextLinkEntries &entries,
                                   double width, bool fold) {
  return WFTextLayout(oldString, newString, entries, width).height(fold);
}

double WFTextLayout::height(bool fold) const {
  const int lines = fold ? qMin(lineCount_, kFoldLines) : lineCount_;
  return kLinePitch * lines;
}

std::optional<qint64> WFTextLayout::indexAt(const QPointF &point) const {
  if (!layout_) return std::nullopt;
  for (int i = 0; i < lineCount_; ++i) {
    const QTextLine line = layout_->lineAt(i);
    const QRectF box(0, kLinePitch * i, line.naturalTextWidth(), line.ascent() + line.descent());
    // This gives the nearest boundary between characters, so a point on the right half of a
    // character yields the index after it, up to the line's end.
    if (box.contains(point)) return line.xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
  }
  return std::nullopt;
}

QList<QRectF> WFTextLayout::rectsForRange(const TextRange &range) const {
  QList<QRectF> rects;
  if (!layout_) return rects;
  for (int i = 0; i < lineCount_; ++i) {
    const QTextLine line = layout_->lineAt(i);
    const TextRange shared = rangeIntersection({line.textStart(), line.textLength()}, range);
    // Only lines that share characters with the range.
    if (shared.length <= 0) continue;
    // A range over a line break gives one rectangle per line: with lines {0, 8} and {8, 8}, the
    // range {3, 10} is shared as {3, 5} and {8, 5}.
    const qint64 start = shared.location, end = shared.location + shared.length;
    const double x0 = line.cursorToX(int(start));
    const double x1 = line.cursorToX(int(end));
    rects << QRectF(x0, kLinePitch * i, x1 - x0, line.ascent() + line.descent() + 2);
  }
  return rects;
}

TextRange WFTextLayout::rangeIntersection(const TextRange &first, const TextRange &second) {
  // A range read from a stored text may end past 2^63: its end stops there.
  const auto endOf = [](const TextRange &r) {
    qint64 end = 0;
    return qAddOverflow(r.location, r.length, &end) ? (r.length > 0 ? std::numeric_limits<qint64>::max()
                                                                    : std::numeric_limits<qint64>::min())
                                                    : end;
  };
  const qint64 start = qMax(first.location, second.location);
  const qint64 end = qMin(endOf(first), endOf(second));
  // {0, 5} and {3, 10} share {3, 2}; ranges that don't meet give length 0 at the later of the two
  // starts.
  return end > start ? TextRange{start, end - start} : TextRange{start, 0};
}

void WFTextLayout::draw(QPainter *painter) const {
  if (!layout_) return;
  painter->setPen(Qt::black);
  layout_->draw(painter, QPointF(0, 0));
}
