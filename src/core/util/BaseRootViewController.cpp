/*
 * Sets up a page's background, navigation bar and back item when its view loads, and clears focus,
 * a hidden bar and the status HUD when it leaves. The request handle is made on first read and
 * tied to the page by QObject parentage.
 */
#include "BaseRootViewController.h"

#include <QApplication>
#include <QPalette>

#include "ApiRequestHandle.h"
#include "BarButtonItem.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "StatusHud.h"

BaseRootViewController::BaseRootViewController(QObject *parent) : ui::ViewController(parent) {}

BaseRootViewController::~BaseRootViewController() = default;

ApiRequestHandle *BaseRootViewController::HTTPRequest() {
  if (!httpRequest_) httpRequest_ = new ApiRequestHandle(this);
  return httpRequest_;
}

void BaseRootViewController::setHTTPRequest(ApiRequestHandle *handle) {
  if (handle == httpRequest_) return;
  // Only a handle parented to this page is released, and deferred, so it can be replaced during
  // one of its own signals.
  if (httpRequest_ && httpRequest_->parent() == this) httpRequest_->deleteLater();
  httpRequest_ = handle;
  // A handle that already has a parent keeps that owner.
  if (handle && !handle->parent()) handle->setParent(this);
}

void BaseRootViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // Pages pushed over this one show the arrow alone.
  navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString(""), ui::BarButtonItem::Style::Bordered));
  if (ui::NavigationController *nav = navigationController()) {
    nav->navigationBar()->setBarStyle(ui::NavigationBar::BarStyle::Default);
    nav->navigationBar()->setTintColor(Qt::white);
  }
  QWidget *v = view();
  QPalette pal = v->palette();
  pal.setColor(QPalette::Window, Qt::white);
  v->setPalette(pal);
  // Without this Qt would not paint the palette's window colour on a child widget.
  v->setAutoFillBackground(true);
}

void BaseRootViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  // The keyboard closes with the page.
  if (QWidget *focus = QApplication::focusWidget(); focus && isViewLoaded() && view()->isAncestorOf(focus))
    focus->clearFocus();
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false, false);
  ui::StatusHud::hideStatus();
}
