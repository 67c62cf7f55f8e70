#include "OverlayViewKit.h"

#include <QPushButton>
#include <QWidget>

#include "AccountFormKit.h"
#include "SmsCountdown.h"

#include "NotificationCenter.h"
#include "ViewController.h"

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

QWidget *OverlayViewKit::addContentView(QWidget *view) {
  auto *content = new QWidget(view);
  content->setGeometry(view->rect());
  content->setAutoFillBackground(true);
  QPalette p = content->palette();
  p.setColor(QPalette::Window, Qt::white);
  content->setPalette(p);
  return content;
}

std::unique_ptr<SmsCountdown> OverlayViewKit::buttonCountdown(QWidget *owner, QPushButton *const *button) {
  return std::make_unique<SmsCountdown>(
      owner,
      [button](long second) {
        setUserInteractionEnabled(*button, false);
        AccountFormKit::setButtonBackground(*button, AccountFormKit::lightGrey());
        (*button)->setText(QStringLiteral("%1秒后点击").arg(second));
      },
      [button] {
        AccountFormKit::setButtonBackground(*button, AccountFormKit::green());
        setUserInteractionEnabled(*button, true);
        (*button)->setText(QString::fromUtf8("获取验证码"));
      });
}
