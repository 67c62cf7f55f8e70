#pragma once
// The shared phone window at 320 x 568 points, with the app's pictures
// reachable from the source tree and a reader for the hints on a window.
#include "ImageNamed.h"
#include "OverlayHud.h"
#include "TestImages.h"
#include "WindowFixture.h"

class PopupFixture : public WindowFixture {
 protected:
  PopupFixture() : WindowFixture(1000.0, {320, 568}) {}
  void SetUp() override {
    // The pictures are looked up by name; tests see the source tree's copies.
    TestImages::useSourceImages();
    ui::Image::clearCache();
    WindowFixture::SetUp();
  }
  void TearDown() override {
    WindowFixture::TearDown();
    ui::Image::clearCache();
  }
  static QStringList hintsOn(QWidget *view) {
    QStringList out;
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(view))
      if (hud->isShowing()) out << hud->caption();
    return out;
  }
  static QRect frameOf(QWidget *w) { return w->QWidget::geometry(); }
};
