#pragma once
// A phone-sized top-level widget holding the root controller. Presented
// controllers and HUDs are child widgets laid over the whole window.
#include <QList>
#include <QPointer>
#include <QWidget>

namespace ui {

class ViewController;

class Window : public QWidget {
  Q_OBJECT
 public:
  explicit Window(QWidget *parent = nullptr);
  ~Window() override;

  ViewController *rootViewController() const;
  // Takes ownership of a controller without a parent.
  void setRootViewController(ViewController *vc);

  void makeKeyWindow();
  void makeKeyAndVisible();
  bool isKeyWindow() const;
  static Window *keyWindow();
  // Where alerts go: the app window, or the window a popup lies in; never
  // the popup itself, which may hide while it holds the key.
  static Window *alertWindow();
  // The windows alive, oldest first (the application's window list).
  static QList<Window *> windows();
  // True while w is a window whose destructor has not started: a window's
  // children are destroyed after it, and must not call back into it.
  static bool isLive(const QObject *w);

  // Alerts stay above pages presented after them, as they would in their own window.
  enum class Level { Normal, Alert };
  // Keeps a widget filling the window above the root (presented controllers).
  void addFullScreenView(QWidget *view, Level level = Level::Normal);
  void removeFullScreenView(QWidget *view);
  // Puts the alerts back above what was raised over them (a popup shown).
  void raiseAlerts();

 protected:
  void resizeEvent(QResizeEvent *event) override;
  // Shown, hidden, minimized and restored: the app's state follows them.
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void changeEvent(QEvent *event) override;

 private:
  void layoutViews();
  QPointer<ViewController> root_;
  struct Overlay {
    QPointer<QWidget> view;
    Level level;
  };
  QList<Overlay> overlays_;
};

}  // namespace ui
