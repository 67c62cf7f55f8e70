#include "RuleViewController.h"

#include <QUrl>

#include "Screen.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "UIAlertControllerShow.h"

RuleViewController::RuleViewController(const QString &urlStr, QObject *parent)
    : ui::ViewController(parent), URLStr_(urlStr) {
  // The tab bar stays hidden while the rules show, whatever lays the tabs out again.
  setHidesBottomBarWhenPushed(true);
}

RuleViewController::~RuleViewController() {
  if (webView_) webView_->setDelegate(nullptr);
  ui::StatusHud::hideStatus();
}

RuleViewController *RuleViewController::initWithURLStr(const QString &urlStr) { return new RuleViewController(urlStr); }

ui::WebView *RuleViewController::webView() {
  if (!webView_) {
    webView_ = new ui::WebView(view());
    webView_->setDelegate(this);
  }
  return webView_;
}

void RuleViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setTitle(QString::fromUtf8("发布规则"));
  // The page starts below the bar; under it, its first lines were hidden.
  setEdgesForExtendedLayout(EdgeNone);
  view()->setStyleSheet(QStringLiteral("background: white;"));
  ui::WebView *web = webView();
  web->show();
  web->loadRequest(QUrl(URLStr_));
}

void RuleViewController::viewDidLayoutSubviews() {
  if (webView_) webView_->setGeometry(webFrame(view()->size()));
}

QRect RuleViewController::webFrame(const QSize &page) {
  // Scaled like the other pages, but never wider or taller than the page:
  // a wider view cut every line of the rules at the right.
  const double r = ui::Screen::scaledFor(page.width());
  const QRectF scaled(0, 0, page.width() * r, kDesignHeight * r);
  return scaled.intersected(QRectF(QPointF(0, 0), QSizeF(page))).toRect();
}

void RuleViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}

void RuleViewController::webViewDidStartLoad(ui::WebView *) { ui::StatusHud::showBusyText(QString::fromUtf8("加载中...")); }

void RuleViewController::webViewDidFinishLoad(ui::WebView *) { ui::StatusHud::hideStatus(); }

void RuleViewController::didFailLoadWithError(ui::WebView *, const ui::WebViewError &) {
  // The busy HUD would otherwise stay over a page that will not come.
  ui::StatusHud::hideStatus();
  QPointer<RuleViewController> self(this);
  UIAlertControllerShow::showWithMessage(QString::fromUtf8("加载失败,点击重新加载"), this, [self] {
    if (self && self->webView_) self->webView_->loadRequest(QUrl(self->URLStr_));
  });
}
