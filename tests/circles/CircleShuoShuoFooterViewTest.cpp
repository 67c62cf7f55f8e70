// The comment bar: its layout (no emoji toggle in sight, 5 points at each
// edge), growing at most twice per editing (to a few lines), what a send hands on or refuses,
// and the text emptied at every start of editing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "CircleShuoShuoDetailAndPLViewController.h"
#include "CircleShuoShuoFooterView.h"
#include "Keyboard.h"
#include "OverlayHud.h"
#include "Screen.h"
#include "WindowFixture.h"

namespace {

struct CircleFooterSpy : CircleShuoShuoFooterViewDelegate {
  QStringList sent;
  int emojiPresses = 0;
  void sendBtnPressedWithString(const QString &text) override { sent << text; }
  void emojiBtnPressed() override { ++emojiPresses; }
};

class CircleShuoShuoFooterViewTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    bar = new CircleShuoShuoFooterView(QRect(0, 400, int(ui::Screen::width()), 40), root->view());
    bar->setDelegate(&spy);
    bar->show();
  }
  void TearDown() override {
    if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
    WindowFixture::TearDown();
  }
  QStringList hints() {
    QStringList out;
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get()))
      if (hud->isVisible()) out << hud->caption();
    return out;
  }
  void beginEditing() {
    bar->PLTF()->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
  }
  // As the member types: at the cursor, one change at a time.
  void type(const QString &text) { bar->PLTF()->insertPlainText(text); }
  void endEditing() {
    bar->PLTF()->clearFocus();
    QCoreApplication::processEvents();
  }

  CircleFooterSpy spy;
  CircleShuoShuoFooterView *bar = nullptr;
};

TEST_F(CircleShuoShuoFooterViewTest, LaysOutWithoutAnEmojiToggle) {
  const double s = ui::Screen::width() / 320.0;
  EXPECT_EQ(bar->PLTF()->toPlainText(), "评论楼主");
  EXPECT_TRUE(bar->placeHolder().isNull());
  EXPECT_EQ(bar->times(), 0);
  EXPECT_EQ(bar->emojiBtn()->size(), QSize(0, 0));
  EXPECT_EQ(bar->emojiBackground(), "emoji");
  EXPECT_EQ(bar->PLTF()->x(), 5);
  EXPECT_EQ(bar->PLTF()->y(), 5);
  EXPECT_NEAR(bar->sendBtn()->geometry().right() + 1, ui::Screen::width() - 5, 1.0);
  EXPECT_NEAR(bar->sendBtn()->width(), 40 * s, 1.0);
  EXPECT_NEAR(bar->sendBtn()->height(), 14 * s + 10, 1.0);
  EXPECT_EQ(bar->sendBtn()->text(), "发送");
  EXPECT_NEAR(bar->PLTF()->height(), bar->textViewHeight() + 10, 1.0);
  // The centre of the send button is the centre of a bar of the text's height.
  EXPECT_NEAR(bar->sendBtn()->geometry().center().y(), (bar->textViewHeight() + 20) / 2, 1.0);
  // Nothing to tap where the toggle would be; the toggle is reached by code.
  bar->emojiBtnPressed();
  EXPECT_EQ(spy.emojiPresses, 1);
}

TEST_F(CircleShuoShuoFooterViewTest, SendHandsOnTextOrRefusesTheHint) {
  // Before any hint was set, the starting text comes through as text.
  QTest::mouseClick(bar->sendBtn(), Qt::LeftButton);
  EXPECT_EQ(spy.sent, QStringList{"评论楼主"});

  bar->setPlaceHolder("回复楼主");
  QTest::mouseClick(bar->sendBtn(), Qt::LeftButton);
  EXPECT_EQ(spy.sent.size(), 1) << "the hint is not a comment";
  EXPECT_TRUE(hints().contains("说点什么吧！"));

  // Editing empties the text: an empty text goes to the delegate unchanged.
  beginEditing();
  EXPECT_EQ(bar->PLTF()->toPlainText(), "");
  QTest::mouseClick(bar->sendBtn(), Qt::LeftButton);
  EXPECT_EQ(spy.sent.value(1), "");
  type(" 好 ");
  QTest::mouseClick(bar->sendBtn(), Qt::LeftButton);
  EXPECT_EQ(spy.sent.value(2), " 好 ") << "the bar neither trims nor clears";
  EXPECT_EQ(bar->PLTF()->toPlainText(), " 好 ");

  // Typed text is replaced by a new hint; coming back to typed text keeps it
  // (only a hint gives way when editing starts).
  bar->setPlaceHolder("回复李娜");
  EXPECT_EQ(bar->PLTF()->toPlainText(), "回复李娜");
  endEditing();
  beginEditing();
  EXPECT_EQ(bar->PLTF()->toPlainText(), "");
  type("abc");
  endEditing();
  beginEditing();
  EXPECT_EQ(bar->PLTF()->toPlainText(), "abc") << "what was typed stays";

  // Without a delegate nothing happens and nothing fails.
  bar->setDelegate(nullptr);
  type("x");
  bar->sendBtnPressed();
  bar->emojiBtnPressed();
  EXPECT_EQ(spy.sent.size(), 3);
}

