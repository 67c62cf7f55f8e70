/*
 * Runs a screen controller's life: builds its root widget on first use, pairs will and did
 * appearance callbacks, shows another controller over the window and takes it down again, and puts
 * up hints and HUDs. Presenting and dismissing follow the same path: begin sends the will
 * callbacks and leaves a transition pending, the views change hands, then end sends the did
 * callbacks. Controllers refer to one another through QPointer links in Impl, while QObject
 * parenthood decides who deletes whom. Alerts and text hints go through AlertTurns as closures
 * that may run later, so an alert's closure checks that both controllers still exist.
 */
#include "Responder.h"
#include "ViewController.h"

#include <QEvent>
#include <algorithm>

#include "AlertTurns.h"
#include "Application.h"
#include "Log.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "OverlayHud.h"
#include "Screen.h"
#include "SplitViewController.h"
#include "TabBarController.h"
#include "TabBarItem.h"
#include "Window.h"

namespace ui {

struct ViewController::Impl {
  QPointer<QWidget> view;
  // Set while loadView() runs, so an override that asks for view() gets the current pointer,
  // possibly null, instead of starting a second load.
  bool loading = false;
  QString title;
  NavigationItem *navItem = nullptr;
  QPointer<TabBarItem> tabItem;
  int edges = EdgeAll;
  bool hidesBottomBar = false;
  QPointer<ViewController> parentVC;
  QList<QPointer<ViewController>> children;
  QPointer<ViewController> presented;
  QPointer<ViewController> presenting;
  // True when the presented controller came without a QObject parent; it is then parented to this
  // one and deleted after dismissal. One that has a parent outlives its dismissal and can be
  // presented again.
  bool ownsPresented = false;
  // Records that presenting sent the outermost container its disappearance calls, so dismissal
  // sends the matching appearance calls, and a presenter that was not on screen gets none.
  bool hidPresenter = false;
  PresentationStyle style = PresentationStyle::FullScreen;
  bool appearing = false;
  int pending = 0;  // 1 appearing, 2 disappearing
  bool pendingAnimated = false;
  QPointer<OverlayHud> hud;
};

namespace {
// Calls back on every resize of the widget it watches.
class ResizeWatcher : public QObject {
 public:
  // Parented to the view, so the watcher is deleted along with the widget it watches.
  ResizeWatcher(QWidget *view, std::function<void()> onResize) : QObject(view), onResize_(std::move(onResize)) {}
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Resize) onResize_();
    // False lets the resize go on to the view itself.
    return false;
  }

 private:
  std::function<void()> onResize_;
};

// The outermost container of vc: the one whose view the window or a
// presentation holds.
ViewController *outermost(ViewController *vc) {
  while (vc && vc->parentViewController()) vc = vc->parentViewController();
  return vc;
}

// Asks isViewLoaded() first because view() would build the widget as a side effect. A controller
// whose view is not loaded, or not inside a ui::Window, gets the key window, which may be null.
Window *windowOf(ViewController *vc) {
  if (vc && vc->isViewLoaded()) {
    if (auto *w = qobject_cast<Window *>(vc->view()->window())) return w;
  }
  return Window::keyWindow();
}
}  // namespace

