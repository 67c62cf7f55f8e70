#pragma once
// A phone window with a page in a navigation stack, the virtual clock, a
// temporary picture library and the app's pictures on the image path.
#include "../../platform/device/AlbumFolder.h"
#include "../../platform/ui/UiFixture.h"
#include "Application.h"
#include "ImageNamed.h"
#include "LoginManager.h"
#include "MultiImagePicker.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "TestImages.h"

class MediaFixture : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    TestImages::useSourceImages();
    ui::Image::clearCache();
    ui::Application::shared().setStatusBarHidden(false);
    LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
    MultiImagePicker::setDefaultAlbumFolder(lib.path());
  }
  void TearDown() override {
    MultiImagePicker::setDefaultAlbumFolder(QString());
    UiFixture::TearDown();
  }
  // Captions of the hints on the window now.
  QStringList hints() {
    QStringList out;
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get()))
      if (hud->isVisible()) out << hud->caption();
    return out;
  }
  void fillAlbum(int count) {
    for (int i = 0; i < count; ++i) lib.addPicture(QString("photo%1.png").arg(i, 2, 10, QChar('0')), i);
  }

  AlbumFolder lib;
};
