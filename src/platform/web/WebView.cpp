#include "WebView.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

namespace ui {

namespace {
QString domainName(const QWebEngineLoadingInfo &info) {
  if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) return QStringLiteral("cancelled");
  switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::NoErrorDomain: return QStringLiteral("none");
    case QWebEngineLoadingInfo::InternalErrorDomain: return QStringLiteral("internal");
    case QWebEngineLoadingInfo::ConnectionErrorDomain: return QStringLiteral("connection");
    case QWebEngineLoadingInfo::CertificateErrorDomain: return QStringLiteral("certificate");
    case QWebEngineLoadingInfo::HttpErrorDomain: return QStringLiteral("http");
    case QWebEngineLoadingInfo::FtpErrorDomain: return QStringLiteral("ftp");
    case QWebEngineLoadingInfo::DnsErrorDomain: return QStringLiteral("dns");
    case QWebEngineLoadingInfo::HttpStatusCodeDomain: return QStringLiteral("http-status");
  }
  return QStringLiteral("unknown");
}
}  // namespace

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
  // WebEngine shares GL contexts with the widgets; must be set before the app object.
  if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

WebView::WebView(QWidget *parent) : QWidget(parent), engine_(new QWebEngineView(this)) {
  // A failed load shows nothing of Chromium's own (English) error page; the
  // screen that owns the view tells the member.
  engine_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  engine_->setGeometry(rect());
  connect(engine_->page(), &QWebEnginePage::loadingChanged, this,
          [this](const QWebEngineLoadingInfo &info) { onLoadingChanged(info); });
}

WebView::~WebView() {
  // Loads still running report to nobody once the view goes.
  delegate_ = nullptr;
  engine_->page()->disconnect(this);
}

void WebView::loadRequest(const QUrl &url) {
  requestUrl_ = url;
  engine_->load(url);
}

void WebView::reload() {
  // After a failed load the engine may not hold the address any more.
  if (engine_->url().isEmpty() && requestUrl_.isValid())
    engine_->load(requestUrl_);
  else
    engine_->reload();
}

void WebView::stopLoading() { engine_->stop(); }

QUrl WebView::url() const { return engine_->url(); }

void WebView::pageText(std::function<void(const QString &)> done) const {
  engine_->page()->toPlainText([done = std::move(done)](const QString &text) { done(text); });
}

void WebView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  engine_->setGeometry(QRect(QPoint(0, 0), event->size()));
}

void WebView::onLoadingChanged(const QWebEngineLoadingInfo &info) {
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      loading_ = true;
      if (delegate_) delegate_->webViewDidStartLoad(this);
      break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      loading_ = false;
      if (delegate_) delegate_->webViewDidFinishLoad(this);
      break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus: {
      loading_ = false;
      WebViewError error;
      error.code = info.errorCode();
      error.domain = domainName(info);
      error.description = info.errorString();
      error.url = info.url();
      if (delegate_) delegate_->didFailLoadWithError(this, error);
      break;
    }
  }
}

}  // namespace ui
