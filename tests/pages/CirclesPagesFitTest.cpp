// Every circle page follows the window: 我的圈子 with its two lists, creating
// a circle and its tag step, changing one, 查找 with its results, the circle
// card (at rest and with its report sheet up), the join requests, a circle's
// feed, its 圈子资料, members, member statistics, notices and a notice, the
// album grid, publishing a post or a notice, and the post detail (at rest,
// with its comment bar up and with "选择举报类型" up); each opened the way the
// app opens it, at each size and resized between them.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <utility>

#include "ExpectedGrowth.h"
#include "AtEachSize.h"
#include "AddCircleItemViewController.h"
#include "AppFont.h"
#include <QTextEdit>
#include "CircleKit.h"
#include "CircleDetailViewController.h"
#include "CircleDetailViewViewController.h"
#include "CircleIntoTableViewCell.h"
#include "CircleIntoUpTableViewCell.h"
#include "CircleIntoViewController.h"
#include "CircleItemsViewController.h"
#include "CircleShuoShuoDetailAndPLViewController.h"
#include "CircleShuoShuoFooterView.h"
#include "CreateCircleViewController.h"
#include "EditCircleViewController.h"
#include "ElidedLabel.h"
#include "FindAndNewViewController.h"
#include "FindResultViewController.h"
#include "ImageView.h"
#include "IntoCircleHeaderCell.h"
#include "JudgeMessage.h"
#include "LouPLCell.h"
#include "ManageCircleViewController.h"
#include "PopupFit.h"
#include "NoticesViewController.h"
#include "PageOpener.h"
#include "PageSweepFixture.h"
#include "PicturesViewController.h"
#include "RightNavTableCell.h"
#include "SearchBar.h"
#include "SendShuoShuoTitleCellTableViewCell.h"
#include "SendShuoShuoViewController.h"
#include "ShuoShuoImgsCell.h"
#include "StandinStore.h"
#include "TextFit.h"

namespace {

// The member's own circle on the stand-in, and one he may find and join.
const QString kOwnCircle = QStringLiteral("302");

class CirclesPagesFitTest : public PageSweepFixture {
 protected:
  void SetUp() override {
    PageSweepFixture::SetUp();
    signIn();
  }

