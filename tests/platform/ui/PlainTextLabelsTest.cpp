// Labels show text from a host as typed: markup in a name is not drawn as
// markup, whatever label shows it, unless the label asked for rich text.
#include <QLabel>

#include "PlainTextLabels.h"
#include "TableViewCell.h"
#include "UiFixture.h"

class PlainTextLabelsTest : public UiFixture {
 protected:
  // A label on the window, shown, with the text set before or after showing.
  QLabel *shownLabel(const QString &text, bool textFirst) {
    auto *label = new QLabel(root->view());
    if (textFirst) label->setText(text);
    label->show();
    if (!textFirst) label->setText(text);
    QCoreApplication::processEvents();
    return label;
  }
  // The width the text takes as plain characters, in the label's font.
  static int plainWidth(QLabel *label) { return QFontMetrics(label->font()).horizontalAdvance(label->text()); }
};

TEST_F(PlainTextLabelsTest, MarkupInTextFromAHostShowsAsTyped) {
  ASSERT_TRUE(ui::PlainTextLabels::isInstalled()) << "a window installs it";
  const QString texts[] = {QStringLiteral("<b>x</b>"), QStringLiteral("<img src=\"file:///etc/hostname\">张伟"),
                           QStringLiteral("<font color=red>李娜</font>"), QStringLiteral("<a href=\"x\">链接</a>")};
  for (const QString &text : texts) {
    for (bool textFirst : {true, false}) {
      SCOPED_TRACE(text.toStdString() + (textFirst ? " set before showing" : " set after showing"));
      QLabel *label = shownLabel(text, textFirst);
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      EXPECT_EQ(label->text(), text);
      // Drawn as characters: as wide as the whole text, tags included.
      EXPECT_GE(label->sizeHint().width(), plainWidth(label));
      delete label;
    }
  }
}

TEST_F(PlainTextLabelsTest, ALabelThatAsksForMarkupKeepsIt) {
  auto *label = new QLabel(root->view());
  label->setTextFormat(Qt::RichText);
  label->setText(QStringLiteral("<b>粗</b>"));
  label->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(label->textFormat(), Qt::RichText);
  EXPECT_LT(label->sizeHint().width(), plainWidth(label)) << "the tags are not drawn";
}

TEST_F(PlainTextLabelsTest, TheKitsOwnLabelsArePlain) {
  auto *cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Subtitle, QStringLiteral("c"), root->view());
  cell->textLabel()->setText(QStringLiteral("<b>x</b>"));
  cell->detailTextLabel()->setText(QStringLiteral("<i>y</i>"));
  EXPECT_EQ(cell->textLabel()->textFormat(), Qt::PlainText) << "plain before it is ever shown";
  EXPECT_EQ(cell->detailTextLabel()->textFormat(), Qt::PlainText);
}
