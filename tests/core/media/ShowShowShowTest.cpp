// The picked-image viewer: confirm, cancel, delete with its animation on the
// clock, the bars, and the empty cases.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "ImageView.h"
#include "MediaFixture.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "ShowShowShow.h"
#include "ViewAnimation.h"

// A namespace of its own: the test programs are built in unity batches.
namespace show_show_show_test {
// Logs the confirm and cancel callbacks by name in one list, so their order can be checked.
// Deletions go to a separate list because they arrive while the viewer is still open.
struct Page : QObject, ShowShowShowDelegate {
  QStringList calls;
  QVariant first;
  QVariantList final;
  QList<long> deleted;
  void yesButtonPressed() override { calls << "yes"; }
  void yesButtonPressedWithImage(const QVariant &img) override {
    calls << "yesImage";
    first = img;
  }
  void yesButtonPressedWithImages(const QVariantList &images) override {
    calls << "yesImages";
    final = images;
  }
  void noButtonPressed() override { calls << "no"; }
  void deleteImgWithIndex(long index) override { deleted << index; }
};

QImage picture(QColor c, QSize size = QSize(300, 200)) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

class ShowShowShowTest : public MediaFixture {
 protected:
  // The frames expected below are worked out for a 320 x 568 screen. The navigation controller is
  // the window's root so that a test can watch the viewer bring the navigation bar back.
  void SetUp() override {
    MediaFixture::SetUp();
    ui::Screen::setSize(QSizeF(320, 568));
    window->resize(320, 568);
    nav = new ui::NavigationController(new ui::ViewController);
    window->setRootViewController(nav);
    three = {picture(Qt::red), picture(Qt::green), picture(Qt::blue)};
  }
  // Hands back a viewer that is already shown and wired to the page. It is also kept in a
  // QPointer, which turns null once the closed viewer is really deleted; tests call flushDeletes()
  // before checking that.
  ShowShowShow *open(const QVariantList &images, bool shouldDelete) {
    ShowShowShow *v = ShowShowShow::initWithImages(images);
    v->setDelegate(&page);
    v->setShouldDeleteDelegate(shouldDelete);
    v->setParent(window.get());
    v->show();
    viewer = v;
    return v;
  }
  ui::NavigationController *nav = nullptr;
  Page page;
  QVariantList three;
  QPointer<ShowShowShow> viewer;
};

TEST_F(ShowShowShowTest, BuildsPagesAndBarsOverTheWholeScreen) {
  open(three, false);
  EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
  EXPECT_EQ(viewer->geometry(), QRect(0, 0, 320, 568));
  // One screen width for each picture: 3 * 320.
  EXPECT_EQ(viewer->contentWidth(), 960);
  const auto views = viewer->imageViews();
  ASSERT_EQ(views.size(), 3);
  for (int i = 0; i < 3; ++i) {
    // 300 x 200 shown 320 wide keeps its proportions: 213 high.
    EXPECT_EQ(views[i]->size(), QSize(320, 213)) << i;
    // QRect::center() rounds down for an even width: a view from 0 to 319 has its centre at 159.
    // Adding 1 gives the true middles 160, 480 and 800.
    EXPECT_EQ(views[i]->geometry().center().x() + 1, (2 * i + 1) * 160) << i;
  }
  ASSERT_NE(viewer->upView(), nullptr);
  EXPECT_EQ(viewer->upView()->geometry(), QRect(0, 0, 320, 40));
  EXPECT_EQ(viewer->deleteButton()->text(), QStringLiteral("删除"));
  EXPECT_EQ(viewer->deleteButton()->geometry(), QRect(245, 10, 70, 30));
  // The lower bar is 50 high and ends at the screen's bottom edge, 568 - 50 = 518. The frames of
  // its two buttons are relative to the bar, not to the screen.
  EXPECT_EQ(viewer->downView()->geometry(), QRect(0, 518, 320, 50));
  EXPECT_EQ(viewer->noButton()->geometry(), QRect(0, 5, 100, 40));
  EXPECT_EQ(viewer->yesButtonWidget()->geometry(), QRect(220, 5, 100, 40));
  EXPECT_EQ(viewer->currentPage(), 0);
}

TEST_F(ShowShowShowTest, DeletingTheSecondOfThreeSlidesTheThirdAndConfirmsTwo) {
  open(three, true);
  // Kept to prove later that the remaining view itself is moved, not replaced by a new one.
  ui::ImageView *third = viewer->imageViews()[2];
  viewer->scrollToPage(1);
  QTest::mouseClick(viewer->deleteButton(), Qt::LeftButton);
  // The content shrinks to two pages at once, before any animation time has passed.
  EXPECT_EQ(viewer->contentWidth(), 640);
  EXPECT_TRUE(page.deleted.isEmpty());  // reported when the picture has flown off
  viewer->deleteButtonPressed();        // ignored while the first one runs
  // Deleting runs in two phases on the clock: the picture flies off and its index is reported,
  // then the pictures behind it slide up. The second call above left no trace, so a single index
  // arrives.
  clock->advance(ShowShowShow::kDeleteSeconds);
  EXPECT_EQ(page.deleted, QList<long>{1});
  clock->advance(ShowShowShow::kSlideSeconds);
  flushDeletes();
  ASSERT_EQ(viewer->imageViews().size(), 2);
  EXPECT_EQ(viewer->imageViews()[1], third);
  // The third picture now fills page 1, whose middle is 320 + 160 = 480.
  EXPECT_EQ(third->geometry().center().x() + 1, 3 * 160);
  QTest::mouseClick(viewer->yesButtonWidget(), Qt::LeftButton);
  // Confirming makes three calls in a fixed order: the bare notice, the first remaining picture,
  // then the whole remaining list.
  EXPECT_EQ(page.calls, (QStringList{"yes", "yesImage", "yesImages"}));
  ASSERT_EQ(page.final.size(), 2);
  EXPECT_EQ(page.final[0].value<QImage>().pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(page.final[1].value<QImage>().pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(page.first.value<QImage>().pixelColor(0, 0), QColor(Qt::red));
  EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
  EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::Application::StatusBarStyle::LightContent);
  flushDeletes();
  EXPECT_TRUE(viewer.isNull());
}

// With the flag off, a deletion is never reported to the page. Cancelling then sends no picture
// list either, so the page hears nothing of what was removed in the viewer.
TEST_F(ShowShowShowTest, WithoutDeleteReportsCancelSendsOnlyNo) {
  open(three, false);
  viewer->deleteButtonPressed();
  clock->advance(1.0);
  EXPECT_TRUE(page.deleted.isEmpty());
  QTest::mouseClick(viewer->noButton(), Qt::LeftButton);
  EXPECT_EQ(page.calls, QStringList{"no"});
  EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
  flushDeletes();
  EXPECT_TRUE(viewer.isNull());
}

TEST_F(ShowShowShowTest, DeletingTheOnlyPictureClosesAndHandsOverTheEmptyList) {
  for (bool shouldDelete : {true, false}) {
    page.calls.clear();
    page.deleted.clear();
    // Seeded with a value so that the empty list checked below must have come from the viewer, not
    // from a fresh Page.
    page.final = {QVariant(1)};
    // Hidden beforehand so that the check after closing shows that the viewer brought the bar
    // back.
    nav->setNavigationBarHidden(true);
    open({picture(Qt::yellow)}, shouldDelete);
    viewer->deleteButtonPressed();
    // The fly-off time alone is enough here, as no picture is left to slide into the gap.
    clock->advance(ShowShowShow::kDeleteSeconds);
    // The flag decides only whether the index is reported. The empty list is handed over in both
    // rounds, and without the "yes" that a confirm tap would send.
    EXPECT_EQ(page.deleted, shouldDelete ? QList<long>{0} : QList<long>{}) << shouldDelete;
    EXPECT_FALSE(page.calls.contains("yes"));
    EXPECT_FALSE(page.calls.contains("no"));
    EXPECT_EQ(page.calls, QStringList{"yesImages"});
    EXPECT_TRUE(page.final.isEmpty());
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
    // The closed viewer has to be gone before the next round opens another one in the same window.
    flushDeletes();
    EXPECT_TRUE(viewer.isNull());
  }
}

TEST_F(ShowShowShowTest, EmptyViewerHasNoDeleteBarAndConfirmsAnEmptyList) {
  open({}, true);
  EXPECT_EQ(viewer->upView(), nullptr);
  EXPECT_EQ(viewer->deleteButton(), nullptr);
  // With no picture there is nothing to delete, so this call must neither close the viewer nor
  // reach the page.
  viewer->deleteButtonPressed();
  clock->advance(1.0);
  QTest::mouseClick(viewer->yesButtonWidget(), Qt::LeftButton);
  // There is no first picture to hand over, so "yesImage" is left out.
  EXPECT_EQ(page.calls, (QStringList{"yes", "yesImages"}));
  EXPECT_TRUE(page.final.isEmpty());
}

TEST_F(ShowShowShowTest, TapsFadeTheBarsOutAndIn) {
  open(three, false);
  ASSERT_TRUE(viewer->isShow());
  struct Step {
    double advance;
    double alpha;
    bool takesTaps;
  };
  QTest::mouseClick(viewer->imageViews()[0], Qt::LeftButton);
  // isShow() flips at the tap, while the bars are still fading.
  EXPECT_FALSE(viewer->isShow());
  // Half of the half-second fade leaves the bars at 0.5 and still tappable. Only at the end do
  // they let the mouse through, so invisible buttons can't be pressed.
  const Step out[] = {{0.25, 0.5, true}, {0.25, 0.0, false}};
  for (const Step &s : out) {
    clock->advance(s.advance);
    EXPECT_NEAR(ViewAnimation::alpha(viewer->upView()), s.alpha, 0.05);
    EXPECT_NEAR(ViewAnimation::alpha(viewer->downView()), s.alpha, 0.05);
    EXPECT_EQ(!viewer->downView()->testAttribute(Qt::WA_TransparentForMouseEvents), s.takesTaps);
  }
  viewer->tapGesture();
  EXPECT_TRUE(viewer->isShow());
  clock->advance(ShowShowShow::kFadeSeconds);
  EXPECT_DOUBLE_EQ(ViewAnimation::alpha(viewer->upView()), 1.0);
  // Fading in has to undo the mouse transparency as well, or the bars would be visible but dead.
  EXPECT_FALSE(viewer->downView()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(ShowShowShowTest, AddressShowsThePlaceholderUntilLoaded) {
  const QString url = QStringLiteral("http://127.0.0.1:9/pic/x.png");
  open({url}, false);
  ui::ImageView *view = viewer->imageViews().first();
  EXPECT_EQ(RemoteImage::currentURL(view), url);
  const QImage moren = ui::Image::named(QStringLiteral("moren"));
  ASSERT_FALSE(moren.isNull());
  EXPECT_EQ(view->image(), moren);
  EXPECT_EQ(view->width(), 320);
  // The placeholder is fitted like a real picture: 320 wide, with the height in proportion and
  // rounded down by the integer division.
  EXPECT_EQ(view->height(), 320 * moren.height() / moren.width());
}

TEST_F(ShowShowShowTest, APageThatWentAwayIsNotCalled) {
  auto *gone = new Page;
  ShowShowShow *v = ShowShowShow::initWithImage(picture(Qt::red));
  v->setDelegate(gone);
  viewer = v;
  delete gone;
  // The viewer must notice by itself that its delegate died; nobody calls setDelegate(nullptr)
  // here.
  EXPECT_EQ(v->delegate(), nullptr);
  v->yesButtonPressed();  // must not reach the deleted page
  flushDeletes();
  EXPECT_TRUE(viewer.isNull());
}

TEST_F(ShowShowShowTest, ShowOverFillsItsHostAboveWhatTheHostHolds) {
  // A page's view below a bar, holding a table laid over it earlier.
  auto *host = new QWidget(window.get());
  // The host starts 64 below the window's top and is 568 - 64 = 504 high. The viewer must take the
  // host's size, not the screen's, and sit at 0, 0 in the host's own coordinates.
  host->setGeometry(0, 64, 320, 504);
  auto *earlier = new QWidget(host);
  earlier->setGeometry(host->rect());
  host->show();
  earlier->show();
  for (const bool deletable : {false, true}) {
    SCOPED_TRACE(deletable);
    ShowShowShow *v = ShowShowShow::initWithImages(three);
    viewer = v;
    EXPECT_EQ(v->showOver(host, &page, deletable), v);
    EXPECT_EQ(v->parentWidget(), host);
    EXPECT_EQ(v->geometry(), QRect(0, 0, 320, 504));
    EXPECT_TRUE(v->isVisible());
    // Qt stacks sibling widgets in the order of the child list, so being last means lying above
    // the earlier table.
    EXPECT_EQ(host->children().last(), v);
    EXPECT_EQ(v->delegate(), &page);
    EXPECT_EQ(v->shouldDeleteDelegate(), deletable);
    page.calls.clear();
    v->noButtonPressed();
    EXPECT_EQ(page.calls, QStringList{"no"});
  }
}

}  // namespace show_show_show_test