  // 我的圈子, opened from the hub's entry, with its lists in.
  ManageCircleViewController *openManage() {
    auto *find = qobject_cast<FindAndNewViewController *>(hub());
    if (!find) return nullptr;
    find->otherButtonPressedWithTitle(QStringLiteral("我的圈子"));
    auto *page = qobject_cast<ManageCircleViewController *>(pushedOnHub());
    if (!page) return nullptr;
    EXPECT_EQ(settleRequests(), "") << "after opening 我的圈子";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return page->createData().isValid() && page->joinData().isValid(); }, 10000))
        << "the circles made and joined";
    EXPECT_EQ(settleRequests(), "") << "after the circles made and joined";
    return page;
  }
  // The member statistics, from 圈子资料's entry.
  CircleItemsViewController *openStatistics() {
    EditCircleViewController *info = openInfo();
    if (!info) return nullptr;
    info->itemsPressed();
    auto *page = qobject_cast<CircleItemsViewController *>(pushedOnHub());
    EXPECT_EQ(settleRequests(), "") << "after opening the statistics";
    return page;
  }
  // What 我的圈子's menu row opens.
  ui::ViewController *fromMenu(int row) {
    ManageCircleViewController *manage = openManage();
    if (!manage) return nullptr;
    manage->rightNavigationTableSelectedRow(row);
    ui::ViewController *page = pushedOnHub();
    EXPECT_EQ(settleRequests(), "") << "after a menu row";
    return page == manage ? nullptr : page;
  }
  // The member's own circle's feed, from its row in 我的圈子.
  CircleIntoViewController *openFeed() {
    ManageCircleViewController *manage = openManage();
    if (!manage || manage->createTableView()->numberOfRowsInSection(0) == 0) return nullptr;
    manage->didSelectRowAtIndexPath(manage->createTableView(), {0, 0});
    auto *feed = qobject_cast<CircleIntoViewController *>(pushedOnHub());
    if (!feed) return nullptr;
    EXPECT_EQ(settleRequests(), "") << "after opening the circle's feed";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !feed->dataSource().isEmpty(); }, 10000)) << "the circle's posts";
    EXPECT_EQ(settleRequests(), "") << "after the circle's posts";
    return feed;
  }
  // What the feed pushes when `act` runs on it.
  ui::ViewController *fromFeed(const std::function<void(CircleIntoViewController *)> &act) {
    CircleIntoViewController *feed = openFeed();
    if (!feed) return nullptr;
    act(feed);
    ui::ViewController *page = pushedOnHub();
    EXPECT_EQ(settleRequests(), "") << "after the feed's page";
    return page == feed ? nullptr : page;
  }
  // 圈子资料, the feed header's tap.
  EditCircleViewController *openInfo() {
    return qobject_cast<EditCircleViewController *>(
        fromFeed([](CircleIntoViewController *feed) { feed->didSelectRowAtIndexPath(feed->tableView(), {0, 0}); }));
  }
  // What a row of 圈子资料's list opens.
  ui::ViewController *fromInfo(const QString &title) {
    EditCircleViewController *info = openInfo();
    if (!info) return nullptr;
    const int row = int(info->dataSource().indexOf(title));
    if (row < 0) return nullptr;
    info->didSelectRowAtIndexPath(info->tableview(), {0, row});
    ui::ViewController *page = pushedOnHub();
    EXPECT_EQ(settleRequests(), "") << "after the info row's page";
    return page == info ? nullptr : page;
  }
  // The post detail of the feed's post with comments.
  CircleShuoShuoDetailAndPLViewController *openPost() {
    givePostAFloor();
    auto *post = qobject_cast<CircleShuoShuoDetailAndPLViewController *>(fromFeed([](CircleIntoViewController *feed) {
      for (int row = 0; row < feed->dataSource().size(); ++row)
        if (feed->dataSource().at(row).toMap().value(QStringLiteral("pl")).toInt() > 0)
          return feed->didSelectRowAtIndexPath(feed->tableView(), {2, row});
    }));
    if (post) EXPECT_TRUE(TestSupport::waitUntil([&] { return !post->PLMutableArray().isEmpty(); }, 10000)) << "the post's floors";
    EXPECT_EQ(settleRequests(), "") << "after the post's floors";
    return post;
  }
  // 查找 with the circles named "北京" listed.
  FindResultViewController *openSearch() {
    auto *find = qobject_cast<FindResultViewController *>(fromMenu(1));
    if (!find) return nullptr;
    find->search()->setText(QStringLiteral("北京"));
    find->actionSheetClickedButtonAtIndex(0);
    EXPECT_EQ(settleRequests(), "") << "after searching 北京";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return find->tableView()->numberOfRowsInSection(0) > 0; }, 10000))
        << "the circles found";
    EXPECT_EQ(settleRequests(), "") << "after the circles found";
    return find;
  }
  // The card of a circle the member is not in, from 查找's results.
  CircleDetailViewViewController *openCard() {
    FindResultViewController *find = openSearch();
    if (!find) return nullptr;
    for (int row = 0; row < find->tableView()->numberOfRowsInSection(0); ++row) {
      find->didSelectRowAtIndexPath(find->tableView(), {0, row});
      auto *card = qobject_cast<CircleDetailViewViewController *>(pushedOnHub());
      EXPECT_EQ(settleRequests(), "") << "after a found circle's card";
      if (card && card->circleID() != kOwnCircle) return card;
      if (card) {
        hubNav()->popViewController(false);
        settle();
      }
    }
    return nullptr;
  }
  // Changes the own circle's posts on the stand-in: `change` gets each post
  // and its place in the feed.
  void changeOwnPosts(const std::function<void(QJsonObject &, int)> &change) {
    circlekit::ensureSeeded(standin->store());
    standin->store().update(QStringLiteral("circles"), [&](QJsonObject &doc) {
      QJsonArray circles = doc.value(QStringLiteral("circles")).toArray();
      for (int i = 0; i < circles.size(); ++i) {
        QJsonObject circle = circles.at(i).toObject();
        if (circle.value(QStringLiteral("ID")).toVariant().toString() != kOwnCircle) continue;
        QJsonArray posts = circle.value(QStringLiteral("posts")).toArray();
        for (int p = 0; p < posts.size(); ++p) {
          QJsonObject post = posts.at(p).toObject();
          change(post, p);
          posts.replace(p, post);
        }
        circle.insert(QStringLiteral("posts"), posts);
        circles.replace(i, circle);
      }
      doc.insert(QStringLiteral("circles"), circles);
      return true;
    });
  }
  // A floor with two replies on the own circle's post 3202, so its detail
  // shows floor and reply rows.
  void givePostAFloor() {
    const auto comment = [](int id, const char *who, const char *name, const char *to, const char *toName,
                             const QString &text) {
      return QJsonObject{{"ID", id},           {"DiscussCRUID", who},      {"DiscussCRUName", name},
                         {"byDiscussCRUID", to}, {"byDiscussCRUName", toName}, {"discussContent", text},
                         {"createTime", "2026-11-02 09:30:00"}};
    };
    changeOwnPosts([&](QJsonObject &post, int) {
      if (post.value(QStringLiteral("ID")).toInt() != 3202) return;
      QJsonObject floor = comment(900001, "1002417", "李娜", "100231", "张伟",
                                  QStringLiteral("海淀的孵化器政策怎么样？想了解一下入驻条件和租金。"));
      floor.insert(QStringLiteral("zipl"),
                   QJsonArray{comment(900002, "100231", "张伟", "1002417", "李娜", QStringLiteral("条件不难，租金有补贴。")),
                              comment(900003, "1002417", "李娜", "100231", "张伟", QStringLiteral("谢谢！"))});
      post.insert(QStringLiteral("floors"), QJsonArray{floor});
      post.insert(QStringLiteral("pl"), 3);
    });
  }
  // Five pictures in each of the own circle's first two posts, so the album shows its grid.
  void givePostsPictures() {
    changeOwnPosts([](QJsonObject &post, int place) {
      if (place >= 2) return;
      QStringList pictures;
      for (int k = 0; k < 5; ++k) pictures << QStringLiteral("Upload/Circle/302.jpg#100#100");
      post.insert(QStringLiteral("Imgs"), pictures.join(QLatin1Char(',')));
    });
  }
  // Lets a panel's slide end.
  void afterSlide() {
    clock->advance(1);
    settle();
  }
};

