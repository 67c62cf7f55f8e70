/*
 * Shows one post's position on a map that is built lazily. The caller hands over the post with
 * setDataSource before the view loads, because viewDidLoad asks annotation() for the pin and that
 * reads the post only once. A readable position also moves and zooms the map as a side effect of
 * making the pin. The map gets this page as its listener on appearing and loses it on disappearing
 * and in the destructor.
 */
#include "SupplyOrDemandAddressViewController.h"

#include <QStringList>

#include "GeoMapView.h"
#include "MapPointMarker.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "Value.h"

SupplyOrDemandAddressViewController::SupplyOrDemandAddressViewController(QObject *parent)
    : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

SupplyOrDemandAddressViewController::~SupplyOrDemandAddressViewController() {
  // The map must not keep a listener that is being destroyed. mapView_ is a QPointer, so it reads
  // null if the map went first.
  if (mapView_) mapView_->setListener(nullptr);
}

GeoMapView *SupplyOrDemandAddressViewController::mapView() {
  if (!mapView_) {
    mapView_ = new GeoMapView(view());
  }
  return mapView_;
}

std::shared_ptr<MapPointMarker> SupplyOrDemandAddressViewController::annotation() {
  // A failed attempt is remembered too: later calls return null without parsing again, even if the
  // post was replaced meanwhile.
  if (annotationTried_) return annotation_;
  annotationTried_ = true;
  const QVariant point = dataSource_.value(QStringLiteral("dataPublishPoint"));
  if (!Value::isString(point)) return nullptr;
  // "%lf,%lf": longitude, then latitude. Anything else gives no pin.
  const QStringList parts = point.toString().split(QLatin1Char(','));
  if (parts.size() < 2) return nullptr;
  bool lngOk = false, latOk = false;
  // "116.4, 39.9" gives lng 116.4 and lat 39.9; the trim allows the blank after the comma. Parts
  // after the second are ignored.
  const double lng = parts[0].trimmed().toDouble(&lngOk), lat = parts[1].trimmed().toDouble(&latOk);
  if (!lngOk || !latOk || lat < -90 || lat > 90 || lng < -180 || lng > 180) return nullptr;
  // The text has longitude first, GeoCoordinate takes latitude first, so the two swap places here.
  annotation_ = std::make_shared<MapPointMarker>(GeoCoordinate{lat, lng});
  mapView()->centerOn(GeoCoordinate{lat, lng}, true);
  mapView()->setZoom(kZoom);
  return annotation_;
}

void SupplyOrDemandAddressViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  // Under the navigation bar, as the frames below count from the screen top.
  setEdgesForExtendedLayout(EdgeAll);
  setTitle(QStringLiteral("位置"));
  mapView()->show();
  if (auto pin = annotation()) mapView()->addMarker(pin);
}

void SupplyOrDemandAddressViewController::viewDidLayoutSubviews() {
  // The map fills the page, which lies under the navigation bar.
  if (mapView_) mapView_->setGeometry(view()->rect());
}

void SupplyOrDemandAddressViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  mapView()->onScreenAppear();
  mapView()->setListener(this);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}

void SupplyOrDemandAddressViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  if (mapView_) {
    mapView_->onScreenDisappear();
    mapView_->setListener(nullptr);
  }
}
