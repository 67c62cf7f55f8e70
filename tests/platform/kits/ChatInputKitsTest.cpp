// The emoji keyboard and the growing chat input: what the keys report, the
// last-character delete, the measured heights and the delegate's questions.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include "ChatInputTextView.h"
#include "EmojiKeyboard.h"
#include "WindowFixture.h"

// A namespace of its own: the test programs are built in unity batches.
namespace chat_input_kits_test {

// Both kinds of key write to one list, so the test checks their order as well as their content.
struct EmojiKeySpy : EmojiKeyboardListener {
  void onEmojiPicked(const QString &e) override { log << e; }
  void onDeletePressed() override { log << QStringLiteral("<del>"); }
  QStringList log;
};

// Logs each question and each notice in one list, so their order can be compared. The fields below
// the log set the answers, and a test can change them between steps.
struct ChatInputSpy : ChatInputTextViewDelegate {
  bool textViewShouldBeginEditing(ChatInputTextView *) override {
    log << QStringLiteral("shouldBegin");
    return allowFocus;
  }
  void textViewDidBeginEditing(ChatInputTextView *) override { log << QStringLiteral("didBegin"); }
  void textViewDidEndEditing(ChatInputTextView *) override { log << QStringLiteral("didEnd"); }
  bool textViewShouldChangeTextInRangeReplacementText(ChatInputTextView *, int location, int length,
                                                       const QString &text) override {
    log << QStringLiteral("change %1,%2 [%3]").arg(location).arg(length).arg(text);
    // Matches the whole replacement text, not a part of it: with "x" refused, a paste of "xy"
    // would still be let in.
    return !refuse.contains(text);
  }
  void textViewDidChange(ChatInputTextView *v) override { log << QStringLiteral("did [%1]").arg(v->text()); }
  bool textViewShouldReturn(ChatInputTextView *) override {
    log << QStringLiteral("return");
    // The answer is inverted: false means the delegate took the key, true leaves the view to break
    // the line.
    return !takesReturn;
  }
  QStringList log;
  bool allowFocus = true;
  bool takesReturn = false;
  QStringList refuse;
};

// Reads up to the terminating zero. A code point above U+FFFF becomes two UTF-16 units, which is
// why lengths in these tests can be larger than the number of characters seen.
QString kitsUcs4(const char32_t *s) { return QString::fromUcs4(s); }

TEST(EmojiKeyboardTest, LeadingSetFirstWithoutRepeatsAndKeysReport) {
  const QStringList leading{kitsUcs4(U"\U0001F60A"), kitsUcs4(U"\U0001F385"), kitsUcs4(U"\U0001F600")};
  EmojiKeyboard keys(QRect(0, 0, 320, EmojiKeyboard::kHeight), leading);
  EXPECT_EQ(keys.height(), 216);
  EXPECT_EQ(keys.emoji().mid(0, 3), leading);
  // Two of the three leading emoji are also in the standard set and are dropped from it there, so
  // the keyboard holds 3 + 80 - 2 = 81 keys.
  EXPECT_EQ(keys.emoji().size(), leading.size() + EmojiKeyboard::standardEmoji().size() - 2);
  EXPECT_EQ(keys.emoji().count(kitsUcs4(U"\U0001F600")), 1);
  EXPECT_EQ(EmojiKeyboard::standardEmoji().size(), 80);

  EmojiKeySpy spy;
  keys.setListener(&spy);
  keys.keyForEmoji(1)->click();
  keys.deleteKey()->click();
  keys.keyForEmoji(int(keys.emoji().size()) - 1)->click();
  // The last key comes from the end of the standard set, which shows that the leading ones are put
  // in front and do not replace it.
  EXPECT_EQ(spy.log, QStringList({kitsUcs4(U"\U0001F385"), "<del>", kitsUcs4(U"\U0001F64F")}));
  // An index one past the end gives null, not a key.
  EXPECT_EQ(keys.keyForEmoji(int(keys.emoji().size())), nullptr);
  // The delete key sits in the bottom row, right.
  EXPECT_EQ(keys.deleteKey()->geometry().bottom(), 215);
  // QRect counts its last pixel as inside, so a keyboard 320 wide and 216 high ends at 319 and
  // 215.
  EXPECT_EQ(keys.deleteKey()->geometry().right(), 319);
}

TEST(EmojiKeyboardTest, DeleteRemovesTheLastWholeCharacter) {
  struct Case {
    const char *name;
    QString before, after;
  };
  // One press removes what the reader sees as one character, however many units it takes. The flag
  // is two code points in four units, the family is three emoji and two joiners in eight, and in
  // each case just the "a" is left. Cutting by unit or by code point would leave broken halves
  // behind.
  const std::vector<Case> cases{
      {"empty", QString(), QString()},
      {"one letter", QStringLiteral("a"), QString()},
      {"letters", QStringLiteral("ab"), QStringLiteral("a")},
      {"Chinese", QStringLiteral("你好"), QStringLiteral("你")},
      {"emoji outside the basic plane", kitsUcs4(U"a\U0001F600"), QStringLiteral("a")},
      {"emoji with skin tone", kitsUcs4(U"a\U0001F44D\U0001F3FD"), QStringLiteral("a")},
      {"flag", kitsUcs4(U"a\U0001F1E8\U0001F1F3"), QStringLiteral("a")},
      {"joined family", kitsUcs4(U"a\U0001F468\u200D\U0001F469\u200D\U0001F467"), QStringLiteral("a")},
      {"letter with a combining mark", kitsUcs4(U"ae\u0301"), QStringLiteral("a")},
      {"two emoji", kitsUcs4(U"\U0001F60A\U0001F60A"), kitsUcs4(U"\U0001F60A")},
  };
  for (const Case &c : cases) EXPECT_EQ(EmojiKeyboard::textByDeletingLastCharacter(c.before), c.after) << c.name;
}

class ChatInputTextViewTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    // A widget gets keyboard focus only in the active window, so the focus tests would fail if
    // they started before activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    input = new ChatInputTextView(QRect(50, 5, 227, 36), root->view());
    input->setPlaceHolder(QStringLiteral("输入新信息"));
    input->setDelegate(&spy);
    input->show();
  }
  void TearDown() override {
    // The delegate is taken away before the window goes, so nothing the view reports while it is
    // torn down reaches the spy.
    input->setDelegate(nullptr);
    WindowFixture::TearDown();
  }
  // Sends the press straight to the view and returns after it was handled, so the log can be read
  // on the next line. Key and text are separate: Backspace is sent with an empty text.
  void type(const QString &one, int key = Qt::Key_unknown) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, one);
    QApplication::sendEvent(input, &down);
  }
  ChatInputTextView *input = nullptr;
  ChatInputSpy spy;
};

