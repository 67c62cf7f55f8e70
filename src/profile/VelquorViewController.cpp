/*
 * Shows one web page and follows its loading as the web view's delegate. The start callback puts
 * up the busy text; finish and failure take it down, and failure adds an alert.
 */
#include "VelquorViewController.h"

#include "HostConfig.h"
#include "StatusHud.h"
#include "UIAlertViewShow.h"

VelquorViewController::VelquorViewController(QObject *parent) : BaseRootViewController(parent) {}

VelquorViewController::~VelquorViewController() {
  // Runs before the base class is torn down, so the web view cannot call back into a
  // half-destroyed delegate. The pointer is null if the view never loaded.
  if (webView_) webView_->setDelegate(nullptr);
}

void VelquorViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("信用查询"));
  // The page starts below the navigation bar, not under it.
  setEdgesForExtendedLayout(EdgeNone);
  // Plain joining: kPagePath has no leading slash, so the host string has to end with one.
  pageUrl_ = QUrl(HostConfig::apiHost() + QString::fromLatin1(kPagePath));
  webView_ = new ui::WebView(view());
  // Set before the request, so the start callback is not missed.
  webView_->setDelegate(this);
  webView_->loadRequest(pageUrl_);
  webView_->show();
}

void VelquorViewController::viewDidLayoutSubviews() {
  // The page fills the view, which starts below the bar.
  if (webView_) webView_->setGeometry(view()->rect());
}

void VelquorViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  // A load cut short by leaving answers nobody.
  if (webView_ && webView_->isLoading()) {
    webView_->setDelegate(nullptr);
    webView_->stopLoading();
  }
}

void VelquorViewController::webViewDidStartLoad(ui::WebView *) {
  ui::StatusHud::showBusyText(QStringLiteral("加载中..."));
}

void VelquorViewController::webViewDidFinishLoad(ui::WebView *) { ui::StatusHud::hideStatus(); }

void VelquorViewController::didFailLoadWithError(ui::WebView *, const ui::WebViewError &) {
  ui::StatusHud::hideStatus();
  UIAlertViewShow::showAlertWithMessage(QStringLiteral("网络不给力啊"));
}
