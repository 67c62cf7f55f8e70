#include "WebView.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QTimer>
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
  engine_.reset(WebEngineBackend::create(
      this, [this](WebEngineBackend::LoadStatus status, const WebViewError &error) { onLoad(status, error); }));
  if (engine_) engine_->widget()->setGeometry(rect());
}

WebView::~WebView() {
  // Loads still running report to nobody once the view goes.
  delegate_ = nullptr;
  engine_.reset();
}

void WebView::loadRequest(const QUrl &url) {
  requestUrl_ = url;
  if (engine_) return engine_->load(url);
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
  if (engine_) engine_->reload();
  else if (requestUrl_.isValid()) loadRequest(requestUrl_);
}

void WebView::stopLoading() {
  if (engine_) engine_->stop();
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

void WebView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  if (engine_) engine_->widget()->setGeometry(QRect(QPoint(0, 0), event->size()));
}

void WebView::onLoad(WebEngineBackend::LoadStatus status, const WebViewError &error) {
  switch (status) {
    case WebEngineBackend::LoadStatus::Started:
      loading_ = true;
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
}

}  // namespace ui
