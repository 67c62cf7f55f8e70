// The advertisement pager: pictures from URLs, turning every 5 seconds on
// the clock, and taps reported with the index of the picture shown.
#include <QMouseEvent>

#include "AdsScrollView.h"
#include "ImageView.h"
#include "PageControl.h"
#include "PopupFixture.h"
#include "RemoteImage.h"
#include "TestHost.h"
#include "TestImages.h"
#include "TestSupport.h"

// A namespace of its own: the test programs are built in unity batches.
namespace ad_pager_test {
struct TapPage : AdsScrollViewDelegate {
  QList<int> taps;
  void adScrollViewTappedWithIndex(int index) override { taps << index; }
};

class AdPagerTest : public PopupFixture {
 protected:
  void SetUp() override {
    PopupFixture::SetUp();
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i) {
      host.on(QStringLiteral("/ad%1.png").arg(i), {.body = TestImages::pngBytes(colors[i], {32, 16}), .contentType = "image/png"});
      urls << host.url(QStringLiteral("ad%1.png").arg(i));
    }
    pager = AdsScrollView::initWithFrame(QRect(0, 64, 320, 150), root->view());
    pager->setAdsScrollViewDelegate(&page);
    pager->show();
  }
  void TearDown() override {
    // Downloads end on this test's clock, never in the next test.
    EXPECT_TRUE(TestSupport::waitUntil([] { return RemoteImage::pendingDownloads() == 0; }));
    PopupFixture::TearDown();
  }
  // The picture index the pager rests on.
  int shown() const { return pager->contentOffsetX() / 320; }
  void tap() { clickWindowAt(pager->mapTo(window.get(), QPoint(160, 75))); }

  TestHost host;
  QStringList urls;
  TapPage page;
  AdsScrollView *pager = nullptr;
};

TEST_F(AdPagerTest, EachPictureHasItsFrameTagURLAndOwnPageDots) {
  const QStringList three = urls.mid(0, 3);
  pager->setAdsUrlArray(three);
  EXPECT_EQ(pager->contentSize(), QSize(960, 150));
  for (int i = 0; i < 3; ++i) {
    ui::ImageView *v = pager->imageViewAt(i);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->property("tag").toInt(), 1000 + i);
    EXPECT_EQ(v->geometry(), QRect(i * 320, 0, 320, 150));
    EXPECT_EQ(v->contentMode(), ui::ImageView::ContentMode::ScaleToFill);
    EXPECT_EQ(RemoteImage::currentURL(v), three[i]);
    ui::PageControl *dots = pager->pageControlAt(i);
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->geometry(), QRect(i * 320, 130, 320, 20));
    EXPECT_EQ(dots->numberOfPages(), 3);
    EXPECT_EQ(dots->currentPage(), i);
  }
  // The pictures arrive over the network; the first one is red.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return RemoteImage::pendingDownloads() == 0 && host.requestCount() >= 3; }));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return pager->imageViewAt(0)->image().pixelColor(1, 1) == QColor(Qt::red); }));
}

TEST_F(AdPagerTest, TurnsEveryFiveSecondsAndWrapsToTheFirst) {
  pager->setAdsUrlArray(urls.mid(0, 3));
  // Started at the last picture and fired at once: picture 0 first.
  EXPECT_EQ(pager->currentPage(), 0);
  EXPECT_TRUE(pager->isTimerRunning());
  clock->advance(AdsScrollView::kScrollSeconds);
  EXPECT_EQ(shown(), 0);
  const int expected[] = {1, 2, 0, 1, 2, 0};
  int previous = 0;
  double sinceTick = AdsScrollView::kScrollSeconds;
  for (int step : expected) {
    clock->advance(4.9 - sinceTick);
    EXPECT_EQ(pager->currentPage(), previous);
    clock->advance(0.2);
    EXPECT_EQ(pager->currentPage(), step);
    clock->advance(AdsScrollView::kScrollSeconds);
    EXPECT_EQ(shown(), step);
    EXPECT_EQ(pager->contentOffsetX(), step * 320);
    previous = step;
    sinceTick = 0.1 + AdsScrollView::kScrollSeconds;
  }
}

TEST_F(AdPagerTest, ATapReportsThePictureWhoseLeftEdgeHasBeenPassed) {
  pager->setAdsUrlArray(urls.mid(0, 3));
  clock->advance(AdsScrollView::kScrollSeconds);
  tap();
  // Half-way through the turn from 0 to 1.
  clock->advance(5.0 - AdsScrollView::kScrollSeconds + AdsScrollView::kScrollSeconds / 2);
  EXPECT_GT(pager->contentOffsetX(), 0);
  EXPECT_LT(pager->contentOffsetX(), 320);
  tap();
  clock->advance(AdsScrollView::kScrollSeconds);
  tap();
  EXPECT_EQ(page.taps, (QList<int>{0, 0, 1}));
  // Without a delegate a tap reports nothing and changes nothing.
  pager->setAdsScrollViewDelegate(nullptr);
  tap();
  EXPECT_EQ(page.taps.size(), 3);
  EXPECT_EQ(pager->currentPage(), 1);
}

TEST_F(AdPagerTest, ANewListStopsTheOldTimerAndDropsTheOldPictures) {
  pager->setAdsUrlArray(urls.mid(0, 3));
  clock->advance(2.5);
  pager->setAdsUrlArray(urls.mid(2, 2));
  EXPECT_EQ(pager->currentPage(), 0);
  EXPECT_EQ(pager->contentSize(), QSize(640, 150));
  EXPECT_EQ(pager->imageViewAt(2), nullptr);
  EXPECT_EQ(pager->findChildren<ui::ImageView *>().size(), 2);
  EXPECT_EQ(RemoteImage::currentURL(pager->imageViewAt(0)), urls[2]);
  EXPECT_EQ(pager->pageControlAt(1)->numberOfPages(), 2);
  // The old timer would have turned at 5 s; the new one turns at 7.5 s.
  clock->advance(2.6);
  EXPECT_EQ(pager->currentPage(), 0);
  clock->advance(2.5);
  EXPECT_EQ(pager->currentPage(), 1);
  clock->advance(5);
  EXPECT_EQ(pager->currentPage(), 0);
}

TEST_F(AdPagerTest, SwipingDoesNotMoveTheTimersPage) {
  pager->setAdsUrlArray(urls.mid(0, 4));
  clock->advance(AdsScrollView::kScrollSeconds);
  // Drag two pictures to the left by hand.
  QWidget *vp = pager->viewport();
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(300, 75));
  for (int x = 280; x >= -340; x -= 40) QTest::mouseMove(vp, QPoint(x, 75));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(-340, 75));
  clock->advance(AdsScrollView::kScrollSeconds);
  EXPECT_EQ(shown(), 2);
  EXPECT_EQ(pager->currentPage(), 0);
  EXPECT_TRUE(page.taps.isEmpty());
  clock->advance(5.0 - 2 * AdsScrollView::kScrollSeconds);
  clock->advance(AdsScrollView::kScrollSeconds);
  EXPECT_EQ(pager->currentPage(), 1);
  EXPECT_EQ(shown(), 1);
}

TEST_F(AdPagerTest, AnEmptyListShowsNothingAndRunsNoTimer) {
  pager->setAdsUrlArray(urls.mid(0, 2));
  pager->setAdsUrlArray({});
  EXPECT_FALSE(pager->isTimerRunning());
  EXPECT_EQ(pager->contentSize().width(), 0);
  EXPECT_EQ(pager->currentPage(), 0);
  clock->advance(20);
  tap();
  EXPECT_TRUE(page.taps.isEmpty());
}

}  // namespace ad_pager_test
