#pragma once
// The app object: its delegate (which owns the app window), the key
// window, the icon badge and the status bar look.
#include <QString>

namespace ui {

class Window;

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual Window *window() const { return nullptr; }
};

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

  // Follows the system's application state (Qt's); tests set it directly.
  State applicationState() const { return state_; }
  // A change to Active posts kDidBecomeActiveNotification.
  void setApplicationState(State state);

 private:
  Application();
  ApplicationDelegate *delegate_ = nullptr;
  int badge_ = 0;
  StatusBarStyle style_ = StatusBarStyle::Default;
  bool statusBarHidden_ = false;
  State state_ = State::Active;
};

}  // namespace ui
