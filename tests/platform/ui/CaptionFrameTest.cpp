// A caption's frame is measured in the font its label will show. A label
// placed before it is first shown is not yet polished, and under a style
// sheet its font is settled only then.
#include <QFontMetrics>
#include <QLabel>

#include "Screen.h"
#include "UiFixture.h"

class CaptionFrameTest : public UiFixture {};

TEST_F(CaptionFrameTest, ALabelIsMeasuredInTheFontItShows) {
  struct Case {
    const char *name;
    QString sheet;      // the style sheet of the label's parent
    int codePixelSize;  // the label's font set in code, or 0
    int shownPixelSize;
  };
  const Case cases[] = {
      {"the size from a style sheet rule", QStringLiteral("QLabel { font-size: 16px; }"), 0, 16},
      {"the size set in code under a sheet without fonts", QStringLiteral("background: white;"), 8, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto *panel = new QWidget(root->view());
    panel->setStyleSheet(c.sheet);
    auto *label = new QLabel(QStringLiteral("我已阅读并同意"), panel);
    if (c.codePixelSize) {
      QFont f;
      f.setPixelSize(c.codePixelSize);
      label->setFont(f);
    }
    const QRectF design(10, 20, 40, 4);  // narrower and lower than the words
    const QRectF frame = ui::Screen::captionFrame(design, label);
    const QRectF line = ui::Screen::captionFrame(design, label, false);
    panel->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(label->font().pixelSize(), c.shownPixelSize);
    const QFontMetrics shown(label->font());
    EXPECT_EQ(frame.width(), shown.horizontalAdvance(label->text()));
    EXPECT_EQ(frame.height(), shown.height());
    EXPECT_EQ(frame.center(), design.center());
    EXPECT_EQ(line.width(), design.width()) << "without its words only the line is grown";
    EXPECT_EQ(line.height(), shown.height());
    delete panel;
  }
}
