// The zoomable picture viewer: the page it opens on, the double tap to 1.9
// and back, neighbours set back to zoom 1 when paging stops, and a single
// tap that closes it (after waiting for a second tap that never comes).
#include <gtest/gtest.h>

#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "ImageView.h"
#include "Screenshots.h"
#include "YMShowImageView.h"
#include "WindowFixture.h"

namespace {

class YMShowImageViewTest : public WindowFixture {
 protected:
  // Shows a viewer of three 375 by 667 pages and moves the test clock half a second, so the
  // fade-in is over when it returns. The callback counts closings in closes; the caller deletes
  // the viewer.
  YMShowImageView *open(int tag) {
    auto *viewer = new YMShowImageView(QRect(0, 0, 375, 667), tag,
                                       {QStringLiteral("pengyou"), QStringLiteral("xinyong_"), QStringLiteral("xiangce")});
    viewer->show(root->view(), [this] { ++closes; });
    clock->advance(0.5);
    return viewer;
  }
  // The clock stands still between the two clicks, so the second falls within the viewer's wait
  // for a second tap.
  void doubleTapAt(QWidget *on, QPoint p) {
    QTest::mouseClick(on, Qt::LeftButton, {}, p);
    QTest::mouseClick(on, Qt::LeftButton, {}, p);
  }
  int closes = 0;
};

TEST_F(YMShowImageViewTest, OpensOnTheTappedPictureFadedIn) {
  struct Case {
    int tag, page;
  };
  // The page is the tag less 9999: 10001 opens page 2, whose scroll offset is 2 * 375 = 750. The
  // tags are out of order, so no case follows from the one before.
  for (const Case c : {Case{9999, 0}, Case{10001, 2}, Case{10000, 1}}) {
    SCOPED_TRACE(c.tag);
    YMShowImageView *viewer = open(c.tag);
    EXPECT_EQ(viewer->page(), c.page);
    EXPECT_EQ(viewer->pagingView()->horizontalScrollBar()->value(), 375 * c.page);
    EXPECT_DOUBLE_EQ(viewer->alpha(), 1.0);
    EXPECT_TRUE(viewer->doubleClick());
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(viewer->pageView(i)->property("tag").toInt(), 100 + i);
      EXPECT_EQ(viewer->imageView(i)->property("tag").toInt(), 1000 + i);
      EXPECT_EQ(viewer->pageView(i)->geometry(), QRect(375 * i, 0, 375, 667));
      EXPECT_FALSE(viewer->imageView(i)->image().isNull());
    }
    if (c.page == 1) Screenshots::keep(window->grab().toImage(), QStringLiteral("posts-picture-viewer.png"));
    delete viewer;
  }
}

TEST_F(YMShowImageViewTest, DoubleTapZoomsToOnePointNineAndBackAndASingleTapCloses) {
  YMShowImageView *viewer = open(10000);
  QWidget *image = viewer->imageView(1);
  doubleTapAt(image, QPoint(200, 300));
  EXPECT_NEAR(viewer->zoomScale(1), 1.9, 1e-9);
  // 712.5 by 1267.3, rounded to whole pixels.
  EXPECT_EQ(image->size(), QSize(qRound(375 * 1.9), qRound(667 * 1.9)));
  // The tapped point stays in the middle of the page.
  const QScrollArea *page = viewer->pageView(1);
  // The tapped x of 200 moves to 380 at zoom 1.9, and half a page less gives 192.5; for y it is
  // 570 - 333.5 = 236.5. Scroll bars hold whole numbers, hence the tolerance of 2.
  EXPECT_NEAR(page->horizontalScrollBar()->value(), 200 * 1.9 - 375 / 2.0, 2);
  EXPECT_NEAR(page->verticalScrollBar()->value(), 300 * 1.9 - 667 / 2.0, 2);
  EXPECT_FALSE(viewer->doubleClick());
  // Longer than the 0.31 seconds after which a lone tap closes the viewer below, so a close
  // wrongly left pending would have run by now.
  clock->advance(0.4);
  EXPECT_EQ(closes, 0) << "a double tap is no single tap";

  doubleTapAt(image, QPoint(100, 100));
  EXPECT_NEAR(viewer->zoomScale(1), 1.0, 1e-9);
  EXPECT_EQ(image->size(), QSize(375, 667));
  EXPECT_TRUE(viewer->doubleClick());
  clock->advance(0.4);
  EXPECT_EQ(closes, 0);

  QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(closes, 0) << "waits for a second tap";
  clock->advance(0.31);
  EXPECT_EQ(closes, 1);
  delete viewer;
}

TEST_F(YMShowImageViewTest, PagingSetsNeighboursBackToZoomOne) {
  YMShowImageView *viewer = open(9999);
  // All three pages start zoomed, so a 1.0 found later can only come from the paging.
  for (int i = 0; i < 3; ++i) viewer->setZoomScale(i, 2.5);
  viewer->pagingView()->horizontalScrollBar()->setValue(375);
  // The test moves the bar to the start of page 1 and then reports the end of the paging itself.
  viewer->scrollViewDidEndDecelerating();
  EXPECT_EQ(viewer->page(), 1);
  EXPECT_DOUBLE_EQ(viewer->zoomScale(0), 1.0);
  EXPECT_DOUBLE_EQ(viewer->zoomScale(2), 1.0);
  EXPECT_DOUBLE_EQ(viewer->zoomScale(1), 2.5) << "the page shown keeps its zoom";
  // Zoom stays between 1 and 4.
  viewer->setZoomScale(1, 9);
  EXPECT_DOUBLE_EQ(viewer->zoomScale(1), 4.0);
  viewer->setZoomScale(1, 0.2);
  EXPECT_DOUBLE_EQ(viewer->zoomScale(1), 1.0);
  delete viewer;
}

}  // namespace
