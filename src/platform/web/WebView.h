#pragma once
// The in-app web view: a Chromium page (Qt WebEngine) inside our ui layer
// that reports the start, finish and failure of every load to its delegate,
// links followed inside the page included.
#include <QPointer>
#include <functional>
#include <QString>
#include <QUrl>
#include <QWidget>

class QWebEngineView;
class QWebEngineLoadingInfo;

namespace ui {

class WebView;

// Why a load failed. Code and domain as the engine reports them.
struct WebViewError {
  int code = 0;
  QString domain;
  QString description;
  QUrl url;
};

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual void webViewDidStartLoad(WebView *webView) {}
  virtual void webViewDidFinishLoad(WebView *webView) {}
  virtual void didFailLoadWithError(WebView *webView, const WebViewError &error) {}
};

class WebView : public QWidget {
  Q_OBJECT
 public:
  explicit WebView(QWidget *parent = nullptr);
  ~WebView() override;

  // Must run before the application object exists: Chromium cannot run its
  // sandbox as root, and this machine class has no GPU to hand it.
  static void prepareEnvironment();

  WebViewDelegate *delegate() const { return delegate_; }
  void setDelegate(WebViewDelegate *delegate) { delegate_ = delegate; }

  void loadRequest(const QUrl &url);
  void reload();
  void stopLoading();

  QUrl url() const;
  // The address of the last load asked for (what a reload goes back to).
  QUrl requestUrl() const { return requestUrl_; }
  bool isLoading() const { return loading_; }
  // The page's text, fetched asynchronously from the engine.
  void pageText(std::function<void(const QString &)> done) const;
  QWebEngineView *engineView() const { return engine_; }

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void onLoadingChanged(const QWebEngineLoadingInfo &info);

  QWebEngineView *engine_ = nullptr;
  WebViewDelegate *delegate_ = nullptr;
  QUrl requestUrl_;
  bool loading_ = false;
};

}  // namespace ui
