#pragma once
// One status post on its own. Only its title and the arguments the feed
// opens it with live here until the detail page arrives.
#include <QVariantMap>

#include "BaseRootViewController.h"

// The opener that hears of changes made on the detail page.
class WXViewDetailControllerDelegate {
 public:
  virtual ~WXViewDetailControllerDelegate() = default;
  virtual void shouldRefreshWithData(const QVariantMap &record) {}
};

class WXViewDetailController : public BaseRootViewController {
  Q_OBJECT
 public:
  // `type` is the opener's kind of post (3 own, 2 followed, 1 everybody,
  // 0 friends); `pl` opens the comment input at once.
  static WXViewDetailController *initWithID(const QString &postId, int type, bool pl);
  void viewDidLoad() override;

  QString postId() const { return postId_; }
  int type() const { return type_; }
  bool pl() const { return pl_; }
  WXViewDetailControllerDelegate *delegate() const { return delegate_; }
  void setDelegate(WXViewDetailControllerDelegate *delegate) { delegate_ = delegate; }

 private:
  explicit WXViewDetailController(QObject *parent = nullptr);
  QString postId_;
  int type_ = 0;
  bool pl_ = false;
  WXViewDetailControllerDelegate *delegate_ = nullptr;
};
