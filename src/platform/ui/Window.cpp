/*
 * Holds one root controller's view at the bottom and a list of full-screen overlays above it, all
 * kept at the window's size. Showing, hiding and state changes are reported to Application, and a
 * change of root is wrapped in appearance calls if the window is visible. File-level statics track
 * the key window, the existing windows and their order of creation.
 */
#include "Window.h"

#include <QEvent>
#include <QSet>

#include "Keyboard.h"
#include "Application.h"
#include "PlainTextLabels.h"

#include "Screen.h"
#include "ViewController.h"

namespace ui {
namespace {
QPointer<Window> &keyRef() {
  static QPointer<Window> key;
  return key;
}

QSet<const QObject *> &liveWindows() {
  static QSet<const QObject *> live;
  return live;
}

QList<Window *> &windowOrder() {
  static QList<Window *> order;
  return order;
}
}  // namespace

Window::Window(QWidget *parent) : QWidget(parent) {
  liveWindows().insert(this);
  windowOrder().append(this);
  Keyboard::install();
  PlainTextLabels::install();
  resize(qRound(Screen::width()), qRound(Screen::height()));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

Window::~Window() {
  liveWindows().remove(this);
  windowOrder().removeOne(this);
  if (keyRef() == this) keyRef() = nullptr;
  // The root hears that it disappears while its view still exists; child widgets are deleted
  // later, in the QWidget destructor.
  if (root_ && root_->isAppearing()) {
    root_->beginAppearanceTransition(false, false);
    root_->endAppearanceTransition();
  }
}

ViewController *Window::rootViewController() const { return root_; }

void Window::setRootViewController(ViewController *vc) {
  if (vc == root_) return;
  const bool onScreen = isVisible();
  ViewController *old = root_;
  if (old && onScreen) old->beginAppearanceTransition(false, false);
  if (vc && onScreen) vc->beginAppearanceTransition(true, false);
  if (old) {
    if (old->isViewLoaded()) old->view()->hide();
    // Only an owned root is deleted, and not at once, because it still gets its
    // endAppearanceTransition() below.
    if (old->parent() == this) old->deleteLater();
  }
  root_ = vc;
  if (vc) {
    if (!vc->parent()) vc->setParent(this);
    QWidget *v = vc->view();
    v->setParent(this);
    // Beneath the overlays, so a new root does not cover a presented page or an alert. The show()
    // is needed because QWidget::setParent() hides a widget.
    v->lower();
    v->show();
    layoutViews();
  }
  if (old && onScreen) old->endAppearanceTransition();
  if (vc && onScreen) vc->endAppearanceTransition();
}

void Window::makeKeyWindow() {
  keyRef() = this;
  // A window made key before it shows takes the state when it shows.
  if (isVisible()) Application::shared().windowVisibilityChanged(this);
}

void Window::makeKeyAndVisible() {
  makeKeyWindow();
  if (isVisible()) return;
  // A root set while the window was hidden got no appearance calls, so they are sent here around
  // show().
  const bool appear = root_ && !root_->isAppearing();
  if (appear) root_->beginAppearanceTransition(true, false);
  show();
  if (appear) root_->endAppearanceTransition();
}

bool Window::isKeyWindow() const { return keyRef() == this; }
Window *Window::keyWindow() { return keyRef(); }

Window *Window::alertWindow() {
  Window *w = Application::shared().appWindow();
  // Without an app delegate that is the key window: a popup shown inside the
  // app window is a child of it.
  if (w && !w->isWindow())
    if (auto *top = qobject_cast<Window *>(w->window())) w = top;
  return w;
}
QList<Window *> Window::windows() { return windowOrder(); }
// Looks the address up without dereferencing it, so it can be asked about a pointer whose window
// may be gone.
bool Window::isLive(const QObject *w) { return w && liveWindows().contains(w); }

void Window::addFullScreenView(QWidget *view, Level level) {
  if (!view) return;
  // A view added again is listed once, at the end and with its new level.
  removeFullScreenView(view);
  overlays_.append({view, level});
  view->setParent(this);
  view->setGeometry(rect());
  view->show();
  view->raise();
  // The raise() above put an ordinary page over the alerts too; this lifts them back in list
  // order, leaving the newest alert on top.
  if (level == Level::Normal) raiseAlerts();
}

void Window::raiseAlerts() {
  for (const Overlay &o : overlays_)
    if (o.view && o.level == Level::Alert) o.view->raise();
}

void Window::removeFullScreenView(QWidget *view) {
  // Also clears out entries whose view has been destroyed. The widget itself is neither hidden nor
  // reparented; that is up to the caller.
  overlays_.removeIf([view](const Overlay &o) { return !o.view || o.view == view; });
}

void Window::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  Application::shared().windowVisibilityChanged(this);
}

void Window::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  Application::shared().windowVisibilityChanged(this);
}

void Window::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) Application::shared().windowVisibilityChanged(this);
}

void Window::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // The app's window is the phone's screen: what is laid out from now on
  // (pages, rows, bars) takes the size the member gave it.
  if (isKeyWindow()) Screen::setSize(QSizeF(size()));
  layoutViews();
}

void Window::layoutViews() {
  // Checks isViewLoaded() so that a resize does not load the root's view early.
  if (root_ && root_->isViewLoaded()) root_->view()->setGeometry(rect());
  for (const Overlay &o : overlays_)
    if (o.view) o.view->setGeometry(rect());
}

}  // namespace ui
