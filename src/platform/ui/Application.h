#pragma once
// The app object: its delegate (which owns the app window), the key
// window, the icon badge and the status bar look.
#include <QList>
#include <QString>
#include <memory>

#include "LocalNotification.h"

namespace ui {

class Window;

class ApplicationDelegate;

class Application {
 public:
  enum class StatusBarStyle { Default, LightContent };
  enum class State { Active, Inactive, Background };
  // Posted on the default notification centre each time the app becomes active.
  static inline const char kDidBecomeActiveNotification[] = "UIApplicationDidBecomeActiveNotification";

  static Application &shared();
  // The system version the screens branch on; every phone served runs 7 or later.
  static double systemVersion() { return 9.0; }

  ApplicationDelegate *delegate() const { return delegate_; }
  void setDelegate(ApplicationDelegate *delegate) { delegate_ = delegate; }
  Window *keyWindow() const;
  // The delegate's window, or the key window while the delegate has none.
  Window *appWindow() const;

  int applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(int number);
  StatusBarStyle statusBarStyle() const { return style_; }
  void setStatusBarStyle(StatusBarStyle style, bool animated = false);
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden, bool animated = false);

  // As a phone's: Active while the app window is shown and not minimized,
  // Background while it is minimized or hidden. Keyboard focus plays no part
  // (a desktop window without focus is still on screen). Tests set it directly.
  State applicationState() const { return state_; }
  // A change tells the delegate; a change to Active posts kDidBecomeActiveNotification.
  void setApplicationState(State state);
  // The app window was shown, hidden, minimized or restored, or a window became key.
  void windowVisibilityChanged(const Window *window);
  // The state the app window's visibility gives.
  static State stateOfWindow(const Window *window);

  // Local notifications. One whose fire date has come shows at once, a later
  // one when the clock reaches it. Shown means: on the desktop's
  // notification area where one exists, and always in the delivered record.
  void scheduleLocalNotification(const LocalNotification &notification);
  void presentLocalNotificationNow(const LocalNotification &notification);
  // Those waiting for their fire date, in the order scheduled.
  QList<LocalNotification> scheduledLocalNotifications() const;
  void cancelAllLocalNotifications();
  // Every notification shown since the last clear, oldest first.
  QList<DeliveredLocalNotification> deliveredLocalNotifications() const;
  void clearDeliveredLocalNotifications();

 private:
  Application();
  ~Application();
  struct Notifications;
  std::unique_ptr<Notifications> notifications_;
  ApplicationDelegate *delegate_ = nullptr;
  int badge_ = 0;
  StatusBarStyle style_ = StatusBarStyle::Default;
  bool statusBarHidden_ = false;
  State state_ = State::Active;
};

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual Window *window() const { return nullptr; }
  // Each change of the application state, before the notification goes out.
  virtual void applicationStateDidChange(Application::State was, Application::State now) {
    (void)was;
    (void)now;
  }
};

}  // namespace ui
