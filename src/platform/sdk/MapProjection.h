#pragma once
// Web Mercator: coordinates to world points (256-point tiles, 2^zoom of them
// across) and back, and the zoom level that fits a span into a view.
#include <QPointF>
#include <QSizeF>

#include "GeoTypes.h"

class MapProjection {
 public:
  static constexpr double kTileSize = 256;
  static constexpr double kMaxLatitude = 85.05112878;
  static constexpr double kMinZoom = 3;
  static constexpr double kMaxZoom = 19;

  static double worldSize(double zoom);
  static QPointF worldPoint(const GeoCoordinate &c, double zoom);
  // Longitude wraps into [-180, 180), latitude is clamped to the projection.
  static GeoCoordinate coordinate(const QPointF &worldPoint, double zoom);
  // The largest zoom at which `span` around `center` fits into `viewSize`.
  static double zoomForSpan(const GeoCoordinate &center, const CoordinateSpan &span, const QSizeF &viewSize);
  static double clampZoom(double zoom);
  static double clampLatitude(double latitude);

 private:
  MapProjection() = delete;
};
