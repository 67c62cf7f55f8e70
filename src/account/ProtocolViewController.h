#pragma once
// A modal page showing one fixed web page full screen, with "返回" and
// "刷新" lying over it. showType 0: member registration rules on the API
// host; 1: the help page of the download host.
#include <QPointer>
#include <QPushButton>
#include <QString>

#include "ViewController.h"
#include "WebView.h"

class ProtocolViewController : public ui::ViewController, public ui::WebViewDelegate {
  Q_OBJECT
 public:
  enum ShowType { MemberRegistrationRules = 0, Help = 1 };

  explicit ProtocolViewController(QObject *parent = nullptr);
  ~ProtocolViewController() override;

  int showType() const { return showType_; }
  void setShowType(int type) { showType_ = type; }
  QString urlString() const { return urlString_; }
  void setUrlString(const QString &address) { urlString_ = address; }

  ui::WebView *protocolWebView() const { return protocolWebView_; }
  QPushButton *protocolBackButton() const { return protocolBackButton_; }
  QPushButton *protocolRfreshButton() const { return protocolRfreshButton_; }

  // The address each showType loads; empty for any other type.
  static QString addressForShowType(int type);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;

  void protocolButtonPressed();
  void refresh_();

  void webViewDidStartLoad(ui::WebView *webView) override;
  void webViewDidFinishLoad(ui::WebView *webView) override;
  void didFailLoadWithError(ui::WebView *webView, const ui::WebViewError &error) override;

 private:
  int showType_ = 0;
  QString urlString_;
  QPointer<ui::WebView> protocolWebView_;
  QPointer<QPushButton> protocolBackButton_;
  QPointer<QPushButton> protocolRfreshButton_;
};
