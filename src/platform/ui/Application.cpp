#include "Application.h"

#include <QGuiApplication>

#include "NotificationCenter.h"
#include "Window.h"

namespace ui {

namespace {
Application::State applicationStateFromQt(Qt::ApplicationState s) {
  switch (s) {
    case Qt::ApplicationActive:
      return Application::State::Active;
    case Qt::ApplicationSuspended:
    case Qt::ApplicationHidden:
      return Application::State::Background;
    default:
      return Application::State::Inactive;
  }
}
}  // namespace

Application::Application() {
  // Desktop platforms without focus tracking (offscreen) report no state:
  // the app counts as active then.
  if (!qGuiApp) return;
  if (QGuiApplication::applicationState() != Qt::ApplicationInactive || qGuiApp->focusWindow())
    state_ = applicationStateFromQt(QGuiApplication::applicationState());
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp,
                   [](Qt::ApplicationState s) { shared().setApplicationState(applicationStateFromQt(s)); });
}

void Application::setApplicationState(State state) {
  if (state == state_) return;
  state_ = state;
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
