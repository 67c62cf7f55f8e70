// The pop-up action bar: its width with and without the dislike button, its
// titles once it has slid out, the reported tags, and that one bar serves
// every row (a second show only moves its target).
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "Screenshots.h"
#include "WFPopView.h"
#include "WindowFixture.h"

namespace {

// Drives a single WFPopView through slide-out, button taps and dismissal on a clock the tests
// advance by hand, so a slide can be looked at midway and at its end. The bar is shown in the root
// view against a button rectangle, and its completion callback adds the reported tags to a list. A
// test has to dismiss the bar and let the slide back finish before it shows it afresh, because
// showing a bar that is already out only changes its target.
class WFPopViewTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    bar = WFPopView::initailzerWFOperationView();
    bar->setDidSelectedOperationCompletion([this](int tag) { tags << tag; });
  }
  void TearDown() override {
    // A dismissed bar has no parent left to delete it, so the test does. If a parent has already
    // taken it, the QPointer is null and the delete does nothing.
    delete bar.data();
    WindowFixture::TearDown();
  }
  QWidget *table() { return root->view(); }
  QPointer<WFPopView> bar;
  QList<int> tags;
  // In the table's coordinates. The bar's top is 5 above the button's (200 - 5 = 195), and once
  // out it ends at the button's left edge, so a width of 180 starts at x 120.
  const QRect button{300, 200, 40, 18};
};

TEST_F(WFPopViewTest, SlidesOutLeftOfTheButtonWithItsTitlesAtTheEnd) {
  struct Case {
    bool isFavour, isSteped, canStep;
    int width;
    QStringList titles;
    const char *shot;
  };
  const Case cases[] = {
      {false, false, false, 120, {"评论", "赞", "踩"}, "posts-action-bar-120.png"},
      {true, true, true, 180, {"评论", "取消赞", "取消踩"}, "posts-action-bar-180.png"},
      {false, true, true, 180, {"评论", "赞", "取消踩"}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    bar->showAtView(table(), button, c.isFavour, c.isSteped, c.canStep);
    EXPECT_TRUE(bar->shouldShowed());
    EXPECT_EQ(bar->parentWidget(), table());
    EXPECT_EQ(bar->geometry(), QRect(300, 195, 0, 34));
    EXPECT_TRUE(bar->replyButton()->text().isEmpty()) << "titles come when the bar is out";
    clock->advance(0.1);
    EXPECT_GT(bar->width(), 0);
    EXPECT_LT(bar->width(), c.width / 2) << "ease-in: slow at first";
    // 0.1 + 0.11 = 0.21 in all, by which time the slide is over.
    clock->advance(0.11);
    EXPECT_EQ(bar->geometry(), QRect(300 - c.width, 195, c.width, 34));
    EXPECT_EQ((QStringList{bar->replyButton()->text(), bar->likeButton()->text(), bar->stepButton()->text()}),
              c.titles);
    EXPECT_EQ(bar->likeButton()->geometry(), QRect(60, 0, 60, 34));
    // At 120 the dislike button lies outside the bar.
    EXPECT_EQ(bar->stepButton()->geometry().intersects(bar->rect()), c.canStep);
    if (c.shot) Screenshots::keep(window->grab(QRect(100, 170, 260, 70)).toImage(), QString::fromLatin1(c.shot));
    bar->dismiss();
    // The flag and the titles go at once; the bar keeps its parent until the slide back ends.
    EXPECT_FALSE(bar->shouldShowed());
    EXPECT_TRUE(bar->replyButton()->text().isEmpty());
    clock->advance(0.26);
    EXPECT_EQ(bar->parentWidget(), nullptr) << "leaves its view at the end";
    EXPECT_EQ(bar->geometry(), QRect(300, 195, 0, 34));
  }
}

TEST_F(WFPopViewTest, AButtonTapDismissesThenReportsItsTag) {
  for (const int tag : {0, 1, 2}) {
    SCOPED_TRACE(tag);
    bar->showAtView(table(), button, false, false, true);
    clock->advance(0.21);
    QPushButton *b = tag == 0 ? bar->replyButton() : tag == 1 ? bar->likeButton() : bar->stepButton();
    clickOn(b);
    EXPECT_FALSE(bar->shouldShowed());
    EXPECT_EQ(tags.last(), tag);
    clock->advance(0.26);
  }
  EXPECT_EQ(tags.size(), 3);
}

TEST_F(WFPopViewTest, ShowingWhileShownOnlyMovesTheTarget) {
  bar->showAtView(table(), button, false, false, true);
  clock->advance(0.21);
  const QRect other(300, 400, 40, 18);
  bar->showAtView(table(), other, true, true, false);
  EXPECT_EQ(bar->targetRect(), other);
  clock->advance(0.21);
  // Still 300 - 180 = 120 from the first button: the second call's flags, which ask for the narrow
  // bar and "取消赞", are ignored as well.
  EXPECT_EQ(bar->geometry(), QRect(120, 195, 180, 34)) << "stays where it was";
  EXPECT_EQ(bar->likeButton()->text(), QStringLiteral("赞"));
  // Dismissing slides back to the new target.
  bar->dismiss();
  clock->advance(0.26);
  EXPECT_EQ(bar->geometry(), QRect(300, 395, 0, 34));
  // Dismissing a hidden bar does nothing.
  bar->dismiss();
  EXPECT_TRUE(tags.isEmpty());
}

}  // namespace
