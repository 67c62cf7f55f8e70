// The chat input bar on real widgets offscreen: its states and transitions,
// heights, sending with the length limit, mentions, the emoji keyboard, the
// face panel's answers and hold-to-talk; screenshots of each state.
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "Button.h"
#include "ChatInputTextView.h"
#include "DXChatBarMoreView.h"
#include "DXMessageToolBar.h"
#include "DXRecordView.h"
#include "EMTextView.h"
#include "Emoji.h"
#include "EmojiKeyboard.h"
#include "ImageNamed.h"
#include "Keyboard.h"
#include "NotificationCenter.h"
#include "Screen.h"
#include "Screenshots.h"
#include "ShownAlerts.h"
#include "TestSupport.h"
#include "WindowFixture.h"

// A namespace of its own: the test programs are built in unity batches.
namespace chat_input_bar_test {

// Records every message of the bar in order.
struct ToolBarSpy : DXMessageToolBarDelegate {
  // The height goes both into its own list and into the log as a word, so tests can check values
  // and the order among other messages separately.
  void didChangeFrameToHeight(double h) override { heights << h, log << QStringLiteral("height"); }
  void didStyleChangeToRecord(bool r) override { log << (r ? QStringLiteral("style:record") : QStringLiteral("style:text")); }
  void inputTextViewWillBeginEditing(ChatInputTextView *) override { log << QStringLiteral("willBegin"); }
  void inputTextViewDidBeginEditing(ChatInputTextView *) override { log << QStringLiteral("didBegin"); }
  void should_AT_SomeBody() override { log << QStringLiteral("at"); }
  void didSendText(const QString &t) override { sent << t, log << QStringLiteral("send"); }
  // Lets a test play a delegate that takes no texts. The bar asks this before it sends.
  bool respondsToDidSendText() const override { return takesTexts; }
  void didStartRecordingVoiceAction(QWidget *) override { log << QStringLiteral("start"); }
  void didDragOutsideAction(QWidget *) override { log << QStringLiteral("out"); }
  void didDragInsideAction(QWidget *) override { log << QStringLiteral("in"); }
  void didFinishRecoingVoiceAction(QWidget *v) override {
    log << QStringLiteral("finish");
    // The bar passes its record overlay as a plain widget. Its timer is read inside the call
    // because the overlay may be stopped right after, and the order of the two is what the
    // hold-to-talk test checks.
    overlayTimerAtFinish = static_cast<DXRecordView *>(v)->isTimerRunning();
  }
  void didCancelRecordingVoiceAction(QWidget *v) override {
    log << QStringLiteral("cancel");
    // Sampled during the call as well: on a cancel the timer is expected to be still running, the
    // opposite of a finish.
    overlayTimerAtCancel = static_cast<DXRecordView *>(v)->isTimerRunning();
  }
  QList<double> heights;
  QStringList log, sent;
  bool takesTexts = true;
  bool overlayTimerAtCancel = false, overlayTimerAtFinish = false;
};

// Puts one bar at the bottom of the root view in an active window and remembers its bottom edge.
// The bar grows upwards from there, so that edge is the fixed point of the height checks.
class ChatInputBarTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    ui::Keyboard::install();
    // Widgets get keyboard focus only in an active window, and nearly every state here depends on
    // focus, so the fixture waits for activation before it builds the bar.
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    view = root->view();
    const int w = view->width();
    bar = new DXMessageToolBar(QRect(0, view->height() - 46, w, 46), false);
    // Placing the bar in a view is what builds its controls, so the delegate is set first and
    // hears whatever the bar tells from then on.
    bar->setDelegate(&spy);
    bar->setParent(view);
    bar->show();
    // QRect::bottom() is y + height - 1. Later checks use the same call, so the missing pixel
    // cancels out.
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
  enum class Bottom { None, Keyboard, Emoji, More };
 public:
  // A snapshot of what the member can see: which toggles are lit, whether the hold-to-talk button
  // replaces the input, and what lies under the row.
  struct BarState {
    bool voice, face, more, recordShown;
    Bottom bottom;
    bool operator==(const BarState &o) const {
      return voice == o.voice && face == o.face && more == o.more && recordShown == o.recordShown &&
             bottom == o.bottom;
    }
  };
 protected:
  BarState state() const {
    Bottom b = Bottom::None;
    // A panel is looked for before the keyboard, so a panel on show wins. The null test keeps "no
    // panel up" from matching a panel pointer that is itself null.
    if (bar->activityButtomView() && bar->activityButtomView() == bar->emojiView())
      b = Bottom::Emoji;
    else if (bar->activityButtomView() && bar->activityButtomView() == bar->moreView())
      b = Bottom::More;
    else if (ui::Keyboard::isVisible())
      b = Bottom::Keyboard;
    // Uses isHidden(), the button's own flag, and not isVisible(), which also depends on every
    // parent being shown.
    return {bar->styleChangeButton()->isSelected(), bar->faceButton()->isSelected(), bar->moreButton()->isSelected(),
            !bar->recordButton()->isHidden(), b};
  }
  // The bar's look matches its state: the panel under the row, the keyboard
  // taking the focus, the bottom edge where the screen put it.
  void expectConsistent(const char *where) {
    SCOPED_TRACE(where);
    // The row may be higher than 46 when the text has several lines, so the panel's place and the
    // bar's height are measured from its real height.
    const int row = bar->toolbarView()->height();
    EXPECT_EQ(bar->geometry().bottom(), bottom);
    // Input and hold-to-talk button share one place, so exactly one of them may be hidden.
    EXPECT_EQ(bar->inputTextView()->isHidden(), !bar->recordButton()->isHidden());
    const BarState s = state();
    EXPECT_EQ(ui::Keyboard::isVisible(), s.bottom == Bottom::Keyboard);
    // Focus and keyboard must agree both ways: a panel that opens while the input keeps the focus
    // would fail here.
    EXPECT_EQ(bar->inputTextView()->hasFocus(), s.bottom == Bottom::Keyboard);
    // The desktop's keyboard takes no room: only a panel is a bottom view.
    EXPECT_EQ(bar->isShowButtomView(), s.bottom == Bottom::Emoji || s.bottom == Bottom::More);
    if (QWidget *panel = bar->activityButtomView()) {
      EXPECT_TRUE(panel->isVisible());
      EXPECT_EQ(panel->y(), row);
      // Row and panel make up the whole bar. With the 216 high emoji keyboard under a 46 high row
      // that is 262, with no gap and no overlap.
      EXPECT_EQ(bar->height(), row + panel->height());
    } else if (s.bottom == Bottom::Keyboard) {
      EXPECT_EQ(bar->height(), row) << "the desktop draws no keyboard to rise above";
    } else {
      EXPECT_EQ(bar->height(), row);
    }
    // A panel may be seen only in its own state, which catches one left showing after a switch to
    // the other.
    EXPECT_FALSE(bar->emojiView()->isVisible() && s.bottom != Bottom::Emoji);
    EXPECT_FALSE(bar->moreView()->isVisible() && s.bottom != Bottom::More);
    // The screen lays out its list by the last height it was told, so that must be the real one.
    // Before the first message there is nothing to compare.
    if (!spy.heights.isEmpty()) EXPECT_EQ(spy.heights.last(), bar->height());
  }
  void tapInput() { clickOn(bar->inputTextView()); }
  // Types into the input as the member does (the input has the focus).
  // Key by key, Chinese included (QTest's key clicks take ASCII only); a
  // line break is Shift+Return, as Return alone sends.
  void typeText(const QString &text) {
    // Going through UCS-4 gives a character outside the basic plane one key press, not two presses
    // with half a surrogate pair each.
    for (char32_t c : text.toUcs4()) {
      const QString one = QString::fromUcs4(&c, 1);
      // For ASCII the Qt key code equals the upper-case character: 'a' (0x61) becomes 'A' (0x41),
      // which is Qt::Key_A. Other characters have no key of their own here and travel only in the
      // event's text.
      const int key = c == U'\n' ? int(Qt::Key_Return) : c < 0x80 ? int(QChar(c).toUpper().unicode()) : int(Qt::Key_unknown);
      const Qt::KeyboardModifiers mods = c == U'\n' ? Qt::ShiftModifier : Qt::NoModifier;
      QKeyEvent down(QEvent::KeyPress, key, mods, one);
      QApplication::sendEvent(bar->inputTextView(), &down);
      QKeyEvent up(QEvent::KeyRelease, key, mods, one);
      QApplication::sendEvent(bar->inputTextView(), &up);
    }
  }