ViewController::ViewController(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {}

// What this controller presents leaves the window first, without appearance callbacks, and loses
// its back link; it is deleted only if owned. The root view goes last, and if that widget is
// already destroyed its QPointer is null and the delete does nothing.
ViewController::~ViewController() {
  if (d->presented) {
    if (QWidget *v = d->presented->d->view) {
      if (auto *w = qobject_cast<Window *>(v->window())) w->removeFullScreenView(v);
      v->hide();
    }
    d->presented->d->presenting = nullptr;
    if (d->ownsPresented) delete d->presented.data();
  }
  if (d->parentVC) d->parentVC->d->children.removeAll(this);
  delete d->view.data();
}

QWidget *ViewController::view() {
  if (!d->view && !d->loading) {
    d->loading = true;
    loadView();
    // An override that set no view falls back to the plain screen-sized widget.
    if (!d->view) ViewController::loadView();
    d->loading = false;
    if (d->view) d->view->setProperty(kNextResponderProperty, QVariant::fromValue(QPointer<QObject>(this)));
    didCreateView();
    viewDidLoad();
    // Read again from the field, because didCreateView() or viewDidLoad() may have replaced the
    // view through setView().
    if (QWidget *v = d->view) {
      QPointer<ViewController> self(this);
      v->installEventFilter(new ResizeWatcher(v, [self] {
        if (self) self->layoutView();
      }));
      // The first layout is an explicit call: the watcher was installed after the view got its
      // size, so it saw none of the earlier resizes.
      layoutView();
    }
  }
  return d->view;
}

bool ViewController::isViewLoaded() const { return !d->view.isNull(); }
void ViewController::loadViewIfNeeded() { view(); }

void ViewController::loadView() {
  auto *w = new QWidget;
  w->resize(Screen::size().toSize());
  setView(w);
}

// Deletes the former root, so pointers to it or to its child widgets are invalid afterwards.
// Passing the present root again changes nothing.
void ViewController::setView(QWidget *view) {
  if (view == d->view) return;
  delete d->view.data();
  d->view = view;
}

void ViewController::didCreateView() {}
void ViewController::viewDidLoad() {}
void ViewController::viewWillAppear(bool) {}
void ViewController::viewDidAppear(bool) {}
void ViewController::viewWillDisappear(bool) {}
void ViewController::viewDidDisappear(bool) {}
void ViewController::layoutView() {
  if (!d->view) return;
  viewDidLayoutSubviews();
}

// Nothing to place by default: a page with parts of its own places them
// in its override, from its view's size.
void ViewController::viewDidLayoutSubviews() {}

QString ViewController::title() const { return d->title; }
void ViewController::setTitle(const QString &title) {
  d->title = title;
  navigationItem()->setTitle(title);
}

NavigationItem *ViewController::navigationItem() {
  if (!d->navItem) {
    d->navItem = new NavigationItem(this);
    d->navItem->setTitle(d->title);
  }
  return d->navItem;
}

TabBarItem *ViewController::tabBarItem() {
  // Built with the title as it stands now; setTitle() passes later changes to the navigation item
  // alone.
  if (!d->tabItem) d->tabItem = new TabBarItem(d->title, QIcon(), 0, this);
  return d->tabItem;
}

void ViewController::setTabBarItem(TabBarItem *item) {
  if (item && !item->parent()) item->setParent(this);
  d->tabItem = item;
  if (auto *tab = tabBarController()) tab->refreshTabBar();
}

int ViewController::edgesForExtendedLayout() const { return d->edges; }
void ViewController::setEdgesForExtendedLayout(int edges) { d->edges = edges; }
bool ViewController::hidesBottomBarWhenPushed() const { return d->hidesBottomBar; }
void ViewController::setHidesBottomBarWhenPushed(bool hides) { d->hidesBottomBar = hides; }

ViewController *ViewController::parentViewController() const { return d->parentVC; }

QList<ViewController *> ViewController::childViewControllers() const {
  QList<ViewController *> out;
  for (const auto &c : d->children)
    if (c) out.append(c);
  return out;
}

NavigationController *ViewController::navigationController() const {
  // Starts at the parent, so a navigation controller asking this gets one that encloses it, not
  // itself.
  for (ViewController *p = d->parentVC; p; p = p->d->parentVC)
    if (auto *nav = qobject_cast<NavigationController *>(p)) return nav;
  return nullptr;
}

TabBarController *ViewController::tabBarController() const {
  for (ViewController *p = d->parentVC; p; p = p->d->parentVC)
    if (auto *tab = qobject_cast<TabBarController *>(p)) return tab;
  return nullptr;
}

// Links the two controllers and nothing more: QObject ownership and the views are left to the
// caller, as adoptChild() shows. A child held by another container leaves that one first, so it is
// listed in one place at a time.
void ViewController::addChildViewController(ViewController *child) {
  if (!child || child == this || child->d->parentVC == this) return;
  if (child->d->parentVC) child->d->parentVC->removeChildViewController(child);
  child->d->parentVC = this;
  d->children.append(child);
}

void ViewController::removeChildViewController(ViewController *child) {
  if (!child || child->d->parentVC != this) return;
  d->children.removeAll(child);
  child->d->parentVC = nullptr;
}

QList<ViewController *> ViewController::visibleChildren() const { return {}; }

// ---- presentation ----

bool ViewController::presentViewController(ViewController *vc, bool animated, std::function<void()> completion) {
  // A controller hangs from one place at a time, either a presenter or a container, so one that
  // has either is refused before it can take a turn.
  if (!vc || vc == this || vc->d->presenting || vc->d->parentVC) {
    Log::line(QStringLiteral("present ignored: no controller, or one that is shown already"));
    return false;
  }
  if (vc->waitsItsTurn()) {
    // A repeated request for one already waiting reports success, and the new completion is not
    // kept.
    if (AlertTurns::isWaiting(vc)) return true;
    // Told after what is shown now (another alert anywhere, or what this
    // presents), never dropped for it. Owned while it waits, it goes with
    // this controller.
    const bool owned = !vc->parent();
    if (owned) vc->setParent(this);
    QPointer<ViewController> self(this);
    QPointer<ViewController> alert(vc);
    AlertTurns::Turn turn;
    turn.owner = vc;
    turn.show = [self, alert, animated, owned, completion = std::move(completion)]() -> QObject * {
      if (!self || !alert) return nullptr;
      // It presents as a controller without a parent would: owned again.
      if (owned && alert->parent() == self) alert->setParent(nullptr);
      self->presentNow(alert, animated, completion);
      return alert;
    };
    // Also true once the presenter is gone: show then returns null, instead of the turn waiting on
    // a controller that no longer exists.
    turn.ready = [self] { return !self || !self->d->presented; };
    AlertTurns::take(std::move(turn));
    // True means accepted: the alert may still be waiting, and its completion runs when it shows.
    return true;
  }
  if (d->presented) {
    Log::line(QStringLiteral("present ignored: one is already presented"));
    return false;
  }
  presentNow(vc, animated, std::move(completion));
  return true;
}

void ViewController::presentNow(ViewController *vc, bool animated, const std::function<void()> &completion) {
  Window *w = windowOf(outermost(this));
  d->presented = vc;
  // Destroyed without a dismissal, it lets what waited on it show.
  connect(vc, &QObject::destroyed, this, [this] {
    // Queued, so next() runs from the event loop once the destructor has finished, not in the
    // middle of it. With this as the receiver, the call is dropped if the presenter is destroyed
    // first.
    QMetaObject::invokeMethod(this, [] { AlertTurns::next(); }, Qt::QueuedConnection);
  });
  vc->d->presenting = this;
  // Has to be read before the setParent() below, after which an owned and an unowned controller
  // could no longer be told apart.
  d->ownsPresented = !vc->parent();
  if (d->ownsPresented) vc->setParent(this);

  const bool covers = vc->d->style == PresentationStyle::FullScreen;
  ViewController *ctx = outermost(this);
  // The outermost container gets the calls and forwards them: for a page in a navigation
  // controller inside a tab controller, that is the tab controller. An OverFullScreen presentation
  // leaves the presenter appearing.
  d->hidPresenter = covers && ctx->isAppearing();
  // Both sides get their will calls before the window changes and their did calls after it, the
  // leaving side first each time.
  if (d->hidPresenter) ctx->beginAppearanceTransition(false, animated);
  vc->beginAppearanceTransition(true, animated);
  QWidget *v = vc->view();
  if (covers && !v->autoFillBackground()) {
    // A full-screen page hides what lies beneath it.
    v->setAutoFillBackground(true);
    QPalette pal = v->palette();
    pal.setColor(QPalette::Window, Qt::white);
    v->setPalette(pal);
  }
  // An alert stays above what comes after it, popups included.
  const bool alert = vc->waitsItsTurn();
  if (w) w->addFullScreenView(v, alert ? Window::Level::Alert : Window::Level::Normal);
  if (alert) AlertTurns::shown(vc, v);
  if (d->hidPresenter) ctx->endAppearanceTransition();
  vc->endAppearanceTransition();
  if (completion) completion();
}

bool ViewController::waitsItsTurn() const { return false; }

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  // What this controller presents goes before the controller itself. If A presents B and B
  // presents C, a call on B closes C and leaves B up, while a call on A closes C without animation
  // and then B.
  ViewController *host = d->presented ? this : presentingViewController();
  if (!host || !host->d->presented) return;
  ViewController *p = host->d->presented;
  if (p->d->presented) p->dismissViewController(false);

  ViewController *ctx = outermost(host);
  const bool reappear = host->d->hidPresenter;
  p->beginAppearanceTransition(false, animated);
  if (reappear) ctx->beginAppearanceTransition(true, animated);
  if (QWidget *v = p->d->view) {
    // removeFullScreenView() only drops the window's record of the view, so hiding and detaching
    // happen here. Once detached, the widget is no longer deleted with the window, and the
    // controller can show it again.
    if (auto *w = qobject_cast<Window *>(v->window())) w->removeFullScreenView(v);
    v->hide();
    v->setParent(nullptr);
  }
  p->endAppearanceTransition();
  if (reappear) ctx->endAppearanceTransition();

  // The links are cleared before the completion is handed on, because presentViewController()
  // refuses an ordinary controller while one is still presented.
  host->d->presented = nullptr;
  host->d->hidPresenter = false;
  p->d->presenting = nullptr;
  if (host->d->ownsPresented) {
    p->setParent(nullptr);
    // Deferred because this may be p itself, and p is still used below.
    p->deleteLater();
  }
  host->d->ownsPresented = false;
  // What the completion presented comes first; then what waited.
  AlertTurns::closed(p, completion);
}

