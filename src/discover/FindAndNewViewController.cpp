/*
 * Runs the hub page: it lays out the title, two sliding banners and the ring menu, opens pages for
 * tapped ring titles, and moves the app between logged-in and logged-out states. Login events
 * arrive as notifications or direct calls; failed logins and log-offs return to the hub, clear the
 * login flag and end in presentLoginScreen. Pages open through pushScreen, some after a profile or
 * consent check. bannersShown_ and bannersSliding_ tie the layout pass to the animations, so that
 * a resize does not disturb a running slide.
 */
#include "FindAndNewViewController.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <algorithm>

#include "ApiHttpClient.h"
#include "AppDelegateAccess.h"
#include "Application.h"
#include "BarButtonItem.h"
#include "BusinessCardViewController.h"
#include "CircleVobView.h"
#include "Dispatch.h"
#include "FaceRecognitionViewController.h"
#include "HelpOthersViewController.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImageNamed.h"
#include "LettersViewController.h"
#include "LocationManager.h"
#include "LocationReporter.h"
#include "LoginManager.h"
#include "LoginViewController_.h"
#include "ManageCircleViewController.h"
#include "ManageMyCreditViewController.h"
#include "MyCreditLifeViewController.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "PageOpener.h"
#include "PeoplenearByMeViewController.h"
#include "Preferences.h"
#include "ProfileCompletionGate.h"
#include "PushService.h"
#include "Screen.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "TabBarItem.h"
#include "UIAlertControllerShow.h"
#include "UIAlertViewShow.h"
#include "Value.h"
#include "WXMenuController.h"
#include "ViewAnimator.h"
#include "Window.h"
#include "ZoneMainViewController.h"

namespace {
// Paired by index, six of each, as buildPage's loop expects. The titles are also the keys that
// otherButtonPressedWithTitle compares, so a changed caption must be changed there too or its
// button does nothing.
const char *const kMenuImages[] = {"shuxin", "quanzi", "renlian", "fujin", "haoyou", "quanyou"};
const char *const kMenuTitles[] = {"书信往来", "我的圈子", "人脸识别", "附近圈友", "好友动态", "圈友动态"};

// A widget holds one graphics effect at a time, so an opacity effect already there is reused; the
// animation steps call this again and again.
void setAlpha(QWidget *w, double alpha) {
  auto *effect = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(w);
    w->setGraphicsEffect(effect);
  }
  effect->setOpacity(alpha);
}

QLabel *imageLabel(const char *name, QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setScaledContents(true);
  label->setPixmap(QPixmap::fromImage(ui::Image::named(QString::fromUtf8(name))));
  return label;
}

}  // namespace

FindAndNewViewController::FindAndNewViewController(QObject *parent)
    : BaseRootViewController(parent), reporter_(LocationReporter::shared()) {
  setEdgesForExtendedLayout(EdgeBottom);
  NotificationCenter &center = NotificationCenter::defaultCenter();
  // Observed from construction, so a login can be handled before the view exists; setUserEnable
  // allows for a ring not built yet.
  center.addObserver(this, QStringLiteral("login"), [this](const Notification &) { userDidLoginSeccessed(); });
  // However the member came in (a silent start or the login screen).
  center.addObserver(this, QString::fromUtf8(LoginManager::kSessionEndedNotice),
                     [this](const Notification &) { onSessionEnded(); });
}

FindAndNewViewController::~FindAndNewViewController() = default;

void FindAndNewViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  QPalette pal = view()->palette();
  pal.setColor(QPalette::Window, Qt::white);
  view()->setPalette(pal);
  view()->setAutoFillBackground(true);
  setTitle(QStringLiteral("Tessaly"));
  view()->setFocus();
  loadProvinces();
  buildPage();
}

void FindAndNewViewController::loadProvinces() {
  // The dating filter reads the list; a failure leaves it unset and shows nothing.
  ApiHttpClient::sharedClient()->POST(
      QStringLiteral("%1/Province/GetProvince").arg(HostConfig::datingHost()), QVariantMap(),
      [](const QVariant &reply, const WebResponse &, const WebError &error) {
        if (error.isError()) return;
        if (reply.typeId() == QMetaType::QVariantList) LoginManager::sharedManager()->setCityNames(reply.toList());
      });
}

