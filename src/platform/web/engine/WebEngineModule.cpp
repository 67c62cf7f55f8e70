// The web engine module: ui::WebEngineBackend on a QWebEngineView. Built as
// a module and loaded with the first web view (WebEngineLoader.cpp).
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "WebEngineBackend.h"

namespace {

// The stopped status is tested before the domain, so a load cut short reads "cancelled" whatever
// domain the engine attached to it. The result ends up as WebViewError::domain.
QString webEngineDomainName(const QWebEngineLoadingInfo &info) {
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
  // Reached only for a domain value without a case above; with no default in the switch, the
  // compiler can warn about an enumerator left out.
  return QStringLiteral("unknown");
}

// Forwards calls to one QWebEngineView and turns the page's loading signals into load reports. The
// view is also a child of the given parent, so this object must be destroyed before that parent;
// WebView's destructor keeps that order.
class QtWebEngineBackend : public ui::WebEngineBackend {
 public:
  QtWebEngineBackend(QWidget *parent, LoadReport report) : view_(new QWebEngineView(parent)), report_(std::move(report)) {
    // A failed load shows nothing of Chromium's own (English) error page; the
    // screen that owns the view tells the member.
    view_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // view_ is the connection's context object, which is what lets the destructor cut it by naming
    // view_ as the receiver.
    QObject::connect(view_->page(), &QWebEnginePage::loadingChanged, view_,
                     [this](const QWebEngineLoadingInfo &info) { onLoadingChanged(info); });
  }
  ~QtWebEngineBackend() override {
    // Loads still running report to nobody once the view goes.
    view_->page()->disconnect(view_);
    // Deleting the view also takes it out of its parent's children, so the parent does not delete
    // it a second time.
    delete view_;
  }

  QWidget *widget() const override { return view_; }
  void load(const QUrl &url) override {
    // Kept for reload(), which turns to it when the view's own address is empty.
    requested_ = url;
    view_->load(url);
  }
  void post(const QUrl &url, const QByteArray &body) override {
    requested_ = url;
    QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setPostData(body);
    view_->load(request);
  }
  void reload() override {
    // After a failed load the engine may not hold the address any more.
    if (view_->url().isEmpty() && requested_.isValid()) view_->load(requested_);
    else view_->reload();
  }
  void stop() override { view_->stop(); }
  QUrl url() const override { return view_->url(); }
  void toPlainText(std::function<void(const QString &)> done) const override {
    view_->page()->toPlainText([done = std::move(done)](const QString &text) { done(text); });
  }
  void runJavaScript(const QString &script) override { view_->page()->runJavaScript(script); }
  void setPageShown(bool shown) override {
    // WebView calls this after hiding the page window, so true makes the page visible again while
    // its widget stays hidden.
    if (view_->page()->isVisible() != shown) view_->page()->setVisible(shown);
  }

 private:
  // A stopped load is reported as Failed too, told apart by its domain. A delegate may destroy the
  // view, and this object with it, during report_, so no member is used after that call.
  void onLoadingChanged(const QWebEngineLoadingInfo &info) {
    ui::WebViewError error;
    switch (info.status()) {
      case QWebEngineLoadingInfo::LoadStartedStatus: return report_(LoadStatus::Started, error);
      case QWebEngineLoadingInfo::LoadSucceededStatus: return report_(LoadStatus::Succeeded, error);
      case QWebEngineLoadingInfo::LoadStoppedStatus:
      case QWebEngineLoadingInfo::LoadFailedStatus:
        error.code = info.errorCode();
        error.domain = webEngineDomainName(info);
        error.description = info.errorString();
        error.url = info.url();
        return report_(LoadStatus::Failed, error);
    }
  }

  QWebEngineView *view_;
  LoadReport report_;
  QUrl requested_;
};

}  // namespace

// The C linkage keeps the name unmangled, as the loader resolves it by that exact string. The
// loader casts the symbol to CreditCircleWebEngineFactory unchecked, so the signature here must
// change together with that type.
extern "C" Q_DECL_EXPORT ui::WebEngineBackend *creditcircle_create_web_engine(QWidget *parent,
                                                                             ui::WebEngineBackend::LoadReport report) {
  return new QtWebEngineBackend(parent, std::move(report));
}
