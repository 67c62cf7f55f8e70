// "圈子相册": the two tabs' requests, posts as sections of four a line under
// their time, posts without pictures moving the page on, the empty label,
// failures changing nothing and a tap opening the post without its circle.
#include <QLabel>

#include "AlertController.h"
#include "CircleShuoShuoDetailAndPLViewController.h"
#include "CirclesFixture.h"
#include "PicturesViewController.h"
#include "PullRefresh.h"
#include "TabStrip.h"

namespace {

using circlestest::envelope;
using circlestest::kMe;

// Checks the album page against scripted host replies. Each test sets the answers for the picture
// request, opens the page for circle 302, waits for a number of requests, and then reads the grid,
// the empty label and the page index. The index is the page to be asked for next, so the tests
// compare it with the fields actually sent. Later requests come from a tab change or from a pull
// on the footer.
const QString kAlbumImagesPath = QStringLiteral("/API/GetMyCircleImages");

// Builds one post whose pictures are joined by commas in a single string; zero pictures give an
// empty string. The day is id % 9 + 1, which stays one digit and so fits the "0%1" pattern: post 1
// falls on day 02, post 9 on day 01.
QJsonObject albumPost(int id, int pictures) {
  QStringList field;
  for (int i = 0; i < pictures; ++i) field << QStringLiteral("Upload/p%1_%2.jpg#100#100").arg(id).arg(i);
  return {{"ID", id}, {"Imgs", field.join(',')}, {"createTime", QStringLiteral("2026-12-0%1 10:00:00").arg(id % 9 + 1)}};
}

// A result of 0 can still carry posts, which lets a test show that the page ignores the data of a
// refused reply.
std::string albumBody(const QList<QJsonObject> &posts, int result = 1) {
  QJsonArray data;
  for (const QJsonObject &p : posts) data.append(p);
  return envelope(result, data);
}

class CircleAlbumTest : public CirclesFixture {
 protected:
  void SetUp() override {
    CirclesFixture::SetUp();
    // The expected picture sides and positions are worked out from a width of 320, so the window
    // is set to it after the base set-up.
    window->resize(QSizeF(320, 568).toSize());
  }
  // The circle id is set before the page opens, because opening sends the first request and that
  // request carries the id.
  PicturesViewController *openAlbum() {
    auto *page = new PicturesViewController;
    page->setCircleId("302");
    return open(page);
  }
  // Gives one value for each request so far, so a comparison covers the whole history and a
  // surplus request shows up as an extra entry.
  QStringList sent(const char *field) const {
    QStringList out;
    for (const TestHost::Request &r : requestsTo(kAlbumImagesPath)) out << r.form(field);
    return out;
  }
  // Starts the refresh in code instead of by dragging. With down false it runs the footer, which
  // asks for the next page.
  void pull(PicturesViewController *page, bool down) {
    PullRefresh *p = PullRefresh::of(page->picturesCollectionView());
    down ? p->beginPullDown() : p->beginPullUp();
  }
};

TEST_F(CircleAlbumTest, TabsAskForAllOrOwnPicturesFromPageOne) {
  host.on(kAlbumImagesPath, {.body = albumBody({albumPost(1, 1)})});
  PicturesViewController *page = openAlbum();
  ASSERT_TRUE(waitFor(kAlbumImagesPath, 1));
  EXPECT_EQ(page->title(), "圈子相册");
  EXPECT_EQ(page->segmentControl()->sectionTitles(), (QStringList{"所有相册", "我上传的"}));
  EXPECT_EQ(page->segmentControl()->selectedSegmentIndex(), 0);
  EXPECT_EQ(page->segmentControl()->height(), 44);
  const TestHost::Request r = requestsTo(kAlbumImagesPath).first();
  EXPECT_EQ(r.form("cruid"), kMe);
  EXPECT_EQ(r.form("qzid"), "302");
  // The reply held a post, so the index has moved from 1 to 2 although only page 1 was asked for.
  EXPECT_EQ(page->pageIndex(), 2);
  page->segmentControl()->setSelectedSegmentIndex(1);
  // The test calls the handler itself after setting the index, so the request does not depend on
  // the strip announcing a change made in code.
  page->segmentedControlChangedValue(page->segmentControl());
  ASSERT_TRUE(waitFor(kAlbumImagesPath, 2));
  page->segmentControl()->setSelectedSegmentIndex(0);
  page->segmentedControlChangedValue(page->segmentControl());
  ASSERT_TRUE(waitFor(kAlbumImagesPath, 3));
  // Type 2 asks for all pictures and type 1 for the member's own. Each change of tab starts again
  // at page 1, although the index had already reached 2.
  EXPECT_EQ(sent("type"), (QStringList{"2", "1", "2"}));
  EXPECT_EQ(sent("pageIndex"), (QStringList{"1", "1", "1"}));
  EXPECT_EQ(sent("cruid"), (QStringList{kMe, kMe, kMe}));
}

TEST_F(CircleAlbumTest, FivePicturesMakeOneSectionOfFourAndOne) {
  host.on(kAlbumImagesPath, {.body = albumBody({albumPost(1, 5), albumPost(2, 0)})});
  PicturesViewController *page = openAlbum();
  ASSERT_TRUE(waitFor(kAlbumImagesPath, 1));
  ui::CollectionView *grid = page->picturesCollectionView();
  ASSERT_EQ(grid->numberOfSections(), 1) << "a post without pictures makes no section";
  EXPECT_EQ(grid->numberOfItemsInSection(0), 5);
  // This is 76.25, while the frames hold whole numbers, hence the tolerance of 1 below.
  const double side = (320 - 15) / 4.0;
  const QRect first = grid->frameForItemAtIndexPath({0, 0});
  // The 45-high header comes first, then a gap of 2 above the first row.
  EXPECT_EQ(first.y(), 45 + 2);
  EXPECT_NEAR(first.width(), side, 1);
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 3}).y(), first.y()) << "four a line";
  EXPECT_GT(grid->frameForItemAtIndexPath({0, 4}).y(), first.y());
  EXPECT_EQ(grid->frameForItemAtIndexPath({0, 4}).x(), first.x());
  // 45 high, across the grid (the item sizes follow the 320-point screen).
  EXPECT_EQ(grid->frameForHeaderInSection(0), QRect(0, 0, grid->viewport()->width(), 45));
  ui::CollectionReusableView *header = grid->headerViewForSection(0);
  ASSERT_NE(header, nullptr);
  auto *time = header->findChild<QLabel *>("createTime");
  ASSERT_NE(time, nullptr);
  // Post 1 gets day 02, so this also shows that the section left is that of the post with
  // pictures.
  EXPECT_EQ(time->text(), "2026-12-02 10:00:00");
  EXPECT_FALSE(page->noDataLabel()->isVisible());
  // The cell shows one picture view, made anew for its item.
  ui::CollectionViewCell *cell = grid->cellForItemAtIndexPath({0, 2});
  ASSERT_NE(cell, nullptr);
  // Only direct children are counted: a reused cell that kept its old picture view would have two.
  EXPECT_EQ(cell->contentView()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).size(), 1);
}

