#pragma once
// "信用查询": the API host's credit query page in a web view over the
// screen, with "加载中..." while it loads and an alert when it cannot.
#include <QPointer>
#include <QUrl>

#include "BaseRootViewController.h"
#include "WebView.h"

class VelquorViewController : public BaseRootViewController, public ui::WebViewDelegate {
  Q_OBJECT
 public:
  static constexpr const char *kPagePath = "app/home/index";

  explicit VelquorViewController(QObject *parent = nullptr);
  ~VelquorViewController() override;

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  // The page: "app/home/index" under the API host.
  QUrl pageUrl() const { return pageUrl_; }
  ui::WebView *webView() const { return webView_; }

  void webViewDidStartLoad(ui::WebView *webView) override;
  void webViewDidFinishLoad(ui::WebView *webView) override;
  void didFailLoadWithError(ui::WebView *webView, const ui::WebViewError &error) override;

 protected:
  void viewDidLayoutSubviews() override;

 private:
  QUrl pageUrl_;
  QPointer<ui::WebView> webView_;
};