TEST_F(CirclesPagesFitTest, MyCirclesItsMenuPagesAndTheCircleCard) {
  sweep("circles-mine", [this] { return openManage(); });
  sweep("circles-mine-joined", [this]() -> ui::ViewController * {
    ManageCircleViewController *manage = openManage();
    if (!manage) return nullptr;
    manage->buttonAction(manage->joinButton());
    afterSlide();
    return manage;
  });
  sweep("circles-create", [this] { return fromMenu(0); });
  sweep("circles-create-tags", [this]() -> ui::ViewController * {
    auto *create = qobject_cast<CreateCircleViewController *>(fromMenu(0));
    if (!create) return nullptr;
    // The tags field opens the tag editor instead of taking the keyboard.
    create->textFieldShouldBeginEditing(create->tags());
    ui::ViewController *tags = pushedOnHub();
    EXPECT_EQ(settleRequests(), "") << "after opening the tag editor";
    return tags == create ? nullptr : tags;
  });
  sweep("circles-find", [this] { return openSearch(); });
  sweep("circles-judge", [this] { return fromMenu(2); });
  sweep("circles-card", [this] { return openCard(); });
  sweep("circles-card-report", [this]() -> ui::ViewController * {
    CircleDetailViewViewController *card = openCard();
    if (!card) return nullptr;
    card->barButtonItemPressed();
    afterSlide();
    return card;
  });
}

// The menus over the whole window stay over it while they are open.
TEST_F(CirclesPagesFitTest, OpenMenuAndActionSheetFollowTheWindow) {
  const auto resize = [this](QSize s) {
    resizeTo(s);
    afterSlide();
  };
  resizeTo(kPhone);
  ManageCircleViewController *manage = openManage();
  ASSERT_NE(manage, nullptr);
  manage->rightNavItemPressed();
  settle();
  RightNavWindow *menu = manage->rightNavWindow();
  for (const std::string &f : popupfit::sweep(menu, menu->rightNavigationTable(), delegate->window(),
                                              popupfit::Edge::TopRight, resize))
    ADD_FAILURE() << "我的圈子's menu, " << f;
  menu->closePopup();
  backToHub();

  EditCircleViewController *info = openInfo();
  ASSERT_NE(info, nullptr);
  const int row = int(info->dataSource().indexOf(QStringLiteral("搜索权限设置")));
  ASSERT_GE(row, 0);
  info->didSelectRowAtIndexPath(info->tableview(), {0, row});
  afterSlide();
  ASSERT_NE(info->actionWindow(), nullptr);
  for (const std::string &f : popupfit::sweep(info->actionWindow(), info->actionWindow()->table(), delegate->window(),
                                              popupfit::Edge::Bottom, resize))
    ADD_FAILURE() << "圈子资料's 搜索权限设置 sheet, " << f;
  info->actionWindow()->cancelBtnPressed();
  afterSlide();
  backToHub();
}

// 我的圈子's tab strip grows with the page as its ≡ menu does: in points at
// the phone sizes (65 high, titles 60 high in 20 px, the lists from y 130),
// above them by the one growth, the menu's rows and the titles alike.
TEST_F(CirclesPagesFitTest, MyCirclesTabsGrowWithItsMenu) {
  const auto check = [this](ManageCircleViewController *manage, const std::string &where) {
    SCOPED_TRACE(where);
    const double W = manage->view()->width(), H = delegate->window()->height();
    const double g = expectedgrowth::points(W, H), k = expectedgrowth::scaled(W, H);
    for (QPushButton *tab : {manage->createButton(), manage->joinButton()}) {
      SCOPED_TRACE(tab->text().toStdString());
      EXPECT_EQ(tab->font().pixelSize(), qRound(20 * g));
      EXPECT_EQ(tab->height(), qRound(60 * g));
      EXPECT_EQ(tab->parentWidget()->height(), qRound(65 * g));
      EXPECT_EQ(tab->parentWidget()->y(), 64);
    }
    EXPECT_EQ(manage->createTableView()->mapTo(manage->view(), QPoint()).y(), 64 + qRound(66 * g));
    // The menu beside them: its rows scaled with the width, as designed.
    manage->rightNavItemPressed();
    settle();
    RightNavWindow *menu = manage->rightNavWindow();
    ui::TableView *rows = menu->rightNavigationTable();
    EXPECT_NEAR(rows->height(), 3 * (18 * k + 20), 1.0);
    menu->closePopup();
    settle();
  };
  ateachsize::openedAndResizedAt({kSmall, kLarge, kWide}, [this](QSize s) { resizeTo(s); },
                                 [this] { return openManage(); }, [this] { backToHub(); }, check);
}

// The ≡ menu left open while the window is made shorter or taller alone: its
// rows' titles and icons take the growth the new height gives, as in the menu
// opened at that size (18 k + 20 high rows, 14 k titles, 18 k icons).
TEST_F(CirclesPagesFitTest, AnOpenMenuFollowsAWindowMadeShorterOrTaller) {
  for (const auto &[from, to] : {std::pair{kWide, kWideShorter}, std::pair{kWideShorter, kWide}}) {
    SCOPED_TRACE(sizeName(from) + " to " + sizeName(to));
    resizeTo(from);
    ManageCircleViewController *manage = openManage();
    ASSERT_NE(manage, nullptr);
    manage->rightNavItemPressed();
    settle();
    RightNavWindow *menu = manage->rightNavWindow();
    resizeTo(to);
    afterSlide();
    const double k = expectedgrowth::scaled(to.width(), to.height());
    const QList<ui::TableViewCell *> rows = menu->rightNavigationTable()->visibleCells();
    EXPECT_EQ(rows.size(), 3);
    for (ui::TableViewCell *row : rows) {
      auto *cell = qobject_cast<RightNavTableCell *>(row);
      ASSERT_NE(cell, nullptr);
      SCOPED_TRACE(cell->navTitleLabel()->text().toStdString());
      EXPECT_NEAR(cell->height(), 18 * k + 20, 1.0);
      EXPECT_EQ(cell->navTitleLabel()->font().pixelSize(), qRound(14 * k));
      EXPECT_EQ(cell->iconImgView()->size(), QSize(qRound(18 * k), qRound(18 * k)));
    }
    menu->closePopup();
    backToHub();
  }
}