// Pictures stand 2.5 apart from the left in every row: two pictures of a
// post sit side by side, and a short row lines up with the full one above.
TEST_F(CircleAlbumTest, PicturesStandTwoAndAHalfApartInEveryRow) {
  host.on(kAlbumImagesPath, {.body = albumBody({albumPost(1, 2), albumPost(2, 6)})});
  PicturesViewController *page = openAlbum();
  ASSERT_TRUE(waitFor(kAlbumImagesPath, 1));
  ui::CollectionView *grid = page->picturesCollectionView();
  ASSERT_EQ(grid->numberOfSections(), 2);
  const double side = (320 - 15) / 4.0;
  struct Case {
    ui::IndexPath item;
    double x;
  };
  // With a side of 76.25 the columns start at 2.5, 81.25, 160 and 238.75. In the post of six, item
  // 3 closes the full row and items 4 and 5 begin the short one, which must not be centred or
  // spread.
  const Case cases[] = {{{0, 0}, 2.5},
                        {{0, 1}, 2.5 + side + 2.5},
                        {{1, 3}, 2.5 + 3 * (side + 2.5)},
                        {{1, 4}, 2.5},
                        {{1, 5}, 2.5 + side + 2.5}};
  for (const Case &c : cases)
    EXPECT_NEAR(grid->frameForItemAtIndexPath(c.item).x(), c.x, 1) << c.item.section << "," << c.item.row;
}

