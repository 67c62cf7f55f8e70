#include "FindAndNewViewController.h"

#include "AppDelegateAccess.h"
#include "Application.h"
#include "LettersViewController.h"
#include "LoginManager.h"
#include "LoginViewController_.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "Preferences.h"
#include "PushService.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "TabBarItem.h"
#include "Value.h"

namespace {
constexpr int kHubTab = 2;
}

FindAndNewViewController::FindAndNewViewController(QObject *parent) : BaseRootViewController(parent) {
  setEdgesForExtendedLayout(EdgeBottom);
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("login"),
                                                  [this](const Notification &) { userDidLoginSeccessed(); });
}

void FindAndNewViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("Tessaly"));
}

void FindAndNewViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  ui::StatusHud::hideStatus();
  lllllll();
}

bool FindAndNewViewController::hasSavedLogin() {
  const QVariant username = SessionStore::savedCredentials().value(QStringLiteral("username"));
  const int nameLength = Value::isMissing(username) || Value::isNull(username) ? 0 : Value::str(username).size();
  return nameLength >= 8 &&
         Value::str(Preferences::standard().objectForKey(SessionStore::kTempPhone)).size() == 11;
}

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

void FindAndNewViewController::userDidLoginSeccessed() {
  LoginManager *login = LoginManager::sharedManager();
  login->setIsLogin(true);
  showHint(QStringLiteral("连接成功"));
  ui::Application::shared().setStatusBarStyle(ui::Application::StatusBarStyle::LightContent);
  login->setCanShowLoginViewControllerView(true);
  // Clear both first, then bind the alias to the member id.
  PushService &push = PushService::shared();
  push.setTagsAndAlias(QSet<QString>{}, QString(""));
  push.setTagsAndAlias(std::nullopt, SessionStore::memberId());
}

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

void FindAndNewViewController::presentLoginScreen() {
  // A login screen already up (or another page over the hub) stays as it is:
  // a second presentation would not show.
  if (presentedViewController()) return;
  presentViewController(new LoginViewController_, true);
}

void FindAndNewViewController::openLetters(bool thenPenPals) {
  if (!LoginManager::sharedManager()->isOver()) return;
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  auto *letters = new LettersViewController;
  letters->setHasNew(true);
  nav->pushViewController(letters, !thenPenPals);
  if (thenPenPals) letters->gogogo();
}

void FindAndNewViewController::goTOLetters_F() { openLetters(true); }

void FindAndNewViewController::goToLetters() { openLetters(false); }