void FindAndNewViewController::buildPage() {
  QWidget *root = view();
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(
      QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("sanheng")))), ui::BarButtonItem::Style::Plain,
      [this]() { zoneButtonPressed(); }, this));

  background_ = imageLabel("beijin", root);

  i_ = imageLabel("wenzi", root);
  setAlpha(i_, 0);
  i1_ = imageLabel("jun", root);
  setAlpha(i1_, 0);
  i2_ = imageLabel("junzi", root);
  setAlpha(i2_, 0);
  placeBanners(0, 0);

  circle_ = CircleVobView::initWithFrame(designFrame(10, 114, 300, 300), QImage(), root);
  circle_->setDelegate(this);
  QList<QImage> images;
  QStringList titles;
  for (int k = 0; k < 6; ++k) {
    images << ui::Image::named(QString::fromUtf8(kMenuImages[k]));
    titles << QString::fromUtf8(kMenuTitles[k]);
  }
  circle_->addSubViewWithSubView(images, titles, QSizeF(80, 80) * ratio(),
                                 ui::Image::named(QStringLiteral("xinzi")));
}

// The page's designed sizes are for a view 320 points wide, scaled with its
// width and grown above the phone sizes within the window's height.
double FindAndNewViewController::ratio() { return ui::Screen::scaledFor(view()->width()); }

// A designed frame, the design kept to the middle of a wider page.
QRect FindAndNewViewController::designFrame(double x, double y, double w, double h) {
  // With a view 400 wide and a ratio of 1, left is (400 - 320) / 2 = 40; at a ratio of 1.25 the
  // design fills the width and left is 0.
  const double r = ratio(), left = (view()->width() - ui::Screen::kDesignWidth * r) / 2;
  return QRectF(left + x * r, y * r, w * r, h * r).toRect();
}

// The banners slide in from the sides (slide 0 to 1) and on out the other
// side (1 to 2); the title leaves upwards as much as they show.
void FindAndNewViewController::placeBanners(double slide, double shown) {
  const double shift = slide * ui::Screen::kDesignWidth;
  i1_->setGeometry(designFrame(-300 + shift, 55, 222, 23));
  i2_->setGeometry(designFrame(384 - shift, 85, 224, 23));
  i_->setGeometry(designFrame(108, 10 - 50 * shown, 104, 34));
}

void FindAndNewViewController::viewDidLayoutSubviews() {
  if (!circle_) return;
  const QRect bounds = view()->rect();
  background_->setGeometry(bounds);
  // A slide under way places them at its next step.
  if (!bannersSliding_) placeBanners(bannersShown_ ? 1 : 0, bannersShown_ ? 1 : 0);
  // The ring fills the width as designed, or less where the view is short:
  // it stays clear of the title above it and of the tab bar over the page's
  // bottom.
  const double r = ratio();
  const double margin = 10 * r;
  const int covered = (edgesForExtendedLayout() & EdgeBottom) ? ui::TabBar::kHeight : 0;
  const double visible = bounds.height() - covered;
  const double top = (10 + 34) * r + margin;  // below the title at rest
  // At ratio 1 with 300 points visible, top is 54 and the side is 300 - 54 - 10 = 236, which
  // centres the ring at 172. With 500 visible it keeps its designed side of 300 and centre of 264.
  // A side of 0 makes setFrame return early, so the ring keeps its last size.
  const double side = std::max(0.0, std::min(300 * r, visible - top - margin));
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  const double centreY = std::clamp((114 + 150) * r, top + side / 2, std::max(top + side / 2, visible - side / 2 - margin));
  circle_->setFrame(QRectF(bounds.width() / 2.0 - side / 2, centreY - side / 2, side, side));
}

void FindAndNewViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (LoginManager::sharedManager()->isLogin()) {
    if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(false);
  }
  ui::StatusHud::hideStatus();
  if (i_) {
    bannersShown_ = false;
    placeBanners(0, 0);
    setAlpha(i1_, 0);
    setAlpha(i2_, 0);
    setAlpha(i_, 0);
    // The title drops in from above.
    QPointer<FindAndNewViewController> self(this);
    // Set before the animation starts, so that a layout pass meanwhile leaves the title to the
    // drop.
    bannersSliding_ = true;
    // The title goes from y = -30 to 10, its resting place in placeBanners(0, 0); halfway it is at
    // -10 and half opaque.
    ui::ViewAnimator::animate(
        i_, 1.0,
        [self](double t) {
          if (!self) return;
          setAlpha(self->i_, t);
          self->i_->setGeometry(self->designFrame(108, -30 + 40 * t, 104, 34));
        },
        [self] {
          if (!self) return;
          self->bannersSliding_ = false;
          // A page shown after the window changed size was laid out during the drop.
          self->placeBanners(self->bannersShown_ ? 1 : 0, self->bannersShown_ ? 1 : 0);
        });
  }
  lllllll();
}

// Judges by length alone: a name of at least 8 characters and a stored phone of exactly 11. A
// missing or null name counts as 0, so it fails.
bool FindAndNewViewController::hasSavedLogin() {
  const QVariant username = SessionStore::savedCredentials().value(QStringLiteral("username"));
  const int nameLength = Value::isMissing(username) || Value::isNull(username) ? 0 : Value::str(username).size();
  return nameLength >= 8 &&
         Value::str(Preferences::standard().objectForKey(SessionStore::kTempPhone)).size() == 11;
}

// Called on each appearance but acts on the first alone: it tries the saved login if there is one,
// else shows the login screen. times_ is set before anything else, so later appearances neither
// add the observers again nor start a second attempt.
void FindAndNewViewController::lllllll() {
  if (times_ != 0) return;
  times_ = 1;
  LoginManager *login = LoginManager::sharedManager();
  if (login->isLogin()) return;
  NotificationCenter &center = NotificationCenter::defaultCenter();
  center.addObserver(this, QStringLiteral("userDidLogOff"), [this](const Notification &) { userDidLogOff(); });
  if (hasSavedLogin()) {
    center.addObserver(this, QStringLiteral("failLogin"), [this](const Notification &) { failLogin(); });
    showHint(QStringLiteral("连接中..."));
    login->userLogin();
  } else {
    presentLoginScreen();
  }
}

// Full reaction to the login notice. The tab bar shows only if the hub is alone on its navigation
// stack; with a page pushed, or without a navigation controller, it is hidden.
void FindAndNewViewController::userDidLoginSeccessed() {
  enterLoggedInState();
  ui::NavigationController *nav = navigationController();
  if (ui::TabBarController *tabs = tabBarController())
    tabs->tabBar()->setHidden(!(nav && nav->viewControllers().size() == 1));
  // Attaching twice is harmless: the service keeps each listener once.
  ImClient::shared().chatService().attachListener(this);
  showHint(QStringLiteral("连接成功"));
  useLightStatusBar();
  reportLoginPosition();
  // forcedLogOff waits while this flag is false, so a fresh login starts with it set.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  bindPushAlias();
}

void FindAndNewViewController::userDidLogin() {
  enterLoggedInState();
  useLightStatusBar();
  reportLoginPosition();
  bindPushAlias();
}

void FindAndNewViewController::enterLoggedInState() {
  setUserEnable(true);
  LoginManager::sharedManager()->setIsLogin(true);
}

void FindAndNewViewController::useLightStatusBar() {
  ui::Application::shared().setStatusBarStyle(ui::Application::StatusBarStyle::LightContent);
}

void FindAndNewViewController::reportLoginPosition() {
  if (updateLocationTimes() <= LocationReporter::kMaxCountForRetry) updateLocationWithType(QStringLiteral("1"));
}

void FindAndNewViewController::bindPushAlias() {
  // Clear both first, then bind the alias to the member id.
  PushService &push = PushService::shared();
  push.setTagsAndAlias(QSet<QString>{}, QString(""));
  push.setTagsAndAlias(std::nullopt, SessionStore::memberId());
}

