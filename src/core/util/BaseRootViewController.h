#pragma once
// Base of most pages: a back item without a title for the pages pushed over
// it, a white bar tint, the page's own request handle made on first use, and
// a clean exit (keyboard closed, bar shown again, status HUD down).
#include "ViewController.h"

class ApiRequestHandle;

class BaseRootViewController : public ui::ViewController {
  Q_OBJECT
 public:
  explicit BaseRootViewController(QObject *parent = nullptr);
  ~BaseRootViewController() override;

  // The page's handle; the first read creates it, later reads return it.
  ApiRequestHandle *HTTPRequest();
  // Replaces the handle (owned from now on); the old one is released.
  void setHTTPRequest(ApiRequestHandle *handle);

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

 private:
  ApiRequestHandle *httpRequest_ = nullptr;
};