ViewController *ViewController::presentedViewController() const { return d->presented; }

ViewController *ViewController::presentingViewController() const {
  // Climbs through the containers, so a page inside a presented navigation controller finds the
  // controller that presented the navigation controller.
  for (const ViewController *p = this; p; p = p->d->parentVC)
    if (p->d->presenting) return p->d->presenting;
  return nullptr;
}

ViewController::PresentationStyle ViewController::modalPresentationStyle() const { return d->style; }
void ViewController::setModalPresentationStyle(PresentationStyle style) { d->style = style; }

// ---- appearance ----

bool ViewController::isAppearing() const { return d->appearing; }

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  // Asking for the state already reached does nothing. While a transition is still pending the
  // newest call wins: begin(true), begin(false), end() sends both will callbacks but only
  // viewDidDisappear().
  if (appearing == d->appearing && d->pending == 0) return;
  d->appearing = appearing;
  d->pending = appearing ? 1 : 2;
  d->pendingAnimated = animated;
  if (appearing) {
    // Loads first, so viewDidLoad() comes before the first viewWillAppear().
    loadViewIfNeeded();
    viewWillAppear(animated);
  } else {
    viewWillDisappear(animated);
  }
  for (ViewController *c : visibleChildren()) c->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
  const int p = d->pending;
  if (p == 0) return;
  // Cleared before the callback, so a transition begun inside viewDidAppear() or
  // viewDidDisappear() is not wiped out afterwards.
  d->pending = 0;
  if (p == 1)
    viewDidAppear(d->pendingAnimated);
  else
    viewDidDisappear(d->pendingAnimated);
  // Asks for the visible children anew; one that had no begin has nothing pending and returns at
  // once.
  for (ViewController *c : visibleChildren()) c->endAppearanceTransition();
}

