#pragma once
// "商务名片": a member's business card, a page of the API host. "t=1" asks
// for the member's own card, "t=2" for another member's.
#include <QPointer>
#include <QString>
#include <QUrl>

#include "BaseRootViewController.h"
#include "WebView.h"

class BusinessCardViewController : public BaseRootViewController, public ui::WebViewDelegate {
  Q_OBJECT
 public:
  static constexpr const char *kPagePath = "Public/BusinessCard";

  // The logged-in member's own card: an empty member id.
  explicit BusinessCardViewController(QObject *parent = nullptr);
  ~BusinessCardViewController() override;
  // The card of the member with this id (the page keeps its own copy).
  static BusinessCardViewController *initWithCruID(const QString &cruID);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Empty for the logged-in member's own card.
  QString cruID() const { return cruID_; }
  // The card's address: "Public/BusinessCard?id=<id>&t=1|2" under the API host.
  QUrl cardUrl() const;
  ui::WebView *webVIew() const { return webVIew_; }

  void webViewDidStartLoad(ui::WebView *webView) override;
  void webViewDidFinishLoad(ui::WebView *webView) override;
  void didFailLoadWithError(ui::WebView *webView, const ui::WebViewError &error) override;

 protected:
  void viewDidLayoutSubviews() override;

 private:
  QString cruID_ = QStringLiteral("");
  QPointer<ui::WebView> webVIew_;
};
