// The member's own pages follow the window: the 个人 tab, its settings with
// feedback, the signature editor, the business card, the own credit, the
// member level and the older personal page; a member's detail page; and the hub's credit pages (credit
// management, credit life, credit query). Each is opened the way the app
// opens it, at each size and resized between them.
#include <QPushButton>

#include "AtEachSize.h"
#include "FindAndNewViewController.h"
#include "LoginManager.h"
#include "MyAndDetailViewController.h"
#include "MyDetailSettingViewController.h"
#include "MyInfoHeaderCell.h"
#include "MyInformationViewController.h"
#include "PageOpener.h"
#include "PageSweepFixture.h"
#include "PersonShowDetailViewController.h"
#include "PersonalInformationCell.h"
#include "PopupFit.h"
#include "PersonalShuoShuoCell.h"
#include "RemoteImage.h"
#include "TextFit.h"

namespace {

class ProfilePagesFitTest : public PageSweepFixture {
 protected:
  void SetUp() override {
    PageSweepFixture::SetUp();
    signIn();
    // 张伟's profile is complete: the pages behind the completion check open.
    LoginManager::sharedManager()->setIsOver(true);
  }
  FindAndNewViewController *hubPage() { return qobject_cast<FindAndNewViewController *>(hub()); }
  ui::NavigationController *meNav() {
    return qobject_cast<ui::NavigationController *>(delegate->tabBarVC()->viewControllers().value(AppDelegate::MyTab));
  }
  // The 个人 tab, shown as a tap on it shows it, its record and posts in.
  MyInformationViewController *openMe() {
    delegate->tabBarVC()->tapTab(AppDelegate::MyTab);
    EXPECT_EQ(settleRequests(), "") << "after opening 我";
    return meNav() ? qobject_cast<MyInformationViewController *>(meNav()->viewControllers().value(0)) : nullptr;
  }
  // A page the 个人 tab opens (a tap on a row or a button of it).
  Open fromMe(const std::function<void(MyInformationViewController *)> &act) {
    return [this, act]() -> ui::ViewController * {
      MyInformationViewController *me = openMe();
      if (!me) return nullptr;
      act(me);
      EXPECT_EQ(settleRequests(), "") << "after a row of 我";
      ui::ViewController *page = meNav()->topViewController();
      return page == me ? nullptr : page;
    };
  }
  // 设置, once the cache's size is on its button (counted on a worker).
  MyDetailSettingViewController *openSettings() {
    auto *settings = qobject_cast<MyDetailSettingViewController *>(
        fromMe([](MyInformationViewController *me) { me->settingButtonPressed(); })());
    if (!settings) return nullptr;
    EXPECT_TRUE(TestSupport::waitUntil([&] {
      settle();
      QPushButton *cache = settings->buttonInSection(MyDetailSettingViewController::ClearCache);
      return cache && cache->isEnabled();
    }, 10000)) << "the cache's size";
    return settings;
  }
  Open meRow(int row) {
    return fromMe([row](MyInformationViewController *me) { me->didSelectRowAtIndexPath(me->personalTable(), ui::IndexPath{1, row}); });
  }
  // Back to the 个人 tab's first page, then to the hub.
  Close closeMe() {
    return [this](ui::ViewController *) {
      for (ui::ViewController *vc = meNav()->topViewController(); vc && vc->presentedViewController();) {
        vc->dismissViewController(false);
        settle();
      }
      meNav()->popToRootViewController(false);
      settle();
      backToHub();
    };
  }
  // A page the hub opens from one of its buttons, known by its tag.
  Open fromHub(long tag) {
    return [this, tag]() -> ui::ViewController * {
      QPushButton button;
      button.setProperty("tag", qlonglong(tag));
      hubPage()->ButtonPressed(&button);
      return pushedOnHub();
    };
  }
};

TEST_F(ProfilePagesFitTest, TheMeTabAndWhatItOpens) {
  sweep("me", [this] { return openMe(); }, closeMe());
  sweep("me-settings", [this] { return openSettings(); }, closeMe());
  sweep("me-feedback", fromMe([this](MyInformationViewController *me) {
          me->settingButtonPressed();
          settle();
          if (auto *settings = qobject_cast<MyDetailSettingViewController *>(meNav()->topViewController()))
            settings->submitAdvance();
        }),
        closeMe());
  sweep("me-signature", fromMe([](MyInformationViewController *me) { me->signTapped(); }), closeMe());
  sweep("me-business-card", meRow(4), closeMe());
  sweep("me-credit", meRow(5), closeMe());
  sweep("me-level", meRow(6), closeMe());
  // No screen opens the older personal page: pushed on the 个人 tab, as one of its pages.
  // Its picture strip comes over the messaging link and then a request of its
  // own: it stands at every stop once the page has landed.
  sweep("older-personal-page", fromMe([](MyInformationViewController *me) {
          me->navigationController()->pushViewController(new MyAndDetailViewController, false);
        }),
        closeMe(), {.shows = [](ui::ViewController *page) -> std::string {
          auto *own = qobject_cast<MyAndDetailViewController *>(page);
          return own && !own->scrollViewDataSource().isEmpty() ? "" : "no friends' pictures in its strip";
        }});
}

TEST_F(ProfilePagesFitTest, AMembersDetailAndTheHubsCreditPages) {
  // Her record and her posts' strip (her friends over the messaging link,
  // then the posts) stand at every stop.
  sweep(
      "member-detail",
      [this]() -> ui::ViewController * {
        if (!pages::push(hub(), pages::MemberDetail{.cruid = "1002417"}, false)) return nullptr;
        return pushedOnHub();
      },
      {}, {.shows = [](ui::ViewController *page) -> std::string {
        auto *detail = qobject_cast<PersonShowDetailViewController *>(page);
        if (!detail) return "not her detail page";
        if (detail->detailMutArr().size() <= 1) return "no record rows";
        return detail->shuoShuoArr().isEmpty() ? "no posts in her strip" : "";
      }});
  sweep("credit-manage", fromHub(FindAndNewViewController::kManageCreditTag));
  sweep("credit-life", fromHub(FindAndNewViewController::kCreditLifeTag), {}, {.barsOnly = true});  // a title page
  sweep("credit-query", fromHub(FindAndNewViewController::kCreditQueryTag));
}

// The 个人 tab and a member's detail page (the same rows) in wide windows,
// where the rows' heights in points have fractions: every part of every row,
// the header's picture too, lies inside its row, and the 个人 header's row is
// as high as its list.
TEST_F(ProfilePagesFitTest, TheMeTabAndAMembersDetailFitTheirRowsInWideWindows) {
  const QSize sizes[] = {QSize(1200, 900), QSize(1280, 720), QSize(800, 1000), QSize(900, 700)};
  for (const QSize size : sizes) {
    SCOPED_TRACE(sizeName(size));
    resizeTo(size);
    MyInformationViewController *me = openMe();
    ASSERT_TRUE(me);
    EXPECT_EQ(pagefit::rowsFit(me), "");
    MyInfoHeaderCell *header = me->headerCell();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->height(), me->personalHeaderTable()->viewport()->height());
  }
  backToHub();
  for (const QSize size : sizes) {
    SCOPED_TRACE(sizeName(size));
    resizeTo(size);
    ASSERT_TRUE(pages::push(hub(), pages::MemberDetail{.cruid = "1002417"}, false));
    ui::ViewController *detail = pushedOnHub();
    ASSERT_EQ(settleRequests(), "") << "after opening 李娜's detail";
    EXPECT_EQ(pagefit::rowsFit(detail), "");
    backToHub();
  }
}

