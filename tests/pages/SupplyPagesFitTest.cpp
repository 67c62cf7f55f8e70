// Every supply and demand page follows the window: the home as map and as
// list (with a filter open, after a search, with the report sheet up), the
// post detail (at rest and with its comment bar up), the publish form and
// its rules, the post's place, the member's own, pushed and favourite
// posts; each opened the way the app opens it, at each size and resized
// between them.
#include <QAbstractButton>
#include <QTextEdit>
#include <algorithm>

#include "CircleShuoShuoFooterView.h"
#include "ElidedLabel.h"
#include "EmojiKeyboard.h"
#include "GeoLocator.h"
#include "LocationManager.h"
#include "MyCollectViewController.h"
#include "MyPublishedViewController.h"
#include "OverPageFit.h"
#include "PageOpener.h"
#include "PageSweepFixture.h"
#include "PublishSupplyAndDemandViewController.h"
#include "PushToMeViewController.h"
#include "ReportTableView.h"
#include "RuleViewController.h"
#include "SectionView.h"
#include "SupplyDetailFooterView.h"
#include "SupplyDetailViewController.h"
#include "SupplyOrDemandAddressViewController.h"
#include "SupplyViewKit.h"
#include "SupplysAndDemandsViewController.h"
#include "TextFit.h"

namespace {

class SupplyPagesFitTest : public PageSweepFixture {
 protected:
  void SetUp() override {
    // A fix in Beijing, where the seed posts are.
    LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
    GeoLocator::simulatePosition({39.9087, 116.3975});
    PageSweepFixture::SetUp();
    signIn();
  }
  void TearDown() override {
    PageSweepFixture::TearDown();
    LocationManager::useDeviceSource();
    GeoLocator::useDeviceSource();
  }

  // The supply home, pushed from the special zones as the app does, with
  // its first page of posts in.
  SupplysAndDemandsViewController *openHome() {
    if (!pages::push(hub(), pages::SupplyZone{}, false)) return nullptr;
    auto *home = qobject_cast<SupplysAndDemandsViewController *>(pushedOnHub());
    if (!home) return nullptr;
    EXPECT_EQ(settleRequests(), "") << "after opening the supply zone";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !home->supplyOrDemandArr().isEmpty(); }, 10000)) << "the home's posts";
    EXPECT_EQ(settleRequests(), "") << "after the home's posts";
    return home;
  }
  // The home switched to its list by the fourth filter's second option.
  SupplysAndDemandsViewController *openList() {
    SupplysAndDemandsViewController *home = openHome();
    if (!home) return nullptr;
    chooseOption(home, 3, 1);
    return home;
  }
  // Presses filter `section` in the bar and then its option `row`, as a member does.
  void chooseOption(SupplysAndDemandsViewController *home, int section, int row) {
    openFilter(home, section);
    home->didSelectRowAtIndexPath(home->checkWayTable(), ui::IndexPath{0, row});
    EXPECT_EQ(settleRequests(), "") << "after choosing a filter option";
  }
  void openFilter(SupplysAndDemandsViewController *home, int section) {
    auto *button = home->sectionView()->findChildren<QPushButton *>().value(section);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }
  // The first post the home shows.
  static QVariantMap firstPost(SupplysAndDemandsViewController *home) {
    return home ? home->supplyOrDemandArr().value(0).toMap() : QVariantMap();
  }
  // A page the home opens from its menu row (publish, own, pushed, favourites).
  Open fromMenu(int row) {
    return [this, row]() -> ui::ViewController * {
      SupplysAndDemandsViewController *home = openHome();
      if (!home) return nullptr;
      home->rightNavigationTableSelectedRow(row);
      EXPECT_EQ(settleRequests(), "") << "after a menu row";
      EXPECT_TRUE(TestSupport::waitUntil([&] { return hubNav()->topViewController() != home; }, 10000))
          << "the page of menu row " << row;
      ui::ViewController *page = pushedOnHub();
      EXPECT_EQ(settleRequests(), "") << "after the menu row's page";
      return page == home ? nullptr : page;
    };
  }
  // A page the home opens for its first post.
  Open forFirstPost(const std::function<void(SupplysAndDemandsViewController *, const QVariantMap &)> &act) {
    return [this, act]() -> ui::ViewController * {
      SupplysAndDemandsViewController *home = openHome();
      if (!home || firstPost(home).isEmpty()) return nullptr;
      act(home, firstPost(home));
      ui::ViewController *page = pushedOnHub();
      EXPECT_EQ(settleRequests(), "") << "after the first post's page";
      return page == home ? nullptr : page;
    };
  }
  // The detail of the first post on the home that has comments (and so the
  // likes, comments and their rows), opened from the post window's "更多>>".
  SupplyDetailViewController *openDetailWithComments() {
    SupplysAndDemandsViewController *home = openHome();
    if (!home) return nullptr;
    for (const QVariant &post : home->supplyOrDemandArr().mid(0, 12)) {
      home->showDetailWithData(post.toMap());
      auto *detail = qobject_cast<SupplyDetailViewController *>(pushedOnHub());
      EXPECT_EQ(settleRequests(), "") << "after a post's detail";
      if (detail && !detail->PLMutableArr().isEmpty()) return detail;
      hubNav()->popViewController(false);
      settle();
    }
    return nullptr;
  }
};