// ---- hints and HUDs ----

namespace {
// The text hint: on the app window whatever controller asks, touches pass
// through, removed 2 seconds after it shows. Under an alert it waits its
// turn and shows as the alert closes.
OverlayHud *putUpHint(const QString &text, float extraOffset) {
  Window *w = Window::alertWindow();
  if (!w) return nullptr;
  OverlayHud *hud = OverlayHud::showOn(w, true);
  hud->setUserInteractionEnabled(false);
  hud->setMode(OverlayHud::Mode::Text);
  hud->setCaption(text);
  hud->setEdgeMargin(10.0f);
  // 200 points below the middle on a 320-point screen, scaled with the
  // window's width and grown within its height, so it stays in the window.
  hud->setVerticalOffset(static_cast<float>(200.0 * Screen::scaledFor(w->width())) + extraOffset);
  hud->setRemoveOnHide(true);
  hud->hideAfter(2.0, true);
  return hud;
}

void takeHintTurn(const QString &text, float extraOffset) {
  // Unlike an alert's turn, this one names no owner and sets no ready test, since a hint has no
  // presenter that must be free.
  AlertTurns::Turn turn;
  turn.kind = AlertTurns::Kind::Hint;
  // A hint waiting for a window that goes is dropped with it.
  turn.place = Window::alertWindow();
  turn.show = [text, extraOffset]() -> QObject * { return putUpHint(text, extraOffset); };
  AlertTurns::take(std::move(turn));
}
}  // namespace

