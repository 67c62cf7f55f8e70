#pragma once
// The in-app web view: a Chromium page (Qt WebEngine, loaded with the first
// view, WebEngineBackend.h) inside our ui layer that reports the start,
// finish and failure of every load to its delegate, links followed inside
// the page included.
//
// The engine draws with OpenGL, and Qt re-makes a shown window for OpenGL
// when such a view joins it: a new native window, placed anew. So the page
// lives in a frameless window of its own, kept over this view's place in the
// app's window; where something of the app's window lies over the view (a
// HUD, an alert) or the view slides, that window steps aside and the view
// shows the page's last frame.
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>

#include "UnderWay.h"
#include "WebEngineBackend.h"

namespace ui {

class WebView;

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
  // sandbox as root, and this machine class has no GPU to hand it. It sets
  // up no GL sharing: that would start OpenGL with every run.
  static void prepareEnvironment();

  WebViewDelegate *delegate() const { return delegate_; }
  void setDelegate(WebViewDelegate *delegate) { delegate_ = delegate; }

  void loadRequest(const QUrl &url);
  // Loads the address with a POST of this form body; a reload posts it again.
  void loadPostRequest(const QUrl &url, const QByteArray &body);
  // "GET" or "POST", and the body, of the last load asked for.
  QByteArray requestMethod() const { return requestMethod_; }
  QByteArray requestBody() const { return requestBody_; }

  // NO: the page takes no touches, clicks, wheel or keys (it cannot be
  // scrolled or tapped); it still loads and shows.
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled);
  void reload();
  void stopLoading();

  QUrl url() const;
  // The address of the last load asked for (what a reload goes back to).
  QUrl requestUrl() const { return requestUrl_; }
  bool isLoading() const { return loading_; }
  // The page's text, fetched asynchronously from the engine.
  void pageText(std::function<void(const QString &)> done) const;
  // Runs a script in the page (what a member's tap on an element does).
  void runJavaScript(const QString &script);
  // The engine's widget; null when the engine module is missing.
  QWidget *engineWidget() const;
  // The window the page is drawn in; null when the engine module is missing.
  QWidget *pageWindow() const { return pageWindow_; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  void onLoad(WebEngineBackend::LoadStatus status, const WebViewError &error);
  void loadAsked();
  // Without the engine no page can show: the load fails, as a phone's would.
  void failWithoutEngine(const QUrl &url);
  void schedulePageWindowUpdate();
  void updatePageWindow();
  // The part of this view on the screen, in its window's coordinates; empty
  // while something of the window lies over it.
  QRect uncoveredArea(bool *covered) const;

  std::unique_ptr<WebEngineBackend> engine_;
  QPointer<QWidget> pageWindow_;
  // What the page showed when its window last stepped aside.
  QPixmap lastFrame_;
  bool updateQueued_ = false;
  WebViewDelegate *delegate_ = nullptr;
  QUrl requestUrl_;
  QByteArray requestMethod_ = QByteArrayLiteral("GET");
  QByteArray requestBody_;
  bool loading_ = false;
  bool loadAsked_ = false;  // asked for, not started yet
  UnderWay::Hold loadUnderWay_;
  bool userInteractionEnabled_ = true;
};

}  // namespace ui
