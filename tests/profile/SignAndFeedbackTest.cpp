// The signature editor and the feedback form: what each refuses and with
// which hint, what goes over the wire, what the opener gets back, and when
// the page closes, on success and on failure.
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QTest>
#include <functional>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "BarButtonItem.h"
#include "NavigationItem.h"
#include "ProfileFormsFixture.h"
#include "Screenshots.h"
#include "SignViewController.h"
#include "SubmitAdvanceViewController.h"

namespace {
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two units
}

// Each open() repoints page at a new controller, and saved collects what its callback hands over,
// so a test that opens several pages clears saved between them.
class SignViewTest : public ProfileFormsFixture {
 protected:
  // The signature and the callback are set before push(), so the page has both when it is shown.
  // The callback captures the fixture, which must outlive the page's last save.
  SignViewController *open(const QString &signature) {
    page = new SignViewController;
    page->setSignString(signature);
    page->setUpdateSignSuccessed([this](const QString &text) { saved << text; });
    push(page);
    return page;
  }
  // Fires the bar button itself, with no mouse click, so its place on the screen doesn't matter.
  void tapDone() { page->navigationItem()->rightBarButtonItem()->trigger(); }

  // Becomes null if the popped page is destroyed, so comparing page.data() with the top controller
  // afterwards never reads a dangling pointer.
  QPointer<SignViewController> page;
  QStringList saved;
};

TEST_F(SignViewTest, OpensWithTheGivenSignatureAndCountsUnits) {
  open(QString());
  EXPECT_EQ(page->title(), "设置个性签名");
  EXPECT_EQ(page->navigationItem()->rightBarButtonItem()->title(), "完成");
  EXPECT_EQ(page->signTV()->toPlainText(), "");
  EXPECT_EQ(page->stringLenghtLabel()->text(), "当前0字，最多34字");
  page->signTV()->setPlainText(QStringLiteral("诚信") + kEmoji);
  // Two characters of one unit each plus the emoji's two units make 4.
  EXPECT_EQ(page->stringLenghtLabel()->text(), "当前4字，最多34字");
  page->signTV()->setPlainText(QStringLiteral("诚信为本，合作共赢"));
  settle();
  Screenshots::keep(window->grab().toImage(), "signature-window.png");
}

