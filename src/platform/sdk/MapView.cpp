/*
 * Draws a map that is described by a centre coordinate and a zoom level alone. Regions, drags and
 * the wheel change these two values and call update(); paintEvent() then places everything through
 * convertCoordinate(). Fixes and failures travel from the Tracker's manager to heardFix() and
 * heardFailure(), and from there to the delegate. A span can become a zoom only when the view has
 * a size, so a region set earlier is kept until resizeEvent() applies it.
 */
#include "MapView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <cmath>

#include "GeoPlaceTable.h"
#include "LocationManager.h"
#include "LocationManagerDelegate.h"
#include "MapProjection.h"
#include "MapViewDelegate.h"

namespace {
const QColor kMapViewLand(242, 239, 233);
const QColor kMapViewGrid(228, 224, 216);
// Distance from the press that the pointer must reach before the map follows it.
constexpr double kMapViewTapSlop = 6;

}  // namespace

// Follows the device for the map while the user's position is shown.
class MapView::Tracker : public LocationManagerDelegate {
 public:
  explicit Tracker(MapView *map) : map_(map) { manager_.setDelegate(this); }
  LocationManager &manager() { return manager_; }
  void didUpdateLocations(LocationManager *, const QList<DeviceLocation> &locations) override {
    // Only the last entry of a batch reaches the map.
    if (!locations.isEmpty()) map_->heardFix(locations.last().latitude, locations.last().longitude);
  }
  void didFailWithError(LocationManager *, int error) override { map_->heardFailure(error); }
  void didChangeAuthorizationStatus(LocationManager *, LocationManager::AuthorizationStatus) override {
    // Picks up the start that startTracking() skipped while the status was undetermined. If
    // updates already run, the call returns at once.
    map_->startTracking();
  }

 private:
  MapView *map_;
  LocationManager manager_;
};

MapView::MapView(QWidget *parent) : QWidget(parent) {
  // paintEvent() fills the whole rectangle, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(false);
}

// Defined here, where Tracker is a complete type, because the unique_ptr to it must be able to
// delete it.
MapView::~MapView() = default;

void MapView::setShowsUserLocation(bool show) {
  if (show == showsUserLocation_) return;
  showsUserLocation_ = show;
  if (show) {
    // Must exist before startTracking(), which returns at once without a tracker.
    tracker_ = std::make_unique<Tracker>(this);
    startTracking();
  } else {
    tracker_.reset();
    // Forgotten together with the tracker, so that showing the position again draws no dot until a
    // new fix arrives.
    userLocation_ = {};
  }
  update();
}

void MapView::startTracking() {
  if (!tracker_ || tracker_->manager().isUpdating()) return;
  // Without location services, or before the member has answered, the map
  // waits; a refusal is reported once the manager tries.
  if (!LocationManager::locationServicesEnabled()) return;
  const auto status = LocationManager::authorizationStatus();
  if (status == LocationManager::AuthorizationStatus::NotDetermined) return;
  tracker_->manager().setDistanceFilter(LocationManager::kDistanceFilterNone);
  tracker_->manager().startUpdatingLocation();
}

void MapView::heardFix(double latitude, double longitude) {
  userLocation_.coordinate = {latitude, longitude};
  userLocation_.located = true;
  update();
  // Told last, so userLocation() already returns the new fix inside the callback.
  if (delegate_) delegate_->mapViewDidUpdateUserLocation(this, userLocation_);
}

void MapView::heardFailure(int code) {
  // A device that turned out unable to locate at all counts as services off.
  if (!LocationManager::locationServicesEnabled()) {
    if (tracker_) tracker_->manager().stopUpdatingLocation();
    // The delegate hears nothing in this case.
    return;
  }
  const QString suggestion = code == kErrorDenied ? QStringLiteral("请在设置中允许本应用使用定位服务")
                                                  : QStringLiteral("暂时无法获取您的位置，请稍后再试");
  if (delegate_) delegate_->mapViewDidFailToLocateUserWithError(this, code, suggestion);
}

// ---- region ----

QPointF MapView::centerWorld() const { return MapProjection::worldPoint(center_, zoom_); }

QPointF MapView::convertCoordinate(const GeoCoordinate &coordinate) const {
  // One world point is one unit of the widget at the current zoom, so the distance from the centre
  // carries over directly. In a 400 x 300 view the centre lands on (200, 150), and a place 50
  // world points east of it on (250, 150).
  return MapProjection::worldPoint(coordinate, zoom_) - centerWorld() + QPointF(width() / 2.0, height() / 2.0);
}

