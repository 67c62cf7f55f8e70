// The shell's pages follow the window: the hub's tab page, 特色专区, the
// camera with its sample picture, the album picker, the picture preview over
// a page, the map address picker and the call pages, outgoing, ringing,
// connected, voice and video.
#include <QTemporaryDir>

#include "../platform/device/AlbumFolder.h"
#include "CallOpener.h"
#include "CallViewController.h"
#include "CameraPicker.h"
#include "FaceRecognitionViewController.h"
#include "FindAndNewViewController.h"
#include "ImCallService.h"
#include "LoginManager.h"
#include "MultiImagePicker.h"
#include "PageSweepFixture.h"
#include "Preferences.h"
#include "SelectedMyAddressViewController.h"
#include "ShowShowShow.h"

namespace {

class ShellPagesFitTest : public PageSweepFixture {
 protected:
  void SetUp() override {
    PageSweepFixture::SetUp();
    // As scripts/run sets APP_CAMERA_PICTURE.
    CameraPicker::setPictureSource(TestSupport::sourceRoot() + "/resources/samples/camera-sample.png");
    for (int i = 0; i < 7; ++i) album.addPicture(QStringLiteral("photo%1.png").arg(i), i);
    MultiImagePicker::setDefaultAlbumFolder(album.path());
    signIn();
  }
  void TearDown() override {
    MultiImagePicker::setDefaultAlbumFolder(QString());
    CameraPicker::setPictureSource(QString());
    PageSweepFixture::TearDown();
  }
  FindAndNewViewController *hubPage() { return qobject_cast<FindAndNewViewController *>(hub()); }
  FaceRecognitionViewController *faceSearch() {
    hubPage()->otherButtonPressedWithTitle(QStringLiteral("人脸识别"));
    return qobject_cast<FaceRecognitionViewController *>(pushedOnHub());
  }
  // A call page as its openers present it, over the full screen; `connected`
  // answers it too. The call is one the service does not know, so that no
  // answer of the stand-in's ends it while the sweep runs.
  Open call(int kind, bool incoming, bool connected) {
    return [this, kind, incoming, connected]() -> ui::ViewController * {
      ImCallSession session;
      session.callId = QStringLiteral("sweep-call-%1").arg(++calls);
      session.peer = QStringLiteral("1002417");
      session.callKind = kind;
      session.callPhase = incoming ? ImCallStatus::Ringing : ImCallStatus::Connecting;
      session.isCaller = !incoming;
      CallViewController *page = nullptr;
      if (incoming) {
        page = CallOpener::takeIncomingCall(session, hub(), true, true);
      } else {
        page = CallViewController::initWithSession(session, false);
        LoginManager::sharedManager()->setIsShow(true);
        page->setModalPresentationStyle(ui::ViewController::PresentationStyle::OverFullScreen);
        hub()->presentViewController(page, false);
      }
      settle();
      if (page && connected) {
        ImCallSession accepted = page->callSession();
        accepted.callPhase = ImCallStatus::Accepted;
        page->onCallStateChanged(accepted, 0, ImError());
        settle();
      }
      return page;
    };
  }
  void closeCall(ui::ViewController *page) {
    if (auto *c = qobject_cast<CallViewController *>(page)) {
      c->dismissViewController(false);
    }
    LoginManager::sharedManager()->setIsShow(false);
    Preferences::standard().setBool(QStringLiteral("isShowPicker"), false);
    backToHub();
  }

  AlbumFolder album;
  int calls = 0;
};

TEST_F(ShellPagesFitTest, HubAndZones) {
  sweep("hub", [this] {
    delegate->tabBarVC()->tapTab(AppDelegate::FindTab);
    settle();
    return hub();
  });
  sweep("zones", [this] {
    hubPage()->zoneButtonPressed();
    return pushedOnHub();
  });
}

TEST_F(ShellPagesFitTest, CameraAlbumAndPreview) {
  sweep("camera", [this]() -> ui::ViewController * {
    FaceRecognitionViewController *page = faceSearch();
    if (!page) return nullptr;
    page->pickImageFromCamera();
    settle();
    return page->presentedViewController();
  });
  sweep("album", [this]() -> ui::ViewController * {
    FaceRecognitionViewController *page = faceSearch();
    if (!page) return nullptr;
    page->pickImageFromAlbum();
    settle();
    auto *nav = qobject_cast<ui::NavigationController *>(page->presentedViewController());
    return nav ? nav->topViewController() : nullptr;
  });
  sweep("album-grid", [this]() -> ui::ViewController * {
    FaceRecognitionViewController *page = faceSearch();
    if (!page) return nullptr;
    page->pickImageFromAlbum();
    settle();
    auto *nav = qobject_cast<ui::NavigationController *>(page->presentedViewController());
    auto *picker = nav ? qobject_cast<MultiImagePicker *>(nav->topViewController()) : nullptr;
    if (!picker) return nullptr;
    picker->openAlbum(0);
    settle();
    return nav->topViewController();
  });
  // The preview lies over the page that shows it.
  sweep("picture-preview", [this]() -> ui::ViewController * {
    FaceRecognitionViewController *page = faceSearch();
    if (!page) return nullptr;
    const QImage picture(TestSupport::sourceRoot() + "/resources/samples/camera-sample.png");
    ShowShowShow::initWithImages({QVariant(picture), QVariant(picture)})->showOver(page->view(), nullptr, true);
    settle();
    return page;
  });
}

TEST_F(ShellPagesFitTest, MapAddressPicker) {
  // The map joins the page with the first location fix, which nothing gives here.
  sweep(
      "map-address",
      [this] {
        hubNav()->pushViewController(new SelectedMyAddressViewController, false);
        return pushedOnHub();
      },
      {}, {.barsOnly = true});
}

TEST_F(ShellPagesFitTest, CallPages) {
  const Close close = [this](ui::ViewController *page) { closeCall(page); };
  sweep("call-voice-outgoing", call(ImCallType::Voice, false, false), close);
  sweep("call-voice-ringing", call(ImCallType::Voice, true, false), close);
  sweep("call-voice-connected", call(ImCallType::Voice, true, true), close);
  sweep("call-video-outgoing", call(ImCallType::Video, false, false), close);
  sweep("call-video-ringing", call(ImCallType::Video, true, false), close);
}

// The ringing page's answer and reject buttons sit in the two halves of the
// page at every width, and within the window at the smallest size.
TEST_F(ShellPagesFitTest, RingingPageKeepsItsButtonsInTheHalvesOfThePage) {
  resizeTo(kPhone);
  QPointer<CallViewController> page = qobject_cast<CallViewController *>(call(ImCallType::Voice, true, false)());
  ASSERT_TRUE(page);
  for (const QSize size : {kLarge, kSmall, kPhone}) {
    resizeTo(size);
    const QRect answer(page->answerButton()->mapTo(page->view(), QPoint(0, 0)), page->answerButton()->size());
    const QRect reject(page->rejectButton()->mapTo(page->view(), QPoint(0, 0)), page->rejectButton()->size());
    EXPECT_NEAR(reject.left() + reject.width() / 2, size.width() / 4, 1) << sizeName(size);
    EXPECT_NEAR(answer.left() + answer.width() / 2, size.width() * 3 / 4, 1) << sizeName(size);
    EXPECT_LE(answer.bottom(), size.height() - 1) << sizeName(size);
  }
  closeCall(page);
}

}  // namespace