void FindAndNewViewController::barButtonItemPressed() {}

// The sender's dynamic "tag" property picks the page, and an unlisted tag does nothing. Each
// screen is created only in its own case, because pushScreen takes it over.
void FindAndNewViewController::ButtonPressed(QAbstractButton *sender) {
  if (!sender) return;
  switch (sender->property("tag").toLongLong()) {
    case kRealNamePostsTag: pushScreen(new WXMenuController); break;
    case kMyCirclesTag: pushScreen(new ManageCircleViewController); break;
    case kBusinessCardTag: pushScreen(new BusinessCardViewController); break;
    case kManageCreditTag: pushScreen(new ManageMyCreditViewController); break;
    case kPeopleNearbyTag: openPeopleNearby(); break;
    case kFaceSearchTag: pushScreen(new FaceRecognitionViewController); break;
    case kCreditQueryTag: pushScreen(pages::make(pages::CreditQuery{})); break;
    case kCreditLifeTag: pushScreen(new MyCreditLifeViewController); break;
    case kHelpOthersTag: pushScreen(new HelpOthersViewController); break;
    default: break;
  }
}

void FindAndNewViewController::updateLocationWithType(const QString &type) { reporter_->updateLocationWithType(type); }

int FindAndNewViewController::updateLocationTimes() const { return reporter_->updateLocationTimes(); }

void FindAndNewViewController::setUserEnable(bool enable) {
  if (circle_) circle_->setEnabled(enable);
}

// Selects the hub tab, then pops this page's stack to its root. Either half is skipped if its
// controller is missing.
void FindAndNewViewController::backToHub() {
  if (AppDelegateAccess *app = AppDelegateAccess::current(); app && app->tabBarVC())
    app->tabBarVC()->setSelectedIndex(kHubTab);
  if (ui::NavigationController *nav = navigationController()) nav->popToRootViewController(true);
}

void FindAndNewViewController::failLogin() {
  backToHub();
  LoginManager::sharedManager()->setIsLogin(false);
  presentLoginScreen();
}

void FindAndNewViewController::userDidLogOff() {
  backToHub();
  LoginManager::sharedManager()->setIsLogin(false);
  if (AppDelegateAccess *app = AppDelegateAccess::current(); app && app->personItem())
    app->personItem()->setBadgeValue(QString());
  presentLoginScreen();
}

void FindAndNewViewController::onLoggedInElsewhere() {
  // One forced log-off at a time: a second report while polling joins the first.
  if (forcedLogOffPending_) return;
  forcedLogOff(QStringLiteral("您的帐号在其他地方登录,您已被强制下线!"), 0);
}

// Shares the pending flag with onLoggedInElsewhere, so while a log-off waits, the words of the
// first report are the ones kept.
void FindAndNewViewController::onSessionEnded() {
  if (forcedLogOffPending_) return;
  forcedLogOff(QString::fromUtf8(LoginManager::kSessionEndedText), 0);
}

// Signs the member out, or waits while the login screen may not be shown. A report that arrives
// after the login flag is cleared ends here, so one log-off does not show a second alert.
void FindAndNewViewController::forcedLogOff(const QString &words, int signOutRetries) {
  LoginManager *login = LoginManager::sharedManager();
  // Cleared on each try, since a polled call gets here with it set; it is set again below if the
  // wait goes on.
  forcedLogOffPending_ = false;
  if (!login->isLogin()) return;
  if (!login->canShowLoginViewControllerView()) {
    // A camera, album picker or photo browser is open: ask again later.
    forcedLogOffPending_ = true;
    Dispatch::after(kForcedLogOffPollSeconds, this, [this, words]() { forcedLogOff(words, 0); });
    return;
  }
  const ImError error = ImClient::shared().chatService().signOut(false);
  // Retries run at once, by recursion. A limit of N allows N + 1 attempts, and after the last one
  // the log-off is finished locally even if the chat service still reports an error.
  if (error.isError() && signOutRetries < kMaxSignOutRetries) {
    forcedLogOff(words, signOutRetries + 1);
    return;
  }
  finishForcedLogOff(words);
}

