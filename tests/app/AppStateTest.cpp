// The app's state drives the phone's life-cycle calls: resigning and
// becoming active pause and resume the map; leaving the background clears
// the icon badge. The state follows the app window (shown, minimized or
// hidden), not the keyboard focus.
#include <QGuiApplication>
#include <functional>

#include "AppFixture.h"
#include "Application.h"
#include "MapTileLoader.h"
#include "Window.h"

using AppStateTest = AppFixture;

TEST_F(AppStateTest, ApplicationStateChangesReachTheMapAndTheBadge) {
  using State = ui::Application::State;
  struct Step {
    State to;
    bool mapPaused;
    bool badgeCleared;  // only a return from the background clears it
  };
  const Step steps[] = {
      {State::Active, false, false},     {State::Inactive, true, false},  {State::Active, false, false},
      {State::Background, true, false},  {State::Active, false, true},    {State::Background, true, false},
      {State::Inactive, true, true},     {State::Active, false, false},
  };
  launch();
  MapTileLoader &tiles = MapTileLoader::shared();
  int index = 0;
  for (const Step &s : steps) {
    SCOPED_TRACE(index++);
    ui::Application::shared().setApplicationIconBadgeNumber(4);
    ui::Application::shared().setApplicationState(s.to);
    EXPECT_EQ(tiles.isPaused(), s.mapPaused);
    EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), s.badgeCleared ? 0 : 4);
  }
  tiles.setPaused(false);
}

TEST_F(AppStateTest, TheWindowMinimizedOrRestoredPausesAndResumesTheMapAndFocusDoesNot) {
  launch();
  ui::Window *window = delegate->window();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->isVisible());
  MapTileLoader &tiles = MapTileLoader::shared();
  struct Step {
    const char *name;
    std::function<void()> act;
    bool mapPaused;
    bool badgeCleared;
  } steps[] = {
      {"focus lost", [] { emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive); }, false, false},
      {"minimized", [&] { window->showMinimized(); }, true, false},
      {"restored", [&] { window->showNormal(); }, false, true},
      {"hidden", [&] { window->hide(); }, true, false},
      {"shown", [&] { window->show(); }, false, true},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    ui::Application::shared().setApplicationIconBadgeNumber(4);
    s.act();
    settle();
    EXPECT_EQ(tiles.isPaused(), s.mapPaused);
    EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), s.badgeCleared ? 0 : 4);
  }
  tiles.setPaused(false);
}
