// The application state and its did-become-active notification.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <functional>

#include "Application.h"
#include "NotificationCenter.h"
#include "Window.h"

TEST(ApplicationStateTest, BecomingActivePostsOnce) {
  ui::Application &app = ui::Application::shared();
  QObject owner;
  int posts = 0;
  NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(ui::Application::kDidBecomeActiveNotification),
                                                  [&](const Notification &) { ++posts; });
  app.setApplicationState(ui::Application::State::Background);
  EXPECT_EQ(app.applicationState(), ui::Application::State::Background);
  EXPECT_EQ(posts, 0);
  app.setApplicationState(ui::Application::State::Inactive);
  EXPECT_EQ(posts, 0);
  app.setApplicationState(ui::Application::State::Active);
  app.setApplicationState(ui::Application::State::Active);
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(app.applicationState(), ui::Application::State::Active);
  NotificationCenter::defaultCenter().removeObserver(&owner);
}

// A phone's states on a desktop: the key window shown is active whether or
// not it has the keyboard focus; minimized or hidden is the background.
// Another window leaves the state alone.
TEST(ApplicationStateTest, FollowsTheAppWindowShownMinimizedOrHiddenNotTheFocus) {
  ui::Application &app = ui::Application::shared();
  ui::Window window;
  window.makeKeyAndVisible();
  EXPECT_EQ(app.applicationState(), ui::Application::State::Active);
  // The desktop gives the focus to another program.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_EQ(app.applicationState(), ui::Application::State::Active);
  struct Step {
    const char *name;
    std::function<void()> act;
    ui::Application::State state;
  } steps[] = {
      {"minimized", [&] { window.showMinimized(); }, ui::Application::State::Background},
      {"restored", [&] { window.showNormal(); }, ui::Application::State::Active},
      {"hidden", [&] { window.hide(); }, ui::Application::State::Background},
      {"shown", [&] { window.show(); }, ui::Application::State::Active},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.applicationState(), s.state);
  }
  ui::Window other;
  other.show();
  other.hide();
  EXPECT_EQ(app.applicationState(), ui::Application::State::Active);
}
