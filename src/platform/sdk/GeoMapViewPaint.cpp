// Drawing and touch handling of GeoMapView.
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtMath>

#include "GeoMapListener.h"
#include "GeoMapView.h"
#include "GeoPlaceTable.h"
#include "MapPointMarker.h"
#include "MapProjection.h"
#include "MapTileLoader.h"

namespace {
constexpr double kTapSlop = 6;       // points a press may wander and still be a tap
constexpr double kPoiHitRadius = 16;
const QColor kLand(242, 239, 233);
const QColor kGrid(228, 224, 216);
}  // namespace

void GeoMapView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The order is back to front: the background fills every pixel, and later layers cover earlier
  // ones. Marker views are child widgets and appear above all of this.
  paintBackground(p);
  paintTiles(p);
  paintPois(p);
  paintUserLocation(p);
}

void GeoMapView::paintBackground(QPainter &p) {
  p.fillRect(rect(), kLand);
  // One grid line per tile edge of the nearest whole zoom level.
  const double z = std::floor(zoom_);
  // The step is a quarter of a tile, stretched by the fraction of the zoom: by about 1.41 at zoom
  // 12.5, and back to 1 at zoom 13.
  const double step = MapProjection::kTileSize * std::pow(2.0, zoom_ - z) / 4;
  const QPointF origin = centerWorld() - QPointF(width() / 2.0, height() / 2.0);
  p.setPen(QPen(kGrid, 1));
  // The first line continues the world grid at the left edge: origin 130 with step 64 starts at
  // -2. A negative origin of -10 starts at 10, as the line before it would be out of sight at -54.
  for (double x = -std::fmod(origin.x(), step); x < width(); x += step) p.drawLine(QPointF(x, 0), QPointF(x, height()));
  for (double y = -std::fmod(origin.y(), step); y < height(); y += step) p.drawLine(QPointF(0, y), QPointF(width(), y));
}

void GeoMapView::paintTiles(QPainter &p) {
  MapTileLoader &tiles = MapTileLoader::shared();
  if (!tiles.enabled()) return;
  // Rounding to the nearest level keeps the scaling between about 0.71 and 1.41: zoom 12.4
  // enlarges level 12 tiles, while zoom 12.6 shrinks level 13 tiles.
  const int z = int(std::lround(zoom_));
  const double scale = std::pow(2.0, zoom_ - z);
  const double tilePts = MapProjection::kTileSize * scale;
  const QPointF topLeft = centerWorld() - QPointF(width() / 2.0, height() / 2.0);
  const int n = 1 << z;
  const int x0 = int(std::floor(topLeft.x() / tilePts)), y0 = int(std::floor(topLeft.y() / tilePts));
  const int x1 = int(std::floor((topLeft.x() + width()) / tilePts)), y1 = int(std::floor((topLeft.y() + height()) / tilePts));
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Rows stop at the top and bottom of the world; columns run on, because the world repeats
  // sideways.
  for (int ty = std::max(0, y0); ty <= std::min(n - 1, y1); ++ty) {
    for (int tx = x0; tx <= x1; ++tx) {
      // In C++ the remainder of a negative number is negative, hence the added n: with n = 4,
      // column -1 becomes 3.
      const int wrapped = ((tx % n) + n) % n;
      const QImage img = tiles.tile(z, wrapped, ty);
      // The background shows through until the loader's tileLoaded signal repaints the map.
      if (img.isNull()) continue;
      // Placed by tx, not by the wrapped column, so that repeated copies of a tile land side by
      // side.
      const QRectF target(tx * tilePts - topLeft.x(), ty * tilePts - topLeft.y(), tilePts, tilePts);
      p.drawImage(target, img);
    }
  }
}

QList<TappedPoi> GeoMapView::visiblePois() const {
  QList<TappedPoi> out;
  if (zoom_ < kPoiMinZoom) return out;
  // The margin equals the hit radius, so a place just beyond the edge can still be hit by a tap
  // inside.
  const QRectF area = QRectF(rect()).adjusted(-kPoiHitRadius, -kPoiHitRadius, kPoiHitRadius, kPoiHitRadius);
  for (const GeoPlace &place : GeoPlaceTable::shared().places()) {
    if (place.kind != GeoPlace::Kind::Poi) continue;
    if (area.contains(convertCoordinate(place.coordinate))) out << TappedPoi{place.name, place.coordinate};
  }
  return out;
}

