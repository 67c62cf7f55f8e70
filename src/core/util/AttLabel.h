#pragma once
// A multi-line label that colours parts of its text. A touch on it belongs
// to the row or view under it (a comment row answers the comment), unless it
// activates a link inside the text.
#include "TextRange.h"
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QRect>

class QMouseEvent;

class AttLabel : public QLabel {
  Q_OBJECT
 public:
  // One coloured span of the shown text; spans never overlap.
  struct ColorSpan {
    qint64 location = 0;
    qint64 length = 0;
    QColor color;
  };

  explicit AttLabel(QWidget *parent = nullptr);
  // Placed at `frame`, any number of lines.
  explicit AttLabel(const QRect &frame, QWidget *parent = nullptr);

  // The whole text in `font`, `range` in `color`.
  void setAttString(const QString &text, const QFont &font, const QColor &color, const TextRange &range);
  // Reply lines: blue on the 4 characters from each mark, grey on the 2
  // characters after the marker (or after the name when there is no mark),
  // then `color` on `range`; later colours win. The background colour is
  // accepted and not applied.
  void setAttString(const QString &text, const QFont &font, const QColor &color, const TextRange &range,
                    const QColor &backgroundColor, const QList<qint64> &marks);
  // The whole text in `font`, each range in its colour; later ranges win.
  void setColouredString(const QString &text, const QFont &font, const QList<std::pair<TextRange, QColor>> &colours);

  // What the label shows: the plain text and its coloured spans.
  QString attString() const { return plain_; }
  QList<ColorSpan> colorSpans() const { return spans_; }

  QLabel *attLabel() const { return attLabel_; }
  void setAttLabel(QLabel *label) { attLabel_ = label; }

  static QColor markColor();  // RGB(30, 133, 180)
  static QColor greyColor();

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  // Applies (range, colour) pairs in order, clipped to the text.
  void show(const QString &text, const QList<std::pair<TextRange, QColor>> &colours);

  QString plain_;
  QList<ColorSpan> spans_;
  QPointer<QLabel> attLabel_;
  QString hoveredLink_;
  bool linkPressed_ = false;
};
