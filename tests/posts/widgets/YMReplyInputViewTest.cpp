// The comment bar: it opens over a dimmed page, grows with its text from 44
// to 78 keeping its bottom edge, refuses more than 120 characters, hands the
// text over with the owner's number, sends on the secret word, and closes
// on a tap on the dimmed page. The keyboard lifts it by its height.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QInputMethodEvent>
#include <QTest>

#include "NotificationCenter.h"
#include "Screenshots.h"
#include "ShownAlerts.h"
#include "OverlayHud.h"
#include "YMReplyInputView.h"
#include "WindowFixture.h"

namespace {

// Exercises the comment bar from opening to closing, over a page in a test window. Text enters by
// input method, by paste or by setText; replies and closings come back through the recording
// delegate. Growth, the delayed send and the keyboard ride all run on the fixture's clock, so a
// test must advance it before reading their outcome. Closing is seen in three places at once: the
// bar and its tap view are hidden, and the delegate's destroy count goes up.
struct RecordingInputDelegate : InputDelegate {
  QList<QPair<QString, int>> replies;
  int destroys = 0;
  void YMReplyInputWithReply(const QString &text, int tag) override { replies.append({text, tag}); }
  void destorySelf() override { ++destroys; }
};

class YMReplyInputViewTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    page = root->view();
    // As the pages open it: made over the page, then shown.
    bar = YMReplyInputView::initWithFrame(QRect(0, page->height() - 44, page->width(), 44), page);
    bar->setDelegate(&delegate);
    // The bar hands this number back with each reply, so the tests look for 7 beside the text.
    bar->setReplyTag(7);
    bar->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    ShownAlerts::dismissAll();
    // The bar is deleted while its page still exists, before the base fixture is torn down. If it
    // is already gone the pointer is null and the delete does nothing.
    delete bar.data();
    WindowFixture::TearDown();
  }
  // Typed through the input method, as Chinese is.
  void typeText(const QString &text) {
    bar->textView()->setFocus();
    QInputMethodEvent typed;
    typed.setCommitString(text);
    // sendEvent delivers at once, so the text is in the view before the clock moves.
    QCoreApplication::sendEvent(bar->textView(), &typed);
    clock->advance(0.2);
  }
  // Goes through the real clipboard and the editor's own paste, a different way in from typeText,
  // and replaces whatever the clipboard held.
  static void paste(QTextEdit *into, const QString &text) {
    QGuiApplication::clipboard()->setText(text);
    into->paste();
  }
  QWidget *page = nullptr;
  QPointer<YMReplyInputView> bar;
  RecordingInputDelegate delegate;
};

TEST_F(YMReplyInputViewTest, OpensOverADimmedPageWithItsHint) {
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->parentWidget(), page);
  EXPECT_FALSE(bar->isWindow());
  ASSERT_NE(bar->tapView(), nullptr);
  EXPECT_EQ(bar->tapView()->parentWidget(), page);
  EXPECT_TRUE(bar->tapView()->isVisible());
  EXPECT_EQ(bar->tapView()->geometry(), QRect(0, 0, page->width(), 667));
  EXPECT_TRUE(bar->autoResizeOnKeyboardVisibilityChanged());
  EXPECT_TRUE(bar->textView()->hasFocus());
  EXPECT_EQ(bar->lblPlaceholder()->text(), QStringLiteral("评论..."));
  EXPECT_TRUE(bar->lblPlaceholder()->isVisible());
  EXPECT_EQ(bar->sendButton()->text(), QStringLiteral("发表"));
  EXPECT_EQ(bar->sendButton()->geometry(), QRect(375 - 65, 8, 55, 27));
  // The text view spans x 5 to 305 and the button starts at 310, leaving a gap of 5.
  EXPECT_EQ(bar->textView()->geometry(), QRect(5, 8, 375 - 75, 26));
  // No on-screen keyboard on a desktop: the bar stays at the bottom.
  clock->advance(0.5);
  EXPECT_EQ(bar->geometry(), QRect(0, page->height() - 44, page->width(), 44));
  Screenshots::keep(window->grab().toImage(), QStringLiteral("posts-comment-bar-one-line.png"));
  typeText(QStringLiteral("好"));
  EXPECT_FALSE(bar->lblPlaceholder()->isVisible());
}

TEST_F(YMReplyInputViewTest, GrowsLineByLineUpToSeventyEightKeepingItsBottomEdge) {
  const int bottom = bar->geometry().bottom();
  QList<int> heights;
  QString text;
  // Twelve passes of ten characters end at exactly 120, so the length limit never cuts the text
  // while growth is measured.
  for (int i = 0; i < 12; ++i) {
    text += QStringLiteral("一二三四五六七八九十");
    bar->setText(text);
    clock->advance(0.11);
    heights << bar->height();
    EXPECT_EQ(bar->geometry().bottom(), bottom);
    // The text view is the bar's height less 18: 26 in a bar of 44, 60 at the cap of 78.
    EXPECT_EQ(bar->textView()->geometry(), QRect(5, 8, 375 - 75, bar->height() - 18));
  }
  EXPECT_EQ(heights.first(), 44) << "one line";
  EXPECT_EQ(heights.last(), 78) << "the cap";
  EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end()));
  // More than two distinct heights means at least one stop between 44 and 78, not a single jump.
  EXPECT_GT(std::set<int>(heights.begin(), heights.end()).size(), 2u) << "it grows in steps";
  Screenshots::keep(window->grab().toImage(), QStringLiteral("posts-comment-bar-cap.png"));
}