// 圈子公告's rows, measured when their notices came, are measured again when
// the window is made shorter or taller alone: each row as high as in the
// list opened at the new size.
TEST_F(CirclesPagesFitTest, NoticeRowsFollowAWindowMadeShorterOrTaller) {
  const auto openNotices = [this] {
    return qobject_cast<NoticesViewController *>(
        fromFeed([](CircleIntoViewController *feed) { feed->noticeButtonPressedWithCircleId(feed->circleID()); }));
  };
  const auto rowHeights = [](NoticesViewController *notices) {
    std::vector<int> heights;
    ui::TableView *table = notices->noticeTable();
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
      heights.push_back(table->rectForRowAtIndexPath({0, row}).height());
    return heights;
  };
  for (const auto &[from, to] : {std::pair{kWide, kWideShorter}, std::pair{kWideShorter, kWide}}) {
    SCOPED_TRACE(sizeName(from) + " to " + sizeName(to));
    resizeTo(to);
    NoticesViewController *there = openNotices();
    ASSERT_NE(there, nullptr);
    const std::vector<int> opened = rowHeights(there);
    ASSERT_FALSE(opened.empty()) << "no notice listed";
    backToHub();
    resizeTo(from);
    NoticesViewController *notices = openNotices();
    ASSERT_NE(notices, nullptr);
    ASSERT_NE(rowHeights(notices), opened) << "the rows are as high at both sizes: the resize shows nothing";
    resizeTo(to);
    EXPECT_EQ(rowHeights(notices), opened);
    EXPECT_EQ(pagefit::rowsFit(notices), "");
    backToHub();
  }
}

// At sizes whose growth makes rows a fraction of a pixel high (1280×1000,
// 1920×1080), every row of 发布帖子 (its «点击获取位置» too) and of a post with
// floors holds its parts, each laid out in the height the list gave its row.
TEST_F(CirclesPagesFitTest, RowsOfFractionalHeightHoldTheirParts) {
  const std::vector<QSize> sizes{QSize(1280, 1000), QSize(1920, 1080), kWideShort};
  const auto check = [](ui::ViewController *page, const std::string &where) {
    SCOPED_TRACE(where);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pagefit::rowsFit(page), "");
  };
  ateachsize::openedAndResizedAt(
      sizes, [this](QSize s) { resizeTo(s); },
      [this] { return fromFeed([](CircleIntoViewController *feed) { feed->addState(); }); }, [this] { backToHub(); },
      check);
  ateachsize::openedAndResizedAt(sizes, [this](QSize s) { resizeTo(s); }, [this] { return openPost(); },
                                 [this] { backToHub(); }, check);
}

TEST_F(CirclesPagesFitTest, TheFeedAndWhatItsHeaderOpens) {
  sweep("circles-feed", [this] { return openFeed(); });
  sweep("circles-feed-publish", [this] {
    return fromFeed([](CircleIntoViewController *feed) { feed->addState(); });
  });
  sweep("circles-notices", [this] {
    return fromFeed([](CircleIntoViewController *feed) { feed->noticeButtonPressedWithCircleId(feed->circleID()); });
  });
  sweep("circles-notice", [this]() -> ui::ViewController * {
    auto *notices = qobject_cast<NoticesViewController *>(fromFeed(
        [](CircleIntoViewController *feed) { feed->noticeButtonPressedWithCircleId(feed->circleID()); }));
    if (!notices || notices->noticeTable()->numberOfRowsInSection(0) == 0) return nullptr;
    notices->didSelectRowAtIndexPath(notices->noticeTable(), {0, 0});
    ui::ViewController *notice = pushedOnHub();
    EXPECT_EQ(settleRequests(), "") << "after opening a notice";
    return notice == notices ? nullptr : notice;
  });
  sweep("circles-notice-publish", [this]() -> ui::ViewController * {
    auto *notices = qobject_cast<NoticesViewController *>(fromFeed(
        [](CircleIntoViewController *feed) { feed->noticeButtonPressedWithCircleId(feed->circleID()); }));
    if (!notices) return nullptr;
    notices->addNotice();
    ui::ViewController *form = pushedOnHub();
    EXPECT_EQ(settleRequests(), "") << "after opening the notice form";
    return form == notices ? nullptr : form;
  });
  sweep("circles-album", [this]() -> ui::ViewController * {
    givePostsPictures();
    auto *album = qobject_cast<PicturesViewController *>(fromFeed(
        [](CircleIntoViewController *feed) { feed->picturesButtonPressedWithCircleId(feed->circleID()); }));
    if (!album) return nullptr;
    EXPECT_TRUE(TestSupport::waitUntil([&] { return album->picturesCollectionView()->numberOfSections() > 0; }, 10000))
        << "the album's pictures";
    EXPECT_EQ(settleRequests(), "") << "after the album's pictures";
    return album->picturesCollectionView()->numberOfSections() > 0 ? album : nullptr;
  });
}