  QWidget *view = nullptr;
  DXMessageToolBar *bar = nullptr;
  ToolBarSpy spy;
  int bottom = 0;
};

TEST_F(ChatInputBarTest, StatesAndEveryTransition) {
  // The height passed in does not decide: the one-to-one kind sets its own, which the last check
  // of this test reads as 150.
  auto *more = new DXChatBarMoreView(QRect(0, 46, bar->width(), 80), DXChatBarMoreView::kChatOneToOne, false);
  bar->setMoreView(more);
  const BarState idle{false, false, false, false, Bottom::None};
  const BarState typing{false, false, false, false, Bottom::Keyboard};
  const BarState voice{true, false, false, true, Bottom::None};
  const BarState emoji{false, true, false, false, Bottom::Emoji};
  const BarState morePanel{false, false, true, false, Bottom::More};
  // Wraps a tap so that the table can hold it and run it later, after go() has set up the starting
  // state.
  auto toggle = [this](ui::Button *b) { return [this, b] { clickOn(b); }; };
  // endEditing() puts away a panel or the keyboard but does not leave voice style. That takes a
  // tap on the style button, which brings the keyboard up, so a second endEditing() is needed to
  // reach idle. Idle itself matches none of the conditions below and stays as it is.
  auto go = [&](const BarState &s) {
    // From idle into each state by the member's own taps.
    bar->endEditing(true);
    if (bar->styleChangeButton()->isSelected()) clickOn(bar->styleChangeButton());
    bar->endEditing(true);
    if (s == typing) tapInput();
    if (s == voice) clickOn(bar->styleChangeButton());
    if (s == emoji) clickOn(bar->faceButton());
    if (s == morePanel) clickOn(bar->moreButton());
  };
  struct Step {
    const char *name;
    BarState from;
    std::function<void()> action;
    BarState to;
  };
  // Tapping the input is left out for voice style, where the input is hidden. The last row gives
  // the input focus without a click, so the panel must also yield to a keyboard that rises by
  // itself.
  const std::vector<Step> table{
      {"idle: tap input", idle, [this] { tapInput(); }, typing},
      {"idle: voice", idle, toggle(bar->styleChangeButton()), voice},
      {"idle: emoji", idle, toggle(bar->faceButton()), emoji},
      {"idle: more", idle, toggle(bar->moreButton()), morePanel},
      {"typing: voice", typing, toggle(bar->styleChangeButton()), voice},
      {"typing: emoji", typing, toggle(bar->faceButton()), emoji},
      {"typing: more", typing, toggle(bar->moreButton()), morePanel},
      {"typing: endEditing", typing, [this] { bar->endEditing(true); }, idle},
      {"voice: voice again", voice, toggle(bar->styleChangeButton()), typing},
      {"voice: emoji", voice, toggle(bar->faceButton()), emoji},
      {"voice: more", voice, toggle(bar->moreButton()), morePanel},
      {"emoji: emoji again", emoji, toggle(bar->faceButton()), typing},
      {"emoji: tap input", emoji, [this] { tapInput(); }, typing},
      {"emoji: voice", emoji, toggle(bar->styleChangeButton()), voice},
      {"emoji: more", emoji, toggle(bar->moreButton()), morePanel},
      {"emoji: endEditing", emoji, [this] { bar->endEditing(true); }, idle},
      {"more: more again", morePanel, toggle(bar->moreButton()), typing},
      {"more: tap input", morePanel, [this] { tapInput(); }, typing},
      {"more: voice", morePanel, toggle(bar->styleChangeButton()), voice},
      {"more: emoji", morePanel, toggle(bar->faceButton()), emoji},
      {"more: endEditing", morePanel, [this] { bar->endEditing(true); }, idle},
      {"more: rising keyboard", morePanel, [this] { bar->inputTextView()->setFocus(); }, typing},
  };
  for (const Step &step : table) {
    SCOPED_TRACE(step.name);
    go(step.from);
    // Fatal, since a step that starts from the wrong state would say nothing about the transition
    // it is named after.
    ASSERT_TRUE(state() == step.from);
    expectConsistent("before");
    // Taken after go(), so heights told while preparing the state do not count for the step.
    const int heard = int(spy.heights.size());
    const int before = bar->height();
    step.action();
    EXPECT_TRUE(state() == step.to);
    expectConsistent("after");
    // Works one way only. Idle to emoji goes from 46 to 262 and must be told, while idle to typing
    // stays at 46 and may pass in silence.
    if (bar->height() != before) EXPECT_GT(spy.heights.size(), heard) << "a new height is told";
  }
  // The more panel of a one-to-one chat is 150 high under the row.
  go(morePanel);
  EXPECT_EQ(bar->height(), 46 + 150);
}

TEST_F(ChatInputBarTest, StyleToggleTellsTheDelegateAndDiscardsTheText) {
  tapInput();
  typeText(QStringLiteral("草稿"));
  // Cleared after typing, so the focus messages found further down must come from the taps on the
  // style button and not from the first tap on the input.
  spy.log.clear();
  clickOn(bar->styleChangeButton());
  // The draft is dropped on the way into voice style, and with no text left the more button takes
  // the send button's place again.
  EXPECT_EQ(bar->inputTextView()->text(), QString());
  EXPECT_TRUE(bar->moreButton()->isVisible());
  EXPECT_FALSE(bar->sendButton()->isVisible());
  EXPECT_EQ(spy.log.last(), "style:record");
  clickOn(bar->styleChangeButton());
  EXPECT_EQ(spy.log.filter(QStringLiteral("style:")), QStringList({"style:record", "style:text"}));
  EXPECT_TRUE(spy.log.contains("willBegin") && spy.log.contains("didBegin"));
  // The log is in the order of the calls, so comparing first positions shows which was told first.
  EXPECT_LT(spy.log.indexOf("willBegin"), spy.log.indexOf("didBegin"));
}