void FindAndNewViewController::finishForcedLogOff(const QString &words) {
  AppDelegateAccess *app = AppDelegateAccess::current();
  if (app && app->window()) app->window()->makeKeyAndVisible();
  UIAlertViewShow::showAlertWithMessage(words);
  ui::NavigationController *nav = navigationController();
  if (nav) nav->popToRootViewController(true);
  if (app && app->tabBarVC()) app->tabBarVC()->setSelectedIndex(kHubTab);
  if (nav) nav->popToRootViewController(true);
  LoginManager::sharedManager()->setIsLogin(false);
  QPointer<FindAndNewViewController> self(this);
  // The completion may run after the page is gone, so the bar colours depend on self; the status
  // bar belongs to the application and is set regardless.
  presentLoginScreen([self]() {
    ui::Application::shared().setStatusBarStyle(ui::Application::StatusBarStyle::LightContent);
    if (!self || !self->navigationController()) return;
    ui::NavigationBar *bar = self->navigationController()->navigationBar();
    bar->setBarTintColor(QColor(12, 176, 50));
    bar->setTintColor(Qt::white);
  });
}

// When something is already presented, completion is dropped without being called, so callers must
// not put required clean-up in it.
void FindAndNewViewController::presentLoginScreen(std::function<void()> completion) {
  // A login screen already up (or another page over the hub) stays as it is:
  // a second presentation would not show.
  if (presentedViewController()) return;
  presentViewController(new LoginViewController_, true, std::move(completion));
}

// Takes ownership of vc: it goes to the navigation stack, or is deleted when there is none. A
// caller that uses vc after this must check for a navigation controller first, as openLetters
// does.
void FindAndNewViewController::pushScreen(ui::ViewController *vc, bool animated) {
  if (!vc) return;  // a page nobody registered
  ui::NavigationController *nav = navigationController();
  if (!nav) {
    delete vc;
    return;
  }
  vc->setHidesBottomBarWhenPushed(true);
  nav->pushViewController(vc, animated);
}

// Finds the controller to hand to the profile check: the hub tab's own, else this page's
// navigation controller, else the page itself, so the result is never null. value() gives null for
// an index past the end, which leads on to the fallbacks.
ui::ViewController *FindAndNewViewController::hubTabController() const {
  AppDelegateAccess *app = AppDelegateAccess::current();
  ui::TabBarController *tabs = app ? app->tabBarVC() : tabBarController();
  if (tabs) {
    if (ui::ViewController *vc = tabs->viewControllers().value(kHubTab)) return vc;
  }
  ui::NavigationController *nav = navigationController();
  return nav ? static_cast<ui::ViewController *>(nav) : const_cast<FindAndNewViewController *>(this);
}

void FindAndNewViewController::gateOnHubTab(bool leaveCurrentPage) {
  if (leaveCurrentPage) backToHub();
  ProfileCompletionGate::check(hubTabController());
}

// Three steps in order: location services must be on, then the member must have agreed to be seen,
// then the page opens. Declining stores nothing, so the question can come up again on the next
// tap.
void FindAndNewViewController::openPeopleNearby() {
  if (!LocationManager::locationServicesEnabled()) {
    UIAlertControllerShow::showWithMessage(QStringLiteral("未开启定位服务，功能不可用"), this, [] {});
    return;
  }
  LoginManager *login = LoginManager::sharedManager();
  if (login->isAllowed()) {
    pushScreen(new PeoplenearByMeViewController);
    return;
  }
  QPointer<FindAndNewViewController> self(this);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("查看附近会员时，您也会被附近的人看到，您可以在进入之后设置自己为隐身状态，继续吗？"), this,
      [self]() {
        LoginManager::sharedManager()->setIsAllowed(true);
        if (self) self->pushScreen(new PeoplenearByMeViewController);
      },
      [] {});
}

