#include "Application.h"

#include "NotificationCenter.h"
#include "Window.h"

namespace ui {

Application::Application() = default;

Application::State Application::stateOfWindow(const Window *window) {
  return window && window->isVisible() && !window->isMinimized() ? State::Active : State::Background;
}

void Application::windowVisibilityChanged(const Window *window) {
  // Other windows (a second top-level, a test's) and windows laid inside the
  // app window (pop-ups, which take the key while they show) leave the app's
  // state alone.
  if (!window || !window->isWindow() || window != appWindow()) return;
  setApplicationState(stateOfWindow(window));
}

void Application::setApplicationState(State state) {
  if (state == state_) return;
  const State was = state_;
  state_ = state;
  if (delegate_) delegate_->applicationStateDidChange(was, state);
  if (state == State::Active)
    NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kDidBecomeActiveNotification));
}

Application::~Application() = default;

Application &Application::shared() {
  static Application app;
  return app;
}

Window *Application::keyWindow() const { return Window::keyWindow(); }

Window *Application::appWindow() const {
  if (delegate_) {
    if (Window *w = delegate_->window()) return w;
  }
  return keyWindow();
}

void Application::setApplicationIconBadgeNumber(int number) {
  // The phone keeps no negative badge.
  badge_ = number < 0 ? 0 : number;
}

void Application::setStatusBarStyle(StatusBarStyle style, bool) { style_ = style; }
void Application::setStatusBarHidden(bool hidden, bool) { statusBarHidden_ = hidden; }

}  // namespace ui