// A circle's feed at the phone sizes is what its design draws: the posts in
// points (a row 80 high, the author's name at (5, 60) 50 wide in 13, the
// text at (70, 55) W − 140 wide in 14), the pinned rows in points, the
// header scaled with the width. Above the phone sizes the posts and the
// header grow by one growth, bounded by the window's height. Each text's
// frame holds its font's line.
TEST_F(CirclesPagesFitTest, AFeedsRowsAreAsDesignedAtThePhoneSizesAndGrowTogetherAboveThem) {
  const auto check = [this](CircleIntoViewController *feed, const std::string &where) {
    SCOPED_TRACE(where);
    ASSERT_NE(feed, nullptr);
    const double W = feed->tableView()->viewport()->width();
    const double H = delegate->window()->height();
    const double g = expectedgrowth::points(W, H), k = expectedgrowth::scaled(W, H);
    const auto line = [](const QLabel *l) { return l->fontMetrics().height(); };
    int posts = 0, headers = 0;
    for (CircleIntoTableViewCell *row : feed->tableView()->findChildren<CircleIntoTableViewCell *>()) {
      if (!row->isVisible()) continue;
      ++posts;
      SCOPED_TRACE(row->title()->text().toStdString());
      EXPECT_NEAR(row->height(), 80 * g, 1.0);  // the list's rows start on whole pixels
      EXPECT_EQ(row->name()->font().pixelSize(), qRound(13 * g));
      EXPECT_EQ(row->name()->geometry(), QRectF(5 * g, 60 * g, 50 * g, std::max(10 * g, double(line(row->name())))).toRect());
      EXPECT_EQ(row->detailLabel_()->font().pixelSize(), qRound(14 * g));
      EXPECT_EQ(row->detailLabel_()->geometry(),
                QRectF(70 * g, 55 * g, W - 140 * g, std::max(20 * g, double(line(row->detailLabel_())))).toRect());
      EXPECT_EQ(row->time()->font().pixelSize(), qRound(14 * g));
      EXPECT_EQ(row->PLNum()->font().pixelSize(), qRound(12 * g));
      EXPECT_EQ(row->header()->geometry(), QRectF(5 * g, 5 * g, 50 * g, 50 * g).toRect());
    }
    for (CircleIntoUpTableViewCell *row : feed->tableView()->findChildren<CircleIntoUpTableViewCell *>()) {
      if (!row->isVisible()) continue;
      EXPECT_NEAR(row->height(), 30 * g, 1.0);
      EXPECT_EQ(row->titleLabel()->font().pixelSize(), qRound(14 * g));
    }
    for (IntoCircleHeaderCell *h : feed->tableView()->findChildren<IntoCircleHeaderCell *>()) {
      if (!h->isVisible()) continue;
      ++headers;
      EXPECT_EQ(h->circleNameLabel()->font().pixelSize(), qRound(14 * k));
      EXPECT_NEAR(h->height(), 60 * k + 20, 1.0);
    }
    EXPECT_GE(posts, 3);
    EXPECT_EQ(headers, 1);
  };
  ateachsize::openedAndResized([this](QSize s) { resizeTo(s); }, [this] { return openFeed(); }, [this] { backToHub(); },
                               check);
}

// No post's author or text is cut inside a character, at the phone sizes or
// above them: 王芳 keeps the top stroke of 王, and a text too long for its
// row ends in "…".
TEST_F(CirclesPagesFitTest, NoPostsNameOrTextIsCutInsideACharacter) {
  changeOwnPosts([](QJsonObject &post, int place) {
    if (place > 1) return;
    post.insert(QStringLiteral("fbz_Name"), QStringLiteral("王芳"));
    post.insert(QStringLiteral("Content"),
                QStringLiteral("回复大家的问题：创业园的入驻条件、租金补贴和申请流程都已经整理好了，欢迎来信咨询。"));
  });
  for (const QSize size : {kSmall, kPhone, kLarge}) {
    SCOPED_TRACE(sizeName(size));
    resizeTo(size);
    CircleIntoViewController *feed = openFeed();
    ASSERT_NE(feed, nullptr);
    int names = 0;
    for (CircleIntoTableViewCell *row : feed->tableView()->findChildren<CircleIntoTableViewCell *>()) {
      if (!row->isVisible()) continue;
      names += row->name()->text() == QStringLiteral("王芳");
      EXPECT_EQ(textfit::cutInsideACharacter(row->name()), "");
      EXPECT_EQ(textfit::cutInsideACharacter(row->detailLabel_()), "");
    }
    EXPECT_GE(names, 1) << "a post of 王芳's on screen";
    backToHub();
  }
}

// 发布帖子's "标题" reads whole beside its field at every size.
TEST_F(CirclesPagesFitTest, ThePublishFormsTitleReadsWhole) {
  const auto check = [](ui::ViewController *page, const std::string &where) {
    SCOPED_TRACE(where);
    ASSERT_NE(page, nullptr);
    int rows = 0;
    for (SendShuoShuoTitleCellTableViewCell *row : page->view()->findChildren<SendShuoShuoTitleCellTableViewCell *>()) {
      if (!row->isVisible()) continue;
      ++rows;
      EXPECT_EQ(row->titleLabel()->text(), QStringLiteral("标题"));
      EXPECT_EQ(textfit::clippedOrOutside(row->titleLabel()), "");
      EXPECT_FALSE(row->titleLabel()->geometry().intersects(row->titleTF()->geometry())) << "the field covers it";
    }
    EXPECT_EQ(rows, 1);
  };
  ateachsize::openedAndResized(
      [this](QSize s) { resizeTo(s); }, [this] { return fromFeed([](CircleIntoViewController *feed) { feed->addState(); }); },
      [this] { backToHub(); }, check);
}

