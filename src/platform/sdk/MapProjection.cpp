/*
 * Converts between degrees and points on a square world map, with x growing eastward and y growing
 * southward from the top left corner. The two directions undo each other only when given the same
 * zoom, which may be fractional.
 */
#include "MapProjection.h"

#include <QtMath>
#include <algorithm>

double MapProjection::worldSize(double zoom) { return kTileSize * std::pow(2.0, zoom); }

double MapProjection::clampZoom(double zoom) { return std::clamp(zoom, kMinZoom, kMaxZoom); }

double MapProjection::clampLatitude(double latitude) { return std::clamp(latitude, -kMaxLatitude, kMaxLatitude); }

QPointF MapProjection::worldPoint(const GeoCoordinate &c, double zoom) {
  const double size = worldSize(zoom);
  const double lat = qDegreesToRadians(clampLatitude(c.latitude));
  const double x = (c.longitude + 180.0) / 360.0 * size;
  // The equator gives log(1) = 0 and so half the size. Without the clamp above, tan and 1/cos
  // would run off towards the poles.
  const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * size;
  return {x, y};
}

GeoCoordinate MapProjection::coordinate(const QPointF &p, double zoom) {
  const double size = worldSize(zoom);
  double lng = p.x() / size * 360.0 - 180.0;
  // fmod keeps the sign of its input, hence the lift below: -190 gives -10, then 350, then 170.
  lng = std::fmod(lng + 180.0, 360.0);
  if (lng < 0) lng += 360.0;
  lng -= 180.0;
  const double n = M_PI * (1.0 - 2.0 * p.y() / size);
  const double lat = qRadiansToDegrees(std::atan(std::sinh(n)));
  return {clampLatitude(lat), lng};
}

double MapProjection::zoomForSpan(const GeoCoordinate &center, const CoordinateSpan &span, const QSizeF &viewSize) {
  if (viewSize.isEmpty()) return kMinZoom;
  double zoom = kMaxZoom;
  if (span.longitudeDelta > 0) {
    // A 512-point view showing 45 degrees needs a world of 4096 points, which is 16 tiles and zoom
    // 4.
    const double worldNeeded = viewSize.width() * 360.0 / span.longitudeDelta;
    zoom = std::min(zoom, std::log2(worldNeeded / kTileSize));
  }
  if (span.latitudeDelta > 0) {
    // Height of the span in a unit world, measured around the centre.
    const GeoCoordinate top{center.latitude + span.latitudeDelta / 2, center.longitude};
    const GeoCoordinate bottom{center.latitude - span.latitudeDelta / 2, center.longitude};
    // South has the larger y, so this is positive unless both ends were clamped to the same
    // latitude.
    const double unit = worldPoint(bottom, 0).y() - worldPoint(top, 0).y();
    if (unit > 0) zoom = std::min(zoom, std::log2(viewSize.height() / unit));
  }
  return clampZoom(zoom);
}