TEST_F(ChatInputTextViewTest, MeasuresLinesAtAnyWidth) {
  EXPECT_EQ(input->placeHolder(), QStringLiteral("输入新信息"));
  EXPECT_TRUE(input->isShowingHint());
  const double one = input->sizeThatFits(QSizeF(input->size())).height();
  EXPECT_NEAR(one, 36, 0.5);
  input->setText(QStringLiteral("一\n二"));
  const double two = input->sizeThatFits(QSizeF(input->size())).height();
  input->setText(QStringLiteral("一\n二\n三"));
  const double three = input->sizeThatFits(QSizeF(input->size())).height();
  EXPECT_GT(two, one);
  // The second and third line add the same height, so the margins are counted once and not per
  // line.
  EXPECT_NEAR(three - two, two - one, 0.5);
  // A long line wraps: narrower means taller; the view's own layout and a
  // fresh one agree.
  input->setText(QString(60, QChar(0x4E2D)));
  // Sixty wide characters do not fit in 227 pixels and wrap. At 167 pixels they need more lines,
  // and at 2000 they fit on one, which brings back the height of the empty field.
  const double here = input->sizeThatFits(QSizeF(input->size())).height();
  const double narrow = input->sizeThatFits(QSizeF(input->width() - 60, 36)).height();
  const double wide = input->sizeThatFits(QSizeF(2000, 36)).height();
  EXPECT_GT(narrow, here);
  EXPECT_NEAR(wide, one, 0.5);
  EXPECT_NEAR(input->contentSize().height(), here, 0.5);
}

