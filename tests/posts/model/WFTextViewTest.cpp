// The rich text view: its lines and heights, what a tap or a long press on
// a range or outside reports, the highlights and when they go, and the copy
// toast at the end of a long press outside the ranges.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPointer>
#include <QTest>

#include "Screenshots.h"
#include "WFHudView.h"
#include "WFTextView.h"
#include "WindowFixture.h"

namespace {

// Clicks and presses a WFTextView and checks what reaches its delegate, what is lit and how the
// text breaks into lines. makeView ties each view to the fixture's one recording delegate, so a
// case clears its lists before it counts the next gesture. advance turns the text before a
// character into that character's x, and the clock, moved by hand, decides when a press becomes
// long and when a highlight ends.
struct RecordingCoretextDelegate : WFCoretextDelegate {
  QStringList clicks, longClicks;
  QList<int> indexes;
  void clickWFCoretext(const QString &s, int i) override {
    clicks << s;
    indexes << i;
  }
  void longClickWFCoretext(const QString &s, int i) override {
    longClicks << s;
    indexes << i;
  }
};

class WFTextViewTest : public WindowFixture {
 protected:
  static constexpr int kWidth = 290;
  // The root view owns the new view. At the default height of 200 a short text leaves room below
  // it for presses outside the ranges.
  WFTextView *makeView(const QString &oldText, const QString &newText, const TextLinkEntries &entries,
                       bool fold = true, int height = 200) {
    auto *view = new WFTextView(QRect(10, 80, kWidth, height), root->view());
    view->setDelegate(&delegate);
    view->setAttributedData(entries);
    view->setIsFold(fold);
    view->setIsDraw(true);
    view->setReplyIndex(2);
    view->setOldString(oldText, newText);
    view->show();
    return view;
  }
  static double advance(const QString &s) { return QFontMetricsF(WFTextLayout::textFont()).horizontalAdvance(s); }
  static void tapAt(QWidget *w, QPointF p) { QTest::mouseClick(w, Qt::LeftButton, {}, p.toPoint()); }
  // Leaves the button down, so a case can look at what the press alone did; the caller sends the
  // release.
  void longPressAt(QWidget *w, QPointF p) {
    QTest::mousePress(w, Qt::LeftButton, {}, p.toPoint());
    clock->advance(0.6);
  }
  QList<WFHudView *> toasts() const { return window->findChildren<WFHudView *>(); }