TEST_F(SupplyPagesFitTest, TheHomeAsMapAndListWithItsFiltersSearchAndReportSheet) {
  sweep("supply-map", [this] { return openHome(); });
  sweep("supply-list", [this] { return openList(); });
  sweep("supply-list-filter-open", [this]() -> ui::ViewController * {
    SupplysAndDemandsViewController *home = openList();
    if (home) openFilter(home, 2);
    return home;
  });
  sweep("supply-list-filtered", [this]() -> ui::ViewController * {
    SupplysAndDemandsViewController *home = openList();
    if (home) chooseOption(home, 1, 0);
    return home;
  });
  sweep("supply-list-search", [this]() -> ui::ViewController * {
    SupplysAndDemandsViewController *home = openList();
    if (!home) return nullptr;
    home->searchView()->searchValue()->setText(QStringLiteral("茶"));
    home->doneButtonPressedWithValue(QStringLiteral("茶"));
    EXPECT_EQ(settleRequests(), "") << "after searching 茶";
    return home;
  });
  sweep("supply-map-report", [this]() -> ui::ViewController * {
    SupplysAndDemandsViewController *home = openHome();
    if (!home) return nullptr;
    home->JBButtonPressed(firstPost(home));
    clock->advance(1);
    settle();
    return home;
  });
}

TEST_F(SupplyPagesFitTest, TheDetailAtRestAndWithItsCommentBarUp) {
  sweep("supply-detail", [this] { return openDetailWithComments(); });
  sweep("supply-detail-comment", [this]() -> ui::ViewController * {
    SupplyDetailViewController *detail = openDetailWithComments();
    if (!detail) return nullptr;
    // "评论" in the action row, as a member starts a comment.
    detail->actionButtonPressedWithTag(2);
    settle();
    return detail;
  });
  sweep("supply-address", forFirstPost([](SupplysAndDemandsViewController *home, const QVariantMap &post) {
    home->AddressButtonPressed1(post);
  }));
}

TEST_F(SupplyPagesFitTest, ThePublishFormAndItsRules) {
  sweep("supply-publish", fromMenu(0));
  sweep("supply-rules", [this]() -> ui::ViewController * {
    auto *form = qobject_cast<PublishSupplyAndDemandViewController *>(fromMenu(0)());
    if (!form) return nullptr;
    form->showrule();
    return pushedOnHub();
  });
}

