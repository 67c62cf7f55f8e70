/*
 * Gives the overlay account views their common behaviour as static helpers over widgets passed in
 * by the caller. Notifications go out through the default center, and touch handling is switched
 * by a widget attribute, which the countdown button also relies on. Covering a parent is the one
 * lasting effect: a watcher object stays attached to the overlay and follows its parent from then
 * on.
 */
#include "OverlayViewKit.h"
#include "LiveText.h"

#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "AccountFormKit.h"
#include "SmsCountdown.h"

#include "NotificationCenter.h"
#include "ViewController.h"

namespace {
// Watches the overlay for a new parent and the parent for its resizes.
class ParentCover : public QObject {
 public:
  // Being a child of the overlay, the watcher is destroyed with it, which is why overlay_ can be a
  // plain pointer. The first watch() covers a parent that is already there.
  explicit ParentCover(QWidget *overlay) : QObject(overlay), overlay_(overlay) {
    overlay->installEventFilter(this);
    watch();
  }
  // Returns false throughout, so the watched widgets still receive their events.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == overlay_ && event->type() == QEvent::ParentChange) watch();
    else if (watched == parent_ && event->type() == QEvent::Resize) cover();
    return false;
  }

 private:
  void watch() {
    // The old parent is released first, so only the current one is listened to. With no new parent
    // the overlay keeps its last size.
    if (parent_) parent_->removeEventFilter(this);
    parent_ = overlay_->parentWidget();
    if (!parent_) return;
    parent_->installEventFilter(this);
    cover();
  }
  void cover() {
    if (parent_ && overlay_->geometry() != parent_->rect()) overlay_->setGeometry(parent_->rect());
  }
  QWidget *overlay_;
  QPointer<QWidget> parent_;
};
}  // namespace

const QString OverlayViewKit::kShowLoginButton = QStringLiteral("showLoginButton");
const QString OverlayViewKit::kExitToLogin = QStringLiteral("exittologin");

void OverlayViewKit::postShowLoginButton() { NotificationCenter::defaultCenter().postNotificationName(kShowLoginButton); }

void OverlayViewKit::postExitToLogin() { NotificationCenter::defaultCenter().postNotificationName(kExitToLogin); }

void OverlayViewKit::removeFromSuperview(QWidget *view) {
  if (!view) return;
  view->hide();
  view->deleteLater();
}

ui::ViewController *OverlayViewKit::viewController(QWidget *view) {
  ui::ViewController *vc = ui::ViewController::currentViewController();
  // Walk down the presentation chain's owners until one holds the view.
  for (ui::ViewController *c = vc; c; c = c->presentingViewController())
    if (c->isViewLoaded() && view && c->view()->isAncestorOf(view)) return c;
  return vc;
}

void OverlayViewKit::setUserInteractionEnabled(QWidget *view, bool enabled) {
  if (view) view->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

bool OverlayViewKit::isUserInteractionEnabled(const QWidget *view) {
  return view && !view->testAttribute(Qt::WA_TransparentForMouseEvents);
}

void OverlayViewKit::coverParent(QWidget *overlay) {
  static const QString kName = QStringLiteral("parentCover");
  // The named child marks an overlay that already has its watcher, so a repeated call adds no
  // second one.
  if (!overlay || overlay->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly)) return;
  (new ParentCover(overlay))->setObjectName(kName);
}

QWidget *OverlayViewKit::addContentView(QWidget *view) {
  auto *content = new QWidget(view);
  content->setGeometry(view->rect());
  content->setAutoFillBackground(true);
  QPalette p = content->palette();
  p.setColor(QPalette::Window, Qt::white);
  content->setPalette(p);
  return content;
}

// Takes the address of the owner's button pointer and reads it on each tick, so the pointer may be
// filled in later, but it must be set before the count starts and outlive the countdown.
std::unique_ptr<SmsCountdown> OverlayViewKit::buttonCountdown(QWidget *owner, QPushButton *const *button) {
  return std::make_unique<SmsCountdown>(
      owner,
      [button](long second) {
        setUserInteractionEnabled(*button, false);
        AccountFormKit::setButtonBackground(*button, AccountFormKit::lightGrey());
        ui::markLiveText(*button);
        (*button)->setText(QStringLiteral("%1秒后点击").arg(second));
      },
      [button] {
        AccountFormKit::setButtonBackground(*button, AccountFormKit::green());
        setUserInteractionEnabled(*button, true);
        (*button)->setText(QString::fromUtf8("获取验证码"));
      });
}
