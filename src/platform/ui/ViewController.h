#pragma once
// A screen controller in the phone's shape: a QObject that owns a lazily
// loaded root widget, gets appearance callbacks from its container, and can
// present other controllers modally over the window.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace ui {

class NavigationController;
class NavigationItem;
class OverlayHud;
class TabBarController;
class TabBarItem;
class Window;

class ViewController : public QObject {
  Q_OBJECT
 public:
  enum RectEdge { EdgeNone = 0, EdgeTop = 1, EdgeBottom = 4, EdgeAll = 15 };
  enum class PresentationStyle { FullScreen, OverFullScreen };

  explicit ViewController(QObject *parent = nullptr);
  ~ViewController() override;

  // The root widget; the first call runs loadView() and then viewDidLoad().
  QWidget *view();
  bool isViewLoaded() const;
  void loadViewIfNeeded();

  virtual void loadView();
  virtual void viewDidLoad();
  virtual void viewWillAppear(bool animated);
  virtual void viewDidAppear(bool animated);
  virtual void viewWillDisappear(bool animated);
  virtual void viewDidDisappear(bool animated);
  // Places the page's parts from its view's current size (never from
  // ui::Screen): called once after viewDidLoad() and on every resize of the
  // view. A page under another gets its resize when it shows again. The
  // default places nothing: a page without an override has no parts that
  // depend on its size (none, or a Qt layout that follows the view).
  virtual void viewDidLayoutSubviews();

  QString title() const;
  void setTitle(const QString &title);
  NavigationItem *navigationItem();
  TabBarItem *tabBarItem();
  // Takes ownership of an item without a parent.
  void setTabBarItem(TabBarItem *item);

  // Edges under which the view extends below bars (default all).
  int edgesForExtendedLayout() const;
  void setEdgesForExtendedLayout(int edges);
  bool hidesBottomBarWhenPushed() const;
  void setHidesBottomBarWhenPushed(bool hides);

  ViewController *parentViewController() const;
  QList<ViewController *> childViewControllers() const;
  NavigationController *navigationController() const;
  TabBarController *tabBarController() const;

  // Presents vc over the window (a controller without a parent is owned
  // until dismissed); completion runs once it shows. While this presents
  // another, a vc that waits its turn (an alert: what the member is told)
  // is presented when that one is dismissed, in the order they came; any
  // other is refused, as is a null vc. False when refused. Such a vc also
  // waits while any alert is up (AlertTurns), and once shown holds the
  // window's alert level.
  bool presentViewController(ViewController *vc, bool animated, std::function<void()> completion = {});
  // Dismisses what this controller presents, or this controller itself
  // when it (or a container holding it) was presented.
  void dismissViewController(bool animated, std::function<void()> completion = {});
  ViewController *presentedViewController() const;
  ViewController *presentingViewController() const;
  PresentationStyle modalPresentationStyle() const;
  void setModalPresentationStyle(PresentationStyle style);

  // Appearance as seen by the member: true between viewWillAppear and
  // viewWillDisappear.
  bool isAppearing() const;
  // Containers and windows drive appearance through these; they forward to
  // the visible children.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();

  // Text hint on the app window for 2 seconds; touches pass through it.
  // While an alert is up it waits its turn (AlertTurns).
  void showHint(const QString &text);
  void showHint(const QString &text, float yOffset);
  // Spinner HUD kept by this controller until hideHud().
  void showHudInView(QWidget *view, const QString &hint);
  void hideHud();
  OverlayHud *HUD() const;
  void setHUD(OverlayHud *hud);

  // The controller the member is looking at, from the key window's root.
  static ViewController *currentViewController();
  static ViewController *findBestViewController(ViewController *vc);

 protected:
  // Replaces the root widget (for loadView overrides); takes ownership.
  void setView(QWidget *view);
  void addChildViewController(ViewController *child);
  void removeChildViewController(ViewController *child);
  // Children that appear and disappear together with this controller.
  virtual QList<ViewController *> visibleChildren() const;
  // Called when the view was just created, before viewDidLoad().
  virtual void didCreateView();
  // True for a controller that, presented while its presenter shows another,
  // waits for that one to go rather than being refused (default false).
  virtual bool waitsItsTurn() const;

  // ---- for containers (navigation, tab and split controllers) ----
  // The controllers of a guarded list that still exist.
  static QList<ViewController *> liveControllers(const QList<QPointer<ViewController>> &list);
  // vc alone, or nothing when it is null.
  static QList<ViewController *> listOf(ViewController *vc);
  // The controllers of vcs that may join this container: each once, none
  // that another container holds.
  QList<ViewController *> acceptableChildren(const QList<ViewController *> &vcs) const;
  // Makes child ours; a child without a QObject parent becomes owned.
  void adoptChild(ViewController *child);
  // A child that left: its view leaves ours now, and an owned child is
  // deleted at the next turn of the event loop.
  void releaseChild(ViewController *child);
  // Runs change; when the shown child goes from `from` to `to` while this
  // controller is on screen, the two get their appearance calls around it.
  void switchShownChild(ViewController *from, ViewController *to, bool animated, const std::function<void()> &change);
  // The root of a container: a screen-sized widget holding bar.
  void loadContainerView(QWidget *bar);

 private:
  void layoutView();
  // Presents vc over the window now (the checks made).
  void presentNow(ViewController *vc, bool animated, const std::function<void()> &completion);

  struct Impl;
  std::unique_ptr<Impl> d;
  friend class NavigationController;
  friend class TabBarController;
  friend class SplitViewController;
};

}  // namespace ui
