// The shared edit menu, the long-press recogniser and the pasteboard, on the
// phone window with the virtual clock.
#include <QPushButton>

#include "LongPressGestureRecognizer.h"
#include "MenuController.h"
#include "Pasteboard.h"
#include "UiFixture.h"

// The menu is one shared object, so each test has to leave it hidden and without items. The items
// hold lambdas that refer to local variables of a finished test and must not stay behind. Deferred
// deletions run before the base tear-down.
class MenuControllerTest : public UiFixture {
 protected:
  void TearDown() override {
    menu().setMenuVisible(false, false);
    menu().setMenuItems({});
    flushDeletes();
    UiFixture::TearDown();
  }
  static ui::MenuController &menu() { return ui::MenuController::sharedMenuController(); }
};

TEST_F(MenuControllerTest, PointsAtTheTargetAboveWhenThereIsRoomElseBelow) {
  auto *target = new QWidget(root->view());
  target->setGeometry(40, 0, 200, 400);
  target->show();
  QStringList ran;
  menu().setMenuItems({ui::MenuItem("复制", [&] { ran << "复制"; }), ui::MenuItem("删除", [&] { ran << "删除"; })});
  struct Case {
    const char *name;
    QRect rect;  // in target
    bool above;
  };
  // The first rectangle has 200 points of the target above it, the second only 2, which is too
  // little for the bar.
  const Case cases[] = {
      {"room above", QRect(20, 200, 120, 40), true},
      {"at the top", QRect(20, 2, 120, 40), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    menu().setTargetRect(c.rect, target);
    // In the second round the menu is still up from the first, so setting a new rectangle and
    // showing it again has to move the bar.
    menu().setMenuVisible(true, true);
    ASSERT_TRUE(menu().isMenuVisible());
    EXPECT_EQ(menu().visibleTitles(), QStringList({"复制", "删除"}));
    // The rectangle is given in the target's coordinates and the bar's geometry is compared in the
    // window's, so it is mapped first.
    const QRect inWindow(target->mapTo(window.get(), c.rect.topLeft()), c.rect.size());
    // QRect's `bottom()` is the last row inside, top + height - 1, hence the + 1 in the checks: a
    // rectangle from 200 with height 40 ends at 239, and a bar below it starts at 240.
    const QRect bar = menu().menuView()->geometry();
    if (c.above)
      EXPECT_EQ(bar.bottom() + 1, inWindow.top());
    else
      EXPECT_EQ(bar.top(), inWindow.bottom() + 1);
    EXPECT_GE(bar.left(), 0);
    EXPECT_LE(bar.right(), window->width());
    // Two points of play allow for the rounding of centres to whole numbers.
    EXPECT_NEAR(bar.center().x(), inWindow.center().x(), 2);
  }
  // A click on an item through the window hides the menu and runs the item.
  QPushButton *deleteButton = nullptr;
  for (QPushButton *b : menu().menuView()->findChildren<QPushButton *>())
    if (b->text() == QStringLiteral("删除")) deleteButton = b;
  ASSERT_NE(deleteButton, nullptr);
  clickWindowAt(deleteButton->mapTo(window.get(), deleteButton->rect().center()));
  EXPECT_EQ(ran, QStringList({"删除"}));
  EXPECT_FALSE(menu().isMenuVisible());
  EXPECT_TRUE(menu().visibleTitles().isEmpty());
}

TEST_F(MenuControllerTest, EmptyItemsShowNothingAndAPressElsewhereHidesTheMenu) {
  auto *target = new QWidget(root->view());
  target->setGeometry(0, 200, 300, 100);
  target->show();
  // A valid target is set first, so the empty item list is the only reason left for the menu not
  // to show.
  menu().setTargetRect(QRect(10, 10, 50, 30), target);
  menu().setMenuItems({});
  menu().setMenuVisible(true, false);
  EXPECT_FALSE(menu().isMenuVisible());
  EXPECT_FALSE(menu().tapItem(QStringLiteral("复制")));

  bool ran = false;
  menu().setMenuItems({ui::MenuItem("复制", [&] { ran = true; })});
  menu().setMenuVisible(true, false);
  ASSERT_TRUE(menu().isMenuVisible());
  // The point lies well away from both the target rectangle and the bar beside it. Such a press
  // hides the menu without running an item.
  clickWindowAt(QPoint(300, 600));
  EXPECT_FALSE(menu().isMenuVisible());
  EXPECT_FALSE(ran);
  // Hidden, its items are no longer tappable.
  EXPECT_FALSE(menu().tapItem(QStringLiteral("复制")));
  EXPECT_FALSE(ran);
}

TEST_F(MenuControllerTest, LongPressBeginsAfterHalfASecondStillAndSwallowsItsRelease) {
  auto *area = new QPushButton(QStringLiteral("区域"), root->view());
  area->setGeometry(20, 100, 200, 200);
  area->show();
  int clicks = 0;
  QObject::connect(area, &QPushButton::clicked, [&] { ++clicks; });
  QList<ui::LongPressGestureRecognizer::State> seen;
  QPoint where;
  // The recogniser is attached to the root view, yet has to notice presses that land on the button
  // inside it.
  auto *recognizer = new ui::LongPressGestureRecognizer(root->view(), [&](ui::LongPressGestureRecognizer *r) {
    seen << r->state();
    where = r->locationInView(root->view());
  });
  ASSERT_EQ(recognizer->minimumPressDuration(), 0.5);

  struct Case {
    const char *name;
    double held;
    QPoint moveBy;
    bool began;
  };
  // 0.49 and 0.5 lie on either side of the minimum duration, which itself is enough. A move of (6,
  // 6), about 8.5 points, is tolerated, while 30 points before the time is up ends the attempt.
  const Case cases[] = {
      {"short: a click", 0.49, {}, false},
      {"held still", 0.5, {}, true},
      {"held, moved a little", 0.6, {6, 6}, true},
      {"moved away before the time", 0.6, {0, 30}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    const int clicksBefore = clicks;
    const QPoint at(50, 60);
    QTest::mousePress(area, Qt::LeftButton, {}, at);
    // The move comes before the clock is advanced, so it happens while the press is still waiting
    // to be recognised.
    if (!c.moveBy.isNull()) QTest::mouseMove(area, at + c.moveBy);
    clock->advance(c.held);
    QCoreApplication::processEvents();
    QTest::mouseRelease(area, Qt::LeftButton, {}, at + c.moveBy);
    if (c.began) {
      EXPECT_EQ(seen, (QList<ui::LongPressGestureRecognizer::State>{ui::LongPressGestureRecognizer::State::Began,
                                                                    ui::LongPressGestureRecognizer::State::Ended}));
      // The position stays that of the press even after a small move: with the button at (20, 100)
      // it is (70, 160), not (76, 166).
      EXPECT_EQ(where, area->mapTo(root->view(), at));
      EXPECT_EQ(clicks, clicksBefore);  // the release was the press's, not a click
    } else {
      EXPECT_TRUE(seen.isEmpty());
    }
  }
  // Removed, it sees nothing more.
  seen.clear();
  delete recognizer;
  // This press is held for a full second, long enough to begin if the deleted recogniser still had
  // a timer or were still watching.
  QTest::mousePress(area, Qt::LeftButton, {}, QPoint(5, 5));
  clock->advance(1);
  QCoreApplication::processEvents();
  QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(seen.isEmpty());
}

TEST_F(MenuControllerTest, PasteboardHoldsTheLastText) {
  // The empty string comes last, to show that it replaces the earlier text instead of leaving it
  // in place.
  for (const QString &text : {QStringLiteral("13912345672"), QStringLiteral("两行\n文字"), QString()}) {
    ui::Pasteboard::general().setString(text);
    EXPECT_EQ(ui::Pasteboard::general().string(), text);
  }
}
