#pragma once
// "Sundra信用": a member's credit data, a page of the API host loaded as a
// POST of his credit id. The page is shown, not used: it takes no touches.
#include <QPointer>
#include <QString>
#include <QUrl>

#include "BaseRootViewController.h"
#include "WebView.h"

class MyVelquorViewController : public BaseRootViewController, public ui::WebViewDelegate {
  Q_OBJECT
 public:
  static constexpr const char *kPagePath = "Public/AppYBP";
  static constexpr const char *kFailedText = "加载失败，请稍后再试";

  explicit MyVelquorViewController(QObject *parent = nullptr);
  ~MyVelquorViewController() override;
  // The page keeps its own copy of the credit id.
  static MyVelquorViewController *initWithCUID(const QString &cuid);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  QString CUID() const { return CUID_; }
  // Made on first use.
  ui::WebView *webView();

  void webViewDidStartLoad(ui::WebView *webView) override;
  void webViewDidFinishLoad(ui::WebView *webView) override;
  void didFailLoadWithError(ui::WebView *webView, const ui::WebViewError &error) override;

 protected:
  void viewDidLayoutSubviews() override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void placeWebView();
  // The web engine takes seconds to start the first time: the page shows
  // with its loading sign first, and the page is loaded once it has been
  // painted and has come into view.
  void loadWhenShown();
  void loadPage();
  QString CUID_;
  QPointer<ui::WebView> webView_;
  bool painted_ = false;
  bool appeared_ = false;
  bool loadAsked_ = false;
  bool pageEnded_ = false;  // loaded or failed: the loading sign is done
};
