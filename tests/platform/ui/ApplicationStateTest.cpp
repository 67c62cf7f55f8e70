// The application state and its did-become-active notification.
#include <gtest/gtest.h>

#include "Application.h"
#include "NotificationCenter.h"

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