// A post's picture is as wide as the page allows, in its own shape, and no
// wider: opened at a size or resized to it.
TEST_F(CirclesPagesFitTest, APostsPictureFitsThePage) {
  changeOwnPosts([](QJsonObject &post, int) {
    if (post.value(QStringLiteral("ID")).toInt() == 3202) post.insert(QStringLiteral("Imgs"), "Upload/Circle/302.jpg#640#480");
  });
  const auto check = [this](CircleShuoShuoDetailAndPLViewController *post, const std::string &where) {
    SCOPED_TRACE(where);
    ASSERT_NE(post, nullptr);
    ui::TableView *table = post->shuoShuoTable();
    table->scrollToRowAtIndexPath(ui::IndexPath{1, 0}, ui::TableView::ScrollPosition::Top, false);
    settle();
    ShuoShuoImgsCell *row = nullptr;
    for (ShuoShuoImgsCell *c : table->findChildren<ShuoShuoImgsCell *>())
      if (c->isVisible()) row = c;
    ASSERT_NE(row, nullptr);
    const QWidget *window = delegate->window();
    const QRect picture(row->imgView()->mapTo(window, QPoint(0, 0)), row->imgView()->size());
    const int room = table->viewport()->width() - 20;
    EXPECT_EQ(picture.x(), table->viewport()->mapTo(window, QPoint(0, 0)).x() + 10);
    EXPECT_EQ(picture.width(), std::min(640, room)) << "at most the page's width less its margins";
    EXPECT_NEAR(picture.height(), picture.width() * 480.0 / 640.0, 1.5) << "in the picture's shape";
    EXPECT_LE(picture.right(), window->width() - 1);
  };
  ateachsize::openedAndResized([this](QSize s) { resizeTo(s); }, [this] { return openPost(); }, [this] { backToHub(); }, check);
}

// A floor's number («1楼») reads whole in the app's own font at every size,
// opened there or resized to it: its frame, measured for its words, holds
// them in the font the label draws them in.
// The app's font for one test alone.
struct InTheAppsFont {
  QFont before = QApplication::font();
  InTheAppsFont() { AppFont::apply(); }
  ~InTheAppsFont() { QApplication::setFont(before); }
};

TEST_F(CirclesPagesFitTest, AFloorsNumberReadsWholeInTheAppsFont) {
  const InTheAppsFont font;
  const auto check = [](CircleShuoShuoDetailAndPLViewController *post, const std::string &where) {
    SCOPED_TRACE(where);
    ASSERT_NE(post, nullptr);
    int floors = 0;
    for (LouPLCell *cell : post->shuoShuoTable()->findChildren<LouPLCell *>()) {
      if (!cell->isVisible()) continue;
      ++floors;
      auto *number = qobject_cast<ui::ElidedLabel *>(cell->floorLabel());
      ASSERT_NE(number, nullptr);
      EXPECT_EQ(number->shownText().toStdString(), number->text().toStdString()) << "in a frame " << number->width() << " wide, "
                                                     << number->font().pixelSize() << " px font";
    }
    EXPECT_GT(floors, 0) << "no floor in sight";
  };
  ateachsize::openedAndResizedAt({QSize(414, 736), kLarge, kWide, kWideShort}, [this](QSize s) { resizeTo(s); },
                                 [this] { return openPost(); }, [this] { backToHub(); }, check);
}

// The comment bar's field draws its hint in its viewport: in the app's font,
// under the bar's style sheet, the viewport kept the application's 14 px
// while the field's own font grew or shrank with the page (resized, the
// hint was 14 px beside 22 px text, and stayed 14 px back at 375).
TEST_F(CirclesPagesFitTest, ACommentFieldsHintIsInTheFieldsFontInTheAppsFont) {
  const InTheAppsFont font;
  const auto check = [](CircleShuoShuoDetailAndPLViewController *post, const std::string &where) {
    SCOPED_TRACE(where);
    ASSERT_NE(post, nullptr);
    int fields = 0;
    for (QTextEdit *field : post->view()->findChildren<QTextEdit *>()) {
      if (!field->isVisible()) continue;
      ++fields;
      EXPECT_EQ(field->viewport()->font().pixelSize(), field->font().pixelSize())
          << field->metaObject()->className() << " hint \"" << field->placeholderText().toStdString() << "\"";
    }
    EXPECT_GT(fields, 0) << "no field in sight";
  };
  ateachsize::openedAndResizedAt(
      {kSmall, kLarge, kWide}, [this](QSize s) { resizeTo(s); },
      [this]() -> CircleShuoShuoDetailAndPLViewController * {
        CircleShuoShuoDetailAndPLViewController *post = openPost();
        if (!post) return nullptr;
        // A tap on a floor answers it: the bar takes the keyboard.
        post->didSelectRowAtIndexPath(post->shuoShuoTable(), {post->shuoShuoTable()->numberOfSections() - 1, 0});
        settle();
        return post;
      },
      [this] { backToHub(); }, check);
}