// A member's ID beside the name grows with the page's width, and its frame
// with it: read whole on a friend's detail and on the member's own, opened at
// each size or resized to it.
TEST_F(ProfilePagesFitTest, AMembersIdShowsWholeAtEverySize) {
  for (const char *cruid : {"1002417", "100231"}) {
    SCOPED_TRACE(cruid);
    const auto open = [this, cruid]() -> PersonShowDetailViewController * {
      if (!pages::push(hub(), pages::MemberDetail{.cruid = QString::fromLatin1(cruid)}, false)) return nullptr;
      auto *page = qobject_cast<PersonShowDetailViewController *>(pushedOnHub());
      EXPECT_EQ(settleRequests(), "") << "after opening a member's detail";
      return page;
    };
    const auto check = [](PersonShowDetailViewController *page, const std::string &where) {
      SCOPED_TRACE(where);
      QLabel *id = nullptr;
      for (PersonalHeaderCell *header : page->view()->findChildren<PersonalHeaderCell *>())
        if (header->isVisible()) id = header->numberLabel();
      ASSERT_NE(id, nullptr) << "no header shows";
      EXPECT_TRUE(id->text().startsWith(QStringLiteral("ID:")) && id->text().size() > 3) << id->text().toStdString();
      EXPECT_EQ(textfit::clippedOrOutside(id), "");
    };
    ateachsize::openedAndResized([this](QSize s) { resizeTo(s); }, open, [this] { backToHub(); }, check);
  }
}

