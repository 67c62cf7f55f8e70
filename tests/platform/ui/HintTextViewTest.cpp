// Hint text and change listener of the hint text view.
#include <gtest/gtest.h>
#include <QImage>
#include <QTest>
#include "HintTextView.h"

namespace {

class Recorder : public HintTextViewDelegate1 {
 public:
  void textviewChanged(const QString &text) override { texts << text; }
  QStringList texts;
};

// A listener that leaves the operation as is.
class Silent : public HintTextViewDelegate1 {};

QImage shot(HintTextView &view) { return view.grab().toImage(); }

}  // namespace

TEST(HintTextViewTest, ListenerHearsEveryChangeWithTheCurrentText) {
  HintTextView view(QRect(0, 0, 200, 80));
  view.setHintText(QStringLiteral("写点什么吧"));
  Recorder listener;
  view.setDelegate1(&listener);
  EXPECT_EQ(view.Delegate1(), &listener);

  struct Step {
    std::function<void()> act;
    QStringList heard;  // what the listener has heard after the step, in total
  } steps[] = {
      {[&] { QTest::keyClicks(&view, "ab"); }, {"a", "ab"}},
      {[&] { QTest::keyClick(&view, Qt::Key_Backspace); }, {"a", "ab", "a"}},
      {[&] { view.insertPlainText(QStringLiteral("你好")); }, {"a", "ab", "a", "a你好"}},
      {[&] { view.clear(); }, {"a", "ab", "a", "a你好", ""}},
      {[&] { view.setHintText(QStringLiteral("别的提示")); }, {"a", "ab", "a", "a你好", ""}},  // hint is not text
  };
  for (auto &s : steps) {
    s.act();
    EXPECT_EQ(listener.texts, s.heard);
  }
}

TEST(HintTextViewTest, ChangesWithoutAnsweringListenerSendNothing) {
  HintTextView view;
  QTest::keyClicks(&view, "x");  // no listener
  Silent silent;
  view.setDelegate1(&silent);
  QTest::keyClicks(&view, "y");
  EXPECT_EQ(view.toPlainText(), "xy");
  view.setDelegate1(nullptr);
  view.clear();
  EXPECT_EQ(view.Delegate1(), nullptr);
}

TEST(HintTextViewTest, HintShowsOnlyWhileEmpty) {
  HintTextView view(QRect(0, 0, 200, 80));
  view.resize(200, 80);
  const QImage blank = shot(view);
  view.setHintText(QStringLiteral("写点什么吧"));
  const QImage withHint = shot(view);

  struct Case {
    const char *text;
    bool hintShown;
  } cases[] = {{"", true}, {"a", false}, {" ", false}, {"", true}};
  for (const Case &c : cases) {
    view.setPlainText(QString::fromUtf8(c.text));
    EXPECT_EQ(view.isShowingHint(), c.hintShown) << c.text;
    // The hint is really painted, and not under typed text.
    EXPECT_EQ(shot(view) == withHint, c.hintShown) << c.text;
  }
  EXPECT_NE(blank, withHint);
  view.setHintText(QString());
  EXPECT_FALSE(view.isShowingHint());
  EXPECT_EQ(shot(view), blank);
}
