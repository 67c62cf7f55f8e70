// The status-post pages follow the window: the friends', circle friends'
// (with its order menu open), own and searched feeds, the real-name posts
// menu, a post's detail (another's post at rest and with its report sheet
// up, the own post, the comment bar up), the publish form for friends and
// for circle friends and its visibility page. Each is opened the way the app
// opens it, at each size and resized between them.
#include <QPushButton>

#include "AddStateViewController.h"
#include "FindAndNewViewController.h"
#include "LoginManager.h"
#include "PageOpener.h"
#include "PageSweepFixture.h"
#include "ReportTableView.h"
#include "SearchView.h"
#include "WXViewController.h"
#include "WXViewDetailController.h"

namespace {

class PostsPagesFitTest : public PageSweepFixture {
 protected:
  void SetUp() override {
    PageSweepFixture::SetUp();
    signIn();
    // 张伟's profile is complete and he has seen the circle feed's notice.
    LoginManager::sharedManager()->setIsOver(true);
    LoginManager::sharedManager()->setIsAllowed_(true);
  }
  FindAndNewViewController *hubPage() { return qobject_cast<FindAndNewViewController *>(hub()); }

  // A feed the hub opens from its ring, its first page of posts in.
  WXViewController *openFeed(const QString &title) {
    hubPage()->otherButtonPressedWithTitle(title);
    auto *feed = qobject_cast<WXViewController *>(pushedOnHub());
    if (!feed) return nullptr;
    // Landed, with what the posts' arrival asked for in turn.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return settleRequests().empty() && !feed->dataSource().isEmpty(); }, 10000))
        << "the feed's posts";
    EXPECT_EQ(settleRequests(), "") << "after the feed's posts";
    return feed;
  }
  WXViewController *circleFeed() { return openFeed(QStringLiteral("圈友动态")); }
  // The detail of the circle feed's first post that is (or is not) the member's own, opened by a tap on its row.
  WXViewDetailController *openDetail(bool own) {
    WXViewController *feed = circleFeed();
    if (!feed) return nullptr;
    for (int row = 0; row < feed->dataSource().size(); ++row) {
      const bool mine = feed->dataSource().at(row).toMap().value("fbz_ID").toString() == "100231";
      if (mine != own) continue;
      feed->didSelectRowAtIndexPath(feed->mainTable(), {0, row});
      auto *page = qobject_cast<WXViewDetailController *>(pushedOnHub());
      if (!page) return nullptr;
      EXPECT_TRUE(TestSupport::waitUntil([&] { return settleRequests().empty() && page->mainTable() && !page->isBusy(); },
                                         10000))
          << "the post's detail";
      return page;
    }
    return nullptr;
  }
  // The publish form as the app pushes it.
  Open publish(int type) {
    return [this, type]() -> ui::ViewController * {
      if (!pages::push(hub(), pages::StatusPublish{.isAll = type == pages::StatusPublish::kCircleFriendsPost,
                                                   .publishType = type},
                       false))
        return nullptr;
      return pushedOnHub();
    };
  }
};

TEST_F(PostsPagesFitTest, TheFeedsAndTheirMenus) {
  sweep("feed-friends", [this] { return openFeed(QStringLiteral("好友动态")); });
  sweep("feed-circle", [this] { return circleFeed(); });
  sweep("feed-circle-order-menu", [this]() -> ui::ViewController * {
    WXViewController *feed = circleFeed();
    if (!feed) return nullptr;
    feed->selectButtonAction();
    clock->advance(1);
    settle();
    return feed;
  });
  sweep("feed-search", [this]() -> ui::ViewController * {
    WXViewController *feed = circleFeed();
    if (!feed) return nullptr;
    feed->searchBarPressed();
    auto *search = qobject_cast<WXViewController *>(pushedOnHub());
    if (!search || search == feed) return nullptr;
    search->searchView()->searchValue()->setText(QStringLiteral("今天"));
    search->doneButtonPressedWithValue(QStringLiteral("今天"));
    EXPECT_EQ(settleRequests(), "") << "after searching 今天";
    return search;
  });
  sweep("feed-own", [this]() -> ui::ViewController * {
    if (!pages::push(hub(), pages::StatusFeed{.type = pages::StatusFeed::kMemberFeed, .cruid = "100231"}, false))
      return nullptr;
    ui::ViewController *page = pushedOnHub();
    EXPECT_EQ(settleRequests(), "") << "after opening the page";
    return page;
  });
  sweep("real-name-posts", [this]() -> ui::ViewController * {
    QPushButton button;
    button.setProperty("tag", qlonglong(FindAndNewViewController::kRealNamePostsTag));
    hubPage()->ButtonPressed(&button);
    return pushedOnHub();
  });
}

TEST_F(PostsPagesFitTest, TheDetailAtRestWithItsReportSheetAndItsCommentBar) {
  sweep("post-detail", [this] { return openDetail(false); });
  sweep("post-detail-own", [this] { return openDetail(true); });
  sweep("post-detail-report", [this]() -> ui::ViewController * {
    WXViewDetailController *page = openDetail(false);
    if (!page) return nullptr;
    page->JBButtonPressed();
    clock->advance(1);
    settle();
    return page;
  });
  sweep("post-detail-comment", [this]() -> ui::ViewController * {
    WXViewDetailController *page = openDetail(false);
    if (!page) return nullptr;
    page->replyMessage();
    settle();
    return page;
  });
}

// The report sheet rests hidden below the page at every size, and rises to
// the page's bottom when asked, at the size the page has then.
TEST_F(PostsPagesFitTest, TheDetailsReportSheetRestsHiddenAndRisesToTheBottom) {
  resizeTo(kPhone);
  QPointer<WXViewDetailController> page = openDetail(false);
  ASSERT_TRUE(page);
  for (const QSize size : {kLarge, kSmall, kPhone}) {
    resizeTo(size);
    EXPECT_FALSE(page->reportTable()->isVisible()) << sizeName(size);
    EXPECT_FALSE(page->backgroundView()->isVisible()) << sizeName(size);
  }
  for (const QSize size : {kLarge, kSmall}) {
    resizeTo(size);
    page->JBButtonPressed();
    clock->advance(1);
    settle();
    ReportTableView *sheet = page->reportTable();
    ASSERT_TRUE(sheet->isVisible()) << sizeName(size);
    const QRect r = static_cast<QWidget *>(sheet)->geometry();
    EXPECT_EQ(r.bottom() + 1, page->view()->height()) << sizeName(size);
    EXPECT_EQ(r.left(), 10) << sizeName(size);
    EXPECT_EQ(r.right() + 1, page->view()->width() - 10) << sizeName(size);
    page->cancelBtnPressed();
    clock->advance(1);
    settle();
    EXPECT_FALSE(sheet->isVisible()) << sizeName(size);
  }
}

TEST_F(PostsPagesFitTest, ThePublishFormsAndTheirVisibilityPage) {
  sweep("publish-friends", publish(pages::StatusPublish::kFriendsPost));
  sweep("publish-circle", publish(pages::StatusPublish::kCircleFriendsPost));
  sweep("publish-who-can-see", [this]() -> ui::ViewController * {
    auto *form = qobject_cast<AddStateViewController *>(publish(pages::StatusPublish::kFriendsPost)());
    if (!form) return nullptr;
    form->didSelectRowAtIndexPath(form->tableView(), {0, 1});
    ui::ViewController *page = pushedOnHub();
    return page == form ? nullptr : page;
  });
}

}  // namespace