TEST_F(CircleAlbumTest, PostsWithoutPicturesMoveThePageOnAndFailuresChangeNothing) {
  // One reply for each request, in this order: no posts, posts without pictures, a post with
  // pictures, a refused result that still carries a post, a server error, and no posts again.
  host.onSequence(kAlbumImagesPath, {{.body = albumBody({})},
                               {.body = albumBody({albumPost(1, 0), albumPost(2, 0)})},
                               {.body = albumBody({albumPost(3, 2)})},
                               {.body = albumBody({albumPost(4, 2)}, 0)},
                               {.status = 500, .body = "oops", .contentType = "text/plain"},
                               {.body = albumBody({})}});
  PicturesViewController *page = openAlbum();
  ASSERT_TRUE(waitFor(kAlbumImagesPath, 1));
  EXPECT_TRUE(page->noDataLabel()->isVisible());
  EXPECT_EQ(page->noDataLabel()->text(), "还没有相片，赶紧去上传吧");
  // An empty reply does not move the index, so the next pull asks for page 1 again.
  EXPECT_EQ(page->pageIndex(), 1);
  pull(page, false);
  ASSERT_TRUE(waitFor(kAlbumImagesPath, 2));
  EXPECT_EQ(page->pageIndex(), 2) << "posts without pictures still move the page";
  EXPECT_TRUE(page->noDataLabel()->isVisible());
  pull(page, false);
  ASSERT_TRUE(waitFor(kAlbumImagesPath, 3));
  EXPECT_EQ(page->pageIndex(), 3);
  // Only the post with pictures is kept here; the two without had moved the page but added
  // nothing.
  EXPECT_EQ(page->picturesMutableArr().size(), 1);
  EXPECT_FALSE(page->noDataLabel()->isVisible());
  // The numbers are the total of requests to wait for: the fourth is the refused result, the fifth
  // the server error.
  for (int n : {4, 5}) {
    // A failure leaves the footer running, so it is ended by hand before another pull.
    PullRefresh::endPullUp(page->picturesCollectionView());
    pull(page, false);
    ASSERT_TRUE(waitFor(kAlbumImagesPath, n));
    EXPECT_EQ(page->pageIndex(), 3) << n;
    EXPECT_EQ(page->picturesMutableArr().size(), 1) << n;
  }
  EXPECT_TRUE(PullRefresh::isPullingUp(page->picturesCollectionView())) << "a failure leaves the footer running";
  PullRefresh::endPullUp(page->picturesCollectionView());
  pull(page, false);
  ASSERT_TRUE(waitFor(kAlbumImagesPath, 6));
  EXPECT_EQ(page->picturesMutableArr().size(), 1) << "past the last page nothing changes";
  // The index moves on only after the second and third replies, the ones that brought posts with a
  // good result; the last three requests therefore all ask for page 3.
  EXPECT_EQ(sent("pageIndex"), (QStringList{"1", "1", "2", "3", "3", "3"}));
}

TEST_F(CircleAlbumTest, APictureOpensItsPostWithoutTheCircle) {
  host.on(kAlbumImagesPath, {.body = albumBody({albumPost(7, 3)})});
  PicturesViewController *page = openAlbum();
  ASSERT_TRUE(waitFor(kAlbumImagesPath, 1));
  // Item 2 is the post's third picture, yet what opens is the whole post: the id handed on is 7,
  // with an empty circle id and no manager rights.
  page->didSelectItemAtIndexPath(page->picturesCollectionView(), {0, 2});
  auto *detail = qobject_cast<CircleShuoShuoDetailAndPLViewController *>(top());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->shuoShuoId(), "7");
  EXPECT_EQ(detail->circleId(), "");
  EXPECT_FALSE(detail->isManager());
}

// The circle dissolved while its album is open: the next page is refused
// with the host's words, which the album says over an empty grid (not the
// pictures of posts that are gone, nor the invitation to upload), and 好的
// leaves it.
TEST_F(CircleAlbumTest, ACircleTheHostRefusesIsSaidOverAnEmptyGridAndLeft) {
  host.onSequence(kAlbumImagesPath, {{.body = albumBody({albumPost(1, 2), albumPost(2, 1)})},
                                     {.body = R"({"Result":0,"Message":"该圈子不存在或已解散","Data":[]})"}});
  // A known page under the album, so that leaving it can be told by what is on top afterwards.
  auto *beneath = new ui::ViewController;
  open(beneath);
  PicturesViewController *page = openAlbum();
  ASSERT_TRUE(waitFor(kAlbumImagesPath, 1));
  ASSERT_EQ(page->picturesCollectionView()->numberOfSections(), 2);
  pull(page, false);
  ASSERT_TRUE(waitFor(kAlbumImagesPath, 2));
  ASSERT_EQ(ui::AlertController::visibleAlertControllers().size(), 1);
  ui::AlertController *alert = ui::AlertController::visibleAlertControllers().first();
  EXPECT_EQ(alert->message(), "该圈子不存在或已解散");
  // Both sections loaded from page 1 go as well, not only the page that was refused.
  EXPECT_EQ(page->picturesCollectionView()->numberOfSections(), 0);
  EXPECT_FALSE(page->noDataLabel()->isVisible());
  EXPECT_FALSE(PullRefresh::isPullingDown(page->picturesCollectionView()));
  // The alert alone does not leave the album; that waits for the tap on its button.
  EXPECT_EQ(top(), page);
  ASSERT_TRUE(alert->tapButton("好的"));
  settle();
  EXPECT_EQ(top(), beneath);
}

}  // namespace