TEST_F(ChatInputBarTest, HeightsGrowFromOneToThreeLinesAndBack) {
  EXPECT_EQ(DXMessageToolBar::defaultHeight(), 46);
  EXPECT_EQ(bar->previousTextViewContentHeight(), 36);
  EXPECT_EQ(bar->maxTextInputViewHeight(), 72);
  bar->endEditing(true);
  tapInput();
  // What lies under the row while typing. It must stay the same as lines are added: growing text
  // may move only the top of the bar.
  const int withKeyboard = bar->height() - bar->toolbarView()->height();
  QList<int> rows;
  for (int line = 0; line < 6; ++line) {
    // The first line is typed without a break, so the row heights in the list start with the
    // one-line height.
    typeText(line ? QStringLiteral("\n第%1行").arg(line) : QStringLiteral("第0行"));
    rows << bar->toolbarView()->height();
    const int input = bar->inputTextView()->height();
    EXPECT_GE(input, 36);
    EXPECT_LE(input, 72);
    // The input has 5 pixels above and below it, so its range of 36 to 72 gives a row of 46 to 82.
    EXPECT_EQ(bar->toolbarView()->height(), input + 10);
    EXPECT_EQ(bar->height() - bar->toolbarView()->height(), withKeyboard);
    EXPECT_EQ(bar->geometry().bottom(), bottom);
    // One line with the desktop's keyboard is the bar's resting height: nothing to report yet.
    if (line > 0) {
      ASSERT_FALSE(spy.heights.isEmpty());
      EXPECT_EQ(spy.heights.last(), bar->height());
    }
    // The buttons stay at the row's bottom.
    EXPECT_EQ(bar->faceButton()->geometry().bottom(), bar->toolbarView()->height() - 6);
  }
  EXPECT_EQ(rows.first(), 46);
  EXPECT_GT(rows[1], 46);
  // Six lines need more than 72 pixels, so the input has stopped growing and scrolls: 72 + 10 =
  // 82.
  EXPECT_EQ(rows.last(), 82);
  // Sending brings the row back to one line.
  clickOn(bar->sendButton());
  EXPECT_EQ(bar->toolbarView()->height(), 46);
  EXPECT_EQ(bar->inputTextView()->height(), 36);
  EXPECT_EQ(spy.heights.last(), bar->height());
  // So does clearing by hand.
  typeText(QStringLiteral("a\nb\nc"));
  // Three short lines already reach the limit, the same 82 as six lines above.
  EXPECT_EQ(bar->toolbarView()->height(), 82);
  // Select all and delete by key, so the row shrinks through the input's own change handling and
  // not through setText().
  QTest::keyClick(bar->inputTextView(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(bar->inputTextView(), Qt::Key_Backspace);
  EXPECT_EQ(bar->toolbarView()->height(), 46);
  EXPECT_FALSE(bar->sendButton()->isVisible());
}

TEST_F(ChatInputBarTest, FramesBelowTheDefaultHeightAreRaised) {
  // Built without a parent on purpose: the first half checks the bar's frame before any control
  // exists.
  DXMessageToolBar low(QRect(0, 100, 320, 20), false);
  EXPECT_EQ(low.height(), 46);
  low.setFrame(QRect(0, 0, 320, 10));
  EXPECT_EQ(low.height(), 46);
  low.setFrame(QRect(0, 0, 320, 60));
  // Only heights under 46 are changed, so 60 passes through.
  EXPECT_EQ(low.height(), 60);
  low.setGeometry(0, 0, 320, 12);
  EXPECT_EQ(low.height(), 46) << "the floor holds for Qt's own setters too";
  low.resize(320, 0);
  EXPECT_EQ(low.height(), 46);
  low.setMaxTextInputViewHeight(200);
  // The limit has a limit of its own: 200 is cut to 108, while 90 is within it and kept.
  EXPECT_EQ(low.maxTextInputViewHeight(), 108);
  low.setMaxTextInputViewHeight(90);
  EXPECT_EQ(low.maxTextInputViewHeight(), 90);
  // Before it is placed the bar has built nothing; placing builds it once.
  EXPECT_EQ(low.inputTextView(), nullptr);
  QWidget screen;
  low.setParent(&screen);
  ChatInputTextView *built = low.inputTextView();
  ASSERT_NE(built, nullptr);
  // Taking the bar out and placing it again must find the controls already there. Building twice
  // would leave two inputs on top of each other and lose the text of the first.
  low.setParent(nullptr);
  low.setParent(&screen);
  EXPECT_EQ(low.inputTextView(), built);
  // The screen was declared after the bar, so it is destroyed first and would delete the bar, a
  // local variable, as its child. Taking the bar out avoids that.
  low.setParent(nullptr);
  // A parent given at creation builds at once.
  DXMessageToolBar placed(QRect(0, 0, 320, 46), false, &screen);
  EXPECT_NE(placed.inputTextView(), nullptr);
  // The input fills what the buttons leave: from 50, 320 - 148 = 172 wide, it ends at 222, which
  // is where the face button starts (320 - 98).
  EXPECT_EQ(placed.inputTextView()->geometry(), QRect(50, 5, 320 - 148, 36));
  EXPECT_EQ(placed.faceButton()->geometry(), QRect(320 - 98, 5, 36, 36));
  EXPECT_EQ(placed.moreButton()->geometry(), QRect(320 - 54, 5, 36, 36));
  // Send and more start at the same x, 266, and only one of them shows at a time. Send is 46 wide,
  // not 36, and so ends at 312 instead of 302.
  EXPECT_EQ(placed.sendButton()->geometry(), QRect(320 - 54, 5, 46, 36));
  EXPECT_EQ(placed.styleChangeButton()->geometry(), QRect(8, 5, 36, 36));
  EXPECT_EQ(placed.recordButton()->geometry(), placed.inputTextView()->geometry());
  // The parent is never shown, so isVisible() would be false for all of them. isVisibleTo() tells
  // whether a control would show together with its parent.
  EXPECT_FALSE(placed.sendButton()->isVisibleTo(&screen));
  EXPECT_FALSE(placed.recordButton()->isVisibleTo(&screen));
  EXPECT_TRUE(placed.inputTextView()->isVisibleTo(&screen));
  EXPECT_EQ(placed.inputTextView()->placeHolder(), QStringLiteral("输入新信息"));
  const QList<int> tags{placed.styleChangeButton()->tag(), placed.faceButton()->tag(), placed.moreButton()->tag(),
                        placed.sendButton()->tag()};
  EXPECT_EQ(tags, QList<int>({0, 1, 2, 66}));
}

// The limit counts UTF-16 units and not characters, as QString::size() does. The emoji case has
// 1500 characters, but its last one takes two units, 1499 + 2 = 1501, and is refused. A Chinese
// character takes one unit, so 1500 of them pass.
TEST_F(ChatInputBarTest, SendsUpTo1500UnitsAndRefusesLonger) {
  struct Case {
    const char *name;
    QString text;
    bool sent;
  };
  // U+1F600 lies outside the basic plane, so this string has a size of 2.
  const QString emojiOutsideBasicPlane = QString::fromUcs4(U"\U0001F600");
  const std::vector<Case> cases{
      {"1500 units", QString(1500, QLatin1Char('x')), true},
      {"1501 units", QString(1501, QLatin1Char('x')), false},
      {"emoji pushing 1499 to 1501", QString(1499, QLatin1Char('x')) + emojiOutsideBasicPlane, false},
      {"Chinese 1500", QString(1500, QChar(0x4E2D)), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    spy.sent.clear();
    // An alert left from a refused case would be counted again in the next one.
    ShownAlerts::dismissAll();
    bar->inputTextView()->setText(c.text);
    // The text is set by code, so the change handler is called by hand to bring the send button
    // and row height up to date.
    bar->textViewDidChange(bar->inputTextView());
    ASSERT_TRUE(bar->sendButton()->isVisible());
    clickOn(bar->sendButton());
    if (c.sent) {
      EXPECT_EQ(spy.sent, QStringList{c.text});
      EXPECT_EQ(bar->inputTextView()->text(), QString());
      EXPECT_TRUE(bar->moreButton()->isVisible());
      EXPECT_FALSE(bar->sendButton()->isVisible());
      EXPECT_TRUE(ShownAlerts::messages().isEmpty());
      EXPECT_EQ(bar->toolbarView()->height(), 46);
    } else {
      EXPECT_TRUE(spy.sent.isEmpty());
      EXPECT_EQ(ShownAlerts::messages(), QStringList{"文本太长啦"});
      // A refused text stays in the input, so the member can shorten it and send again.
      EXPECT_EQ(bar->inputTextView()->text(), c.text);
      EXPECT_TRUE(bar->sendButton()->isVisible());
    }
  }
  ShownAlerts::dismissAll();
}

TEST_F(ChatInputBarTest, ReturnSendsAndShiftReturnBreaksTheLine) {
  tapInput();
  // Hides the fixture's helper of the same name: in this test press() means the Return key and not
  // a button.
  auto press = [&](Qt::KeyboardModifiers mods) {
    QTest::keyClick(bar->inputTextView(), Qt::Key_Return, mods);
  };
  press(Qt::NoModifier);  // nothing typed: nothing to send, no line break
  EXPECT_TRUE(spy.sent.isEmpty());
  EXPECT_EQ(bar->inputTextView()->text(), QString());

  typeText(QStringLiteral("第一行"));
  press(Qt::ShiftModifier);
  typeText(QStringLiteral("第二行"));
  // The break becomes part of the text, and the later send must carry it unchanged as one message.
  EXPECT_EQ(bar->inputTextView()->text(), QStringLiteral("第一行\n第二行"));
  EXPECT_TRUE(spy.sent.isEmpty());
  EXPECT_GT(bar->toolbarView()->height(), 46);

  press(Qt::NoModifier);
  // Compares the whole list, so a message sent too early by Shift+Return would show as an extra
  // entry.
  EXPECT_EQ(spy.sent, QStringList{QStringLiteral("第一行\n第二行")});
  EXPECT_EQ(bar->inputTextView()->text(), QString());
  EXPECT_EQ(bar->toolbarView()->height(), 46);
  EXPECT_FALSE(bar->sendButton()->isVisible());
  EXPECT_TRUE(bar->moreButton()->isVisible());
  EXPECT_TRUE(bar->inputTextView()->hasFocus()) << "the member types on";

  // The keypad's Enter is Return too.
  typeText(QStringLiteral("再来"));
  // Keypad Enter has its own key code and comes with the keypad modifier. A check for "no
  // modifiers at all" would not let it send.
  QTest::keyClick(bar->inputTextView(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(spy.sent.size(), 2);
}

TEST_F(ChatInputBarTest, WithoutATextTakerSendOnlyFlipsItsState) {
  // From here the delegate says it takes no texts. The tap must then keep the text, send nothing
  // and raise no alert, and only the button's selected state changes.
  spy.takesTexts = false;
  bar->inputTextView()->setText(QStringLiteral("你好"));
  bar->textViewDidChange(bar->inputTextView());
  const bool before = bar->sendButton()->isSelected();
  clickOn(bar->sendButton());
  EXPECT_NE(bar->sendButton()->isSelected(), before);
  EXPECT_EQ(bar->inputTextView()->text(), QStringLiteral("你好"));
  EXPECT_TRUE(bar->sendButton()->isVisible());
  EXPECT_TRUE(spy.sent.isEmpty());
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
}

// A letter a-z or A-Z or a digit before "@" may be the start of a mail address, so no member
// picker is asked for. A blank, Chinese, punctuation, a full-width letter or nothing before it
// does ask. Pasted text does not ask even when it starts with "@".
TEST_F(ChatInputBarTest, MentionOnlyWhereAnAddressCannotBeTyped) {
  struct Case {
    const char *name;
    QString before;
    bool typed;  // typed "@" (else pasted `paste`)
    QString paste;
    bool asks;
  };
  const std::vector<Case> cases{
      {"empty input", QString(), true, {}, true},
      {"after a blank", QStringLiteral("hi "), true, {}, true},
      {"after Chinese", QStringLiteral("你好"), true, {}, true},
      {"after a letter", QStringLiteral("mail"), true, {}, false},
      {"after a capital", QStringLiteral("MAIL"), true, {}, false},
      {"after a digit", QStringLiteral("qq123"), true, {}, false},
      {"after a full-width letter", QStringLiteral("ａ"), true, {}, true},
      {"after punctuation", QStringLiteral("好,"), true, {}, true},
      {"pasted with other text", QString(), false, QStringLiteral("x@y"), false},
      {"pasted after a blank", QStringLiteral("hi "), false, QStringLiteral("@张三"), false},
  };
  tapInput();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bar->inputTextView()->setText(c.before);
    // Cleared after the text is set, so only the "@" typed or the paste can put "at" into the log.
    spy.log.clear();
    if (c.typed) {
      typeText(QStringLiteral("@"));
    } else {
      // The real clipboard is used, so the text reaches the input through its own paste handling
      // and not as key presses.
      QApplication::clipboard()->setText(c.paste);
      bar->inputTextView()->paste();
    }
    EXPECT_EQ(spy.log.contains("at"), c.asks);
    // Asking for a mention must not swallow the character: the text keeps its "@" in every case.
    EXPECT_EQ(bar->inputTextView()->text(), c.before + (c.typed ? QStringLiteral("@") : c.paste)) << "accepted";
  }
}

TEST_F(ChatInputBarTest, EmojiKeyboardPicksAndDeletesWholeCharacters) {
  clickOn(bar->faceButton());
  EmojiKeyboard *keys = bar->emojiView();
  ASSERT_TRUE(keys->isVisible());
  EXPECT_EQ(keys->height(), 216);
  // The first 35 keys follow the shared emoji list in its order, so key 0 and key 1 below are the
  // first two of that list.
  EXPECT_EQ(keys->emoji().mid(0, 35), Emoji::allEmoji());
  clickOn(keys->keyForEmoji(0));
  EXPECT_EQ(bar->inputTextView()->text(), QString::fromUcs4(U"\U0001F60A"));
  EXPECT_TRUE(bar->sendButton()->isVisible());
  EXPECT_FALSE(bar->moreButton()->isVisible());
  EXPECT_TRUE(state() == (BarState{false, true, false, false, Bottom::Emoji})) << "the panel stays";
  // A pick goes to the end, not to the insertion point.
  bar->inputTextView()->setText(QStringLiteral("ab"));
  // Moves the insertion point to the front. A pick that used it would give the emoji before "ab"
  // and not after.
  QTextCursor c = bar->inputTextView()->textCursor();
  c.setPosition(0);
  bar->inputTextView()->setTextCursor(c);
  clickOn(keys->keyForEmoji(1));
  EXPECT_EQ(bar->inputTextView()->text(), QStringLiteral("ab") + QString::fromUcs4(U"\U0001F603"));
  clickOn(keys->deleteKey());
  EXPECT_EQ(bar->inputTextView()->text(), QStringLiteral("ab"));
  // Three code points, two visible characters: the thumb and its skin tone are drawn as one. The
  // first delete must take both, four UTF-16 units, and leave the face whole.
  bar->inputTextView()->setText(QString::fromUcs4(U"\U0001F600\U0001F44D\U0001F3FD"));
  clickOn(keys->deleteKey());
  EXPECT_EQ(bar->inputTextView()->text(), QString::fromUcs4(U"\U0001F600")) << "emoji with its skin tone";
  clickOn(keys->deleteKey());
  EXPECT_EQ(bar->inputTextView()->text(), QString());
  EXPECT_FALSE(bar->sendButton()->isVisible());
  // On an empty input the delete key only measures again.
  const int heard = int(spy.heights.size());
  const int h = bar->height();
  clickOn(keys->deleteKey());
  EXPECT_EQ(bar->inputTextView()->text(), QString());
  EXPECT_EQ(bar->height(), h);
  EXPECT_EQ(spy.heights.size(), heard);
}

TEST_F(ChatInputBarTest, EmojiKeyboardOverTheKeyboardAndBack) {
  tapInput();
  ASSERT_TRUE(ui::Keyboard::isVisible());
  clickOn(bar->faceButton());
  EXPECT_FALSE(ui::Keyboard::isVisible());
  EXPECT_EQ(bar->activityButtomView(), bar->emojiView());
  EXPECT_EQ(bar->emojiView()->y(), bar->toolbarView()->height());
  // Row plus emoji keyboard: 46 + 216 = 262 for one line. The height told to the delegate must be
  // this sum and not that of the panel alone.
  EXPECT_EQ(bar->height(), bar->toolbarView()->height() + 216);
  EXPECT_EQ(spy.heights.last(), bar->toolbarView()->height() + 216);
  shoot("emoji");
  tapInput();
  EXPECT_TRUE(ui::Keyboard::isVisible());
  // The panel has to be given up as the bottom view and not just hidden, or the bar would go on
  // reserving its 216 pixels.
  EXPECT_EQ(bar->activityButtomView(), nullptr);
  EXPECT_FALSE(bar->emojiView()->isVisible());
  // The desktop's keyboard is not drawn: the bar goes down to its row.
  EXPECT_EQ(bar->height(), bar->toolbarView()->height());
  EXPECT_EQ(spy.heights.last(), bar->toolbarView()->height());
  EXPECT_EQ(bar->geometry().bottom(), bottom);
  // Typing and sending leave it there.
  typeText(QStringLiteral("你好"));
  // The click on the send button moves the row's content back to one line but must not bring
  // anything up below the row.
  clickOn(bar->sendButton());
  EXPECT_EQ(bar->height(), bar->toolbarView()->height());
  EXPECT_EQ(bar->geometry().bottom(), bottom);
}

TEST_F(ChatInputBarTest, FacePanelAnswersAppendDeleteAndSend) {
  struct Case {
    const char *name;
    QString before;
    QString after;
  };
  const std::vector<Case> deletes{
      {"outside the panel: the whole pair", QStringLiteral("a") + QString::fromUcs4(U"\U0001F600"), QStringLiteral("a")},
      {"a panel emoji", QStringLiteral("a") + QString::fromUcs4(U"\U0001F60A"), QStringLiteral("a")},
      {"a letter", QStringLiteral("ab"), QStringLiteral("a")},
      {"one unit", QStringLiteral("中"), QString()},
      {"empty", QString(), QString()},
  };
  for (const Case &c : deletes) {
    SCOPED_TRACE(c.name);
    bar->inputTextView()->setText(c.before);
    // The flag asks for a deletion, so the string is empty and plays no part in the result.
    bar->selectedFacialView(QString(), true);
    EXPECT_EQ(bar->inputTextView()->text(), c.after);
    // None of the expected texts holds a surrogate, so finding one means that a delete cut an
    // emoji in half.
    for (QChar ch : bar->inputTextView()->text()) EXPECT_FALSE(ch.isSurrogate());
  }
  bar->selectedFacialView(QString::fromUcs4(U"\U0001F44D"), false);
  EXPECT_EQ(bar->inputTextView()->text(), QString::fromUcs4(U"\U0001F44D"));
  EXPECT_TRUE(bar->sendButton()->isVisible());
  // The panel's own send key goes through sendFace(), which sends the text and empties the input
  // but does not swap the send and more buttons as a tap on send does.
  bar->sendFace();
  EXPECT_EQ(spy.sent, QStringList{QString::fromUcs4(U"\U0001F44D")});
  EXPECT_EQ(bar->inputTextView()->text(), QString());
  EXPECT_TRUE(bar->sendButton()->isVisible()) << "sendFace leaves the buttons as they are";
  // With the input now empty the second call must not reach the delegate, so the count stays at 1.
  bar->sendFace();
  EXPECT_EQ(spy.sent.size(), 1) << "nothing to send";
}

// The chat screen's part in a recording: it shows the overlay on its own view.
struct OverlayPlacingSpy : ToolBarSpy {
  QWidget *screen = nullptr;
  void didStartRecordingVoiceAction(QWidget *v) override {
    // The base logs the start first, so the order in the log is the same as with the plain spy.
    ToolBarSpy::didStartRecordingVoiceAction(v);
    v->setParent(screen);
    // QWidget::setParent() leaves a widget hidden, so the overlay has to be shown again after the
    // move.
    v->show();
  }
};

// Sends the event straight to the button, which then gets moves far outside its own rectangle, as
// it would while the mouse is held down on it. The held buttons are those after the event, so a
// release passes none.
void holdToTalkMouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Follows the three ways a hold can end. Released inside, the overlay stops and then the finish is
// told. Released outside, the cancel is told while the overlay still runs. Cut short by
// cancelTouchRecord(), nothing is told. In all three the overlay ends without a parent and with
// its timer stopped, ready for the next press.
TEST_F(ChatInputBarTest, HoldToTalkEventsInTheirOrder) {
  OverlayPlacingSpy placing;
  placing.screen = view;
  bar->setDelegate(&placing);
  clickOn(bar->styleChangeButton());
  ui::Button *hold = bar->recordButton();
  ASSERT_TRUE(hold->isVisible());
  auto *overlay = qobject_cast<DXRecordView *>(bar->recordView());
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->geometry(), QRect(90, 130, 140, 140));
  const QPoint inside = hold->rect().center();
  // 60 pixels above the button's top edge at the same x, so only the upward slide differs from the
  // inside point.
  const QPoint outside(inside.x(), -60);

  // The switch into voice style has logged messages of its own, which must not mix with those of
  // the hold.
  placing.log.clear();
  holdToTalkMouse(hold, QEvent::MouseButtonPress, inside, Qt::LeftButton);
  EXPECT_EQ(hold->currentTitle(), QStringLiteral("松开发送"));
  // The delegate has moved the overlay onto the screen's view, so the press must reach the
  // delegate and not only the button.
  EXPECT_EQ(overlay->parentWidget(), view);
  EXPECT_TRUE(overlay->isTimerRunning());
  holdToTalkMouse(hold, QEvent::MouseMove, outside, Qt::LeftButton);
  EXPECT_EQ(overlay->textLabel()->text(), DXRecordView::kReleaseText);
  EXPECT_TRUE(overlay->isTextOnRed());
  shoot("record-outside");
  holdToTalkMouse(hold, QEvent::MouseMove, inside, Qt::LeftButton);
  EXPECT_EQ(overlay->textLabel()->text(), DXRecordView::kSlideUpText);
  EXPECT_FALSE(overlay->isTextOnRed());
  shoot("record");
  holdToTalkMouse(hold, QEvent::MouseButtonRelease, inside, Qt::NoButton);
  // One entry per crossing: a move that stays on the same side would add nothing, and the finish
  // comes last.
  EXPECT_EQ(placing.log, QStringList({"start", "out", "in", "finish"}));
  EXPECT_FALSE(placing.overlayTimerAtFinish) << "the overlay stops before the finish is told";
  EXPECT_FALSE(overlay->isTimerRunning());
  // With no parent the overlay no longer shows on the screen and belongs to no view that could
  // delete it.
  EXPECT_EQ(overlay->parentWidget(), nullptr);
  EXPECT_EQ(hold->currentTitle(), QStringLiteral("按住说话"));

  placing.log.clear();
  holdToTalkMouse(hold, QEvent::MouseButtonPress, inside, Qt::LeftButton);
  // The hold before ended inside, but the one after the next slide ends outside with the other
  // text up, so every press sets the text anew.
  EXPECT_EQ(overlay->textLabel()->text(), DXRecordView::kSlideUpText) << "a new press starts clean";
  holdToTalkMouse(hold, QEvent::MouseMove, outside, Qt::LeftButton);
  holdToTalkMouse(hold, QEvent::MouseButtonRelease, outside, Qt::NoButton);
  EXPECT_EQ(placing.log, QStringList({"start", "out", "cancel"}));
  EXPECT_TRUE(placing.overlayTimerAtCancel) << "the cancel is told before the overlay stops";
  EXPECT_FALSE(overlay->isTimerRunning());
  EXPECT_EQ(overlay->parentWidget(), nullptr);

  // An interrupted recorder: the overlay stops and goes, the delegate hears nothing.
  placing.log.clear();
  holdToTalkMouse(hold, QEvent::MouseButtonPress, inside, Qt::LeftButton);
  // Called between press and release, with no mouse event: this is the way out when the recording
  // ends by itself.
  bar->cancelTouchRecord();
  EXPECT_FALSE(overlay->isTimerRunning());
  EXPECT_EQ(overlay->parentWidget(), nullptr);
  EXPECT_EQ(placing.log, QStringList({"start"}));
  // The local spy dies when this function returns, while the bar lives until teardown, so the bar
  // is given the fixture's spy back.
  bar->setDelegate(&spy);
}

// Levels above 0 are cut into steps of 0.05, each including its upper end: 0.05 still gives
// picture 2 and 0.0500001 gives 3. In general it is the level divided by 0.05, rounded up, plus 1,
// so 0.3 gives 6 + 1 = 7. Zero and below give 1. Level 1 would come to 21 and is held at 20, the
// last picture.
TEST_F(ChatInputBarTest, RecordOverlayLevelPictures) {
  struct Case {
    double level;
    const char *picture;
  };
  const std::vector<Case> cases{
      {-1, "VoiceSearchFeedback001"},   {0, "VoiceSearchFeedback001"},      {1e-9, "VoiceSearchFeedback002"},
      {0.05, "VoiceSearchFeedback002"}, {0.0500001, "VoiceSearchFeedback003"}, {0.1, "VoiceSearchFeedback003"},
      {0.15, "VoiceSearchFeedback004"}, {0.3, "VoiceSearchFeedback007"},    {0.85, "VoiceSearchFeedback018"},
      {0.9, "VoiceSearchFeedback019"},  {0.9000001, "VoiceSearchFeedback020"}, {1, "VoiceSearchFeedback020"},
  };
  for (const Case &c : cases) EXPECT_EQ(DXRecordView::voiceImageNameForLevel(c.level), c.picture) << c.level;
  // The number is padded to three digits, 7 becoming "007", and each of the 20 pictures must load,
  // so a name the level function can give has a file behind it.
  for (int k = 1; k <= 20; ++k)
    EXPECT_FALSE(ui::Image::named(QStringLiteral("VoiceSearchFeedback%1").arg(k, 3, 10, QLatin1Char('0'))).isNull());

  // The level timer runs on the app clock every 0.05 seconds while held;
  // without a recording the meter reads silence.
  DXRecordView overlay(QRect(90, 130, 140, 140));
  overlay.recordButtonTouchDown();
  EXPECT_TRUE(overlay.isTimerRunning());
  // Other timers may be pending on the same clock, so the end of the level timer is proved by the
  // count falling by exactly one.
  const int pending = clock->pendingTimers();
  EXPECT_GE(pending, 1);
  // Half a second is ten periods. The picture must stay the first one, since nothing is recorded
  // that could raise the level.
  clock->advance(0.05 * 10);
  EXPECT_EQ(overlay.voiceImageName(), "VoiceSearchFeedback001");
  EXPECT_TRUE(overlay.isTimerRunning());
  overlay.recordButtonDragOutside();
  // Lifting the finger outside stops the timer only; the text set by the slide stays until the
  // next press replaces it.
  overlay.recordButtonTouchUpOutside();
  EXPECT_FALSE(overlay.isTimerRunning());
  EXPECT_EQ(clock->pendingTimers(), pending - 1);
  EXPECT_EQ(overlay.textLabel()->text(), DXRecordView::kReleaseText) << "texts stay after the finger lifts";
}

// Each action logs a word of its own, so two buttons wired to each other's message would show as a
// swapped pair in the order.
struct MorePanelSpy : DXChatBarMoreViewDelegate {
  void moreViewPhotoAction(DXChatBarMoreView *) override { log << "photo"; }
  void moreViewLocationAction(DXChatBarMoreView *) override { log << "location"; }
  void moreViewTakePicAction(DXChatBarMoreView *) override { log << "camera"; }
  void moreViewAudioCallAction(DXChatBarMoreView *) override { log << "audioCall"; }
  void moreViewVideoCallAction(DXChatBarMoreView *) override { log << "videoCall"; }
  void moreViewYHJFAction(DXChatBarMoreView *) override { log << "yhjf"; }
  void moreViewCleanAction(DXChatBarMoreView *) override { log << "clean"; }
  QStringList log;
};

// Buttons are 50 wide in four columns with five equal gaps: at 320 a gap is (320 - 200) / 5 = 24,
// giving x = 24, 98, 172, 246, and at 375 it is 35. A group's three buttons use the same
// four-column gap and leave the last place empty. One-to-one has four buttons and then three in a
// second row.
TEST_F(ChatInputBarTest, MorePanelLayoutByWidthAndKind) {
  struct Case {
    int width, type, height;
    QList<int> firstRowX;
    int buttons;
  };
  const std::vector<Case> cases{
      {320, DXChatBarMoreView::kChatOneToOne, 150, {24, 98, 172, 246}, 7},
      {375, DXChatBarMoreView::kChatOneToOne, 150, {35, 120, 205, 290}, 7},
      {320, DXChatBarMoreView::kChatGroup, 80, {24, 98, 172}, 3},
      {375, DXChatBarMoreView::kChatGroup, 80, {35, 120, 205}, 3},
      {320, 5, 99, {24, 98, 172}, 3},  // an unknown kind keeps its height
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " kind " << c.type);
    // The 99 passed in shows who decides the height: the two known kinds replace it with 150 or
    // 80, the unknown one leaves it.
    DXChatBarMoreView panel(QRect(0, 46, c.width, 99), c.type, true);
    EXPECT_EQ(panel.height(), c.height);
    EXPECT_TRUE(panel.isYHJF());
    ASSERT_EQ(panel.buttons().size(), c.buttons);
    for (int i = 0; i < c.firstRowX.size(); ++i) {
      EXPECT_EQ(panel.buttons()[i]->x(), c.firstRowX[i]);
      EXPECT_EQ(panel.buttons()[i]->y(), 10);
      EXPECT_EQ(panel.buttons()[i]->size(), QSize(50, 50));
    }
    for (ui::Button *b : panel.buttons()) {
      QLabel *label = panel.labelForButton(b);
      ASSERT_NE(label, nullptr);
      // Designed 10 high, 5 below the button: a line of its font about
      // that frame's middle, as wide as designed or as its words need (in
      // whole pixels, rounded up).
      EXPECT_NEAR(QRectF(label->geometry()).center().y(), b->geometry().bottom() + 1 + 5 + 5, 1.0);
      EXPECT_GE(label->height(), label->fontMetrics().height());
      EXPECT_NEAR(QRectF(label->geometry()).center().x(), QRectF(b->geometry()).center().x(), 1.0);
      // These two captions are designed 90 wide, the others 50. A font that needs more room widens
      // the label, so the words are not cut off on any machine.
      const bool wide = label->text() == "阅后即焚" || label->text() == "抹除消息";
      EXPECT_EQ(label->width(),
                std::max(wide ? 90 : 50, int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())))));
    }
    if (c.type == DXChatBarMoreView::kChatOneToOne) {
      // The second row starts at 80, 5 below the end of the first row's designed captions, and
      // uses the same columns.
      EXPECT_EQ(panel.videoCallButton()->pos(), QPoint(c.firstRowX[0], 80));
      EXPECT_EQ(panel.YHJFButton()->pos(), QPoint(c.firstRowX[1], 80));
      EXPECT_EQ(panel.buttons()[6]->pos(), QPoint(c.firstRowX[2], 80));
    } else {
      // A group has no call or burn button, so code that handles both kinds has to expect null
      // from these.
      EXPECT_EQ(panel.audioCallButton(), nullptr);
      EXPECT_EQ(panel.YHJFButton(), nullptr);
    }
    // Null for every kind tried here, so a caller cannot count on this accessor giving a button.
    EXPECT_EQ(panel.videoButton(), nullptr);
  }
}