// The category wheel stands in the keyboard's place: on the window's bottom
// edge, whole, however the window is resized under it, and a category turned
// to and confirmed there becomes the post's.
TEST_F(SupplyPagesFitTest, TheCategoryWheelFollowsTheWindow) {
  resizeTo(kPhone);
  auto *form = qobject_cast<PublishSupplyAndDemandViewController *>(fromMenu(0)());
  ASSERT_NE(form, nullptr);
  QWidget *window = delegate->window();
  ui::PickerView *wheel = form->picker();
  for (const QSize stop : {kSmall, kLarge, kPhone}) {
    SCOPED_TRACE(sizeName(stop));
    // The member taps the category field (again after each confirmation).
    QTest::mouseClick(form->typeTextField(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(form->typeTextField()->hasFocus());
    resizeTo(stop);
    // The form's lift for the wheel has ended.
    clock->advance(PublishSupplyAndDemandViewController::kCategoryLiftSeconds + 0.1);
    settle();
    EXPECT_EQ(overpagefit::onBottomEdge(form->typeInputView(), window), "");
    // The form, lifted for the wheel, keeps the window's width.
    EXPECT_EQ(form->view()->width(), window->width());
    EXPECT_EQ(overpagefit::turnOneRowDown(wheel, window), "");
    QPushButton *ok = form->confirmTypeButton();
    const QPoint at = ok->mapTo(window, ok->rect().center());
    ASSERT_EQ(window->childAt(at), ok) << "确定 is not where the window shows it";
    const QString shown = form->titleForRow(wheel, wheel->selectedRowInComponent(0), 0);
    QTest::mouseClick(ok, Qt::LeftButton);
    settle();
    EXPECT_EQ(form->typeTextField()->text(), shown);
    EXPECT_FALSE(form->typeInputView()->isVisible());
  }
  backToHub();
}

// The emoji keys stand in the keyboard's place and the comment bar just above
// them, both following the window; a key tapped where it shows types its face.
TEST_F(SupplyPagesFitTest, TheEmojiKeysAndTheCommentBarFollowTheWindow) {
  resizeTo(kPhone);
  SupplyDetailViewController *detail = openDetailWithComments();
  ASSERT_NE(detail, nullptr);
  // "评论" in the action row, then the emoji keys (the bar shows no button
  // for them: its page's call).
  detail->actionButtonPressedWithTag(2);
  settle();
  detail->emojiBtnPressed();
  settle();
  ASSERT_TRUE(detail->showEmojiKeyboard());
  QWidget *window = delegate->window();
  EmojiKeyboard *keys = detail->isEmojiView();
  QTextEdit *input = detail->chatView()->PLTF();
  for (const QSize stop : {kSmall, kLarge, kPhone}) {
    SCOPED_TRACE(sizeName(stop));
    resizeTo(stop);
    EXPECT_EQ(overpagefit::onBottomEdge(keys, window), "");
    const QRect bar(detail->chatView()->mapTo(window, QPoint(0, 0)), detail->chatView()->size());
    EXPECT_EQ(bar.bottom() + 1, keys->mapTo(window, QPoint(0, 0)).y()) << "the bar stands on the keys";
    EXPECT_EQ(bar.width(), window->width());
    QAbstractButton *key = keys->keyForEmoji(0);
    ASSERT_NE(key, nullptr);
    const QPoint at = key->mapTo(window, key->rect().center());
    ASSERT_EQ(window->childAt(at), key) << "the first key is not where the window shows it";
    input->clear();
    QTest::mouseClick(key, Qt::LeftButton);
    settle();
    EXPECT_EQ(input->toPlainText(), keys->emoji().value(0));
    EXPECT_TRUE(input->hasFocus()) << "a key tapped took the focus from the comment";
  }
  input->clear();
  input->clearFocus();
  settle();
  backToHub();
}

// The contact bar's texts at the phone sizes, on the page opened at each and
// resized between them: each caption reads whole (a line of its font high,
// as wide as its words, inside its button, which takes a tap on it) and its
// picture shows above it, drawing nothing where the caption stands; the
// poster's name and phone read whole too, or the name ends in "…".
TEST_F(SupplyPagesFitTest, TheContactBarsTextsReadWholeAndItsCaptionsUnderTheirPictures) {
  const auto check = [](SupplyDetailViewController *detail, const std::string &where) {
    SCOPED_TRACE(where);
    SupplyDetailFooterView *footer = detail->supplyDetailFooterView();
    QLabel *bar = footer->actionView();
    const QList<QLabel *> labels = footer->findChildren<QLabel *>();
    for (const QString &words : {QStringLiteral("致电"), QStringLiteral("短信"), QStringLiteral("在线")}) {
      SCOPED_TRACE(words.toStdString());
      const auto at = std::find_if(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == words; });
      ASSERT_NE(at, labels.end()) << "no caption";
      QLabel *caption = *at;
      EXPECT_EQ(textfit::clippedOrOutside(caption), "");
      EXPECT_EQ(textfit::lowerThanItsLine(caption), "");
      // As small as the page's smallest texts (the counts, 10 points), no smaller.
      EXPECT_GE(caption->font().pixelSize(), 10);
      auto *button = qobject_cast<QAbstractButton *>(caption->parentWidget());
      ASSERT_NE(button, nullptr) << "the caption is not in its button";
      EXPECT_TRUE(button->rect().contains(caption->geometry()));
      EXPECT_TRUE(caption->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a tap on the caption misses its button";
      // What the picture draws, the caption hidden: nothing but the bar's
      // green where the caption stands, its shape above it.
      const auto inkIn = [bar](const QRect &r) {
        const QImage shot = bar->grab(r).toImage();
        int ink = 0;
        for (int y = 0; y < shot.height(); ++y)
          for (int x = 0; x < shot.width(); ++x) ink += shot.pixelColor(x, y) != SupplyViewKit::green();
        return ink;
      };
      const QRect captionInBar(caption->mapTo(bar, QPoint(0, 0)), caption->size());
      const QRect buttonInBar(button->mapTo(bar, QPoint(0, 0)), button->size());
      caption->hide();
      EXPECT_EQ(inkIn(captionInBar), 0) << "its picture is drawn under the caption";
      EXPECT_GT(inkIn(buttonInBar.adjusted(0, 0, 0, -(buttonInBar.bottom() - captionInBar.top() + 1))), 20)
          << "no picture above the caption";
      caption->show();
    }
    // The poster's name and phone beside them, each a line of its font high:
    // the phone whole, a name too long for its frame ending in "…".
    for (QLabel *l : {footer->nameLabel(), footer->phoneLabel()}) {
      EXPECT_EQ(textfit::clippedOrOutside(l), "");
      EXPECT_EQ(textfit::lowerThanItsLine(l), "");
    }
    const QVariantMap record = detail->supplyDetailDic();
    QVariantMap longName = record;
    longName.insert(QStringLiteral("yl3"), QStringLiteral("北京诚信通进出口贸易有限公司朝阳分公司"));
    detail->setSupplyDetailDic(longName);
    auto *name = qobject_cast<ui::ElidedLabel *>(footer->nameLabel());
    EXPECT_NE(name, nullptr) << "a long name is cut at its frame's edge";
    if (name) {
      EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026))) << name->shownText().toStdString();
      EXPECT_LE(name->fontMetrics().horizontalAdvance(name->shownText()), name->contentsRect().width());
    }
    detail->setSupplyDetailDic(record);
  };
  for (const QSize start : {kSmall, kPhone}) {
    resizeTo(start);
    SupplyDetailViewController *detail = openDetailWithComments();
    ASSERT_NE(detail, nullptr) << sizeName(start);
    check(detail, "opened at " + sizeName(start));
    if (start == kPhone)
      for (const QSize stop : {kSmall, kPhone}) {
        resizeTo(stop);
        check(detail, "resized to " + sizeName(stop));
      }
    backToHub();
  }
}

TEST_F(SupplyPagesFitTest, TheMembersOwnPushedAndFavouritePosts) {
  sweep("supply-mine", fromMenu(1));
  sweep("supply-mine-demand", fromMenu(2));
  // The stand-in pushes 张伟 nothing: the list stays out.
  sweep("supply-pushed", fromMenu(3), {}, {.barsOnly = true});
  sweep("supply-favourites", fromMenu(4));
}

}  // namespace
