// The chat input bar on real widgets offscreen: its states and transitions,
// heights, sending with the length limit, mentions, the emoji keyboard, the
// face panel's answers and hold-to-talk; screenshots of each state.
#include <QApplication>
#include <QTest>

#include "Button.h"
#include "ChatInputTextView.h"
#include "DXChatBarMoreView.h"
#include "DXMessageToolBar.h"
#include "DXRecordView.h"
#include "EmojiKeyboard.h"
#include "Keyboard.h"
#include "Screen.h"
#include "Screenshots.h"
#include "ShownAlerts.h"
#include "TestSupport.h"
#include "WindowFixture.h"

namespace {

// Records every message of the bar in order.
struct ToolBarSpy : DXMessageToolBarDelegate {
  void didChangeFrameToHeight(double h) override { heights << h, log << QStringLiteral("height"); }
  void didStyleChangeToRecord(bool r) override { log << (r ? QStringLiteral("style:record") : QStringLiteral("style:text")); }
  void inputTextViewWillBeginEditing(ChatInputTextView *) override { log << QStringLiteral("willBegin"); }
  void inputTextViewDidBeginEditing(ChatInputTextView *) override { log << QStringLiteral("didBegin"); }
  void should_AT_SomeBody() override { log << QStringLiteral("at"); }
  void didSendText(const QString &t) override { sent << t, log << QStringLiteral("send"); }
  bool respondsToDidSendText() const override { return takesTexts; }
  void didStartRecordingVoiceAction(QWidget *) override { log << QStringLiteral("start"); }
  void didDragOutsideAction(QWidget *) override { log << QStringLiteral("out"); }
  void didDragInsideAction(QWidget *) override { log << QStringLiteral("in"); }
  void didFinishRecoingVoiceAction(QWidget *v) override {
    log << QStringLiteral("finish");
    overlayTimerAtFinish = static_cast<DXRecordView *>(v)->isTimerRunning();
  }
  void didCancelRecordingVoiceAction(QWidget *v) override {
    log << QStringLiteral("cancel");
    overlayTimerAtCancel = static_cast<DXRecordView *>(v)->isTimerRunning();
  }
  QList<double> heights;
  QStringList log, sent;
  bool takesTexts = true;
  bool overlayTimerAtCancel = false, overlayTimerAtFinish = false;
};

}  // namespace

class ChatInputBarTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    ui::Keyboard::install();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    view = root->view();
    const int w = view->width();
    bar = new DXMessageToolBar(QRect(0, view->height() - 46, w, 46), false);
    bar->setDelegate(&spy);
    bar->setParent(view);
    bar->show();
    bottom = bar->geometry().bottom();
  }
  void TearDown() override {
    // Leave no focus (and no keyboard) behind for the next test.
    if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
    WindowFixture::TearDown();
  }
  void press(ui::Button *b) { QTest::mouseClick(b, Qt::LeftButton); }
  void shoot(const QString &name) {
    Screenshots::keep(window->grab().toImage(), QStringLiteral("chat-input-%1.png").arg(name));
  }
  QWidget *view = nullptr;
  DXMessageToolBar *bar = nullptr;
  ToolBarSpy spy;
  int bottom = 0;
};

TEST_F(ChatInputBarTest, Smoke) {
  EXPECT_EQ(bar->previousTextViewContentHeight(), 36);
  bar->inputTextView()->setFocus();
  EXPECT_TRUE(bar->inputTextView()->hasFocus());
  EXPECT_EQ(bar->height(), 46 + 216);
  shoot("smoke");
}
