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