CoordinateRegion MapView::region() const {
  // Without a size no span can be measured, so the centre comes with an empty one.
  if (width() <= 0 || height() <= 0) return {center_, {}};
  const QPointF c = centerWorld();
  // Mercator stretches latitudes towards the poles, so the height in degrees is found by
  // converting the top and bottom edges. Longitude is linear: 512 points at zoom 3, where the
  // world is 2048 wide, are 90 degrees.
  const GeoCoordinate top = MapProjection::coordinate(c - QPointF(0, height() / 2.0), zoom_);
  const GeoCoordinate bottom = MapProjection::coordinate(c + QPointF(0, height() / 2.0), zoom_);
  const double lonDelta = width() * 360.0 / MapProjection::worldSize(zoom_);
  return {center_, {top.latitude - bottom.latitude, lonDelta}};
}

CoordinateRegion MapView::regionThatFits(const CoordinateRegion &asked) const {
  if (width() <= 0 || height() <= 0) return asked;
  // Uses the zoom that applyRegion() would choose, but leaves the map as it is. The smaller zoom
  // of the two axes wins, so the other axis usually shows more than was asked.
  const double zoom = MapProjection::zoomForSpan(asked.center, asked.span, QSizeF(size()));
  const QPointF c = MapProjection::worldPoint(asked.center, zoom);
  const GeoCoordinate top = MapProjection::coordinate(c - QPointF(0, height() / 2.0), zoom);
  const GeoCoordinate bottom = MapProjection::coordinate(c + QPointF(0, height() / 2.0), zoom);
  return {asked.center, {top.latitude - bottom.latitude, width() * 360.0 / MapProjection::worldSize(zoom)}};
}

void MapView::setRegion(const CoordinateRegion &region, bool) {
  // An invalid centre leaves the shown region, and one still waiting, untouched.
  if (!region.center.isValid()) return;
  if (width() <= 0 || height() <= 0) {
    // The centre counts at once, while the zoom has to wait for a size. A further call before then
    // replaces the waiting region.
    center_ = region.center;
    pendingRegion_ = region;
    hasPendingRegion_ = true;
    return;
  }
  applyRegion(region);
}

void MapView::applyRegion(const CoordinateRegion &region) {
  // Cleared so that later resizes keep the current centre and zoom instead of jumping back to this
  // region.
  hasPendingRegion_ = false;
  center_ = region.center;
  zoom_ = MapProjection::zoomForSpan(region.center, region.span, QSizeF(size()));
  update();
}

void MapView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  if (hasPendingRegion_ && width() > 0 && height() > 0) applyRegion(pendingRegion_);
}

// ---- pins ----

void MapView::addAnnotation(const std::shared_ptr<PointAnnotation> &annotation) {
  // Shared pointers compare by identity, so the same object is added once, but two pins at one
  // coordinate are both kept.
  if (!annotation || annotations_.contains(annotation)) return;
  annotations_ << annotation;
  update();
}

void MapView::removeAnnotation(const std::shared_ptr<PointAnnotation> &annotation) {
  annotations_.removeAll(annotation);
  update();
}

// ---- drawing ----

void MapView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), kMapViewLand);
  // Only the fraction of the zoom counts: the spacing is 64 at a whole level, about 90.5 halfway,
  // and 64 again at the next, so it stays below 128.
  const double step = MapProjection::kTileSize * std::pow(2.0, zoom_ - std::floor(zoom_)) / 4;
  const QPointF origin = centerWorld() - QPointF(width() / 2.0, height() / 2.0);
  p.setPen(QPen(kMapViewGrid, 1));
  // Starting from the remainder ties the lines to the world, so they move with a drag. With an
  // origin of 100 and a step of 64 the first line is at -36 and the next at 28.
  for (double x = -std::fmod(origin.x(), step); x < width(); x += step) p.drawLine(QPointF(x, 0), QPointF(x, height()));
  for (double y = -std::fmod(origin.y(), step); y < height(); y += step) p.drawLine(QPointF(0, y), QPointF(width(), y));
  paintPlaces(p);
  if (showsUserLocation_ && userLocation_.located) {
    const QPointF at = convertCoordinate(userLocation_.coordinate);
    p.setPen(Qt::NoPen);
    // Painted from large to small, since each disc covers the middle of the one before: halo,
    // white rim, blue core.
    p.setBrush(QColor(30, 133, 230, 40));
    p.drawEllipse(at, 22, 22);
    p.setBrush(Qt::white);
    p.drawEllipse(at, 9, 9);
    p.setBrush(QColor(30, 133, 230));
    p.drawEllipse(at, 6.5, 6.5);
  }
  // Drawn last, so pins lie over the place names and the position dot.
  for (const auto &a : annotations_) paintPin(p, convertCoordinate(a->coordinate()));
}

