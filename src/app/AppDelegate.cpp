/*
 * Runs the app from launch to exit. The launch shows a picture, starts the map, push, chat and
 * backend services in turn, builds the tab frame in the same window, and only then tells of
 * damaged stores and routes the push payload, since both need the frame's window. Later calls come
 * from outside: state changes are split into life-cycle steps and passed to the map view and the
 * chat client, and tab taps are answered by a login rule. Pages and window are held by QPointer,
 * so a page destroyed elsewhere reads as null.
 */
#include "AppDelegate.h"
#include "FeaturePages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QWindow>
#include <QThread>

#include "AlertView.h"
#include "ApiRequestHandle.h"
#include "BackendAcl.h"
#include "BackendAnalytics.h"
#include "BackendService.h"
#include "BuildConfig.h"
#include "DamagedStores.h"
#include "Dispatch.h"
#include "ChatListViewController.h"
#include "FindAndNewViewController.h"
#include "GeoMapView.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "Log.h"
#include "LoginManager.h"
#include "MapEngine.h"
#include "MyAttentionViewController.h"
#include "MyInformationViewController.h"
#include "NavigationController.h"
#include "PersonsAndGroupViewController.h"
#include "PushService.h"
#include "Screen.h"
#include "StartupReport.h"
#include "StatusHud.h"
#include "TabBarItem.h"
#include "TabFrameImages.h"
#include "UserProfileManager.h"
#include "Value.h"
#include "Window.h"

namespace {
const QColor kBarTint(12, 176, 50);
constexpr int kLaunchExposeWaitMs = 500;

// The launch picture over the whole window, drawn at the window's size.
class LaunchScreenView : public QWidget {
 public:
  explicit LaunchScreenView(QWidget *parent) : QWidget(parent) {
    // Qt no longer clears the widget before painting, so paintEvent must cover the whole rectangle
    // itself; the white fill does that even when the picture is missing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("launchScreen"));
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // Loaded at the first paint and kept; while loading fails, the view stays white and each paint
    // tries again.
    if (picture_.isNull()) picture_ = QImage(QStringLiteral(":/images/launch.png"));
    if (picture_.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fills the width, centred; the picture's white margin covers the rest.
    const QSizeF size = QSizeF(picture_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    // A square picture in a 320×480 window scales to 320×320 and is drawn at (0, 80); one narrower
    // than the window's shape fills the height instead and is centred sideways.
    p.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), picture_);
  }

 private:
  QImage picture_;
};
}  // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent) {
  registerFeaturePages();
  // Blocks for 1.0 × 1000 = 1000 ms. A replacement must be set before the launch call, which runs
  // the hold once.
  launchHold_ = [] { QThread::msleep(static_cast<unsigned long>(kLaunchHoldSeconds * 1000)); };
}

AppDelegate::~AppDelegate() {
  // The handler captures this, so it is removed before anything else is torn down.
  DamagedStores::setReportHandler({});
  // Another delegate may have been installed since; only our own registration is withdrawn.
  if (ui::Application::shared().delegate() == this) ui::Application::shared().setDelegate(nullptr);
  if (window_) delete window_.data();
}

