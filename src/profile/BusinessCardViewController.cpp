/*
 * Shows a member's business card by loading one address into a web view that fills the page.
 * viewDidLoad builds the address from the stored id and the session's own id, then the web view
 * reports back through the delegate methods, which put up and take down the busy text. The tab bar
 * is hidden from viewWillAppear until viewWillDisappear.
 */
#include "BusinessCardViewController.h"

#include "FormEncoding.h"
#include "HostConfig.h"
#include "MyVelquorViewController.h"
#include "NavigationController.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "UIAlertControllerShow.h"
#include "Value.h"

BusinessCardViewController::BusinessCardViewController(QObject *parent) : BaseRootViewController(parent) {}

BusinessCardViewController::~BusinessCardViewController() {
  // Detached first, so that a web view outliving this page does not call back into it.
  if (webVIew_) webVIew_->setDelegate(nullptr);
}

BusinessCardViewController *BusinessCardViewController::initWithCruID(const QString &cruID) {
  auto *vc = new BusinessCardViewController;
  // The id has to be in place before viewDidLoad, which requests the address once.
  vc->cruID_ = cruID;
  return vc;
}

QUrl BusinessCardViewController::cardUrl() const {
  const QString own = Value::text(SessionStore::userInfoRecord().value(QStringLiteral("cruID")));
  const QString id = cruID_.isEmpty() ? own : cruID_;
  // Ids are compared as texts; the id goes into the query escaped (digits
  // stay as they are).
  const char *t = id == own ? "1" : "2";
  // With own id 57, an empty cruID_ or "57" gives id=57&t=1, while "83" gives id=83&t=2. The parts
  // are joined without a separator, so the host text must end in its own slash.
  return QUrl(HostConfig::apiHost() + QString::fromLatin1(kPagePath) + QStringLiteral("?id=") +
                  QString::fromLatin1(FormEncoding::escape(id)) + QStringLiteral("&t=") + QString::fromLatin1(t),
              QUrl::StrictMode);
}

void BusinessCardViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("商务名片"));
  setEdgesForExtendedLayout(EdgeNone);
  webVIew_ = new ui::WebView(view());
  // Set before the request, so that the start of loading is reported too.
  webVIew_->setDelegate(this);
  webVIew_->loadRequest(cardUrl());
  webVIew_->show();
}

void BusinessCardViewController::viewDidLayoutSubviews() {
  // The card fills the view, which starts below the bar.
  if (webVIew_) webVIew_->setGeometry(view()->rect());
}

void BusinessCardViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}

void BusinessCardViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(false);
}

void BusinessCardViewController::webViewDidStartLoad(ui::WebView *) {
  ui::StatusHud::showBusyText(QStringLiteral("正在加载..."));
}

void BusinessCardViewController::webViewDidFinishLoad(ui::WebView *) { ui::StatusHud::hideStatus(); }

void BusinessCardViewController::didFailLoadWithError(ui::WebView *, const ui::WebViewError &) {
  ui::StatusHud::hideStatus();
  // The alert's block may run after the page has gone; the guarded pointer then turns it into a
  // no-op.
  QPointer<BusinessCardViewController> self(this);
  UIAlertControllerShow::showWithMessage(QString::fromUtf8(MyVelquorViewController::kFailedText), this, [self] {
    if (self && self->navigationController()) self->navigationController()->popViewController(true);
  });
}