// The member detail's "…" menu and its report list stay over the window
// while they are open.
TEST_F(ProfilePagesFitTest, AMembersMenuAndReportListFollowTheWindow) {
  const auto resize = [this](QSize s) {
    resizeTo(s);
    clock->advance(1);
    settle();
  };
  resizeTo(kPhone);
  ASSERT_TRUE(pages::push(hub(), pages::MemberDetail{.cruid = "1002417"}, false));
  auto *detail = qobject_cast<PersonShowDetailViewController *>(pushedOnHub());
  ASSERT_NE(detail, nullptr);
  ASSERT_EQ(settleRequests(), "") << "after opening the member's detail";
  detail->rightItemPressed();
  settle();
  RightNavWindow *menu = detail->rightNavWindow();
  ASSERT_NE(menu, nullptr);
  for (const std::string &f : popupfit::sweep(menu, menu->rightNavigationTable(), delegate->window(),
                                              popupfit::Edge::TopRight, resize))
    ADD_FAILURE() << "the menu, " << f;
  // 举报此人 closes the menu and slides the report list up.
  menu->rightNavigationTableSelectedRow(1);
  clock->advance(1);
  settle();
  ASSERT_NE(detail->reportWindow(), nullptr);
  for (const std::string &f : popupfit::sweep(detail->reportWindow(), detail->reportWindow()->table(),
                                              delegate->window(), popupfit::Edge::Bottom, resize))
    ADD_FAILURE() << "the report list, " << f;
  detail->reportWindow()->cancelBtnPressed();
  clock->advance(1);
  settle();
  backToHub();
}

// Settings after a round trip through the large size: every button row keeps
// its button in the middle of the row, whole.
TEST_F(ProfilePagesFitTest, SettingsButtonsStayCentredAfterARoundTrip) {
  resizeTo(kPhone);
  MyDetailSettingViewController *settings = openSettings();
  ASSERT_TRUE(settings);
  for (const QSize size : {kLarge, kSmall, kPhone}) {
    resizeTo(size);
    for (int section : {MyDetailSettingViewController::Feedback, MyDetailSettingViewController::LogOff}) {
      settings->tableView()->scrollToRowAtIndexPath(ui::IndexPath{section, 0}, ui::TableView::ScrollPosition::Middle);
      settle();
      QPushButton *button = settings->buttonInSection(section);
      ASSERT_TRUE(button) << section << " at " << sizeName(size);
      const QWidget *row = button->parentWidget();
      EXPECT_EQ(button->x() + button->width() / 2, row->width() / 2) << button->text().toStdString() << " at " << sizeName(size);
      EXPECT_TRUE(row->rect().contains(button->geometry())) << button->text().toStdString() << " at " << sizeName(size);
    }
  }
}

// The 个人 tab keeps the avatar the member has just uploaded through a resize
// and back, and its texts come back in the fonts they had at the phone size.
TEST_F(ProfilePagesFitTest, MeKeepsTheNewAvatarAndItsFontsThroughAResize) {
  resizeTo(kPhone);
  MyInformationViewController *me = openMe();
  ASSERT_TRUE(me);
  auto fonts = [me] {
    QStringList out;
    MyInfoHeaderCell *header = me->headerCell();
    for (const QLabel *l : {header->nameLabel(), header->numberLabel(), header->personalizedSignaturesLabel()})
      out << QStringLiteral("%1:%2").arg(l->text()).arg(l->font().pixelSize());
    for (PersonalInformationCell *row : me->personalTable()->findChildren<PersonalInformationCell *>())
      if (row->isVisible())
        out << QStringLiteral("%1:%2 %3").arg(row->detailLabel()->text()).arg(row->detailLabel()->font().pixelSize())
                   .arg(row->detailLabel()->geometry().height());
    out.sort();
    return out;
  };
  const QStringList atPhone = fonts();
  ASSERT_FALSE(atPhone.isEmpty());

  QImage picture(400, 400, QImage::Format_RGB32);
  picture.fill(QColor(200, 30, 30));
  me->uploadAvatar(picture);
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    settle();
    const QImage shown = me->headerCell()->iconButton()->icon().pixmap(QSize(8, 8)).toImage();
    return !shown.isNull() && QColor(shown.pixel(4, 4)).red() > 180 && QColor(shown.pixel(4, 4)).green() < 60;
  }, 10000)) << "the new avatar shows once the host took it";
  ASSERT_EQ(settleRequests(), "") << "after the new avatar";
  for (const QSize size : {kLarge, kSmall, kPhone}) {
    resizeTo(size);
    ASSERT_EQ(settleRequests(), "") << "after a resize";
    // Whatever picture the header asked for has come.
    EXPECT_TRUE(TestSupport::waitUntil([] { return RemoteImage::pendingDownloads() == 0; }, 10000))
        << "the header's picture";
    settle();
    const QImage shown = me->headerCell()->iconButton()->icon().pixmap(QSize(8, 8)).toImage();
    ASSERT_FALSE(shown.isNull()) << sizeName(size);
    EXPECT_GT(QColor(shown.pixel(4, 4)).red(), 180) << "the new avatar stays at " << sizeName(size);
    EXPECT_LT(QColor(shown.pixel(4, 4)).green(), 60) << "the new avatar stays at " << sizeName(size);
  }
  EXPECT_EQ(fonts(), atPhone);
}

}  // namespace
