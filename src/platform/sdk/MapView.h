#pragma once
// The phone's own map view (not the map SDK's): a region given by a centre
// and a span, the user's position as a dot while it is shown, and point
// pins. Drawn by us like the SDK's map, on the same projection and place
// table. The user's position comes from a LocationManager of its own: it
// starts once the app may locate and reports each fix and each failure to
// its delegate. Where the device cannot locate at all it simply waits, as
// the phone's map does with location services off. Region changes apply at
// once; "animated" is accepted.
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

#include "GeoTypes.h"

class LocationManager;
class MapViewDelegate;

// A pin at a coordinate.
class PointAnnotation {
 public:
  GeoCoordinate coordinate() const { return coordinate_; }
  void setCoordinate(const GeoCoordinate &c) { coordinate_ = c; }
  QString title() const { return title_; }
  void setTitle(const QString &t) { title_ = t; }

 private:
  GeoCoordinate coordinate_;
  QString title_;
};

// The user's position as the map knows it.
struct MapUserLocation {
  GeoCoordinate coordinate;
  bool located = false;  // false until the first fix
};

class MapView : public QWidget {
  Q_OBJECT
 public:
  enum class MapType { Standard, Satellite, Hybrid };
  // The map's failure codes match the location manager's.
  static constexpr int kErrorLocationUnknown = 0;
  static constexpr int kErrorDenied = 1;

  explicit MapView(QWidget *parent = nullptr);
  ~MapView() override;

  MapViewDelegate *delegate() const { return delegate_; }
  void setDelegate(MapViewDelegate *delegate) { delegate_ = delegate; }
  MapType mapType() const { return mapType_; }
  void setMapType(MapType type) { mapType_ = type; }
  bool isZoomEnabled() const { return zoomEnabled_; }
  void setZoomEnabled(bool on) { zoomEnabled_ = on; }

  bool showsUserLocation() const { return showsUserLocation_; }
  void setShowsUserLocation(bool show);
  MapUserLocation userLocation() const { return userLocation_; }

  // The region shown: the asked region fitted to the view's shape, so the
  // whole asked span is visible.
  CoordinateRegion region() const;
  void setRegion(const CoordinateRegion &region, bool animated = false);
  CoordinateRegion regionThatFits(const CoordinateRegion &region) const;
  double zoomLevel() const { return zoom_; }

  void addAnnotation(const std::shared_ptr<PointAnnotation> &annotation);
  void removeAnnotation(const std::shared_ptr<PointAnnotation> &annotation);
  QList<std::shared_ptr<PointAnnotation>> annotations() const { return annotations_; }

  QPointF convertCoordinate(const GeoCoordinate &coordinate) const;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;

 private:
  class Tracker;
  friend class Tracker;
  void startTracking();
  void heardFix(double latitude, double longitude);
  void heardFailure(int code);
  void applyRegion(const CoordinateRegion &region);
  QPointF centerWorld() const;
  void paintPlaces(QPainter &p);
  void paintPin(QPainter &p, const QPointF &at);

  MapViewDelegate *delegate_ = nullptr;
  MapType mapType_ = MapType::Standard;
  bool zoomEnabled_ = true;
  bool showsUserLocation_ = false;
  MapUserLocation userLocation_;
  GeoCoordinate center_{39.9042, 116.4074};
  double zoom_ = 12;
  bool hasPendingRegion_ = false;  // a region set before the view had a size
  CoordinateRegion pendingRegion_;
  QList<std::shared_ptr<PointAnnotation>> annotations_;
  std::unique_ptr<Tracker> tracker_;
  QPointF pressPos_;
  QPointF pressCenterWorld_;
  bool pressing_ = false;
};
