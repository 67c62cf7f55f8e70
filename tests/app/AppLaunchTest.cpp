// Start-up: the SDKs in order with the build-setting keys, and the tab frame.
#include "AppFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BackendService.h"
#include "BuildConfig.h"
#include "DamagedStores.h"
#include "ImChatStore.h"
#include "SecureStore.h"
#include "SessionStore.h"
#include "ChatListViewController.h"
#include "FindAndNewViewController.h"
#include "ImClient.h"
#include "MapEngine.h"
#include "MyAttentionViewController.h"
#include "MyInformationViewController.h"
#include "PersonsAndGroupViewController.h"
#include "PushService.h"
#include "TabFrameImages.h"

using AppLaunchTest = AppFixture;

// This hold replaces the counting one from the fixture. It runs inside launch(), so it can only
// record what it sees; the expectations are checked after launch() returns.
TEST_F(AppLaunchTest, LaunchPictureIsOnScreenDuringTheHoldAndBeforeEverySdk) {
  // The backend object is shared by all tests in the process, so its counter is compared with this
  // starting value and not with zero.
  const int openedBefore = BackendService::shared().appOpenedCount();
  bool sawNothingStarted = false;
  bool sawLaunchPicture = false;
  // A QPointer becomes null when its window is destroyed, so the check after launch() also proves
  // that the window survived the change to the tab frame.
  QPointer<ui::Window> holdWindow;
  delegate->setLaunchHold([&] {
    sawNothingStarted = delegate->mapEngine() == nullptr && delegate->tabBarVC() == nullptr &&
                        BackendService::shared().appOpenedCount() == openedBefore;
    holdWindow = delegate->window();
    if (!holdWindow) return;
    auto *launch = holdWindow->findChild<QWidget *>(QStringLiteral("launchScreen"));
    // An early return leaves sawLaunchPicture false and so fails the test. A root view controller
    // at this point would mean that the tab frame is already in place.
    if (!holdWindow->isVisible() || !launch || holdWindow->rootViewController()) return;
    // The picture is drawn, not a blank window: its green mark is there.
    const QImage shot = holdWindow->grab().toImage();
    // Every fourth pixel in both directions is sampled, which for a 375 by 667 window is 94 x 167
    // = 15698 samples. More than 50 must match the green exactly, so a few stray pixels are not
    // enough.
    int green = 0;
    for (int y = 0; y < shot.height(); y += 4)
      for (int x = 0; x < shot.width(); x += 4) green += shot.pixelColor(x, y) == QColor(12, 176, 50);
    sawLaunchPicture = green > 50;
  });
  ui::Application::shared().setApplicationIconBadgeNumber(9);
  launch();
  EXPECT_TRUE(sawNothingStarted);
  EXPECT_TRUE(sawLaunchPicture);
  EXPECT_EQ(BackendService::shared().appOpenedCount(), openedBefore + 1);
  // The tab frame replaces the picture in the same window.
  ASSERT_NE(holdWindow, nullptr);
  EXPECT_EQ(delegate->window(), holdWindow.data());
  EXPECT_EQ(holdWindow->findChild<QWidget *>(QStringLiteral("launchScreen")), nullptr);
  EXPECT_EQ(holdWindow->rootViewController(), delegate->tabBarVC());
}

