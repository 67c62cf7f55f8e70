#include "WebView.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <unistd.h>

namespace ui {

void WebView::prepareEnvironment() {
  // Chromium refuses to start its sandbox as root; only then is it turned
  // off. A value the user set already is left alone.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  const QList<QByteArray> wanted = {::geteuid() == 0 ? QByteArray("--no-sandbox") : QByteArray(), "--disable-gpu"};
  for (const QByteArray &flag : wanted) {
    if (flag.isEmpty() || flags.split(' ').contains(flag)) continue;
    flags = flags.isEmpty() ? flag : flags + ' ' + flag;
  }
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

WebView::WebView(QWidget *parent) : QWidget(parent) {
  // Shown without taking the keyboard from the app's window; a click in the
  // page gives it the keyboard, as a click in any window does.
  pageWindow_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
  pageWindow_->setAttribute(Qt::WA_ShowWithoutActivating);
  engine_.reset(WebEngineBackend::create(
      pageWindow_, [this](WebEngineBackend::LoadStatus status, const WebViewError &error) { onLoad(status, error); }));
  if (!engine_) {
    delete pageWindow_;
    return;
  }
  engine_->widget()->setGeometry(rect());
  // The page window follows every move, resize, show, hide and restacking
  // in the app's window; those events reach no one widget, so the filter
  // sits on the application (for as long as this view lives).
  qApp->installEventFilter(this);
  schedulePageWindowUpdate();
}

WebView::~WebView() {
  // The page window's last events (its hiding) find no half-destroyed view.
  if (qApp) qApp->removeEventFilter(this);
  // Loads still running report to nobody once the view goes.
  delegate_ = nullptr;
  engine_.reset();
  delete pageWindow_;
}

void WebView::loadRequest(const QUrl &url) {
  requestUrl_ = url;
  requestMethod_ = QByteArrayLiteral("GET");
  requestBody_.clear();
  loadAsked();
  if (engine_) return engine_->load(url);
  failWithoutEngine(url);
}

void WebView::loadPostRequest(const QUrl &url, const QByteArray &body) {
  requestUrl_ = url;
  requestMethod_ = QByteArrayLiteral("POST");
  requestBody_ = body;
  loadAsked();
  if (engine_) return engine_->post(url, body);
  failWithoutEngine(url);
}

void WebView::setUserInteractionEnabled(bool enabled) {
  userInteractionEnabled_ = enabled;
  // A disabled engine widget gets no mouse, wheel or key events.
  if (engine_) engine_->widget()->setEnabled(enabled);
}

void WebView::failWithoutEngine(const QUrl &url) {
  // Without the engine no page can show: the load fails, as a phone's would.
  QTimer::singleShot(0, this, [this, url] {
    WebViewError error;
    error.domain = QStringLiteral("internal");
    error.description = QStringLiteral("web engine unavailable");
    error.url = url;
    onLoad(WebEngineBackend::LoadStatus::Started, {});
    onLoad(WebEngineBackend::LoadStatus::Failed, error);
  });
}

void WebView::reload() {
  if (engine_) {
    // With nothing loaded before the engine does nothing.
    if (requestUrl_.isValid() || !engine_->url().isEmpty()) loadAsked();
    return engine_->reload();
  }
  if (requestUrl_.isValid() && requestMethod_ == "POST") loadPostRequest(requestUrl_, requestBody_);
  else if (requestUrl_.isValid()) loadRequest(requestUrl_);
}

void WebView::loadAsked() {
  loadAsked_ = true;
  if (!loadUnderWay_.weight()) loadUnderWay_ = UnderWay::Hold(UnderWay::Kind::Web);
}

void WebView::stopLoading() {
  if (engine_) engine_->stop();
  // A load stopped before it started is not reported: it is no longer asked for.
  if (!loading_) {
    loadAsked_ = false;
    loadUnderWay_.reset();
  }
}

QUrl WebView::url() const { return engine_ ? engine_->url() : QUrl(); }

void WebView::pageText(std::function<void(const QString &)> done) const {
  if (engine_) engine_->toPlainText(std::move(done));
  else if (done) done(QString());
}

void WebView::runJavaScript(const QString &script) {
  if (engine_) engine_->runJavaScript(script);
}

QWidget *WebView::engineWidget() const { return engine_ ? engine_->widget() : nullptr; }

bool WebView::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
    case QEvent::ParentChange:
    case QEvent::ChildRemoved:
    case QEvent::WindowStateChange:
      if (watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == window()) schedulePageWindowUpdate();
      break;
    case QEvent::WindowActivate:
      // Without a window manager keeping it above, a raised app window would hide the page.
      if (watched == window() && pageWindow_ && pageWindow_->isVisible()) pageWindow_->raise();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void WebView::paintEvent(QPaintEvent *) {
  if (lastFrame_.isNull() || (pageWindow_ && pageWindow_->isVisible())) return;
  QPainter(this).drawPixmap(0, 0, lastFrame_);
}

void WebView::schedulePageWindowUpdate() {
  if (updateQueued_) return;
  updateQueued_ = true;
  // Once for a burst of events (a layout pass moves many widgets).
  QMetaObject::invokeMethod(this, [this] { updatePageWindow(); }, Qt::QueuedConnection);
}

QRect WebView::uncoveredArea(bool *covered) const {
  *covered = false;
  const QWidget *top = window();
  QRect area = rect();
  for (const QWidget *w = this; w != top; w = w->parentWidget()) {
    const QWidget *parent = w->parentWidget();
    area = area.translated(w->pos()) & parent->rect();
    // A parent's children are kept in stacking order: those after w lie over it.
    const QObjectList &siblings = parent->children();
    for (qsizetype i = siblings.indexOf(const_cast<QWidget *>(w)) + 1; i < siblings.size(); ++i) {
      if (!siblings[i]->isWidgetType()) continue;
      const auto *sibling = static_cast<const QWidget *>(siblings[i]);
      if (sibling->isWindow() || !sibling->isVisible() || !sibling->geometry().intersects(area)) continue;
      *covered = true;
      return {};
    }
  }
  return area;
}

void WebView::updatePageWindow() {
  updateQueued_ = false;
  if (!engine_ || !pageWindow_) return;
  QWidget *top = window();
  const bool onScreen = isVisible() && top->isVisible() && !top->isMinimized();
  bool covered = false;
  const QRect area = onScreen ? uncoveredArea(&covered) : QRect();
  // Slid part way out of its window: a push or a pop is moving it, and the
  // page's last frame moves with it more smoothly than a window would.
  const bool sliding = area.width() < qMin(width(), top->width());
  if (!onScreen || covered || sliding || area.isEmpty()) {
    if (pageWindow_->isVisible()) {
      if (onScreen) lastFrame_ = engine_->widget()->grab();
      pageWindow_->hide();
      update();
    }
    // Under a busy sign or an alert, or sliding, the page is still on the
    // member's screen: it goes on loading and running as a shown page.
    engine_->setPageShown(onScreen);
    return;
  }
  const QPoint at = top == this ? QPoint() : mapTo(top, QPoint());
  engine_->widget()->setGeometry(QRect(at - area.topLeft(), size()));
  const QRect place(top->mapToGlobal(area.topLeft()), area.size());
  if (pageWindow_->geometry() != place) pageWindow_->setGeometry(place);
  if (pageWindow_->isVisible()) return;
  pageWindow_->winId();
  // Kept above the app's window by the window manager, and closed with it.
  if (QWindow *own = pageWindow_->windowHandle()) own->setTransientParent(top->windowHandle());
  pageWindow_->show();
  lastFrame_ = QPixmap();
}

void WebView::onLoad(WebEngineBackend::LoadStatus status, const WebViewError &error) {
  const QPointer<WebView> self(this);  // a delegate may let the view go
  switch (status) {
    case WebEngineBackend::LoadStatus::Started:
      loading_ = true;
      loadAsked_ = false;
      if (!loadUnderWay_.weight()) loadUnderWay_ = UnderWay::Hold(UnderWay::Kind::Web);
      if (delegate_) delegate_->webViewDidStartLoad(this);
      break;
    case WebEngineBackend::LoadStatus::Succeeded:
      loading_ = false;
      if (delegate_) delegate_->webViewDidFinishLoad(this);
      break;
    case WebEngineBackend::LoadStatus::Failed:
      loading_ = false;
      if (delegate_) delegate_->didFailLoadWithError(this, error);
      break;
  }
  // The end of a load replaced by one asked for since leaves that one under way.
  if (self && !loading_ && !loadAsked_) loadUnderWay_.reset();
}

}  // namespace ui