TEST_F(SignViewTest, ChecksTheLengthBeforeSending) {
  storeRecord({{"cruID", "100231"}});
  // The host would accept every case, so a missing request can only come from the page's own
  // check.
  api.on("/API/UpdateUser_qm", {.body = R"({"Result":1})"});
  struct Case {
    const char *name;
    QString text;
    QString hint;  // empty: sent
  };
  // The limit counts UTF-16 units, not characters: 33 letters and an emoji are 34 characters but
  // 33 + 2 = 35 units, so they are refused, while 32 + 2 = 34 just fits.
  const Case cases[] = {
      {"34 units", QString(34, QLatin1Char('a')), {}},
      {"35 units", QString(35, QLatin1Char('a')), QStringLiteral("个性签名最多34字")},
      {"33 and an emoji make 35", QString(33, QLatin1Char('a')) + kEmoji, QStringLiteral("个性签名最多34字")},
      {"32 and an emoji make 34", QString(32, QLatin1Char('a')) + kEmoji, {}},
      {"empty", QString(), QStringLiteral("个性签名不能为空")},
      {"blanks only are no signature", QStringLiteral("   "), QStringLiteral("个性签名不能为空")},
      {"line breaks and a full-width blank", QStringLiteral("\n\u3000\n"), QStringLiteral("个性签名不能为空")},
      {"a word between blanks is text", QStringLiteral(" 诚 "), {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Requests and saved texts outlive a case; without clearing, requests()[0] would be an earlier
    // case's and saved would hold two texts.
    api.clearRequests();
    saved.clear();
    open(QStringLiteral("旧签名"));
    page->signTV()->setPlainText(c.text);
    // The counter shows the raw length even for text that will be refused: 35 letters show 35 and
    // three blanks show 3. This editor doesn't cut; it refuses on 完成.
    EXPECT_EQ(page->stringLenghtLabel()->text(), QStringLiteral("当前%1字，最多34字").arg(c.text.size()));
    tapDone();
    if (c.hint.isEmpty()) {
      ASSERT_TRUE(api.waitForRequests(1));
      EXPECT_EQ(api.requests()[0].method, "POST");
      EXPECT_EQ(api.requests()[0].form("cruid"), "100231");
      // The text travels untrimmed: " 诚 " arrives with both blanks, although blanks alone count as
      // empty.
      EXPECT_EQ(api.requests()[0].form("qm"), c.text);
      // The request reaches the host before the page has handled the reply, so the callback needs
      // a wait of its own.
      ASSERT_TRUE(waitFor([&] { return !saved.isEmpty(); }));
      EXPECT_EQ(saved, QStringList{c.text});
    } else {
      settle();
      EXPECT_EQ(api.requestCount(), 0);
      EXPECT_TRUE(hints().contains(c.hint)) << hints().join('|').toStdString();
    }
    // Neighbouring cases expect the same hint, such as the two of 35 units; a hint left over would
    // let the second pass without being shown.
    clearHints();
    nav->popToRootViewController(false);
    settle();
  }
}

TEST_F(SignViewTest, ASavedSignatureIsHandedBackAndThePageClosesASecondLater) {
  storeRecord({{"cruID", "100231"}});
  api.on("/API/UpdateUser_qm", {.body = R"({"Result":1})"});
  open(QStringLiteral("旧"));
  page->signTV()->setPlainText(QStringLiteral("新签名"));
  tapDone();
  ASSERT_TRUE(waitFor([&] { return !saved.isEmpty(); }));
  EXPECT_EQ(saved, QStringList{"新签名"});
  EXPECT_TRUE(hints().contains("修改成功"));
  // 0.9 is still short of the second and 0.9 + 0.2 = 1.1 is past it, so the two steps bracket the
  // delay.
  clock->advance(0.9);
  EXPECT_EQ(nav->topViewController(), page.data());
  clock->advance(0.2);
  settle();
  EXPECT_NE(nav->topViewController(), page.data());
}

TEST_F(SignViewTest, ARefusedSaveKeepsThePageAndItsTextAndSaysTheHostsWords) {
  storeRecord({{"cruID", "100231"}});
  // The host's message has the same words as the page's own length hint. The text sent is only 3
  // units long, and the test waits for the request first, so the hint must come from the reply.
  api.on("/API/UpdateUser_qm", {.body = R"({"Result":-1,"Message":"个性签名最多34字"})"});
  open(QStringLiteral("旧"));
  page->signTV()->setPlainText(QStringLiteral("新签名"));
  tapDone();
  ASSERT_TRUE(api.waitForRequests(1));
  ASSERT_TRUE(waitFor([&] { return hints().contains("个性签名最多34字"); })) << hints().join('|').toStdString();
  // Twice the delay after which a successful save closes the page, so a close wrongly started on
  // refusal would have happened by now.
  clock->advance(2);
  settle();
  EXPECT_TRUE(saved.isEmpty());
  EXPECT_EQ(nav->topViewController(), page.data());
  EXPECT_EQ(page->signTV()->toPlainText(), "新签名");
  EXPECT_FALSE(hints().contains("修改成功"));
}

class FeedbackTest : public ProfileFormsFixture {
 protected:
  SubmitAdvanceViewController *open() {
    page = new SubmitAdvanceViewController;
    page->setTitle(QStringLiteral("意见反馈"));
    push(page);
    return page;
  }
  // The prompt is real text in the field, so editing has to begin first, which clears it; the call
  // stands in for the focus change. setPlainText then replaces the whole content, as a paste into
  // an empty field would.
  void type(const QString &text) {
    page->textViewDidBeginEditing();
    page->textView()->setPlainText(text);
  }
  QPointer<SubmitAdvanceViewController> page;
};

TEST_F(FeedbackTest, ThePromptIsTheFieldsOwnTextAndComesBackWhenEmptied) {
  open();
  EXPECT_EQ(page->textView()->toPlainText(), SubmitAdvanceViewController::kPrompt);
  // The field holds the prompt here, yet the counter says 0: the prompt is never counted as the
  // member's text.
  EXPECT_EQ(page->sumLabel()->text(), "当前0字，限500字");
  EXPECT_EQ(page->commitBtn()->text(), "提交");
  page->textViewDidBeginEditing();
  EXPECT_EQ(page->textView()->toPlainText(), "");
  page->textView()->setPlainText(QStringLiteral("ab"));
  EXPECT_EQ(page->sumLabel()->text(), "当前2字，限500字");
  page->textView()->clear();
  // Ending the edit on an empty field puts the prompt back, and the counter must stay at 0
  // although the field has text again.
  page->textViewDidEndEditing();
  EXPECT_EQ(page->textView()->toPlainText(), SubmitAdvanceViewController::kPrompt);
  EXPECT_EQ(page->sumLabel()->text(), "当前0字，限500字");
  settle();
  Screenshots::keep(window->grab().toImage(), "feedback-window.png");
}

TEST_F(FeedbackTest, PastedTextIsCutAt500UnitsWithoutSplittingAPair) {
  struct Case {
    const char *name;
    QString pasted;
    QString kept;
    bool hint;
  };
  const QString a499(499, QLatin1Char('a'));
  // The cut falls at 500 units unless that would halve a surrogate pair. 499 letters and an emoji
  // are 501 units, and a cut at 500 would keep half the emoji, so only 499 stay. 498 letters and
  // an emoji are exactly 500, so the emoji stays and just the z goes.
  const Case cases[] = {
      {"600 pasted", QString(600, QChar(0x597D)), QString(500, QChar(0x597D)), true},
      {"exactly 500", QString(500, QLatin1Char('b')), QString(500, QLatin1Char('b')), false},
      {"a pair across the cut", a499 + kEmoji + QStringLiteral("z"), a499, true},
      {"a pair just before the cut", QString(498, QLatin1Char('a')) + kEmoji + QStringLiteral("z"),
       QString(498, QLatin1Char('a')) + kEmoji, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    open();
    type(c.pasted);
    EXPECT_EQ(page->textView()->toPlainText(), c.kept);
    // Counts what was kept, not what was pasted: 499 for the pair across the cut.
    EXPECT_EQ(page->sumLabel()->text(), QStringLiteral("当前%1字，限500字").arg(c.kept.size()));
    // Compared both ways, so exactly 500 units must also show no hint.
    EXPECT_EQ(hints().contains("超过500字了"), c.hint);
    clearHints();
    nav->popToRootViewController(false);
    settle();
  }
}

// Limits and counters follow every change of the text, also an input
// method's commit, not only key presses.
TEST_F(FeedbackTest, AnInputMethodsTextIsCountedAndCutToo) {
  open();
  page->textViewDidBeginEditing();
  page->textView()->setFocus();
  QInputMethodEvent commit;
  // 520 units arrive in a single commit, 20 over the limit, with no key press that a key handler
  // could catch.
  commit.setCommitString(QString(520, QChar(0x597D)));
  // sendEvent delivers the commit before it returns, so the results can be checked at once.
  QCoreApplication::sendEvent(page->textView(), &commit);
  EXPECT_EQ(page->textView()->toPlainText(), QString(500, QChar(0x597D)));
  EXPECT_EQ(page->sumLabel()->text(), "当前500字，限500字");
  EXPECT_TRUE(hints().contains("超过500字了"));
}

TEST_F(SignViewTest, AnInputMethodsTextMovesTheCounter) {
  open(QString());
  page->signTV()->setFocus();
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("诚信为本"));
  QCoreApplication::sendEvent(page->signTV(), &commit);
  EXPECT_EQ(page->stringLenghtLabel()->text(), "当前4字，最多34字");
}

TEST_F(FeedbackTest, AnEmptyOrUntouchedFormIsRefused) {
  api.on("/api/ViewData/Feedback_collection", {.body = R"({"Result":1})"});
  // Blanks only are nothing said: the host would refuse them.
  for (const QString &text : {QString(), SubmitAdvanceViewController::kPrompt, QStringLiteral("  \n\t　")}) {
    open();
    // The prompt is set without beginning an edit, which is the state of an untouched form; the
    // other texts go through type() as if the member had entered them.
    if (text != SubmitAdvanceViewController::kPrompt) type(text);
    else page->textView()->setPlainText(text);
    clickOn(page->commitBtn());
    settle();
    EXPECT_TRUE(hints().contains("说点什么吧!!!"));
    clearHints();
    nav->popToRootViewController(false);
    settle();
  }
  // Requests are not cleared between the rounds, so this one count covers all three texts.
  EXPECT_EQ(api.requestCount(), 0);
}

TEST_F(FeedbackTest, SendsTheTextWithTheMemberAndClosesHalfASecondAfterSuccess) {
  storeRecord({{"cruID", "100231"}, {"sName", "张伟"}});
  api.on("/api/ViewData/Feedback_collection", {.body = R"({"Result":1})"});
  open();
  // In a form body a bare & would end the field and a bare + would be read as a blank, so this
  // text only arrives whole if it is percent-encoded.
  type(QStringLiteral("希望 & 更好+"));
  clickOn(page->commitBtn());
  ASSERT_TRUE(api.waitForRequests(1));
  const TestHost::Request sent = api.requests()[0];
  EXPECT_EQ(sent.form("content"), "希望 & 更好+");
  EXPECT_EQ(sent.form("cruid"), "100231");
  EXPECT_EQ(sent.form("name"), "张伟");
  ASSERT_TRUE(waitFor([&] { return hints().contains("提交成功"); }));
  // 0.4 is before the half second and 0.4 + 0.2 = 0.6 after it.
  clock->advance(0.4);
  EXPECT_EQ(nav->topViewController(), page.data());
  clock->advance(0.2);
  settle();
  EXPECT_NE(nav->topViewController(), page.data());
}

TEST_F(FeedbackTest, WithoutARecordTheMemberTravelsAsNull) {
  api.on("/api/ViewData/Feedback_collection", {.body = R"({"Result":1})"});
  open();
  type(QStringLiteral("x"));
  clickOn(page->commitBtn());
  ASSERT_TRUE(api.waitForRequests(1));
  // With no record stored, both fields are still sent, holding the literal text "(null)" and not
  // an empty value.
  EXPECT_EQ(api.requests()[0].form("cruid"), "(null)");
  EXPECT_EQ(api.requests()[0].form("name"), "(null)");
}

TEST_F(FeedbackTest, AFailedSendKeepsTheFormAndItsText) {
  storeRecord({{"cruID", "100231"}, {"sName", "张伟"}});
  struct Case {
    const char *name;
    TestHost::Reply reply;
  };
  // One failing reply and the hint it must give. The dropped reply carries a Result of 1, but the
  // connection closes after the headers, so the page can't read it and must not report success.
  struct Shown {
    const char *name;
    TestHost::Reply reply;
    const char *hint;
  };
  // A refusal says the host's own words; only a lost answer is a network failure.
  const Shown cases[] = {
      {"refused", {.body = R"({"Result":-1,"Message":"参数错误"})"}, "参数错误"},
      {"refused without words", {.body = R"({"Result":0})"}, "提交失败"},
      {"dropped", {.body = R"({"Result":1})", .fault = TestHost::Reply::Fault::CloseAfterHeaders}, "数据请求失败,请重试"},
  };
  for (const Shown &c : cases) {
    SCOPED_TRACE(c.name);
    api.clearRequests();
    api.on("/api/ViewData/Feedback_collection", c.reply);
    open();
    type(QStringLiteral("留下的意见"));
    clickOn(page->commitBtn());
    ASSERT_TRUE(waitFor([&] { return hints().contains(QString::fromUtf8(c.hint)); })) << hints().join('|').toStdString();
    // Exactly one hint: a refusal must not add a general failure message to the host's words.
    EXPECT_EQ(hints().size(), 1);
    // Past the half second after which a successful send closes the form.
    clock->advance(1);
    settle();
    EXPECT_EQ(nav->topViewController(), page.data());
    EXPECT_EQ(page->textView()->toPlainText(), "留下的意见");
    EXPECT_FALSE(hints().contains("提交成功"));
    clearHints();
    nav->popToRootViewController(false);
    settle();
  }
}

// One request a tap: the second click of a double click (two clicks within
// the double-click time) on a button whose request is still out sends
// nothing; the answer opens it again, so a refused send can be tried again.
class SendOnceTest : public ProfileFormsFixture {};

TEST_F(SendOnceTest, ADoubleClickSendsOneRequest) {
  storeRecord({{"cruID", "100231"}, {"sName", "张伟"}});
  // The lambdas in the cases capture these by reference: open fills one and tap reads it later, so
  // they have to be declared outside the table.
  QPointer<SubmitAdvanceViewController> feedback;
  QPointer<SignViewController> sign;
  struct Case {
    const char *name;
    QString path;
    std::function<void()> open, tap;
  };
  const Case cases[] = {
      {"feedback 提交", "/api/ViewData/Feedback_collection",
       [&] {
         feedback = new SubmitAdvanceViewController;
         push(feedback);
         feedback->textViewDidBeginEditing();
         feedback->textView()->setPlainText(QStringLiteral("希望加上夜间模式"));
       },
       [&] { QTest::mouseClick(feedback->commitBtn(), Qt::LeftButton); }},
      {"signature 完成", "/API/UpdateUser_qm",
       [&] {
         sign = new SignViewController;
         sign->setSignString(QStringLiteral("旧"));
         push(sign);
         sign->signTV()->setPlainText(QStringLiteral("新签名"));
       },
       [&] { sign->navigationItem()->rightBarButtonItem()->trigger(); }},
  };
  // A refusal, because a success would close the page and leave nothing to tap a second time.
  const std::string refused = R"({"Result":0,"Message":"请稍后再试"})";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    api.clearRequests();
    // Holding the reply keeps the first request out while the second tap comes; an immediate
    // answer could open the button again in between.
    api.on(c.path, {.body = refused, .hold = true});
    c.open();
    c.tap();
    c.tap();
    ASSERT_TRUE(api.waitForHeld(1));
    // A second request might arrive just after the first, so events are given time before the
    // count.
    settle();
    EXPECT_EQ(api.requestCount(), 1);
    api.release();
    ASSERT_TRUE(waitFor([&] { return hints().contains("请稍后再试"); })) << hints().join('|').toStdString();
    // This reply isn't held. The retry is the second request since clearRequests(), hence the wait
    // for 2.
    api.on(c.path, {.body = refused});
    c.tap();
    ASSERT_TRUE(api.waitForRequests(2));
    settle();
    EXPECT_EQ(api.requestCount(), 2);
    clearHints();
    nav->popToRootViewController(false);
    settle();
  }
}