TEST_F(ChatInputBarTest, MorePanelButtonsSendTheirMessages) {
  auto *panel = new DXChatBarMoreView(QRect(0, 46, bar->width(), 80), DXChatBarMoreView::kChatOneToOne, false);
  MorePanelSpy panelSpy;
  // The spy is a local variable while the panel belongs to the bar and lives on until teardown.
  // The delegate is taken off again before the test ends.
  panel->setDelegate(&panelSpy);
  bar->setMoreView(panel);
  // The panel must be open first: clickOn() needs its buttons on screen.
  clickOn(bar->moreButton());
  QStringList captions;
  for (ui::Button *b : panel->buttons()) {
    // Caption and click are taken in one pass, so the two lists below pair up by position: the
    // first caption belongs to the first message.
    captions << panel->labelForButton(b)->text();
    clickOn(b);
  }
  EXPECT_EQ(captions, QStringList({"发送图片", "发送位置", "照片/视频", "语音通话", "视频通话", "阅后即焚", "抹除消息"}));
  EXPECT_EQ(panelSpy.log, QStringList({"photo", "location", "camera", "audioCall", "videoCall", "yhjf", "clean"}));
  // Without a delegate a press does nothing.
  panel->setDelegate(nullptr);
  clickOn(panel->photoButton());
  // Still the 7 of the loop, so the press without a delegate was dropped and did not go to the old
  // one.
  EXPECT_EQ(panelSpy.log.size(), 7);
}