// Friends' news, circles and letters need isOver(), and otherwise lead to the profile check. The
// circle feed and people nearby ask for their own consent instead, and face recognition opens
// directly.
void FindAndNewViewController::otherButtonPressedWithTitle(const QString &title) {
  LoginManager *login = LoginManager::sharedManager();
  const bool over = login->isOver();
  if (title == QStringLiteral("好友动态")) {
    if (over) pushScreen(pages::make(pages::StatusFeed{.type = pages::StatusFeed::kFriendsFeed, .cruid = QString("")}));
    else gateOnHubTab(true);
  } else if (title == QStringLiteral("我的圈子")) {
    if (over) pushScreen(new ManageCircleViewController);
    else gateOnHubTab(true);
  } else if (title == QStringLiteral("圈友动态")) {
    auto open = [](FindAndNewViewController *hub) {
      hub->pushScreen(
          pages::make(pages::StatusFeed{.type = pages::StatusFeed::kCircleFriendsFeed, .cruid = QString("")}));
    };
    // isAllowed_ and isAllowed are separate consents: this one is for the circle feed, the other
    // for people nearby.
    if (login->isAllowed_()) {
      open(this);
      return;
    }
    QPointer<FindAndNewViewController> self(this);
    UIAlertControllerShow::showWithMessage(
        QStringLiteral("您在圈友动态内的评论、点赞以及发布动态，均会被非好友看到，请注意个人隐私保护。"), this,
        [self, open]() {
          LoginManager::sharedManager()->setIsAllowed_(true);
          if (self) open(self);
        });
  } else if (title == QStringLiteral("书信往来")) {
    if (over) pushScreen(new LettersViewController);
    else gateOnHubTab(false);
  } else if (title == QStringLiteral("附近圈友")) {
    openPeopleNearby();
  } else if (title == QStringLiteral("人脸识别")) {
    pushScreen(new FaceRecognitionViewController);
  }
}

// Swaps the title and the banners. The button stays disabled until the slide ends, so a second tap
// cannot start an overlapping one.
void FindAndNewViewController::centerButtonPressed(QAbstractButton *button) {
  if (!button || !i_) return;
  button->setEnabled(false);
  const bool showBanners = !bannersShown_;
  bannersShown_ = showBanners;
  bannersSliding_ = true;
  QPointer<QAbstractButton> guard(button);
  QPointer<FindAndNewViewController> self(this);
  // Each step is placed from the view's size then, so a resize meanwhile
  // ends the slide at the new size.
  ui::ViewAnimator::animate(
      i_, 1.0,
      [self, showBanners](double t) {
        if (!self) return;
        // Showing runs both slide and banner from 0 to 1; hiding runs slide from 1 to 2 while
        // banner falls from 1 to 0. Halfway out, slide is 1.5, so the first banner is at x = 180
        // in design points, half faded.
        const double banner = showBanners ? t : 1 - t;
        setAlpha(self->i1_, banner);
        setAlpha(self->i2_, banner);
        setAlpha(self->i_, 1 - banner);
        self->placeBanners(showBanners ? t : 1 + t, banner);
      },
      [self, guard]() {
        if (self) {
          self->bannersSliding_ = false;
          // After hiding, the banners jump from slide 2 back to 0, unseen because their opacity
          // has reached 0, and are ready to enter again.
          self->placeBanners(self->bannersShown_ ? 1 : 0, self->bannersShown_ ? 1 : 0);
        }
        if (guard) guard->setEnabled(true);
      });
}

void FindAndNewViewController::zoneButtonPressed() { pushScreen(new ZoneMainViewController); }

// The navigation controller is checked before the page is made, because without one pushScreen
// would delete letters and the gogogo call would use a freed page. With thenPenPals the push is
// not animated and gogogo runs directly on the pushed page.
void FindAndNewViewController::openLetters(bool thenPenPals) {
  if (!LoginManager::sharedManager()->isOver()) {
    ProfileCompletionGate::check(hubTabController());
    return;
  }
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  auto *letters = new LettersViewController;
  letters->setHasNew(true);
  pushScreen(letters, !thenPenPals);
  if (thenPenPals) letters->gogogo();
}

void FindAndNewViewController::goTOLetters_F() { openLetters(true); }

void FindAndNewViewController::goToLetters() { openLetters(false); }
