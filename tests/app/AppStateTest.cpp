// Qt's application state drives the phone's life-cycle calls: resigning and
// becoming active pause and resume the map; leaving the background clears
// the icon badge.
#include <QGuiApplication>

#include "AppFixture.h"
#include "MapTileLoader.h"

using AppStateTest = AppFixture;

TEST_F(AppStateTest, ApplicationStateChangesReachTheMapAndTheBadge) {
  struct Step {
    Qt::ApplicationState to;
    bool mapPaused;
    bool badgeCleared;  // only a return from the background clears it
  };
  const Step steps[] = {
      {Qt::ApplicationActive, false, false},    {Qt::ApplicationInactive, true, false},
      {Qt::ApplicationActive, false, false},    {Qt::ApplicationHidden, true, false},
      {Qt::ApplicationSuspended, true, false},  {Qt::ApplicationActive, false, true},
      {Qt::ApplicationSuspended, true, false},  {Qt::ApplicationInactive, true, true},
      {Qt::ApplicationActive, false, false},
  };
  launch();
  MapTileLoader &tiles = MapTileLoader::shared();
  int index = 0;
  for (const Step &s : steps) {
    SCOPED_TRACE(index++);
    ui::Application::shared().setApplicationIconBadgeNumber(4);
    emit qGuiApp->applicationStateChanged(s.to);
    EXPECT_EQ(tiles.isPaused(), s.mapPaused);
    EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), s.badgeCleared ? 0 : 4);
  }
  tiles.setPaused(false);
}