ApiRequestHandle *AppDelegate::HTTPRequest() {
  // The handle is a QObject child of the delegate and is deleted with it, so callers must not
  // delete it.
  if (!httpRequest_) httpRequest_ = new ApiRequestHandle(this);
  return httpRequest_;
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(const QVariantMap &launchOptions) {
  ui::Application &app = ui::Application::shared();
  app.setDelegate(this);
  AppDelegateAccess::setCurrent(this);

  // The launch screen stays up for a moment; it is on the screen before the
  // hold, as a phone shows its launch image before the app runs.
  showLaunchScreen();
  StartupReport::holdStarted();
  // An empty function is allowed and means no hold. The calls around it let the report leave this
  // time out of the phases.
  if (launchHold_) launchHold_();
  StartupReport::holdEnded();

  mapEngine_ = new MapEngine(this);
  // The delegate is also the listener, so network results arrive in onNetworkState.
  mapEngine_->startWithKey(QString::fromUtf8(BuildConfig::kMapKey), this);
  StartupReport::mark("map");

  PushService &push = PushService::shared();
  push.requestPushTypes(kPushTypes);
  push.startWithLaunchOptions(launchOptions);
  StartupReport::mark("push");

  app.setStatusBarHidden(false, true);
  app.setStatusBarStyle(ui::Application::StatusBarStyle::LightContent, true);

  registerRemoteNotification();

  ui::StatusHud::setBackgroundColor(QColor::fromRgbF(0.5, 0.5, 0.5, 0.5));

  ImClient &im = ImClient::shared();
  im.startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), QString::fromUtf8(BuildConfig::kImPushCert));
  im.appDidFinishLaunching(launchOptions);
  im.chatService().attachListener(this);
  StartupReport::mark("im");

  backendApplication(launchOptions);
  StartupReport::mark("backend");

  // Sets tabBarVC_, without which getNOtificationWithInfo returns at once; the payload below must
  // therefore stay after this call.
  buildTabFrame();
  StartupReport::mark("tabframe");
  // Stores set aside before the window existed (the preferences store) are
  // told now; a chat store set aside at a sign-in, when it happens.
  DamagedStores::setReportHandler([this] { Dispatch::mainAsync(this, [this] { showDamagedStores(); }); });
  showDamagedStores();

  // The push sits as a nested map under its own key; a launch without one, or with another type
  // there, stays on the tab the frame selected.
  if (!launchOptions.isEmpty()) {
    const QVariant payload = launchOptions.value(QString::fromLatin1(BackendService::kRemoteNotificationKey));
    if (Value::isMap(payload)) getNOtificationWithInfo(payload.toMap());
  }
  return true;
}

ui::Window *AppDelegate::makeWindow() {
  auto *w = new ui::Window;
  // The pages are laid out for a phone of 320×480 points and up.
  w->setMinimumSize(kMinimumWindowSize);
  // The minimum set above still holds, so a screen smaller than 320×480 gives a window of 320×480.
  w->resize(ui::Screen::size().toSize());
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, Qt::white);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
  return w;
}

