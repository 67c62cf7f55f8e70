// One text over a row of pages: the pages' ranges follow each other and
// together hold the text, a page holds no more lines than fit, a container
// too small for one line still moves on, and the first line of every
// paragraph starts at its indent.
#include <gtest/gtest.h>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "TextPageLayout.h"

namespace {
QFont textPageFont() {
  QFont f(QStringLiteral("WenQuanYi Micro Hei"));
  f.setPixelSize(20);
  return f;
}

QStringList textPagesOf(ui::TextPageLayout &layout, const QSizeF &size, int limit = 1000) {
  QStringList pages;
  while (!layout.reachedEnd() && pages.size() < limit) {
    const auto r = layout.glyphRangeForTextContainer(layout.addTextContainer(size));
    pages << layout.text().mid(r.location, r.length);
  }
  return pages;
}
}  // namespace

TEST(TextPageLayout, PagesFollowEachOtherAndHoldTheWholeText) {
  struct Case {
    const char *name;
    QString text;
  };
  QString longText;
  for (int i = 0; i < 40; ++i) longText += QStringLiteral("第%1行，白日依山尽，黄河入海流。\n\n").arg(i);
  const Case cases[] = {{"empty", ""},
                        {"one line", QStringLiteral("你好")},
                        {"breaks only", QStringLiteral("\n\n\n")},
                        {"trailing break", QStringLiteral("一\n二\n")},
                        {"many pages", longText}};
  for (const Case &c : cases) {
    ui::TextPageLayout layout(c.text, textPageFont(), ui::ParagraphStyle{8, 60, 40, Qt::AlignLeft});
    const QStringList pages = textPagesOf(layout, QSizeF(300, 200));
    EXPECT_EQ(pages.join(QString()), c.text) << c.name;
    EXPECT_TRUE(layout.reachedEnd()) << c.name;
    int at = 0;
    for (int i = 0; i < layout.numberOfTextContainers(); ++i) {
      EXPECT_EQ(layout.glyphRangeForTextContainer(i).location, at) << c.name << " page " << i;
      at = layout.glyphRangeForTextContainer(i).end();
    }
  }
}

TEST(TextPageLayout, APageHoldsTheLinesThatFitAndTheIndentStartsEachParagraph) {
  const QFont font = textPageFont();
  // Ten one-line paragraphs; each line is its height plus the spacing.
  QStringList lines;
  for (int i = 0; i < 10; ++i) lines << QStringLiteral("行%1").arg(i);
  ui::TextPageLayout layout(lines.join('\n'), font, ui::ParagraphStyle{8, 0, 40, Qt::AlignLeft});
  const double lineHeight = QFontMetricsF(font).lineSpacing();
  // Room for three lines and their spacing, not for a fourth line.
  const QStringList pages = textPagesOf(layout, QSizeF(300, 3 * (lineHeight + 8) + lineHeight - 1));
  ASSERT_EQ(pages.size(), 4);
  EXPECT_EQ(pages.at(0), "行0\n行1\n行2\n");
  EXPECT_EQ(pages.at(3), "行9");
  // A page too small for any line still takes one.
  ui::TextPageLayout tiny(QStringLiteral("一\n二"), font, ui::ParagraphStyle{});
  EXPECT_EQ(textPagesOf(tiny, QSizeF(300, 1)), (QStringList{"一\n", "二"}));

  // The indent: a paragraph's first line is drawn 40 points in.
  ui::TextPageLayout indented(QStringLiteral("一"), font, ui::ParagraphStyle{0, 0, 40, Qt::AlignLeft});
  indented.addTextContainer(QSizeF(300, 100));
  QImage img(300, 100, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  painter.setPen(Qt::black);
  indented.drawTextContainer(&painter, 0, QPointF(0, 0));
  painter.end();
  int left = -1;
  for (int x = 0; x < img.width() && left < 0; ++x)
    for (int y = 0; y < img.height(); ++y)
      if (qGray(img.pixel(x, y)) < 128) {
        left = x;
        break;
      }
  EXPECT_GE(left, 40);
  EXPECT_LT(left, 50);
}

// Lines at a fixed pitch (the letter on ruled paper): a line's height is its
// own bounded by the style's minimum and maximum, and a line raised to the
// minimum has its text at the bottom of that height; one cut to the maximum
// keeps its text at the top. The boxes the pages draw say where.
TEST(TextPageLayout, ALinesBoundsSetThePitchAndARaisedLineStandsAtItsBottom) {
  const QFont font = textPageFont();
  ui::TextPageLayout probe(QStringLiteral("一"), font, ui::ParagraphStyle{});
  probe.addTextContainer(QSizeF(300, 100));
  const double h = probe.shownLines(0).at(0).box.height();
  ASSERT_GT(h, 10);
  struct Case {
    const char *name;
    double minimum, maximum;
    double pitch;       // from one line's top to the next one's, spacing 8 included
    double textOffset;  // the text's top below its line's top
  };
  const Case cases[] = {
      {"no bounds", 0, 0, h + 8, 0},
      {"a minimum below the line", h - 5, 0, h + 8, 0},
      {"raised to a minimum", h + 20.5, 0, h + 28.5, 20.5},
      {"raised and bounded alike", h + 20.5, h + 20.5, h + 28.5, 20.5},
      {"cut to a maximum", 0, h - 5, h + 3, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ui::TextPageLayout layout(QStringLiteral("一\n二\n三"), font,
                              ui::ParagraphStyle{8, c.maximum, 0, Qt::AlignLeft, c.minimum});
    layout.addTextContainer(QSizeF(300, 1000));
    const QList<ui::TextPageLayout::ShownLine> lines = layout.shownLines(0);
    ASSERT_EQ(lines.size(), 3);
    for (int k = 0; k < 3; ++k) {
      EXPECT_DOUBLE_EQ(lines.at(k).box.top(), k * c.pitch + c.textOffset) << "line " << k;
      EXPECT_DOUBLE_EQ(lines.at(k).box.height(), h) << "line " << k;
    }
  }
  // A page holds the lines whose raised height fits: three of h + 20.5 with
  // their spacing, not a fourth.
  ui::TextPageLayout raised(QStringLiteral("一\n二\n三\n四"), font, ui::ParagraphStyle{8, 0, 0, Qt::AlignLeft, h + 20.5});
  EXPECT_EQ(textPagesOf(raised, QSizeF(300, 3 * (h + 28.5) + h + 20)), (QStringList{"一\n二\n三\n", "四"}));
  // The first line is drawn where its box says: nothing above the raise.
  QImage img(300, 200, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  painter.setPen(Qt::black);
  raised.drawTextContainer(&painter, 0, QPointF(0, 0));
  painter.end();
  int top = -1;
  for (int y = 0; y < img.height() && top < 0; ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        top = y;
        break;
      }
  EXPECT_GE(top, 20) << "the raised line's text starts above its box";
  EXPECT_LT(top, 20.5 + h) << "no text drawn in the raised line's box";
}
