#include "Application.h"

#include "Window.h"

namespace ui {

Application::Application() = default;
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
