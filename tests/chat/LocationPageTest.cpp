// The chat's location page and video player on real widgets: "发送" waits for
// the first address and hands latitude, longitude and address over in that
// order; each new position moves the one pin; view mode shows one pin in a
// 0.01-degree region; the player closes at the end and on "完成".
#include <QAbstractButton>
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "../platform/ui/UiFixture.h"
#include "Application.h"
#include "AudioDevices.h"
#include "LocationGeocoder.h"
#include "LocationManager.h"
#include "LocationViewController.h"
#include "MapView.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "OLDVideoPlayViewController.h"
#include "OverlayHud.h"
#include "Screenshots.h"
#include "ShownAlerts.h"
#include "TestSupport.h"
#include "TestVideos.h"

namespace {

using LocationStatus = LocationManager::AuthorizationStatus;

// Runs the location page and the video player in a real window. Static LocationManager calls play
// the device: services, permission and position. A position reaches the page, the geocoder turns
// it into an address, and that moves the pin, hides the indicator and enables the send item;
// settle() lets this chain of events run. The player tests write small films and wait in real time
// for the player to close. The simulated device is shared state, which TearDown gives back.
const GeoCoordinate kLocationWangfujing{39.9150, 116.4100};
// A second place with a name of its own, so that a move shows in the address as well as on the
// map.
const GeoCoordinate kLocationPudong{31.2397, 121.4998};
const GeoCoordinate kLocationOpenSea{-40.0, -30.0};  // far from every known place

struct LocationSent {
  double latitude, longitude;
  QString address;
};

// Keeps a list rather than the last value, so a location sent twice would show in its size.
struct LocationReceiver : LocationViewDelegate {
  std::vector<LocationSent> sent;
  void sendLocationLatitude(double latitude, double longitude, const QString &address) override {
    sent.push_back({latitude, longitude, address});
  }
};

// The first place name the device geocoder gives for a point.
QString locationPlaceNameAt(const GeoCoordinate &c) {
  LocationGeocoder geocoder;
  QString name;
  bool done = false;
  // The answer comes later and writes to the locals above, so the function has to wait before it
  // returns the name.
  geocoder.reverseGeocodeLocation(DeviceLocation{c.latitude, c.longitude, 10, 0},
                                  [&](const QList<Placemark> &places, int) {
                                    if (!places.isEmpty()) name = places.first().name;
                                    // Set for an empty answer too; otherwise a point without a
                                    // place would use up the whole wait.
                                    done = true;
                                  });
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(TestSupport::waitUntil([&] { return done; }, 2000)) << "the geocoder's answer";
  return name;
}

class LocationPageTest : public UiFixture {
 protected:
  void SetUp() override {
    // Comes first, since the window used below is made by the base fixture.
    UiFixture::SetUp();
    // The page under the location page: when it is on top again, the location page has closed.
    opener = new ui::ViewController;
    nav = new ui::NavigationController(opener);
    // The app's bar, so the page looks as it does there.
    nav->navigationBar()->setBarTintColor(QColor(12, 176, 50));
    nav->navigationBar()->setTitleTextColor(Qt::white);
    window->setRootViewController(nav);
  }
  void TearDown() override {
    // Alerts outlive the page that raised them, and the tests compare the whole list of messages,
    // so none may be left over.
    ShownAlerts::dismissAll();
    LocationManager::useDeviceSource();
    UiFixture::TearDown();
  }
  static void settle() {
    // Handling one event can post the next, as from position to address to button, so a single
    // pass might stop halfway. The virtual clock does not move here.
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
  }
  LocationViewController *openSendPage() {
    page = LocationViewController::initWithNibName();
    // Set before the push, so the receiver is in place from the page's first moment.
    page->setDelegate(&receiver);
    nav->pushViewController(page, false);
    settle();
    return page;
  }
  bool locating() const {
    ui::OverlayHud *hud = page->HUD();
    // The indicator object can exist without being shown, so its presence alone does not count as
    // locating.
    return hud && hud->isShowing() && hud->caption() == "定位中...";
  }
  ui::BarButtonItem *sendItem() const { return page->navigationItem()->rightBarButtonItem(); }
  // The bar's button that shows the send item.
  QPushButton *sendButton() const {
    // Finds the widget a member would press; hidden buttons with the same text are passed over.
    for (QPushButton *b : window->findChildren<QPushButton *>())
      if (b->text() == "发送" && b->isVisible()) return b;
    return nullptr;
  }
  // Item and button are checked together, so the state has to have reached the widget. Without a
  // send item, as in view mode, the answer is false.
  bool sendEnabled() const { return sendItem() && sendItem()->isEnabled() && sendButton() && sendButton()->isEnabled(); }
  void expectRegionAround(const GeoCoordinate &c) {
    const CoordinateRegion r = page->mapView()->region();
    EXPECT_NEAR(r.center.latitude, c.latitude, 1e-9);
    EXPECT_NEAR(r.center.longitude, c.longitude, 1e-9);
    // The whole 0.01 degrees are shown, and no more than the view's shape adds.
    EXPECT_GE(r.span.latitudeDelta, 0.01 - 1e-6);
    EXPECT_GE(r.span.longitudeDelta, 0.01 - 1e-6);
    // The map keeps its own shape, so one span may be larger than asked for; the smaller one must
    // still be 0.01, or the map would be zoomed out too far.
    EXPECT_NEAR(std::min(r.span.latitudeDelta, r.span.longitudeDelta), 0.01, 1e-4);
  }