TEST_F(ChatInputTextViewTest, AsksBeforeFocusAndChangesAndTellsAfterMemberChanges) {
  spy.allowFocus = false;
  input->setFocus();
  EXPECT_FALSE(input->hasFocus());
  spy.allowFocus = true;
  // Drops whatever the refused attempt logged, so the next list holds just the accepted one.
  spy.log.clear();
  EXPECT_TRUE(input->becomeFirstResponder());
  EXPECT_EQ(spy.log, QStringList({"shouldBegin", "didBegin"}));

  spy.log.clear();
  input->setText(QStringLiteral("ab"));
  EXPECT_TRUE(spy.log.isEmpty()) << "a change by the program is not told";
  type(QStringLiteral("c"), Qt::Key_C);
  // The question carries the place and the number of characters replaced: 2,0 is an insertion
  // after "ab" that removes nothing. It comes before the text changes, the notice after it.
  EXPECT_EQ(spy.log, QStringList({"change 2,0 [c]", "did [abc]"}));
  spy.refuse << QStringLiteral("x");
  spy.log.clear();
  type(QStringLiteral("x"), Qt::Key_X);
  EXPECT_EQ(input->text(), QStringLiteral("abc")) << "refused";
  // A refusal leaves the question alone in the log, with no notice, because nothing changed.
  EXPECT_EQ(spy.log, QStringList({"change 3,0 [x]"}));
  spy.log.clear();
  QApplication::clipboard()->setText(QStringLiteral("粘贴"));
  input->paste();
  // A paste is asked about once as a whole, not character by character.
  EXPECT_EQ(spy.log, QStringList({"change 3,0 [粘贴]", "did [abc粘贴]"}));
  spy.log.clear();
  type(QString(), Qt::Key_Backspace);
  // The text is five units long, so deleting the last one is asked as place 4, length 1, with an
  // empty replacement.
  EXPECT_EQ(spy.log, QStringList({"change 4,1 []", "did [abc粘]"}));
  input->setText(QString::fromUcs4(U"a\U0001F600"));
  spy.log.clear();
  type(QString(), Qt::Key_Backspace);
  // The emoji takes units 1 and 2, so the range has length 2; a length of 1 would leave half a
  // surrogate pair in the text.
  EXPECT_EQ(spy.log, QStringList({"change 1,2 []", "did [a]"})) << "the whole pair";

  spy.log.clear();
  input->resignFirstResponder();
  EXPECT_FALSE(input->isFirstResponder());
  // Giving up focus is told but not asked.
  EXPECT_EQ(spy.log, QStringList({"didEnd"}));
}

TEST_F(ChatInputTextViewTest, ReturnIsTheDelegatesAndShiftReturnBreaksTheLine) {
  struct Case {
    const char *name;
    bool takesReturn;
    Qt::KeyboardModifiers modifiers;
    bool asked;
    QString text;
  };
  const Case cases[] = {
      {"taken", true, Qt::NoModifier, true, QStringLiteral("一")},
      {"left to break the line", false, Qt::NoModifier, true, QStringLiteral("一\n")},
      {"shift never asks", true, Qt::ShiftModifier, false, QStringLiteral("一\n")},
  };
  input->becomeFirstResponder();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    input->setText(QStringLiteral("一"));
    // Puts the cursor behind the character, so a line break lands at the end of the text as the
    // table expects.
    input->moveCursor(QTextCursor::End);
    spy.log.clear();
    spy.takesReturn = c.takesReturn;
    QTest::keyClick(input, Qt::Key_Return, c.modifiers);
    EXPECT_EQ(spy.log.contains(QStringLiteral("return")), c.asked);
    EXPECT_EQ(input->text(), c.text);
    // QTextEdit by itself puts a line separator, U+2028, in for Shift+Return. The raw text is
    // searched because toPlainText turns that character into a newline and would hide it.
    EXPECT_FALSE(input->document()->toRawText().contains(QChar::LineSeparator));
  }
}

TEST_F(ChatInputTextViewTest, ContentOffsetScrollsTheText) {
  input->setText(QStringLiteral("1\n2\n3\n4\n5\n6"));
  // Lets pending layout work run before the height is compared and the scroll bar is used.
  QApplication::processEvents();
  const double overflow = input->contentSize().height() - input->height();
  // The offset of 10 used below must lie within the scroll range, or it would be cut and the test
  // would prove nothing.
  ASSERT_GT(overflow, 20);
  input->setContentOffset(QPointF(0, 10));
  EXPECT_EQ(input->contentOffset(), QPointF(0, 10));
  input->setContentOffset(QPointF(0, 0), true);
  // The second argument asks for an animated move, so the offset is read after the test clock has
  // gone one second on.
  clock->advance(1);
  EXPECT_EQ(input->contentOffset(), QPointF(0, 0));
  input->setContentOffset(QPointF(0, 1e6));
  // An offset far past the end stops at the scroll bar's maximum.
  EXPECT_EQ(input->contentOffset().y(), input->verticalScrollBar()->maximum());
}

}  // namespace chat_input_kits_test
