#pragma once
// The typesetting of one status-post text on Qt's text layout: lines broken
// after any character cluster, line i with its top at 23 × i and its
// baseline 13 below that top, the clickable ranges coloured. Building one
// and asking its height is a pure function of its arguments, so a worker
// thread may measure a page of posts; drawing and hit tests are the view's.
#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "TextLinkEntry.h"
#include "TextRange.h"

class QPainter;
class QTextLayout;

class WFTextLayout {
 public:
  static constexpr double kLinePitch = 23;
  static constexpr double kFirstBaseline = 13;
  static constexpr int kFoldLines = 4;
  static constexpr int kFontPixelSize = 13;
  static QColor defaultLinkColor() { return QColor(42, 169, 254); }
  // The app's CJK face at 13 pixels, so a text measures the same on every
  // screen and every machine.
  static QFont textFont();

  // oldString is the raw text (emoticon tags included), newString the text
  // shown; entries are coloured with linkColor.
  WFTextLayout(const QString &oldString, const QString &newString, const TextLinkEntries &entries, double width,
               const QColor &linkColor = defaultLinkColor());
  ~WFTextLayout();
  WFTextLayout(const WFTextLayout &) = delete;
  WFTextLayout &operator=(const WFTextLayout &) = delete;

  // 23 × lines, at most 4 lines when folded; 0 for an empty text.
  static double measureHeight(const QString &oldString, const QString &newString, const TextLinkEntries &entries,
                              double width, bool fold);

  int lineCount() const { return lineCount_; }
  double height(bool fold) const;
  // The index where the fifth line begins; 0 for a text of fewer than 4 lines.
  qint64 limitCharIndex() const { return limitCharIndex_; }
  // The numbers of the emoticon tags of the raw text, and where the tags
  // stand in the shown text (length 0: they show nothing).
  const QStringList &emotionNames() const { return emotionNames_; }
  const QStringList &emotionRanges() const { return emotionRanges_; }
  double width() const { return width_; }

  // The string index under point, when it lies in a line's box (its
  // natural width, ascent + descent high).
  std::optional<qint64> indexAt(const QPointF &point) const;
  // Per line that shares characters with range: from the offset of its
  // first shared character to the offset of the end, ascent + descent + 2 high.
  QList<QRectF> rectsForRange(const TextRange &range) const;
  void draw(QPainter *painter) const;
  // The part two ranges share; length 0 when none.
  static TextRange rangeIntersection(const TextRange &first, const TextRange &second);

 private:
  std::unique_ptr<QTextLayout> layout_;
  int lineCount_ = 0;
  qint64 limitCharIndex_ = 0;
  double width_ = 0;
  QStringList emotionNames_;
  QStringList emotionRanges_;
};
