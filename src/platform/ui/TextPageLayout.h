#pragma once
// One text laid out over a row of equal pages: one storage, one layout pass,
// one container per page, added until a container reaches the end of the
// text. Each paragraph (a piece between line breaks) is laid out once, when
// the first container that needs it is filled; containers only place its
// lines. Line breaks follow Qt's text layout (Chinese breaks between any two
// characters; there is no hyphenation).
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>

class QPainter;
class QTextLayout;

namespace ui {

struct ParagraphStyle {
  double lineSpacing = 0;           // added below every line
  double maximumLineHeight = 0;     // 0: no limit
  double firstLineHeadIndent = 0;   // the first line of every paragraph
  Qt::Alignment alignment = Qt::AlignLeft;
  // 0: none. A line raised to it has its text at the bottom (the room goes
  // above), so lines at a fixed pitch stand on rules drawn at that pitch.
  double minimumLineHeight = 0;
};

class TextPageLayout {
 public:
  struct Range {
    int location = 0;
    int length = 0;
    int end() const { return location + length; }
  };

  TextPageLayout(const QString &text, const QFont &font, const ParagraphStyle &style);
  ~TextPageLayout();
  TextPageLayout(const TextPageLayout &) = delete;
  TextPageLayout &operator=(const TextPageLayout &) = delete;

  const QString &text() const { return text_; }
  const QFont &font() const { return font_; }

  // Fills a new container of `size` with the lines that follow the last
  // container's; returns its index. A line taller than an empty container
  // still goes in, so every container moves on.
  int addTextContainer(const QSizeF &size);
  int numberOfTextContainers() const { return int(containers_.size()); }
  QSizeF containerSize(int index) const;
  // The characters a container holds; the line breaks between paragraphs
  // belong to the line they end.
  Range glyphRangeForTextContainer(int index) const;
  // Every character is in some container.
  bool reachedEnd() const;
  // Paragraph layouts made so far (each is made once).
  int laidOutParagraphs() const { return int(paragraphs_.size()); }

  // A line as a container draws it: its characters, and the box its text
  // takes in the container (from where the line starts to the end of its
  // last character that is not a trailing space; one line high).
  struct ShownLine {
    Range range;
    QRectF box;
  };
  QList<ShownLine> shownLines(int index) const;

  // Draws a container's lines with its top left at origin.
  void drawTextContainer(QPainter *painter, int index, const QPointF &origin) const;

 private:
  struct Paragraph {
    int start = 0;   // in text_
    int length = 0;  // without its line break
    std::unique_ptr<QTextLayout> layout;
    int lineCount = 0;
  };
  struct PlacedLine {
    int paragraph = 0;
    int line = 0;
    QPointF position;  // the top left of the line's text
  };
  struct Container {
    QSizeF size;
    QList<PlacedLine> lines;
    Range range;
  };
  bool nextLine(int *paragraph, int *line);
  void layOutParagraph(double width);
  double lineHeight(int paragraph, int line) const;

  QString text_;
  QFont font_;
  ParagraphStyle style_;
  std::vector<Paragraph> paragraphs_;
  std::vector<Container> containers_;
  int nextParagraph_ = 0;  // the paragraph of the next line to place
  int nextLineIndex_ = 0;  // its line
  int nextCharacter_ = 0;  // the first character not yet placed
};

// One page of a shared layout, drawn in its own widget.
class TextPageView : public QWidget {
 public:
  TextPageView(std::shared_ptr<const TextPageLayout> layout, int container, QWidget *parent = nullptr);
  int textContainer() const { return container_; }
  TextPageLayout::Range range() const { return layout_->glyphRangeForTextContainer(container_); }
  // The text it shows.
  QString text() const;
  const TextPageLayout *layout() const { return layout_.get(); }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  std::shared_ptr<const TextPageLayout> layout_;
  int container_;
};

}  // namespace ui
