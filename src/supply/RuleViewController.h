#pragma once
// The publishing rules: a web page under the title "发布规则", with the busy
// HUD while it loads and a reload offer when a load fails.
#include <QPointer>
#include <QString>

#include "ViewController.h"
#include "WebView.h"

class RuleViewController : public ui::ViewController, public ui::WebViewDelegate {
  Q_OBJECT
 public:
  static constexpr double kDesignHeight = 616;
  explicit RuleViewController(const QString &urlStr, QObject *parent = nullptr);
  ~RuleViewController() override;
  static RuleViewController *initWithURLStr(const QString &urlStr);
  QString URLStr() const { return URLStr_; }
  // Made on first use.
  ui::WebView *webView();
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // ui::WebViewDelegate
  void webViewDidStartLoad(ui::WebView *webView) override;
  void webViewDidFinishLoad(ui::WebView *webView) override;
  void didFailLoadWithError(ui::WebView *webView, const ui::WebViewError &error) override;

 private:
  QString URLStr_;
  QPointer<ui::WebView> webView_;
};