TEST_F(ChatInputBarTest, ScreenshotsOfEachState) {
  shoot("idle");
  tapInput();
  typeText(QStringLiteral("今天下午三点在公司门口见面，记得带上合同和发票。"));
  shoot("typing");
  typeText(QStringLiteral("\n第二行\n第三行"));
  // Checked before the picture is kept: the long first line wraps and two more follow, so the row
  // must be at its limit of 82.
  EXPECT_EQ(bar->toolbarView()->height(), 82);
  shoot("three-lines");
  clickOn(bar->styleChangeButton());
  shoot("voice");
  clickOn(bar->styleChangeButton());
  // Leaving voice style brings the keyboard back, so it is put away to show the panel from an idle
  // bar.
  bar->endEditing(true);
  auto *one = new DXChatBarMoreView(QRect(0, 46, bar->width(), 80), DXChatBarMoreView::kChatOneToOne, false);
  // A plain widget does not paint its own background by default, and the picture would show the
  // view behind the panel.
  one->setAutoFillBackground(true);
  bar->setMoreView(one);
  clickOn(bar->moreButton());
  EXPECT_EQ(bar->height(), 46 + 150);
  shoot("more-one-to-one");
  bar->endEditing(true);
  auto *group = new DXChatBarMoreView(QRect(0, 46, bar->width(), 80), DXChatBarMoreView::kChatGroup, false);
  group->setAutoFillBackground(true);
  // The bar takes over the new panel and gives up the one before, so the earlier pointer is not
  // used past this point.
  bar->setMoreView(group);
  clickOn(bar->moreButton());
  EXPECT_EQ(bar->height(), 46 + 80);
  shoot("more-group");
}