TEST_F(CircleShuoShuoFooterViewTest, GrowsTwiceAtMostPerEditingKeepingItsBottom) {
  beginEditing();
  const int bottom = bar->geometry().bottom();
  const int startHeight = bar->height();
  int changes = 0, lastHeight = startHeight;
  for (int line = 0; line < 5; ++line) {
    type(QStringLiteral("第%1行的评论内容").arg(line));
    type("\n");
    if (bar->height() != lastHeight) ++changes;
    lastHeight = bar->height();
    EXPECT_NEAR(bar->geometry().bottom(), bottom, 1) << "the bar grows upwards";
  }
  EXPECT_EQ(bar->times(), 2);
  EXPECT_EQ(changes, 2);
  EXPECT_GT(bar->height(), startHeight);

  // A new editing may grow twice more (from a new comment: the bar stops
  // growing at a few lines, which the five lines above reached).
  endEditing();
  EXPECT_EQ(bar->times(), 0);
  bar->setPlaceHolder("回复李娜");
  beginEditing();
  for (int line = 0; line < 5; ++line) {
    type(QStringLiteral("又一行%1").arg(line));
    type("\n");
  }
  EXPECT_EQ(bar->times(), 2);
}

TEST_F(CircleShuoShuoFooterViewTest, ATextViewBeingDestroyedIsNoLongerTheBarsTextView) {
  beginEditing();
  for (int line = 0; line < 3 && bar->times() == 0; ++line) {
    type(QStringLiteral("第%1行").arg(line));
    type("\n");
  }
  ASSERT_EQ(bar->times(), 1);
  ASSERT_TRUE(bar->PLTF()->hasFocus());
  const QRect sendFrame = bar->sendBtn()->geometry();
  // Its focus goes while it is destroyed: the filter sees a plain widget
  // then, and must neither end the editing nor lay out what is left of it.
  delete bar->PLTF();
  EXPECT_EQ(bar->times(), 1);
  EXPECT_EQ(bar->sendBtn()->geometry(), sendFrame);
}

// The darkest point of the text view's text, 0 black to 255 white.
int darkestText(QTextEdit *text) {
  const QImage shown = text->viewport()->grab().toImage();
  int darkest = 255;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) darkest = std::min(darkest, qGray(shown.pixel(x, y)));
  return darkest;
}

TEST_F(CircleShuoShuoFooterViewTest, TheHintIsGreyAndTheTypedTextBlack) {
  CircleShuoShuoFooterView bar(QRect(0, 0, 375, 40));
  bar.show();
  EXPECT_GE(darkestText(bar.PLTF()), 100);  // "评论楼主" in grey
  bar.textViewDidBeginEditing();
  bar.PLTF()->setPlainText("typed");
  EXPECT_LT(darkestText(bar.PLTF()), 60);
  bar.setPlaceHolder("回复王芳");
  EXPECT_GE(darkestText(bar.PLTF()), 100);
}

TEST(CircleShuoShuoDetailAndPLViewControllerTest, KeepsWhatChatHandsIt) {
  CircleShuoShuoDetailAndPLViewController page;
  page.setCircleId("C88");
  page.setShuoShuoId("T123");
  page.setIsManager(true);
  EXPECT_EQ(page.circleId(), "C88");
  EXPECT_EQ(page.shuoShuoId(), "T123");
  EXPECT_TRUE(page.isManager());
}

}  // namespace
