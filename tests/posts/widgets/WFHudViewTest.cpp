// The copy toast: where it goes, what it shows, its fade, and that it is
// gone once its 1.2 seconds are over.
#include <gtest/gtest.h>

#include <QPointer>

#include "WFHudView.h"
#include "Screenshots.h"
#include "WindowFixture.h"

namespace {

class WFHudViewTest : public WindowFixture {
 protected:
  static QList<WFHudView *> toastsIn(QWidget *w) { return w->findChildren<WFHudView *>(); }
};

TEST_F(WFHudViewTest, ShowsItsTextCentredThenIsGoneAfterOnePointTwoSeconds) {
  WFHudView::showMsg(QStringLiteral("号码复制成功"), root->view());
  ASSERT_EQ(toastsIn(window.get()).size(), 1);
  QPointer<WFHudView> toast = toastsIn(window.get()).first();
  EXPECT_TRUE(toast->isVisible());
  EXPECT_EQ(toast->labelText()->text(), QStringLiteral("号码复制成功"));
  EXPECT_NEAR(toast->alpha(), 0.2, 1e-6);
  EXPECT_NEAR(toast->scale(), 1.2, 1e-6);

  clock->advance(0.6);
  EXPECT_NEAR(toast->alpha(), 0.92, 1e-6);
  EXPECT_NEAR(toast->scale(), 1.0, 1e-6);
  EXPECT_EQ(toast->size(), QSize(160, 50));
  const QImage shot = window->grab().toImage();
  Screenshots::keep(shot, QStringLiteral("copy-toast.png"));
  // White text on the dark toast, where the toast is.
  EXPECT_GT(Screenshots::inkInside(shot, toast->geometry().adjusted(10, 10, -10, -10)), 20);
  EXPECT_EQ(toast->pos(), QPoint(window->width() / 2 - 80, window->height() / 2 - 25)) << "centred";

  clock->advance(0.59);
  ASSERT_TRUE(toast);
  EXPECT_TRUE(toast->isVisible()) << "still up just before the end";
  EXPECT_LT(toast->alpha(), 0.92);
  EXPECT_GT(toast->scale(), 1.0);

  clock->advance(0.02);
  flushDeletes();
  EXPECT_FALSE(toast) << "gone after 1.2 seconds";
  EXPECT_TRUE(toastsIn(window.get()).isEmpty());
}

TEST_F(WFHudViewTest, KeyframesMatchTheirKeyTimes) {
  struct Point {
    double t, opacity, scale;
  };
  const Point points[] = {{0, 0.2, 1.2},      {0.08, 0.92, -1},   {0.085, 0.92, 1.0},
                          {0.5, 0.92, 1.0},   {0.92, 0.92, 1.0},  {1.0, 0.1, 1.2}};
  for (const Point &p : points) {
    SCOPED_TRACE(p.t);
    EXPECT_NEAR(WFHudView::opacityAt(p.t), p.opacity, 1e-6);
    if (p.scale > 0) EXPECT_NEAR(WFHudView::scaleAt(p.t), p.scale, 1e-6);
  }
  // Ease-in at the start: slower than a straight line over the first segment.
  EXPECT_LT(WFHudView::opacityAt(0.04), 0.2 + (0.92 - 0.2) / 2);
  // Ease-out at the end: most of the fall comes early.
  EXPECT_LT(WFHudView::opacityAt(0.96), 0.1 + (0.92 - 0.1) / 2);
}

TEST_F(WFHudViewTest, LabelSitsLowerForOneLineThanForThree) {
  struct Case {
    QString msg;
    int y;
  };
  const Case cases[] = {{QStringLiteral("复制成功"), 18},
                        {QStringLiteral("这是一段很长很长的提示文字，它要折成三行才能放得下呢，对吧"), 8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.msg.toStdString());
    WFHudView toast(c.msg);
    EXPECT_EQ(toast.labelText()->y(), c.y);
    EXPECT_EQ(toast.labelText()->x(), (160 - toast.labelText()->width()) / 2);
    EXPECT_EQ(toast.msgFont().pixelSize(), 14);
  }
}

TEST_F(WFHudViewTest, WithoutAViewGoesToTheFrontMostShownWindowTallerThanFifty) {
  ui::Window tall;
  tall.show();
  ui::Window hiddenTall;  // newer, but not shown
  ui::Window statusBar;   // newest and shown, but too short
  statusBar.resize(320, 20);
  statusBar.show();

  WFHudView::showMsg(QStringLiteral("复制成功"), nullptr);
  EXPECT_EQ(toastsIn(&tall).size(), 1);
  EXPECT_TRUE(toastsIn(window.get()).isEmpty());
  EXPECT_TRUE(toastsIn(&hiddenTall).isEmpty());
  EXPECT_TRUE(toastsIn(&statusBar).isEmpty());

  // With a view it is the key window, whatever is in front.
  WFHudView::showMsg(QStringLiteral("号码复制成功"), statusBar.window());
  EXPECT_EQ(toastsIn(window.get()).size(), 1);
  EXPECT_EQ(toastsIn(&tall).size(), 1);
  clock->advance(1.3);
  flushDeletes();
}

}  // namespace