  RecordingCoretextDelegate delegate;
};

TEST_F(WFTextViewTest, TapOnALinkAndOnTheCharacterAfterItReportsTheLink) {
  const QString text = QStringLiteral("看看#网页链接这里还有字");
  const TextLinkEntries entries{{{2, 5}, "http://a.com"}};
  WFTextView *view = makeView(text, text, entries);
  struct Case {
    QString before;  // the text before the tapped character
    QString reported;
  };
  // The link covers characters 2 to 6. The taps land on characters 2, 7, 9 and 1: 7 is 2 + 5, the
  // end of the range, and still counts, while 9 and 1 do not.
  const Case cases[] = {{QStringLiteral("看看#"), "http://a.com"},           // inside
                        {QStringLiteral("看看#网页链接"), "http://a.com"},   // the character after: the end counts
                        {QStringLiteral("看看#网页链接这里"), ""},          // beyond: the whole text
                        {QStringLiteral("看"), ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.before.toStdString());
    delegate.clicks.clear();
    tapAt(view, {advance(c.before) + 3, 7});
    clock->advance(WFTextView::kHighlightSeconds + 0.35);  // past a waiting double tap, if any
    flushDeletes();
    // A whole-text tap reports an empty string, which is still one entry and so differs from no
    // report at all.
    EXPECT_EQ(delegate.clicks, QStringList{c.reported});
  }
  EXPECT_EQ(delegate.indexes.last(), 2) << "the view's reply index comes back";
}

TEST_F(WFTextViewTest, HighlightsLastThreeTenthsOfASecond) {
  const QString text = QStringLiteral("看看#网页链接这里");
  WFTextView *view = makeView(text, text, {{{2, 5}, "http://a.com"}});
  tapAt(view, {advance(QStringLiteral("看看#")), 7});
  clock->advance(0.01);
  ASSERT_EQ(view->selectionsViews().size(), 1);
  const QRect lit = view->selectionsViews().first()->geometry();
  EXPECT_NEAR(lit.x(), advance(QStringLiteral("看看")), 1.5);
  EXPECT_NEAR(lit.width(), advance(QStringLiteral("#网页链接")), 1.5);
  EXPECT_EQ(lit.y(), 0);
  Screenshots::keep(window->grab().toImage(), QStringLiteral("posts-link-highlight.png"));
  clock->advance(0.25);
  flushDeletes();
  EXPECT_EQ(view->selectionsViews().size(), 1) << "still lit at 0.26 s";
  // 0.01, 0.25 and 0.05 add up to 0.31 s, just past the limit of 0.3.
  clock->advance(0.05);
  flushDeletes();
  EXPECT_TRUE(view->selectionsViews().isEmpty());
  EXPECT_TRUE(view->findChildren<QWidget *>().isEmpty());
}

TEST_F(WFTextViewTest, TapOutsideOrOnAnEmptyTextReportsTheEmptyTextUnlessWholeTextTapsAreOff) {
  for (const bool canClickAll : {true, false}) {
    SCOPED_TRACE(canClickAll);
    for (const QString &text : {QString(), QStringLiteral("短")}) {
      delegate.clicks.clear();
      WFTextView *view = makeView(text, text, {});
      view->setCanClickAll(canClickAll);
      tapAt(view, {150, 50});  // below the text, right of it
      if (canClickAll) {
        ASSERT_NE(view->viewWithTag(WFTextView::kWholeTextTag), nullptr);
        EXPECT_EQ(view->viewWithTag(WFTextView::kWholeTextTag)->size(), view->size());
      }
      // The report comes with the tap itself, before the clock moves.
      EXPECT_EQ(delegate.clicks, canClickAll ? QStringList{QString()} : QStringList());
      clock->advance(0.3);
      EXPECT_EQ(view->viewWithTag(WFTextView::kWholeTextTag), nullptr);
      // Otherwise the root view would keep it in the same place as the next pass's view.
      delete view;
    }
  }
}

TEST_F(WFTextViewTest, LongPressOutsideCopiesWithAToastAndOnALinkActsAsATap) {
  const QString raw = QStringLiteral("原文[em:1:]看#网页链接");
  const QString shown = QStringLiteral("原文看#网页链接");
  // The range counts in the shown text, where the link starts at 3; the emoticon tag in the raw
  // text does not shift it.
  WFTextView *view = makeView(raw, shown, {{{3, 5}, "http://a.com"}});

  longPressAt(view, {150, 60});
  // The long press reports the raw text, tag included, while the button is still down.
  EXPECT_EQ(delegate.longClicks, QStringList{raw});
  EXPECT_NE(view->viewWithTag(WFTextView::kWholeTextTag), nullptr);
  EXPECT_TRUE(toasts().isEmpty()) << "the toast waits for the release";
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(150, 60));
  EXPECT_EQ(view->viewWithTag(WFTextView::kWholeTextTag), nullptr);
  ASSERT_EQ(toasts().size(), 1);
  EXPECT_EQ(toasts().first()->msg(), QStringLiteral("复制成功"));
  EXPECT_TRUE(delegate.clicks.isEmpty()) << "the release is no tap";
  // Lets the toast run out, or the later checks for no toast would find this one.
  clock->advance(1.3);
  flushDeletes();