void GeoMapView::paintPois(QPainter &p) {
  QFont f = font();
  // Cities when zoomed out, districts in between, named places close up.
  auto label = [&](const QPointF &at, const QString &text, const QColor &color, int px, bool dot) {
    f.setPixelSize(px);
    p.setFont(f);
    if (dot) {
      p.setPen(QPen(Qt::white, 1.5));
      p.setBrush(QColor(90, 140, 210));
      p.drawEllipse(at, 4, 4);
    }
    p.setPen(color);
    // Under a dot the text starts 5 points lower; without one it is centred on the place: 12-pixel
    // text gets a box from 8 above to 8 below.
    const QRectF box(at.x() - 80, at.y() + (dot ? 5 : -px / 2.0 - 2), 160, px + 4);
    p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, text);
  };
  for (const GeoPlace &place : GeoPlaceTable::shared().places()) {
    const QPointF at = convertCoordinate(place.coordinate);
    // The side margin is half the label box, so a label stays while part of its box reaches into
    // the map.
    if (!QRectF(rect()).adjusted(-80, -20, 80, 20).contains(at)) continue;
    switch (place.kind) {
      case GeoPlace::Kind::City:
        // The ranges are half-open and overlap on purpose: from 11 to below 12 cities and
        // districts both show, and at exactly 12 cities give way to points of interest.
        if (zoom_ >= 5 && zoom_ < 12) label(at, place.name, QColor(70, 70, 70), zoom_ < 8 ? 11 : 14, false);
        break;
      case GeoPlace::Kind::District:
        if (zoom_ >= 11 && zoom_ < 15) label(at, place.name, QColor(140, 130, 150), 12, false);
        break;
      case GeoPlace::Kind::Poi:
        if (zoom_ >= kPoiMinZoom) label(at, place.name, QColor(60, 90, 140), 11, true);
        break;
      case GeoPlace::Kind::Province:
        if (zoom_ < 5) label(at, place.name, QColor(110, 110, 110), 10, false);
        break;
    }
  }
}

void GeoMapView::paintUserLocation(QPainter &p) {
  if (!showUserLocation_ || !userLocation_.hasFix()) return;
  const QPointF at = convertCoordinate(userLocation_.coordinate);
  const double metresPerPoint = 156543.03392 * std::cos(qDegreesToRadians(userLocation_.coordinate.latitude)) /
                                std::pow(2.0, zoom_);
  // Accuracy in metres becomes a radius in points, capped at 120. At the equator 10 metres is
  // about 8 points at zoom 17, too small to show around the 9-point disc, and about 17 points at
  // zoom 18.
  const double halo = std::min(120.0, userLocation_.horizontalAccuracy / metresPerPoint);
  p.setPen(Qt::NoPen);
  if (halo > 9) {
    p.setBrush(QColor(30, 133, 230, 40));
    p.drawEllipse(at, halo, halo);
  }
  p.setBrush(Qt::white);
  p.drawEllipse(at, 9, 9);
  p.setBrush(QColor(30, 133, 230));
  p.drawEllipse(at, 6.5, 6.5);
}

// ---- touches ----

void GeoMapView::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return;
  pressing_ = true;
  dragging_ = false;
  pressPos_ = event->position();
  // Each move is worked out from this starting centre rather than the previous one, so rounding
  // does not add up during a drag.
  pressCenterWorld_ = centerWorld();
}

void GeoMapView::mouseMoveEvent(QMouseEvent *event) {
  if (!pressing_) return;
  const QPointF delta = event->position() - pressPos_;
  // Once dragging has begun the slop no longer applies, so the map can be drawn back to where it
  // started.
  if (!dragging_ && std::hypot(delta.x(), delta.y()) < kTapSlop) return;
  dragging_ = true;
  // The centre moves against the finger: dragging 30 points right puts the centre 30 points
  // further left.
  setCenterWorld(pressCenterWorld_ - delta);
}

void GeoMapView::mouseReleaseEvent(QMouseEvent *event) {
  if (!pressing_ || event->button() != Qt::LeftButton) return;
  pressing_ = false;
  if (dragging_) {
    dragging_ = false;
    // The drag steps moved the map silently; the listener hears the region once, at the end.
    regionChanged();
    return;
  }
  tapAt(event->position());
}

void GeoMapView::tapAt(const QPointF &point) {
  if (const auto marker = markerAt(point)) {
    selectMarker(marker);
    return;
  }
  const QList<TappedPoi> pois = visiblePois();
  const TappedPoi *hit = nullptr;
  double best = kPoiHitRadius;
  for (const TappedPoi &poi : pois) {
    const QPointF d = convertCoordinate(poi.position) - point;
    const double dist = std::hypot(d.x(), d.y());
    // A place exactly 16 points away still counts, and of two equally near the later one wins.
    if (dist <= best) {
      best = dist;
      hit = &poi;
    }
  }
  // A tap beside the markers closes the selection first, so the listener hears the deselection
  // before the tap.
  doDeselect();
  if (!listener_) return;
  if (hit) {
    listener_->onPoiTapped(this, *hit);
  } else {
    listener_->onBlankTapped(this, convertPoint(point));
  }
}

void GeoMapView::wheelEvent(QWheelEvent *event) {
  // A usual wheel notch reports 120, which makes one step and half a zoom level; finer devices
  // give fractions, such as 30 for an eighth of a level.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  // Zoom about the point under the cursor: it stays where it is.
  const QPointF at = event->position();
  // Must be read before zoom_ changes, as the conversion uses the current zoom.
  const GeoCoordinate anchor = convertPoint(at);
  zoom_ = MapProjection::clampZoom(zoom_ + steps * 0.5);
  // The new centre is the anchor's place at the new zoom less the cursor's distance from the
  // middle: a cursor 50 points right of it puts the centre 50 points left of the anchor.
  const QPointF world = MapProjection::worldPoint(anchor, zoom_) - (at - QPointF(width() / 2.0, height() / 2.0));
  center_ = MapProjection::coordinate(world, zoom_);
  regionChanged();
  event->accept();
}