void ViewController::showHint(const QString &text) { takeHintTurn(text, 0.0f); }

// The extra offset is added after scaling: at a scale of 1, a yOffset of 20 puts the hint 220
// below the middle.
void ViewController::showHint(const QString &text, float yOffset) { takeHintTurn(text, yOffset); }

void ViewController::showHudInView(QWidget *view, const QString &hint) {
  OverlayHud *hud = OverlayHud::create(view);
  if (!hud) return;
  hud->setCaption(hint);
  hud->present(true);
  d->hud = hud;
}

void ViewController::hideHud() {
  // The QPointer is null once the HUD has been destroyed, so hiding late or twice does no harm.
  if (d->hud) d->hud->hideOverlay(true);
}

OverlayHud *ViewController::HUD() const { return d->hud; }
void ViewController::setHUD(OverlayHud *hud) { d->hud = hud; }

// ---- the shown controller ----

ViewController *ViewController::currentViewController() {
  Window *w = Window::keyWindow();
  return findBestViewController(w ? w->rootViewController() : nullptr);
}

ViewController *ViewController::findBestViewController(ViewController *vc) {
  // Bounded walk: a presentation chain cannot be longer than the number of
  // live controllers, so this never spins on a broken link.
  for (int guard = 0; vc && guard < 10000; ++guard) {
    // Tested before the container types, because a presented controller covers whatever the
    // container shows. With nothing presented, a tab controller leads to its selected navigation
    // controller, then to the top page, then to whatever that page presents.
    if (ViewController *p = vc->presentedViewController()) {
      vc = p;
    } else if (auto *split = qobject_cast<SplitViewController *>(vc)) {
      const auto kids = split->viewControllers();
      // An empty container is itself the answer, so the result is null only when the walk began
      // with null.
      if (kids.isEmpty()) return vc;
      vc = kids.last();
    } else if (auto *nav = qobject_cast<NavigationController *>(vc)) {
      ViewController *top = nav->topViewController();
      if (!top) return vc;
      vc = top;
    } else if (auto *tab = qobject_cast<TabBarController *>(vc)) {
      ViewController *sel = tab->selectedViewController();
      if (!sel) return vc;
      vc = sel;
    } else {
      return vc;
    }
  }
  return vc;
}

}  // namespace ui