TEST_F(YMReplyInputViewTest, SendsUpToOneHundredTwentyCharacters) {
  // Empty: nothing happens, the bar stays with the keys.
  clickOn(bar->sendButton());
  EXPECT_TRUE(delegate.replies.isEmpty());
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->textView()->hasFocus());

  // The limit holds on every change of the text, and is said at once.
  bar->setText(QString(121, QLatin1Char('a')));
  // The text is cut to its first 120 characters rather than refused whole, and nothing is sent.
  EXPECT_EQ(bar->text(), QString(120, QLatin1Char('a')));
  QStringList said;
  for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get())) said << hud->caption();
  EXPECT_TRUE(said.contains("最多120字啦"));
  EXPECT_TRUE(delegate.replies.isEmpty());
  EXPECT_TRUE(bar->isVisible());
  ShownAlerts::dismissAll();

  // 120 UTF-16 units, blanks kept as typed.
  const QString text = QStringLiteral(" ") + QString(118, QChar(0x5B57)) + QStringLiteral(" ");
  bar->setText(text);
  clickOn(bar->sendButton());
  ASSERT_EQ(delegate.replies.size(), 1);
  EXPECT_EQ(delegate.replies.first(), qMakePair(text, 7));
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(bar->tapView()->isVisible());
  EXPECT_FALSE(bar->autoResizeOnKeyboardVisibilityChanged());
  // Sending also closes the bar, so the destroy message arrives along with the reply.
  EXPECT_EQ(delegate.destroys, 1);
}

TEST_F(YMReplyInputViewTest, ReturnSendsAndShiftReturnBreaksTheLine) {
  typeText(QStringLiteral("ab"));
  QTest::keyClick(bar->textView(), Qt::Key_Return, Qt::ShiftModifier);
  typeText(QStringLiteral("c"));
  EXPECT_EQ(bar->text(), QStringLiteral("ab\nc"));
  // Return without Shift sends, and the earlier line break stays inside the reply.
  QTest::keyClick(bar->textView(), Qt::Key_Return);
  ASSERT_EQ(delegate.replies.size(), 1);
  EXPECT_EQ(delegate.replies.first().first, QStringLiteral("ab\nc"));
}

TEST_F(YMReplyInputViewTest, TheSecretWordInsertsNothingAndSendsWhatWasTyped) {
  typeText(QStringLiteral("你好"));
  paste(bar->textView(), QStringLiteral("zzybqkdpfkrxsn"));
  EXPECT_EQ(bar->text(), QStringLiteral("你好"));
  // The word is swallowed at once but the send is deferred; the reply appears after the clock
  // moves on by 0.1.
  EXPECT_TRUE(delegate.replies.isEmpty());
  clock->advance(0.1);
  ASSERT_EQ(delegate.replies.size(), 1);
  EXPECT_EQ(delegate.replies.first(), qMakePair(QStringLiteral("你好"), 7));
  // Any other paste goes in.
  YMReplyInputView other(QRect(0, 623, 375, 44), page);
  // One letter short of the word, so this also shows that a partial match is treated as ordinary
  // text.
  paste(other.textView(), QStringLiteral("zzybqkdpfkrxs"));
  EXPECT_EQ(other.text(), QStringLiteral("zzybqkdpfkrxs"));
}

TEST_F(YMReplyInputViewTest, ATapOnTheDimmedPageClosesWithoutHandingOver) {
  typeText(QStringLiteral("未发"));
  // Well above the bar, which starts at y 623, so the tap lands on the dimmed area.
  clickWindowAt(QPoint(100, 100));
  EXPECT_TRUE(delegate.replies.isEmpty());
  EXPECT_EQ(delegate.destroys, 1);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(bar->tapView()->isVisible());
  EXPECT_FALSE(bar->textView()->hasFocus());
}

TEST_F(YMReplyInputViewTest, RidesOnAKeyboardThatHasHeight) {
  // Builds a keyboard frame resting on the bottom of the 667-high window; a height of 216 puts its
  // top at 451.
  auto post = [](const char *name, double height) {
    NotificationCenter::defaultCenter().postNotificationName(
        QString::fromLatin1(name), nullptr,
        {{QStringLiteral("UIKeyboardFrameEndUserInfoKey"), QRectF(0, 667 - height, 375, height)},
         {QStringLiteral("UIKeyboardAnimationDurationUserInfoKey"), 0.25},
         {QStringLiteral("UIKeyboardAnimationCurveUserInfoKey"), 7}});
  };
  const QRect resting = bar->geometry();
  post("UIKeyboardWillShowNotification", 216);
  // Both notifications carry the same height, and the bar must rise by 216 once, not once for
  // each.
  post("UIKeyboardDidShowNotification", 216);
  EXPECT_EQ(bar->keyboardHeight(), 216);
  EXPECT_DOUBLE_EQ(bar->keyboardAnimationDuration(), 0.25);
  // Just past the 0.25 seconds announced in the notification, so the move has finished.
  clock->advance(0.26);
  EXPECT_EQ(bar->geometry(), resting.translated(0, -216));
  // Growing keeps the bottom edge on the keyboard.
  bar->setText(QString(200, QChar(0x5B57)));
  clock->advance(0.3);
  // The 200 characters are over the limit, but what is kept still fills the bar to its cap.
  EXPECT_EQ(bar->height(), 78);
  EXPECT_EQ(bar->geometry().bottom(), resting.bottom() - 216);
  // Leaving the text lowers it again.
  bar->textView()->clearFocus();
  // No hide notification is posted here; losing focus is enough to bring the bar down and switch
  // its keyboard following off.
  clock->advance(0.3);
  EXPECT_EQ(bar->geometry().bottom(), resting.bottom());
  EXPECT_FALSE(bar->autoResizeOnKeyboardVisibilityChanged());
}

}  // namespace