TEST_F(AppLaunchTest, SdksStartWithTheBuildSettings) {
  // The badge and the status bar start from values that launch has to change, 4 to 0 and hidden to
  // shown. Otherwise the checks below could pass without launch doing anything.
  ui::Application::shared().setApplicationIconBadgeNumber(4);
  ui::Application::shared().setStatusBarHidden(true);
  launch();
  // The fixture's hold adds one per call, so 1 means that launch ran the hold exactly once.
  EXPECT_EQ(holds, 1);
  ASSERT_NE(delegate->mapEngine(), nullptr);
  EXPECT_TRUE(delegate->mapEngine()->isStarted());
  EXPECT_EQ(delegate->mapEngine()->key(), QString::fromUtf8(BuildConfig::kMapKey));

  EXPECT_EQ(PushService::shared().pushTypes(), PushService::Badge | PushService::Sound | PushService::Alert);
  EXPECT_TRUE(PushService::shared().isStarted());

  const ui::Application &app = ui::Application::shared();
  EXPECT_FALSE(app.isStatusBarHidden());
  // Without a saved login the hub puts the login screen up at once, and that
  // screen asks for the dark status bar; otherwise launch leaves it light.
  const bool loginShown = presentedLogin() != nullptr;
  EXPECT_TRUE(loginShown);
  EXPECT_EQ(app.statusBarStyle(), loginShown ? ui::Application::StatusBarStyle::Default
                                             : ui::Application::StatusBarStyle::LightContent);
  EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
  EXPECT_EQ(ui::StatusHud::backgroundColor(), QColor::fromRgbF(0.5, 0.5, 0.5, 0.5));

  EXPECT_EQ(ImClient::shared().appKey(), QString::fromUtf8(BuildConfig::kImAppKey));
  EXPECT_EQ(ImClient::shared().apnsCertName(), QStringLiteral("pro"));

  BackendService &backend = BackendService::shared();
  EXPECT_TRUE(backend.isLocalStoreEnabled());
  EXPECT_EQ(backend.applicationId(), QString::fromUtf8(BuildConfig::kBackendAppId));
  EXPECT_TRUE(backend.hasClientKey());
  // The default access rules are read back after launch, so this checks what launch installed for
  // objects that set no rules of their own.
  const BackendAcl acl = BackendAcl::defaultAcl();
  EXPECT_TRUE(acl.publicRead());
  EXPECT_TRUE(acl.publicWrite());
  EXPECT_TRUE(acl.currentUserAccess());
}

TEST_F(AppLaunchTest, TabFrameHasFiveTabsInOrderWithTheHubSelected) {
  launch();
  ui::TabBarController *tab = delegate->tabBarVC();
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(delegate->window()->rootViewController(), tab);
  EXPECT_TRUE(delegate->window()->isVisible());
  EXPECT_EQ(ui::Application::shared().appWindow(), delegate->window());
  EXPECT_EQ(tab->delegate(), delegate.get());
  EXPECT_EQ(tab->selectedIndex(), AppDelegate::FindTab);
  EXPECT_EQ(tab->tabBar()->tintColor(), QColor(12, 176, 50));

  // A null selected means that the tab has no separate picture for its selected state. root is
  // compared by meta-object, so the controller has to be of exactly that class; a subclass would
  // not match.
  struct Row {
    const char *title, *image, *selected;
    int tag;
    ui::NavigationController *nav;
    const QMetaObject *root;
  };
  const Row rows[] = {
      {"消息", "xiaoxi", nullptr, 1, delegate->news(), &ChatListViewController::staticMetaObject},
      {"好友录", "tongxunlu", nullptr, 2, delegate->person(), &PersonsAndGroupViewController::staticMetaObject},
      {"Tessaly", "chengxin_", "chengxin", 3, delegate->find(), &FindAndNewViewController::staticMetaObject},
      {"关注者", "guanzhuzhe", nullptr, 4, delegate->supply(), &MyAttentionViewController::staticMetaObject},
      {"个人", "wodede", nullptr, 5, delegate->my(), &MyInformationViewController::staticMetaObject},
  };
  const QList<ui::ViewController *> vcs = tab->viewControllers();
  ASSERT_EQ(vcs.size(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(rows[i].title);
    const Row &r = rows[i];
    // This has to stop the test on a mismatch, since the lines below dereference r.nav.
    ASSERT_EQ(vcs[i], r.nav);
    ui::TabBarItem *item = r.nav->tabBarItem();
    EXPECT_EQ(item->title(), QString::fromUtf8(r.title));
    // Tags count from 1 while positions count from 0: the tab at index 3 has tag 4.
    EXPECT_EQ(item->tag(), r.tag);
    EXPECT_FALSE(item->image().isNull());
    // Both sides are booleans, so this checks two cases at once: a row with a selected name needs
    // a picture, and a row without one must have none.
    EXPECT_EQ(item->selectedImage().isNull(), r.selected == nullptr);
    EXPECT_EQ(r.nav->viewControllers().size(), 1);
    EXPECT_EQ(r.nav->viewControllers().value(0)->metaObject(), r.root);
    EXPECT_EQ(r.nav->navigationBar()->barTintColor(), QColor(12, 176, 50));
    EXPECT_EQ(r.nav->navigationBar()->titleTextColor(), QColor(Qt::white));
    EXPECT_EQ(tab->tabBar()->buttonAt(i)->text(), QString::fromUtf8(r.title));
  }
  EXPECT_EQ(delegate->newsItem(), delegate->news()->tabBarItem());
  EXPECT_EQ(delegate->personItem(), delegate->person()->tabBarItem());
  EXPECT_EQ(AppDelegateAccess::current(), delegate.get());
}

TEST_F(AppLaunchTest, TabImagesAreLookedUpByTheirResourceNames) {
  for (const char *name : {"xiaoxi", "tongxunlu", "chengxin_", "chengxin", "guanzhuzhe", "wodede"}) {
    SCOPED_TRACE(name);
    const QIcon icon = TabFrameImages::named(QString::fromLatin1(name));
    ASSERT_FALSE(icon.isNull());
    // At a pixel ratio of 1 this gives at most 25 x 25 = 625 pixels. The loop counts those that
    // are not fully transparent, so an icon that loads but draws nothing still fails.
    const QImage img = icon.pixmap(25, 25).toImage();
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) ink += qAlpha(img.pixel(x, y)) > 0;
    EXPECT_GT(ink, 30);  // the picture draws something
  }
  // Unknown and null names both have to give a null icon, not a placeholder, so a misspelled name
  // can be noticed with isNull().
  EXPECT_TRUE(TabFrameImages::named(QStringLiteral("nosuchimage")).isNull());
  EXPECT_TRUE(TabFrameImages::named(QString()).isNull());
}

