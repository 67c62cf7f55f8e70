#include "MyVelquorViewController.h"

#include <QEvent>

#include "Dispatch.h"
#include "HostConfig.h"
#include "NavigationController.h"
#include "NetWorkingManager.h"
#include "Preferences.h"
#include "StatusHud.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "UIAlertControllerShow.h"
#include "Value.h"

MyVelquorViewController::MyVelquorViewController(QObject *parent) : BaseRootViewController(parent) {
  setEdgesForExtendedLayout(EdgeBottom);
  // The tab bar lays itself out again on every push and pop of its stack: a
  // bar hidden only by hand came back over the page, and the page, covered,
  // never showed (opened from the "me" tab, whose stack hides no bar).
  setHidesBottomBarWhenPushed(true);
}

MyVelquorViewController::~MyVelquorViewController() {
  if (webView_) webView_->setDelegate(nullptr);
}

MyVelquorViewController *MyVelquorViewController::initWithCUID(const QString &cuid) {
  auto *page = new MyVelquorViewController;
  page->CUID_ = cuid;
  return page;
}

ui::WebView *MyVelquorViewController::webView() {
  if (!webView_) {
    webView_ = new ui::WebView(view());
    placeWebView();
    webView_->setDelegate(this);
    webView_->setUserInteractionEnabled(false);
  }
  return webView_;
}

// As high as the screen less its 20-point status strip, from the page's
// own size: the view starts below the 64-point bar and the page's own part
// ends 44 points lower than the view.
void MyVelquorViewController::placeWebView() {
  if (webView_) webView_->setGeometry(0, 0, view()->width(), view()->height() + 64 - 20);
}

void MyVelquorViewController::viewDidLayoutSubviews() { placeWebView(); }

void MyVelquorViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  view()->setAutoFillBackground(true);
  setTitle(QStringLiteral("Sundra信用"));
  view()->installEventFilter(this);
}

bool MyVelquorViewController::eventFilter(QObject *watched, QEvent *event) {
  if (!painted_ && isViewLoaded() && watched == view() && event->type() == QEvent::Paint) {
    painted_ = true;
    loadWhenShown();
  }
  return BaseRootViewController::eventFilter(watched, event);
}

void MyVelquorViewController::viewDidAppear(bool animated) {
  BaseRootViewController::viewDidAppear(animated);
  appeared_ = true;
  loadWhenShown();
}

void MyVelquorViewController::loadWhenShown() {
  if (loadAsked_ || !painted_ || !appeared_) return;
  loadAsked_ = true;
  // After this turn: the frame that shows the page is on screen first.
  QPointer<MyVelquorViewController> self(this);
  Dispatch::mainAsync(this, [self] {
    if (self) self->loadPage();
  });
}

void MyVelquorViewController::loadPage() {
  webView()->show();
  // The body is escaped as every form body is; the page carries none of
  // the app's identity headers: the credit id names the member, and the
  // session lets a member who hides his credit still see his own.
  QVariantMap form{{QStringLiteral("id"), CUID_}};
  const QString token = Value::text(Preferences::standard().objectForKey(QStringLiteral("token"))).trimmed();
  if (!token.isEmpty()) form.insert(QStringLiteral("token"), token);
  webView()->loadPostRequest(QUrl(HostConfig::apiHost() + QString::fromLatin1(kPagePath)),
                             NetWorkingManager::dataForDictionary(form));
}

void MyVelquorViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  // Here, not when the view loads: the page it comes from hides the shared
  // sign as it goes, after this page's view has loaded.
  if (!pageEnded_) ui::StatusHud::showBusyText(QStringLiteral("正在加载..."));
}

void MyVelquorViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(false);
}

void MyVelquorViewController::webViewDidStartLoad(ui::WebView *) {}

void MyVelquorViewController::webViewDidFinishLoad(ui::WebView *) {
  pageEnded_ = true;
  ui::StatusHud::hideStatus();
}

void MyVelquorViewController::didFailLoadWithError(ui::WebView *, const ui::WebViewError &) {
  pageEnded_ = true;
  ui::StatusHud::hideStatus();
  QPointer<MyVelquorViewController> self(this);
  UIAlertControllerShow::showWithMessage(QString::fromUtf8(kFailedText), this, [self] {
    if (self && self->navigationController()) self->navigationController()->popViewController(true);
  });
}
