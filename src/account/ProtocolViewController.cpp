/*
 * Loads one web page into a web view that fills the screen and reports its progress through the
 * status display. The address is settled once in viewDidLoad(), so the show type and any address
 * of the caller's own must be set before the view loads. The web view then drives the rest through
 * the delegate calls: starting shows the busy text, finishing or failing takes it away, and a
 * failure also brings up the refresh button.
 */
#include "ProtocolViewController.h"

#include <QPushButton>

#include "Application.h"
#include "HostConfig.h"
#include "StatusHud.h"

namespace {
const QColor kTitleColor(12, 176, 50);

QPushButton *overlayButton(QWidget *parent, const QString &title, const QRect &frame) {
  auto *b = new QPushButton(title, parent);
  b->setGeometry(frame);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; font-size: 15px; }")
                       .arg(kTitleColor.name()));
  return b;
}
}  // namespace

ProtocolViewController::ProtocolViewController(QObject *parent) : ui::ViewController(parent) {}

ProtocolViewController::~ProtocolViewController() {
  // The web view belongs to the view and may outlive this object; without this it could still call
  // a delegate that is gone.
  if (protocolWebView_) protocolWebView_->setDelegate(nullptr);
}

QString ProtocolViewController::addressForShowType(int type) {
  switch (type) {
    case MemberRegistrationRules:
      // The API host is joined as it stands, with no slash added between. The download host below
      // loses its trailing slashes first, so "host//" and "host" both give "host/Help".
      return HostConfig::apiHost() + QStringLiteral("helper/index?t=MemberRegistrationRules");
    case Help: {
      QString base = HostConfig::downloadHost();
      while (base.endsWith(QLatin1Char('/'))) base.chop(1);
      return base + QStringLiteral("/Help");
    }
    default:
      return {};
  }
}

void ProtocolViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // For any other type the address given through setUrlString() is kept.
  if (showType_ == MemberRegistrationRules || showType_ == Help) urlString_ = addressForShowType(showType_);

  protocolWebView_ = new ui::WebView(view());
  protocolWebView_->setDelegate(this);
  protocolWebView_->loadRequest(QUrl(urlString_));
  protocolWebView_->show();

  // On the web view itself, so they lie over the page.
  protocolBackButton_ = overlayButton(protocolWebView_, QStringLiteral("返回"), QRect());
  connect(protocolBackButton_, &QPushButton::clicked, this, [this] { protocolButtonPressed(); });
  protocolRfreshButton_ = overlayButton(protocolWebView_, QStringLiteral("刷新"), QRect());
  connect(protocolRfreshButton_, &QPushButton::clicked, this, [this] { refresh_(); });
  protocolRfreshButton_->hide();
  protocolBackButton_->raise();
}

// The page fills the screen's page; its two buttons lie on its bottom corners.
void ProtocolViewController::viewDidLayoutSubviews() {
  if (!protocolWebView_) return;
  const int W = view()->width();
  const int H = view()->height();
  protocolWebView_->setGeometry(0, 0, W, H);
  // Both buttons keep 5 points from their side and 10 from the bottom: on a page of 360 by 640 the
  // refresh button spans 295 to 355 across and 600 to 630 down.
  if (protocolBackButton_) protocolBackButton_->setGeometry(5, H - 40, 60, 30);
  if (protocolRfreshButton_) protocolRfreshButton_->setGeometry(W - 65, H - 40, 60, 30);
}

void ProtocolViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  // A load cut short by leaving must not keep "稍等..." up over the next screen.
  if (protocolWebView_ && protocolWebView_->isLoading()) {
    // The delegate goes first, so nothing that stopping reports can reach didFailLoadWithError()
    // on a page being left. For the same reason the busy text has to be hidden here by hand.
    protocolWebView_->setDelegate(nullptr);
    protocolWebView_->stopLoading();
    ui::StatusHud::hideStatus();
  }
}

void ProtocolViewController::protocolButtonPressed() {
  dismissViewController(true, [] { ui::Application::shared().setStatusBarHidden(false); });
}

void ProtocolViewController::refresh_() {
  // Loads the stored address instead of reloading the page, so an address set after viewDidLoad()
  // takes effect here.
  if (protocolWebView_) protocolWebView_->loadRequest(QUrl(urlString_));
}

void ProtocolViewController::webViewDidStartLoad(ui::WebView *) { ui::StatusHud::showBusyText(QStringLiteral("稍等...")); }

void ProtocolViewController::webViewDidFinishLoad(ui::WebView *) {
  ui::StatusHud::hideStatus();
  if (protocolRfreshButton_) protocolRfreshButton_->hide();
}

void ProtocolViewController::didFailLoadWithError(ui::WebView *, const ui::WebViewError &) {
  ui::StatusHud::hideStatus();
  if (protocolRfreshButton_) {
    protocolRfreshButton_->show();
    // viewDidLoad() raised the back button last, so this one is lifted above its siblings when it
    // appears.
    protocolRfreshButton_->raise();
  }
}