// The hint is put into the widget's own document, so toPlainText() returns it and only text()
// tells it from real content. What separates them is the colour: in the placeholder colour the
// words are a hint, in the content colour they are text, even when they read the same.
TEST(EMTextViewTest, HintInsideTheTextArea) {
  EMTextView v(QRect(0, 0, 200, 60));
  v.setPlaceholder(QStringLiteral("说点什么"));
  EXPECT_EQ(v.toPlainText(), QStringLiteral("说点什么"));
  EXPECT_EQ(v.shownColor(), v.placeholderColor());
  EXPECT_EQ(v.text(), QString()) << "the hint is no text";
  // Begin editing empties it into the content colour; end puts the hint back.
  NotificationCenter::defaultCenter().postNotificationName(EMTextView::kDidBeginEditingNotification, &v);
  EXPECT_TRUE(v.isEditing());
  EXPECT_EQ(v.toPlainText(), QString());
  EXPECT_EQ(v.shownColor(), QColor(Qt::black));
  NotificationCenter::defaultCenter().postNotificationName(EMTextView::kDidEndEditingNotification, &v);
  EXPECT_FALSE(v.isEditing());
  EXPECT_EQ(v.toPlainText(), QStringLiteral("说点什么"));
  // Another view's notices are not its own.
  EMTextView other(QRect(0, 0, 10, 10));
  // Same notice, other sender: views listen on a shared centre, and one that did not compare the
  // sender would empty its hint whenever another starts editing.
  NotificationCenter::defaultCenter().postNotificationName(EMTextView::kDidBeginEditingNotification, &other);
  EXPECT_FALSE(v.isEditing());

  v.setText(QString());
  EXPECT_EQ(v.toPlainText(), QStringLiteral("说点什么")) << "an empty text is ignored";
  // The colour is kept for later while the hint shows. It takes effect with the next real text,
  // which is checked as blue below.
  v.setTextColor(Qt::blue);
  EXPECT_EQ(v.shownColor(), v.placeholderColor()) << "the hint keeps its colour";
  v.setText(QStringLiteral("你好"));
  EXPECT_EQ(v.text(), QStringLiteral("你好"));
  EXPECT_EQ(v.shownColor(), QColor(Qt::blue));
  // A text that reads like the hint but in the content colour is text.
  v.setText(QStringLiteral("说点什么"));
  EXPECT_EQ(v.text(), QStringLiteral("说点什么"));
  // Starting to edit empties a hint but must keep this text, though its words equal the
  // placeholder.
  NotificationCenter::defaultCenter().postNotificationName(EMTextView::kDidBeginEditingNotification, &v);
  EXPECT_EQ(v.text(), QStringLiteral("说点什么"));
  // A new hint replaces the hint shown.
  EMTextView fresh(QRect(0, 0, 200, 60));
  fresh.setPlaceholder(QStringLiteral("旧"));
  // The old hint still stands in the document at this point and has to be recognised as a hint,
  // not kept as if the member had typed it.
  fresh.setPlaceholder(QStringLiteral("新"));
  EXPECT_EQ(fresh.toPlainText(), QStringLiteral("新"));
}