void MapView::paintPlaces(QPainter &p) {
  QFont f = font();
  for (const GeoPlace &place : GeoPlaceTable::shared().places()) {
    const QPointF at = convertCoordinate(place.coordinate);
    // The side margin is half the width of the label box, so a name still shows when its point is
    // just outside the view.
    if (!QRectF(rect()).adjusted(-80, -20, 80, 20).contains(at)) continue;
    int px = 0;
    QColor color;
    bool dot = false;
    // Each kind has its zoom band, and px stays 0 outside it, which skips the place. Bands
    // overlap: at 11.5 cities and districts both show, at 13 districts and points of interest.
    switch (place.kind) {
      case GeoPlace::Kind::City:
        // The commas join both assignments into one statement under the if: zoom 6 gives size 11,
        // zoom 9 gives 14.
        if (zoom_ >= 5 && zoom_ < 12) px = zoom_ < 8 ? 11 : 14, color = QColor(70, 70, 70);
        break;
      case GeoPlace::Kind::District:
        if (zoom_ >= 11 && zoom_ < 15) px = 12, color = QColor(140, 130, 150);
        break;
      case GeoPlace::Kind::Poi:
        if (zoom_ >= 12) px = 11, color = QColor(60, 90, 140), dot = true;
        break;
      case GeoPlace::Kind::Province:
        if (zoom_ < 5) px = 10, color = QColor(110, 110, 110);
        break;
    }
    if (px == 0) continue;
    f.setPixelSize(px);
    p.setFont(f);
    if (dot) {
      p.setPen(QPen(Qt::white, 1.5));
      p.setBrush(QColor(90, 140, 210));
      p.drawEllipse(at, 4, 4);
    }
    p.setPen(color);
    // Without a dot the box is centred on the point: size 12 starts 8 above it and is 16 high.
    // With a dot the box starts 5 below, clear of the radius of 4.
    p.drawText(QRectF(at.x() - 80, at.y() + (dot ? 5 : -px / 2.0 - 2), 160, px + 4), Qt::AlignCenter, place.name);
  }
}

void MapView::paintPin(QPainter &p, const QPointF &at) {
  // A red head on a needle whose tip is the coordinate.
  p.setPen(QPen(QColor(90, 90, 90), 2));
  p.drawLine(at, at - QPointF(0, 22));
  p.setPen(QPen(QColor(150, 20, 20), 1));
  p.setBrush(QColor(225, 40, 40));
  // The centre is 28 above the tip with a radius of 7, so the head reaches down to 21 and overlaps
  // the end of the needle at 22.
  p.drawEllipse(at - QPointF(0, 28), 7, 7);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 150));
  p.drawEllipse(at - QPointF(2.5, 30.5), 2, 2);
}

// ---- touches ----

void MapView::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return;
  pressing_ = true;
  pressPos_ = event->position();
  // Moves are measured from this fixed start and not from the previous event, so rounding does not
  // add up during a drag.
  pressCenterWorld_ = centerWorld();
}

void MapView::mouseMoveEvent(QMouseEvent *event) {
  if (!pressing_) return;
  const QPointF delta = event->position() - pressPos_;
  // A shift of (3, 4) has length 5 and leaves the map still. Past the slop the full delta applies,
  // including its first points.
  if (std::hypot(delta.x(), delta.y()) < kMapViewTapSlop) return;
  // Subtracted because the map follows the pointer: dragging to the right moves the centre west.
  // The conversion also wraps the longitude and clamps the latitude.
  center_ = MapProjection::coordinate(pressCenterWorld_ - delta, zoom_);
  update();
}

void MapView::mouseReleaseEvent(QMouseEvent *) { pressing_ = false; }

void MapView::wheelEvent(QWheelEvent *event) {
  if (!zoomEnabled_) return;
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  // A common wheel notch reports 120, so it changes the zoom by half a level, such as 12 to 12.5.
  // The centre stays fixed, wherever the pointer is.
  zoom_ = MapProjection::clampZoom(zoom_ + steps * 0.5);
  update();
  event->accept();
}