TEST_F(CirclesPagesFitTest, TheCircleInfoItsMembersStatisticsAndChange) {
  sweep("circles-info", [this] { return openInfo(); });
  sweep("circles-members", [this] { return fromInfo(QStringLiteral("成员管理")); });
  sweep("circles-change", [this] { return fromInfo(QStringLiteral("编辑资料")); });
  sweep("circles-statistics", [this] { return openStatistics(); });
  sweep("circles-members-opened", [this]() -> ui::ViewController * {
    // As the circle's group chat opens them, from the circle's record.
    EditCircleViewController *info = openInfo();
    if (!info) return nullptr;
    const QVariantMap record = info->info();
    backToHub();
    if (!pages::push(hub(), pages::CircleMembers{.data = record, .canManage = true}, false)) return nullptr;
    ui::ViewController *page = pushedOnHub();
    EXPECT_EQ(settleRequests(), "") << "after opening the members";
    return page == hub() ? nullptr : page;
  });
}

// The age chart's shares and ages read whole over their bars at every size:
// a frame a line of its font high and as wide as «100%» needs.
TEST_F(CirclesPagesFitTest, TheStatisticsSharesAndAgesReadWhole) {
  const auto check = [](CircleItemsViewController *page, const std::string &where) {
    SCOPED_TRACE(where);
    QList<QLabel *> captions = page->ageShareLabels();
    ASSERT_EQ(captions.size(), 7);
    for (QLabel *l : page->view()->findChildren<QLabel *>())
      if (CircleItemsViewController::kAgeNames.contains(l->text())) captions << l;
    EXPECT_EQ(captions.size(), 14);
    for (QLabel *caption : captions) EXPECT_EQ(textfit::cutInsideACharacter(caption), "");
  };
  ateachsize::openedAndResizedAt({kSmall, kLarge, kWide}, [this](QSize s) { resizeTo(s); },
                                 [this] { return openStatistics(); }, [this] { backToHub(); }, check);
}

// 圈子资料's notices and album picture keeps its own shape at every size
// (320 × 55 scaled: across the row at the phone sizes, in its middle wider),
// and each half of it, a sign with its words, lies in its own button.
TEST_F(CirclesPagesFitTest, TheNoticesAndAlbumPictureKeepsItsShape) {
  const auto check = [](EditCircleViewController *info, const std::string &where) {
    SCOPED_TRACE(where);
    auto *picture = info->view()->findChild<ui::ImageView *>(QStringLiteral("editCircleNoticesPicture"));
    ASSERT_TRUE(picture);
    QWidget *row = picture->parentWidget();
    const double s = expectedgrowth::scaled(row->width(), info->view()->window()->height());
    const QRect drawn = picture->geometry();
    EXPECT_NEAR(drawn.width(), 320 * s, 1) << "the picture " << drawn.width() << " × " << drawn.height();
    EXPECT_NEAR(drawn.height(), 55 * s, 1) << "the picture " << drawn.width() << " × " << drawn.height();
    EXPECT_NEAR(drawn.center().x(), row->width() / 2.0, 1);
    const QSize image = picture->image().size();
    EXPECT_NEAR(image.width(), 320 * s, 1) << "drawn from " << image.width() << " × " << image.height();
    EXPECT_NEAR(image.height(), 55 * s, 1) << "drawn from " << image.width() << " × " << image.height();
    for (QPushButton *half : row->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly)) {
      const bool notices = half->property("tag").toInt() == EditCircleViewController::kNoticesTag;
      const QRect own = notices ? QRect(drawn.left(), drawn.top(), drawn.width() / 2, drawn.height())
                                : QRect(drawn.left() + drawn.width() / 2, drawn.top(), drawn.width() - drawn.width() / 2,
                                        drawn.height());
      // Within a pixel: an odd width leaves the middle between two.
      EXPECT_TRUE(half->geometry().adjusted(-1, 0, 1, 0).contains(own))
          << (notices ? "圈子公告" : "圈子相册") << "'s half of the picture x " << own.left() << " to " << own.right()
          << ", its button x " << half->x() << " to " << half->geometry().right();
    }
  };
  ateachsize::openedAndResizedAt({kSmall, kPhone, kLarge, kWide, kWideShort}, [this](QSize s) { resizeTo(s); },
                                 [this] { return openInfo(); }, [this] { backToHub(); }, check);
}

// The sex shares stand each in its own card of the stretched picture, at
// every size: the picture's cards are drawn at (10, 10, 145, 55) and
// (165, 10, 145, 55) of its 320 × 75, and stretch with it.
TEST_F(CirclesPagesFitTest, TheSexSharesStandInTheirOwnCards) {
  const auto check = [](CircleItemsViewController *page, const std::string &where) {
    SCOPED_TRACE(where);
    QLabel *men = page->menLabel(), *women = page->womenLabel();
    ASSERT_TRUE(men && women);
    QWidget *picture = men->parentWidget();
    ASSERT_EQ(women->parentWidget(), picture);
    const double across = picture->width() / 320.0, down = picture->height() / 75.0;
    const auto card = [&](double x) { return QRectF(x * across, 10 * down, 145 * across, 55 * down); };
    struct Share {
      QLabel *label;
      QRectF card;
      QChar sex;
    };
    for (const Share &share : {Share{men, card(10), u'男'}, Share{women, card(165), u'女'}}) {
      ASSERT_TRUE(share.label->text().contains(share.sex)) << share.label->text().toStdString();
      // The words as the label draws them: from its left, on a line in its middle.
      const QFontMetrics fm = share.label->fontMetrics();
      const QRect box = share.label->geometry();
      const QRectF words(box.left(), box.top() + (box.height() - fm.height()) / 2.0,
                         fm.horizontalAdvance(share.label->text()), fm.height());
      EXPECT_TRUE(share.card.contains(words))
          << "'" << share.label->text().toStdString() << "' at x " << words.left() << " to " << words.right()
          << ", y " << words.top() << " to " << words.bottom() << "; its card x " << share.card.left() << " to "
          << share.card.right() << ", y " << share.card.top() << " to " << share.card.bottom() << " of a picture "
          << picture->width() << " wide";
    }
  };
  ateachsize::openedAndResizedAt({kSmall, kPhone, kLarge, kWide, kWideShort}, [this](QSize s) { resizeTo(s); },
                                 [this] { return openStatistics(); }, [this] { backToHub(); }, check);
}