TEST_F(ChatInputBarTest, KeyboardFramesDecideTheBottomHeight) {
  const double h = ui::Screen::height(), w = ui::Screen::width();
  // Posts the frame change that a drawn keyboard would send, with begin and end frames in screen
  // coordinates, because the desktop's own keyboard takes no room and never moves the bar.
  auto post = [&](QRectF begin, QRectF end) {
    NotificationCenter::defaultCenter().postNotificationName(
        QString::fromLatin1(ui::Keyboard::kWillChangeFrameNotification), nullptr,
        {{"UIKeyboardFrameBeginUserInfoKey", begin},
         {"UIKeyboardFrameEndUserInfoKey", end},
         {"UIKeyboardAnimationDurationUserInfoKey", 0.25},
         {"UIKeyboardAnimationCurveUserInfoKey", 7}});
  };
  clickOn(bar->moreButton());
  ASSERT_EQ(bar->activityButtomView(), bar->moreView());
  // Rising from the bottom edge: its height, and the panel goes.
  post({0, h, w, 216}, {0, h - 216, w, 216});
  // The end frame starts 216 above the bottom of the screen, so 216 is kept free below the row of
  // 46.
  EXPECT_EQ(bar->height(), 46 + 216);
  EXPECT_EQ(bar->activityButtomView(), nullptr);
  EXPECT_FALSE(bar->moreView()->isVisible());
  // Changing size while up: the new height.
  post({0, h - 216, w, 216}, {0, h - 252, w, 252});
  // Both frames are on screen, so this is neither coming nor leaving. The bar follows the end
  // frame: 46 + 252 = 298.
  EXPECT_EQ(bar->height(), 46 + 252);
  EXPECT_EQ(spy.heights.last(), 46 + 252);
  // Leaving: nothing below the row.
  post({0, h - 252, w, 252}, {0, h, w, 252});
  // The end frame is still 252 high but starts at the bottom edge of the screen. Its position
  // decides, not its height, or the bar would stay raised over an empty space.
  EXPECT_EQ(bar->height(), 46);
  EXPECT_FALSE(bar->isShowButtomView());
  EXPECT_EQ(bar->geometry().bottom(), bottom);
  // Leaving again changes nothing and tells nothing.
  const int heard = int(spy.heights.size());
  post({0, h - 252, w, 252}, {0, h, w, 252});
  // The bar is down already, so a repeated notice gives the same height, and the delegate is not
  // told twice.
  EXPECT_EQ(spy.heights.size(), heard);
}