TEST_F(AppLaunchTest, TheHubIsShownAndTitledAfterLaunch) {
  launch();
  // value(0) gives null for an empty stack and qobject_cast gives null for another class, so the
  // assertion below catches both.
  auto *hub = qobject_cast<FindAndNewViewController *>(delegate->find()->viewControllers().value(0));
  ASSERT_NE(hub, nullptr);
  EXPECT_TRUE(hub->isAppearing());
  EXPECT_EQ(hub->title(), QStringLiteral("Tessaly"));
  EXPECT_EQ(hub->times(), 1);
}

TEST_F(AppLaunchTest, ScreenshotOfTheTabFrameShowsTheBarAndItsTitles) {
  launch();
  settle();
  // The login screen the hub presents (no saved login) covers the frame.
  if (ui::ViewController *login = presentedLogin()) login->presentingViewController()->dismissViewController(false);
  settle();
  const QImage img = delegate->window()->grab().toImage();
  // The exact size also makes sure that one image pixel is one window unit. The loop below uses
  // widget coordinates directly as pixel positions.
  ASSERT_EQ(img.size(), QSize(375, 667));
  ui::TabBar *bar = delegate->tabBarVC()->tabBar();
  ASSERT_TRUE(bar->isVisible());
  // Each tab button draws its icon and title.
  for (int i = 0; i < 5; ++i) {
    QToolButton *b = bar->buttonAt(i);
    const QRect r(b->mapTo(delegate->window(), QPoint(0, 0)), b->size());
    // The button's top left pixel is taken as its background, and each pixel that differs from it
    // counts as ink.
    const QRgb base = img.pixel(r.topLeft());
    int ink = 0;
    // QRect::bottom() and right() name the last row and column inside the rectangle, so the loops
    // use <=.
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) ink += img.pixel(x, y) != base;
    EXPECT_GT(ink, 100) << i;
  }
  // The picture is written only when the variable names a directory; a normal run leaves no file
  // behind.
  const QByteArray dir = qgetenv("UI_SCREENSHOT_DIR");
  if (!dir.isEmpty()) EXPECT_TRUE(img.save(QString::fromLocal8Bit(dir) + "/tabframe.png"));
}

namespace {
// A store file whose header is overwritten.
void appLaunchDamagedStore(const QString &file) {
  // WriteOnly truncates, so the whole file becomes 8192 equal bytes without the header that SQLite
  // looks for. The directory must already exist, as QFile does not create it.
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(8192, '\xa5'));
}
}  // namespace