void AppDelegate::showLaunchScreen() {
  // Widgets need a QApplication; with any other application object this returns before creating
  // one and leaves window_ untouched.
  if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return;
  ui::Window *w = makeWindow();
  window_ = w;
  auto *launch = new LaunchScreenView(w);
  launch->setGeometry(w->rect());
  launchScreen_ = launch;
  w->makeKeyAndVisible();
  // The hold blocks the main thread: the picture must reach the screen first.
  QElapsedTimer waited;
  waited.start();
  // The native window may be null, which skips the wait. Otherwise events are handled in turns of
  // up to 10 ms until the window is exposed or 500 ms have passed, so a window that is never
  // exposed cannot stall the launch.
  QWindow *native = w->windowHandle();
  while (native && !native->isExposed() && waited.elapsed() < kLaunchExposeWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // repaint draws at once instead of queuing a paint the hold would delay; the event turn after it
  // lets the frame go out while user input stays queued.
  w->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  StartupReport::launchShown();
}

void AppDelegate::buildTabFrame() {
  // The window of the launch screen becomes the app's window.
  ui::Window *w = window_ ? window_.data() : makeWindow();

  auto *mine = new MyInformationViewController;
  auto *persons = new PersonsAndGroupViewController;
  auto *hub = new FindAndNewViewController;
  auto *chats = new ChatListViewController;
  auto *attention = new MyAttentionViewController;

  // The order must match the Tab enum and TabFrameImages::entries(), as both are read by the same
  // index: chats is 0, persons 1, hub 2, attention 3 and mine 4.
  const QList<ui::ViewController *> roots{chats, persons, hub, attention, mine};
  QList<ui::NavigationController *> navs;
  for (ui::ViewController *root : roots) {
    auto *nav = new ui::NavigationController(root);
    nav->navigationBar()->setBarTintColor(kBarTint);
    nav->navigationBar()->setTitleTextColor(Qt::white);
    navs.append(nav);
  }
  news_ = navs[NewsTab];
  person_ = navs[PersonTab];
  // The attention page's stack is the one kept as supply_.
  supply_ = navs[SupplyTab];
  find_ = navs[FindTab];
  my_ = navs[MyTab];

  auto *tab = new ui::TabBarController;
  tab->setViewControllers({navs.begin(), navs.end()});
  tab->tabBar()->setTintColor(kBarTint);

  for (int i = 0; i < navs.size(); ++i) {
    const TabFrameImages::Entry &e = TabFrameImages::entries()[i];
    auto *item = new ui::TabBarItem(QString::fromUtf8(e.title), TabFrameImages::named(e.image), e.tag);
    // Only the middle entry names a selected picture; the others have null here, which must not
    // reach named().
    if (e.selectedImage) item->setSelectedImage(TabFrameImages::named(e.selectedImage));
    navs[i]->setTabBarItem(item);
  }
  tab->refreshTabBar();
  newsItem_ = navs[NewsTab]->tabBarItem();
  personItem_ = navs[PersonTab]->tabBarItem();

  w->setRootViewController(tab);
  window_ = w;
  // Removed only after the tab frame is the window's root, so the picture covers the window while
  // the pages are built. The QPointer then clears itself.
  if (launchScreen_) delete launchScreen_.data();
  w->makeKeyAndVisible();

  // The first selection is made before the delegate is attached, so the tab rule is not asked
  // about it.
  tab->setSelectedIndex(FindTab);
  tab->setDelegate(this);
  tabBarVC_ = tab;
}

void AppDelegate::showDamagedStores() {
  const QString message = DamagedStores::alertMessage(DamagedStores::takeReports());
  // Nothing to tell gives an empty message, so both the launch and the report handler can call
  // this freely.
  if (message.isEmpty()) return;
  (new ui::AlertView(QStringLiteral("本地数据无法读取"), message, nullptr, QStringLiteral("好的")))->show();
}

void AppDelegate::registerRemoteNotification() {
  // This platform has no remote-notification registration of its own; the
  // token and failure forwards below serve the push client that delivers one.
  ui::Application::shared().setApplicationIconBadgeNumber(0);
}

QString AppDelegate::chatterIdFromPayload(const QVariantMap &payload) {
  // "g" wins whenever the key is present, even with an unusable value: {"g": null, "f": "abc"}
  // gives an empty id, while {"f": " abc "} gives "abc".
  const QString key = payload.contains(QStringLiteral("g")) ? QStringLiteral("g") : QStringLiteral("f");
  const QVariant id = payload.value(key);
  // Outside data: only a text or a number names a conversation.
  if (!(Value::isString(id) || Value::isNumber(id)) || id.typeId() == QMetaType::Bool) return QString();
  return Value::str(id).trimmed();
}

void AppDelegate::getNOtificationWithInfo(const QVariantMap &payload) {
  if (payload.isEmpty() || !tabBarVC_) return;
  if (payload.contains(QStringLiteral("m"))) {
    // The chat tab is opened even when the payload names no usable conversation; the list is then
    // simply shown.
    tabBarVC_->setSelectedIndex(NewsTab);
    const QString chatter = chatterIdFromPayload(payload);
    if (chatter.isEmpty()) return;
    // value(0) answers null for an empty stack and qobject_cast passes null on, so a missing list
    // page ends the routing quietly.
    if (auto *list = qobject_cast<ChatListViewController *>(news_ ? news_->viewControllers().value(0) : nullptr))
      list->goToChatterWithID(chatter);
    return;
  }
  PushService::shared().reportNotification(payload);
  tabBarVC_->setSelectedIndex(FindTab);
  if (!find_) return;
  // Pages left open on the hub's stack are dropped first, so the hub is the page showing when it
  // opens its letters.
  find_->popToRootViewController(false);
  auto *hub = qobject_cast<FindAndNewViewController *>(find_->viewControllers().value(0));
  if (!hub) return;
  const QVariant type = payload.value(QStringLiteral("type"));
  // The type comes from outside and may be missing or a map; such a payload stops at the hub, as
  // does a number other than 1 or 2.
  if (!(Value::isString(type) || Value::isNumber(type))) return;
  switch (Value::intValue(type)) {
    case 1:
      hub->goTOLetters_F();
      break;
    case 2:
      hub->goToLetters();
      break;
    default:
      break;
  }
}

bool AppDelegate::shouldSelectViewController(ui::TabBarController *tab, ui::ViewController *vc) {
  // Returning false refuses the tap, so the hub tab is selected here by hand and the hint shown
  // over it.
  if (vc == person_ && !LoginManager::sharedManager()->isLogin()) {
    tab->setSelectedIndex(FindTab);
    tab->showHint(QStringLiteral("暂时不可用"));
    return false;
  }
  // Runs before the switch itself; opening the chat tab clears its badge.
  if (vc == news_ && newsItem_) newsItem_->setBadgeValue(QString());
  return true;
}

void AppDelegate::applicationStateDidChange(ui::Application::State was, ui::Application::State state) {
  using State = ui::Application::State;
  // The order of these tests gives the phone's order of calls: Active to Background resigns, then
  // enters the background; Background to Active enters the foreground, then becomes active. The
  // two states must differ, as Active to Active would resign and become active again.
  if (was == State::Active) applicationWillResignActive();
  if (state == State::Background) applicationDidEnterBackground();
  if (was == State::Background) applicationWillEnterForeground();
  if (state == State::Active) applicationDidBecomeActive();
}

void AppDelegate::applicationWillResignActive() { GeoMapView::enterBackground(); }

void AppDelegate::applicationDidEnterBackground() { ImClient::shared().appDidEnterBackground(); }

void AppDelegate::applicationWillEnterForeground() {
  ui::Application::shared().setApplicationIconBadgeNumber(0);
  ImClient::shared().appWillEnterForeground();
}

void AppDelegate::applicationDidBecomeActive() { GeoMapView::enterForeground(); }

void AppDelegate::applicationWillTerminate() { ImClient::shared().appWillTerminate(); }

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token) {
  // Both the chat client and the push service need the token, each for its own deliveries.
  ImClient::shared().appDidRegisterPushToken(token);
  PushService::shared().uploadDeviceToken(token);
}

void AppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(const QString &errorDescription) {
  ImClient::shared().appDidFailPushRegistration(errorDescription);
  (new ui::AlertView(QStringLiteral("推送注册失败"), errorDescription, nullptr, QStringLiteral("好的")))->show();
}

void AppDelegate::applicationDidReceiveRemoteNotification(const QVariantMap &payload,
                                                          const FetchCompletion &completion) {
  PushService::shared().reportNotification(payload);
  // The completion may be empty; when given, it is called before this returns.
  if (completion) completion(0);
}

void AppDelegate::backendApplication(const QVariantMap &launchOptions) {
  BackendService &backend = BackendService::shared();
  backend.enableLocalStore();
  backend.setAppCredentials(QString::fromUtf8(BuildConfig::kBackendAppId),
                            QString::fromUtf8(BuildConfig::kBackendClientKey));
  BackendAnalytics::trackAppOpened(launchOptions);
  BackendAcl acl;
  acl.setPublicRead(true);
  acl.setPublicWrite(true);
  BackendAcl::setDefaultAcl(acl, true);
}

void AppDelegate::initBackendProfiles() { UserProfileManager::sharedInstance().initBackendProfiles(); }

void AppDelegate::clearBackendProfiles() { UserProfileManager::sharedInstance().clearBackendProfiles(); }

void AppDelegate::onReconnected() { ui::StatusHud::hideStatus(); }

void AppDelegate::onNetworkState(int code) {
  // Codes other than 0 are ignored.
  if (code == 0) Log::line(QStringLiteral("联网成功"));
}