TEST_F(ChatInputBarTest, TheBarOwnsTheMorePanelItIsGiven) {
  // Asking for the panel before one was set yields a group panel, 80 high, so the more button
  // works without any set-up by the screen.
  auto *fallback = bar->moreView();
  ASSERT_NE(fallback, nullptr) << "a group panel when none was set";
  EXPECT_EQ(fallback->height(), 80);
  QPointer<QWidget> gone(fallback);
  auto *mine = new DXChatBarMoreView(QRect(0, 46, bar->width(), 80), DXChatBarMoreView::kChatOneToOne, true);
  bar->setMoreView(mine);
  // Runs pending deletes, so a panel that was released for later deletion is really gone before
  // the guarded pointer is read.
  flushDeletes();
  EXPECT_TRUE(gone.isNull());
  EXPECT_EQ(bar->moreView(), mine);
  // As a child of the bar the panel is deleted with it, so the caller must not delete it.
  EXPECT_EQ(mine->parentWidget(), bar);
  // Replacing the panel on show takes it away first.
  clickOn(bar->moreButton());
  EXPECT_EQ(bar->height(), 46 + 150);
  auto *group = new DXChatBarMoreView(QRect(0, 46, bar->width(), 80), DXChatBarMoreView::kChatGroup, false);
  bar->setMoreView(group);
  // The replaced panel was the active bottom view. Keeping it there would leave the bar pointing
  // at a panel it is about to delete, and 150 pixels too high. The new panel stays closed until
  // the more button is tapped.
  EXPECT_EQ(bar->activityButtomView(), nullptr);
  EXPECT_EQ(bar->height(), 46);
}

}  // namespace chat_input_bar_test