TEST_F(AppLaunchTest, DamagedStoresAreToldOnceInAnAlert) {
  const QString before = Preferences::dataDirectory();
  QTemporaryDir data;
  appLaunchDamagedStore(QDir(data.path()).filePath("preferences.sqlite"));
  // Reports left by earlier tests are drained and dropped here; otherwise they could add to the
  // alert counted below.
  DamagedStores::takeReports();
  // The directory is switched only after the damaged file is in place, so the preferences meet the
  // damage when they first open it.
  Preferences::setDataDirectory(data.path());
  launch();
  settle();
  QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts[0]->title(), "本地数据无法读取");
  EXPECT_EQ(alerts[0]->message(), "本地设置无法读取，已另行保存。请重新登录。");
  const QByteArray shots = qgetenv("UI_SCREENSHOT_DIR");
  if (!shots.isEmpty())
    EXPECT_TRUE(delegate->window()->grab().toImage().save(QString::fromLocal8Bit(shots) + "/damaged-stores.png"));
  // Closing this alert matters for the next part, which again expects exactly one visible alert
  // and reads alerts[0].
  ASSERT_TRUE(alerts[0]->tapButton("好的"));
  settle();

  // A chat store set aside later (at a sign-in) is told when it happens.
  const QString chat = QDir(data.path()).filePath("im/100231");
  ASSERT_TRUE(QDir().mkpath(chat));
  appLaunchDamagedStore(QDir(chat).filePath("chat.sqlite"));
  // open() has to return a usable store in spite of the damage: the old file is set aside and the
  // chat goes on with a new one.
  ASSERT_NE(ImChatStore::open(chat), nullptr);
  settle();
  alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts[0]->message(), "本地聊天记录无法读取，已另行保存。新消息照常收发。");
  ASSERT_TRUE(alerts[0]->tapButton("好的"));
  settle();
  EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty()) << "each is told once";
  // The temporary directory is deleted when the test ends, so the preferences must no longer point
  // into it.
  Preferences::setDataDirectory(before);
}

// A secrets file cut short and a chat history of zero bytes are said as the
// damaged stores are, not taken for a signed-out member or an empty history.
TEST_F(AppLaunchTest, ACutSecretsFileAndAnEmptiedHistoryAreTold) {
  const QString before = Preferences::dataDirectory();
  QTemporaryDir data;
  {
    // The inner block closes the file, which flushes its bytes to disk before the secrets are
    // read.
    QFile f(QDir(data.path()).filePath("secrets.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromHex("00000002000000047000770000"));  // a count and half a key
  }
  DamagedStores::takeReports();
  SecureStore::setKeyringWait(300);
  Preferences::setDataDirectory(data.path());
  launch();
  settle();
  // An unreadable secrets file gives an empty password, the same value as when none is saved. The
  // alert is what tells the two cases apart.
  EXPECT_EQ(SessionStore::sessionPassword(), QString());
  settle();
  QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts[0]->title(), "本地数据无法读取");
  EXPECT_EQ(alerts[0]->message(), "本地登录信息无法读取，已另行保存。请重新登录。");
  ASSERT_TRUE(alerts[0]->tapButton("好的"));
  settle();

  const QString chat = QDir(data.path()).filePath("im/100231");
  ASSERT_TRUE(QDir().mkpath(chat));
  {
    // Opening for writing is enough to create a file of zero bytes. SQLite accepts such a file as
    // a new, empty database, so it raises no error that would reveal the lost history.
    QFile f(QDir(chat).filePath("chat.sqlite"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_NE(ImChatStore::open(chat), nullptr);
  settle();
  alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts[0]->message(), "本地聊天记录无法读取，已另行保存。新消息照常收发。");
  // Even the empty file is kept under a new name, and exactly one such copy may exist after a
  // single open().
  EXPECT_EQ(QDir(chat).entryList({"chat.sqlite.damaged-*"}, QDir::Files).size(), 1);
  ASSERT_TRUE(alerts[0]->tapButton("好的"));
  settle();
  Preferences::setDataDirectory(before);
}