// The ♂ and ♀ of 成员统计 keep their shape while the picture's cards stretch
// with the page: each sign's ink, read from the panel as drawn, is as wide
// for its height as at 320 wide, where the picture is drawn as designed.
TEST_F(CirclesPagesFitTest, TheSexSignsKeepTheirShape) {
  // Width over height of the ink of each sign: the pixels of its colour in
  // its card, left of its share's words.
  const auto signShapes = [](CircleItemsViewController *page) -> std::vector<double> {
    std::vector<double> shapes;
    QWidget *picture = page->menLabel()->parentWidget();
    const QImage drawn = picture->grab().toImage();
    const double across = picture->width() / 320.0, down = picture->height() / 75.0;
    for (const auto &[label, cardLeft, colour] : {std::tuple{page->menLabel(), 10.0, QColor(43, 131, 208)},
                                                  std::tuple{page->womenLabel(), 165.0, QColor(239, 38, 135)}}) {
      const QRect where = QRectF(QPointF(cardLeft * across, 10 * down), QPointF(label->x(), 65 * down)).toRect();
      QRect ink;
      for (int y = where.top(); y <= where.bottom(); ++y)
        for (int x = where.left(); x <= where.right(); ++x) {
          const QColor c = drawn.pixelColor(x, y);
          if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 60)
            ink |= QRect(x, y, 1, 1);
        }
      shapes.push_back(ink.isEmpty() ? 0 : double(ink.width()) / ink.height());
    }
    return shapes;
  };
  resizeTo(kSmall);
  CircleItemsViewController *designed = openStatistics();
  ASSERT_NE(designed, nullptr);
  const std::vector<double> asDesigned = signShapes(designed);
  ASSERT_GT(asDesigned.at(0), 0) << "no ♂ drawn at 320 wide";
  ASSERT_GT(asDesigned.at(1), 0) << "no ♀ drawn at 320 wide";
  backToHub();
  const auto check = [&](CircleItemsViewController *page, const std::string &where) {
    SCOPED_TRACE(where);
    ASSERT_NE(page, nullptr);
    const std::vector<double> shapes = signShapes(page);
    for (size_t i = 0; i < 2; ++i)
      EXPECT_NEAR(shapes.at(i), asDesigned.at(i), 0.12 * asDesigned.at(i))
          << (i == 0 ? "♂" : "♀") << " in a picture " << page->menLabel()->parentWidget()->width() << " × "
          << page->menLabel()->parentWidget()->height();
  };
  ateachsize::openedAndResizedAt({kPhone, kLarge, kWideShorter, kWide, kWideShort}, [this](QSize s) { resizeTo(s); },
                                 [this] { return openStatistics(); }, [this] { backToHub(); }, check);
}

TEST_F(CirclesPagesFitTest, ThePostDetailWithItsCommentBarAndReportSheet) {
  sweep("circles-post", [this] { return openPost(); });
  sweep("circles-post-comment", [this]() -> ui::ViewController * {
    CircleShuoShuoDetailAndPLViewController *post = openPost();
    if (!post) return nullptr;
    // A tap on a floor answers it: the bar takes the keyboard.
    post->didSelectRowAtIndexPath(post->shuoShuoTable(), {post->shuoShuoTable()->numberOfSections() - 1, 0});
    settle();
    return post;
  });
  sweep("circles-post-report", [this]() -> ui::ViewController * {
    CircleShuoShuoDetailAndPLViewController *post = openPost();
    if (!post) return nullptr;
    post->barButtonItemPressed();
    afterSlide();
    return post;
  });
  sweep("circles-post-opened", [this]() -> ui::ViewController * {
    // As a group chat's circle post link opens it.
    givePostAFloor();
    if (!pages::push(hub(), pages::CirclePost{.circleId = kOwnCircle, .postId = QStringLiteral("3202")}, false))
      return nullptr;
    ui::ViewController *page = pushedOnHub();
    EXPECT_EQ(settleRequests(), "") << "after opening the post";
    return page == hub() ? nullptr : page;
  });
  sweep("circles-into-opened", [this]() -> ui::ViewController * {
    if (!pages::push(hub(),
                     pages::CircleInto{.circle = {{QStringLiteral("ID"), kOwnCircle},
                                                  {QStringLiteral("qName"), QStringLiteral("北京创业交流")}}},
                     false))
      return nullptr;
    ui::ViewController *page = pushedOnHub();
    EXPECT_EQ(settleRequests(), "") << "after opening the post";
    return page == hub() ? nullptr : page;
  });
}

}  // namespace