  ui::ViewController *opener = nullptr;
  ui::NavigationController *nav = nullptr;
  // Set anew at each opening. Once the page has closed, the tests look at nav and the receiver and
  // no longer through this pointer.
  LocationViewController *page = nullptr;
  LocationReceiver receiver;
};

TEST_F(LocationPageTest, SendWaitsForTheFirstAddressThenSendsLatitudeLongitudeAddress) {
  // Permission starts undecided, so that opening the page has to ask for it; the status read
  // further down shows the outcome.
  LocationManager::simulateDevice(true, LocationStatus::NotDetermined);
  openSendPage();
  EXPECT_EQ(page->title(), "位置信息");
  ASSERT_NE(sendButton(), nullptr);
  ASSERT_NE(page->locationManager(), nullptr);
  EXPECT_EQ(page->locationManager()->distanceFilter(), 100);
  EXPECT_EQ(LocationManager::authorizationStatus(), LocationStatus::AuthorizedWhenInUse);  // asked when in use
  EXPECT_TRUE(page->mapView()->showsUserLocation());
  EXPECT_TRUE(locating());
  EXPECT_FALSE(sendEnabled());
  EXPECT_EQ(page->annotation(), nullptr);
  clickOn(sendButton());  // disabled: nothing happens
  EXPECT_TRUE(receiver.sent.empty());

  LocationManager::simulatePosition(kLocationWangfujing.latitude, kLocationWangfujing.longitude);
  settle();
  const QString address = locationPlaceNameAt(kLocationWangfujing);
  // An empty name here would let the next comparison pass for a page that has no address at all.
  ASSERT_FALSE(address.isEmpty());
  EXPECT_EQ(page->addressString(), address);
  EXPECT_FALSE(locating());
  EXPECT_TRUE(sendEnabled());
  ASSERT_EQ(page->mapView()->annotations().size(), 1);
  EXPECT_EQ(page->annotation()->coordinate(), kLocationWangfujing);
  expectRegionAround(kLocationWangfujing);
  Screenshots::keep(window->grab().toImage(), "location-send.png");

  clickOn(sendButton());
  settle();
  ASSERT_EQ(receiver.sent.size(), 1u);
  // Latitude and longitude are far apart, 39.915 and 116.41, so swapped arguments would fail here.
  EXPECT_DOUBLE_EQ(receiver.sent[0].latitude, kLocationWangfujing.latitude);
  EXPECT_DOUBLE_EQ(receiver.sent[0].longitude, kLocationWangfujing.longitude);
  EXPECT_EQ(receiver.sent[0].address, address);
  EXPECT_EQ(nav->topViewController(), opener);  // the page closed itself
}

TEST_F(LocationPageTest, LeavingWithTheBackItemSendsNothing) {
  LocationManager::simulateDevice(true, LocationStatus::AuthorizedWhenInUse);
  // The position is known before the page opens, so the settling inside openSendPage already
  // brings the address.
  LocationManager::simulatePosition(kLocationWangfujing.latitude, kLocationWangfujing.longitude);
  openSendPage();
  // With sending possible, the empty list at the end shows that going back is what sends nothing.
  ASSERT_TRUE(sendEnabled());
  QPushButton *back = nullptr;
  // The back button is recognised by the angle mark at the start of its text, as its title may
  // vary.
  for (QPushButton *b : window->findChildren<QPushButton *>())
    if (b->isVisible() && b->text().startsWith(QStringLiteral("\u2039"))) back = b;
  ASSERT_NE(back, nullptr);
  clickOn(back);
  settle();
  EXPECT_EQ(nav->topViewController(), opener);
  EXPECT_TRUE(receiver.sent.empty());
}

TEST_F(LocationPageTest, EachPositionWithAnAddressMovesTheOnePin) {
  LocationManager::simulateDevice(true, LocationStatus::AuthorizedWhenInUse);
  LocationManager::simulatePosition(kLocationWangfujing.latitude, kLocationWangfujing.longitude);
  openSendPage();
  settle();
  ASSERT_TRUE(sendEnabled());
  // Kept for comparison: after the move the page must still hold this same pin, not a new one at
  // the new place.
  const auto pin = page->annotation();

  LocationManager::simulatePosition(kLocationPudong.latitude, kLocationPudong.longitude);
  settle();
  EXPECT_EQ(page->addressString(), locationPlaceNameAt(kLocationPudong));
  // Guards the check above: if both places had the same name, an address that was never updated
  // would pass it.
  EXPECT_NE(page->addressString(), locationPlaceNameAt(kLocationWangfujing));
  EXPECT_EQ(page->annotation(), pin);  // the same pin, moved
  ASSERT_EQ(page->mapView()->annotations().size(), 1);
  EXPECT_EQ(pin->coordinate(), kLocationPudong);
  expectRegionAround(kLocationPudong);

  // A position without any place keeps the last address and pin.
  LocationManager::simulatePosition(kLocationOpenSea.latitude, kLocationOpenSea.longitude);
  settle();
  EXPECT_EQ(page->addressString(), locationPlaceNameAt(kLocationPudong));
  EXPECT_EQ(pin->coordinate(), kLocationPudong);
  // The coordinate stays at the last place that had an address, so the position sent and the
  // address sent belong together.
  EXPECT_EQ(page->currentLocationCoordinate(), kLocationPudong);
  page->sendLocation();
  ASSERT_EQ(receiver.sent.size(), 1u);
  EXPECT_DOUBLE_EQ(receiver.sent[0].latitude, kLocationPudong.latitude);
}

TEST_F(LocationPageTest, WithoutAnAddressOrAFixTheSendItemStaysOff) {
  struct Case {
    const char *name;
    bool servicesOn;
    LocationStatus status;
    // Empty means the device never reports a position, unlike the open sea, which is a position
    // without an address.
    std::optional<GeoCoordinate> fix;
    bool stillLocating;
  };
  const Case cases[] = {
      {"services off: no manager, waits", false, LocationStatus::NotDetermined, std::nullopt, true},
      {"no fix yet", true, LocationStatus::AuthorizedWhenInUse, std::nullopt, true},
      {"a fix with no place", true, LocationStatus::AuthorizedWhenInUse, kLocationOpenSea, true},
      {"refused: the map gives up without an alert", true, LocationStatus::Denied, std::nullopt, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LocationManager::simulateDevice(c.servicesOn, c.status);
    // The simulated position is shared between the cases, so the last one is cleared before this
    // case sets its own, if it has one.
    LocationManager::simulateNoFix();
    if (c.fix) LocationManager::simulatePosition(c.fix->latitude, c.fix->longitude);
    openSendPage();
    // Thirty seconds on the virtual clock show that waiting neither ends by itself nor raises an
    // alert late.
    clock->advance(30);
    settle();
    EXPECT_EQ(page->locationManager() != nullptr, c.servicesOn);
    EXPECT_EQ(locating(), c.stillLocating);
    EXPECT_FALSE(sendEnabled());
    EXPECT_TRUE(page->addressString().isEmpty());
    EXPECT_TRUE(ShownAlerts::messages().isEmpty());
    // Back to the opener, so the next case starts from the same stack with a page of its own.
    nav->popViewController(false);
    settle();
  }
}

TEST_F(LocationPageTest, AFailureToLocateHidesTheIndicatorAndOnlyAnUnknownPositionAlerts) {
  LocationManager::simulateDevice(true, LocationStatus::AuthorizedWhenInUse);
  LocationManager::simulateNoFix();
  openSendPage();
  ASSERT_TRUE(locating());
  // The errors are handed straight to the map's delegate, so both kinds can be tried without a
  // device that fails that way.
  MapViewDelegate *listener = page->mapView()->delegate();
  listener->mapViewDidFailToLocateUserWithError(page->mapView(), MapView::kErrorDenied, "denied");
  EXPECT_FALSE(locating());
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
  // Here the error's own text becomes the alert's message, under an empty title.
  listener->mapViewDidFailToLocateUserWithError(page->mapView(), MapView::kErrorLocationUnknown, "稍后再试");
  ASSERT_EQ(ShownAlerts::messages(), QStringList{"稍后再试"});
  EXPECT_TRUE(ui::AlertView::visibleAlerts().first()->title().isEmpty());
  EXPECT_EQ(ui::AlertView::visibleAlerts().first()->buttonTitleAtIndex(0), "好的");
  EXPECT_FALSE(sendEnabled());
}

TEST_F(LocationPageTest, ViewModeShowsOnePinInATenthOfATenthOfADegree) {
  LocationManager::simulateDevice(true, LocationStatus::AuthorizedWhenInUse);
  // Differs from the place to be shown, so a page that used the device's position would put its
  // pin and region in the wrong city.
  LocationManager::simulatePosition(kLocationPudong.latitude, kLocationPudong.longitude);  // not shown here
  page = LocationViewController::initWithLocation(kLocationWangfujing);
  nav->pushViewController(page, false);
  settle();
  EXPECT_FALSE(page->isSendLocation());
  EXPECT_EQ(page->navigationItem()->rightBarButtonItem(), nullptr);
  EXPECT_FALSE(page->mapView()->showsUserLocation());
  EXPECT_EQ(page->locationManager(), nullptr);
  // The indicator may be missing altogether or merely hidden; both are fine in view mode.
  EXPECT_FALSE(page->HUD() && page->HUD()->isShowing());
  ASSERT_EQ(page->mapView()->annotations().size(), 1);
  EXPECT_EQ(page->mapView()->annotations().first()->coordinate(), kLocationWangfujing);
  expectRegionAround(kLocationWangfujing);
  // The pin is drawn where the coordinate is: the middle of the map.
  EXPECT_EQ(page->mapView()->convertCoordinate(kLocationWangfujing),
            QPointF(page->mapView()->width() / 2.0, page->mapView()->height() / 2.0));
  Screenshots::keep(window->grab().toImage(), "location-view.png");
}

class VideoPlayerTest : public UiFixture {
 protected:
  QString video(const QString &name, double seconds, bool withAudio = false) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(TestVideos::write(path, {.seconds = seconds, .fps = 25, .withAudio = withAudio}));
    return path;
  }
  OLDVideoPlayViewController *present(const QString &path) {
    auto *player = new OLDVideoPlayViewController;
    player->setVideoURL(QUrl::fromLocalFile(path).toString());
    root->presentViewController(player, true);
    QCoreApplication::processEvents();
    return player;
  }
  // Removed with the fixture object, after TearDown, so the films are still there while a player
  // may have them open.
  QTemporaryDir dir;
};

TEST_F(VideoPlayerTest, ClosesAtTheEndAndOnDoneAndBringsTheStatusBarBack) {
  // Hidden beforehand, so that finding it visible later proves that closing the player brought it
  // back.
  ui::Application::shared().setStatusBarHidden(true);
  auto *player = present(video("short.mp4", 0.6));
  ASSERT_EQ(root->presentedViewController(), player);
  ASSERT_NE(player->player(), nullptr);
  EXPECT_EQ(player->player()->controlStyle(), MoviePlayerController::ControlStyle::Fullscreen);
  // isVisibleTo asks about the view within the player's page, whether or not that page is on
  // screen yet.
  EXPECT_TRUE(player->player()->view()->isVisibleTo(player->view()));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return root->presentedViewController() == nullptr; }, 8000))
      << "the player did not close at the end";
  EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());

  ui::Application::shared().setStatusBarHidden(true);
  // Twenty seconds is longer than the two waits below together, 5 and 3 seconds, so the film
  // cannot end by itself and the close must come from the button.
  auto *second = present(video("long.mp4", 20));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return second->player()->isPlaying(); }, 5000));
  Screenshots::keep(window->grab().toImage(), "video-player.png");
  clickOn(second->player()->doneButton());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return root->presentedViewController() == nullptr; }, 3000));
  EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
}

// A film with sound plays to its end on a machine without a speaker (silent
// there) and with its sound where there is one.
TEST_F(VideoPlayerTest, AFilmWithSoundPlaysToItsEndWithOrWithoutASpeaker) {
  auto *player = present(video("sound.mp4", 0.8, true));
  ASSERT_NE(player->player(), nullptr);
  // An audio output exists exactly when there is a speaker. Without one the film has to run on
  // silently, and the wait below expects it to reach its end either way.
  EXPECT_EQ(player->player()->mediaPlayer()->audioOutput() != nullptr, AudioDevices::hasSystemSpeaker());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return root->presentedViewController() == nullptr; }, 8000))
      << "the player did not close at the end";
}

}  // namespace
