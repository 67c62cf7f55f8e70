/*
 * Runs one page in two modes that meet in removeToLocation, which stores the coordinate, moves the
 * map and sets the pin. View mode calls it straight from viewDidLoad with the coordinate given at
 * creation. Send mode waits for the map to report a position, asks the geocoder for its address
 * and calls it only when an address comes back. Until then the send button stays disabled.
 * sendLocation then hands the stored coordinate and address to the delegate and leaves the page.
 */
#include "LocationViewController.h"

#include "AlertView.h"
#include "BarButtonItem.h"
#include "LocationGeocoder.h"
#include "LocationManager.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "TabBar.h"
#include "TabBarController.h"

LocationViewController::LocationViewController(bool sendMode, QObject *parent)
    : BaseRootViewController(parent), isSendLocation_(sendMode) {}

LocationViewController::~LocationViewController() {
  // Stops the map from calling a destroyed page; the QPointer is null if the map went first.
  if (mapView_) mapView_->setDelegate(nullptr);
}

// Both arguments are ignored; the page is always in send mode.
LocationViewController *LocationViewController::initWithNibName(const QString &, const QString &) {
  return new LocationViewController(true);
}

LocationViewController *LocationViewController::initWithLocation(const GeoCoordinate &coordinate) {
  auto *page = new LocationViewController(false);
  // Only stored here, as there is no map yet; viewDidLoad shows it.
  page->currentLocationCoordinate_ = coordinate;
  return page;
}

LocationViewController *LocationViewController::defaultLocation() {
  static QPointer<LocationViewController> shared = initWithNibName();
  return shared;
}

void LocationViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("位置信息"));
  QWidget *root = view();
  mapView_ = new MapView(root);
  // Placed now: the region shown is fitted to the map's shape.
  viewDidLayoutSubviews();
  mapView_->setMapType(MapView::MapType::Standard);
  mapView_->setZoomEnabled(true);
  mapView_->setDelegate(this);
  mapView_->show();
  if (isSendLocation_) {
    mapView_->setShowsUserLocation(true);
    // The bar draws its items as white text buttons.
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(
        QStringLiteral("发送"), ui::BarButtonItem::Style::Plain, [this]() { sendLocation(); }));
    // Nothing can be sent before a position is known; removeToLocation enables the button.
    setSendEnabled(false);
    startLocation();
  } else {
    removeToLocation(currentLocationCoordinate_);
  }
}

void LocationViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}

void LocationViewController::viewDidLayoutSubviews() {
  // The map fills the page at every size.
  if (mapView_ && mapView_->geometry() != view()->rect()) mapView_->setGeometry(view()->rect());
}

void LocationViewController::setSendEnabled(bool enabled) {
  // View mode sets no right item, so there may be nothing to switch.
  if (ui::BarButtonItem *item = navigationItem()->rightBarButtonItem()) item->setEnabled(enabled);
}

void LocationViewController::startLocation() {
  if (LocationManager::locationServicesEnabled()) {
    locationManager_ = std::make_unique<LocationManager>();
    // This manager's delegate hears authorization changes; the positions themselves arrive through
    // the map's delegate.
    locationManager_->setDelegate(this);
    locationManager_->setDistanceFilter(100);
    locationManager_->setDesiredAccuracy(LocationManager::kAccuracyBest);
    if (locationManager_->offersWhenInUseAuthorization()) locationManager_->requestWhenInUseAuthorization();
  }
  setSendEnabled(false);
  showHudInView(view(), QStringLiteral("定位中..."));
}

void LocationViewController::didChangeAuthorizationStatus(LocationManager *manager,
                                                          LocationManager::AuthorizationStatus status) {
  // Asks again only while the member has not decided; a grant or a refusal needs no step here.
  if (status == LocationManager::AuthorizationStatus::NotDetermined && manager->offersWhenInUseAuthorization())
    manager->requestWhenInUseAuthorization();
}

void LocationViewController::mapViewDidUpdateUserLocation(MapView *, const MapUserLocation &location) {
  if (!location.located) return;
  // A new geocoder each time; the answer shows the position the map has then.
  if (geocoder_) geocoder_->deleteLater();
  geocoder_ = new LocationGeocoder(this);
  DeviceLocation fix;
  fix.latitude = location.coordinate.latitude;
  fix.longitude = location.coordinate.longitude;
  // Becomes null when the geocoder is destroyed, so the callback can test it without touching a
  // dead object.
  QPointer<LocationGeocoder> asking(geocoder_);
  geocoder_->reverseGeocodeLocation(fix, [this, asking](const QList<Placemark> &placemarks, int error) {
    // Drops late answers: if a second position arrives before the first is answered, geocoder_
    // already points to the second one, and the first answer must not set the address.
    if (!asking || asking != geocoder_) return;
    // A failed or empty lookup leaves the earlier address, coordinate and pin as they were.
    if (error != LocationGeocoder::kErrorNone || placemarks.isEmpty()) return;
    addressString_ = placemarks.first().name;
    removeToLocation(mapView_->userLocation().coordinate);
  });
}

void LocationViewController::mapViewDidFailToLocateUserWithError(MapView *, int code, const QString &recoverySuggestion) {
  hideHud();
  // Other error codes only take the progress display away, without an alert.
  if (code != MapView::kErrorLocationUnknown) return;
  auto *alert = new ui::AlertView(QString(), recoverySuggestion, nullptr, QStringLiteral("好的"));
  alert->show();
}

// Needs the map, so it may run only after viewDidLoad has made it.
void LocationViewController::removeToLocation(const GeoCoordinate &coordinate) {
  hideHud();
  currentLocationCoordinate_ = coordinate;
  // A span of 0.01 degrees reaches 0.005 to each side: latitude 30 shows about 29.995 to 30.005,
  // before the map fits the region to its shape.
  mapView_->setRegion({coordinate, {kSpanDegrees, kSpanDegrees}}, true);
  if (isSendLocation_) setSendEnabled(true);
  createAnnotationWithCoords(coordinate);
}

void LocationViewController::createAnnotationWithCoords(const GeoCoordinate &coordinate) {
  // One pin object is reused: it is taken off the map before its coordinate changes and added
  // again after, so pins don't pile up with each new position.
  if (annotation_) mapView_->removeAnnotation(annotation_);
  else annotation_ = std::make_shared<PointAnnotation>();
  annotation_->setCoordinate(coordinate);
  mapView_->addAnnotation(annotation_);
}

void LocationViewController::sendLocation() {
  if (delegate_)
    delegate_->sendLocationLatitude(currentLocationCoordinate_.latitude, currentLocationCoordinate_.longitude,
                                    addressString_);
  // The page closes even when no delegate took the location.
  if (ui::NavigationController *nav = navigationController()) nav->popViewController(true);
}