  delegate.longClicks.clear();
  // This x is the edge between the # and the character after it; both belong to the link, so
  // rounding cannot miss it.
  longPressAt(view, {advance(QStringLiteral("原文看#")), 7});
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(int(advance(QStringLiteral("原文看#"))), 7));
  EXPECT_EQ(delegate.clicks, QStringList{"http://a.com"});
  EXPECT_TRUE(delegate.longClicks.isEmpty());
  EXPECT_TRUE(toasts().isEmpty());

  // The like line takes no whole-text presses: nothing, and no toast.
  delegate.clicks.clear();
  view->setCanClickAll(false);
  longPressAt(view, {150, 60});
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(150, 60));
  EXPECT_TRUE(delegate.clicks.isEmpty());
  EXPECT_TRUE(delegate.longClicks.isEmpty());
  EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(WFTextViewTest, FiveLinesFoldToFourAndALinkIntoLineFiveIsLitToTheEndOfLineFour) {
  const int perLine = int(kWidth / advance(QString(QChar(0x5B57))));
  // Line 4 ends with the link's first three characters; two more open line 5.
  const QString text = QString(perLine * 4 - 3, QChar(0x5B57)) + QStringLiteral("#网页链接") + QString(perLine, QChar(0x5B57));
  const qint64 linkAt = perLine * 4 - 3;
  WFTextView *view = makeView(text, text, {{{linkAt, 5}, "http://a.com"}}, true, 92);
  EXPECT_EQ(view->getTextLines(), 6);
  // The line count ignores the fold while the height stops at 4 * 23. Changing the fold alone
  // changes the height; the text need not be set again.
  EXPECT_EQ(view->getTextHeight(), 92);
  EXPECT_EQ(view->limitCharIndex(), perLine * 4);
  view->setIsFold(false);
  EXPECT_EQ(view->getTextHeight(), 6 * 23);
  view->setIsFold(true);

  tapAt(view, {advance(QString(perLine - 2, QChar(0x5B57))), 3 * 23 + 7});
  clock->advance(0.01);
  ASSERT_EQ(delegate.clicks, QStringList{"http://a.com"});
  const QList<QWidget *> lit = view->selectionsViews();
  ASSERT_EQ(lit.size(), 1) << "nothing lit on line 5";
  EXPECT_EQ(lit.first()->y(), 3 * 23);
  EXPECT_NEAR(lit.first()->geometry().right() + 1, advance(QString(perLine - 3, QChar(0x5B57)) + QStringLiteral("#网页")),
              1.5);
  Screenshots::keep(window->grab(QRect(0, 60, 320, 140)).toImage(), QStringLiteral("posts-text-folded.png"));

  // Unfolded, the same link is lit on both lines.
  clock->advance(0.3);
  // The highlight of the folded text must be gone first, or it would be counted with the two
  // expected below.
  flushDeletes();
  view->setIsFold(false);
  view->resize(kWidth, 6 * 23);
  delegate.clicks.clear();
  tapAt(view, {advance(QString(perLine - 2, QChar(0x5B57))), 3 * 23 + 7});
  EXPECT_EQ(view->selectionsViews().size(), 2);
}

TEST_F(WFTextViewTest, LinesAreTwentyThreeApartAndTagsShowNothing) {
  WFTextView *view = makeView(QStringLiteral("[em:12:]一\n一[em:7:]"), QStringLiteral("一\n一"), {});
  // The emoticon names come from the old text, the lines from the new one, which has no tags.
  EXPECT_EQ(view->emotionNames(), (QStringList{"12", "7"}));
  EXPECT_EQ(view->getTextLines(), 2) << "a line break ends a line";
  EXPECT_EQ(view->getTextHeight(), 46);
  // The second line's text sits 23 points below the first's.
  const QImage shot = window->grab(QRect(view->mapTo(window.get(), QPoint(0, 0)), view->size())).toImage();
  auto firstInkRow = [&shot](int from) {
    for (int y = from; y < shot.height(); ++y)
      for (int x = 0; x < 30; ++x)
        if (qGray(shot.pixel(x, y)) < 128) return y;
    return -1;
  };
  const int first = firstInkRow(0);
  ASSERT_GE(first, 0);
  // The character is a single flat stroke, so 16 rows further on the search is past the first
  // line's ink and still short of the second line's, 23 below.
  EXPECT_EQ(firstInkRow(first + 16) - first, 23);
}

}  // namespace
