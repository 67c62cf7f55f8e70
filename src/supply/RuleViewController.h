#pragma once
// The publishing rules: a web page under the title "发布规则", with the busy
// HUD while it loads and a reload offer when a load fails.
#include <QPointer>
#include <QRect>
#include <QString>

#include "ViewController.h"
#include "WebView.h"

class RuleViewController : public ui::ViewController, public ui::WebViewDelegate {
  Q_OBJECT
 public:
  static constexpr double kDesignHeight = 616;
  // Where the web view goes on a page of this size (the page starts below
  // the navigation bar).
  static QRect webFrame(const QSize &page);
  explicit RuleViewController(const QString &urlStr, QObject *parent = nullptr);
  ~RuleViewController() override;
  static RuleViewController *initWithURLStr(const QString &urlStr);
  QString URLStr() const { return URLStr_; }
  // Made on first use.
  ui::WebView *webView();
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  // ui::WebViewDelegate
  void webViewDidStartLoad(ui::WebView *webView) override;
  void webViewDidFinishLoad(ui::WebView *webView) override;
  void didFailLoadWithError(ui::WebView *webView, const ui::WebViewError &error) override;

 private:
  QString URLStr_;
  QPointer<ui::WebView> webView_;
};
