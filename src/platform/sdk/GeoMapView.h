#pragma once
// The map, drawn by us: a Web Mercator plane with a neutral background (or
// tiles when an address template is configured), the shipped places as
// points of interest, markers with callouts, the member's location dot,
// pan by drag and zoom by wheel or by code. Changes of region apply at once;
// "animated" is accepted and the end state is reached immediately.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "GeoLocatorListener.h"
#include "GeoTypes.h"

class GeoLocator;
class GeoMapListener;
class MapCalloutView;
class MapMarkerView;
class MapPointMarker;

class GeoMapView : public QWidget, private GeoLocatorListener {
  Q_OBJECT
 public:
  explicit GeoMapView(QWidget *parent = nullptr);
  ~GeoMapView() override;

  GeoMapListener *listener() const { return listener_; }
  void setListener(GeoMapListener *listener) { listener_ = listener; }

  // The screen showing the map appears / disappears.
  void onScreenAppear();
  void onScreenDisappear();
  // The app goes to / comes back from the background: no tile traffic there.
  static void enterBackground();
  static void enterForeground();

  // Region, centre and zoom.
  GeoCoordinate center() const { return center_; }
  void centerOn(const GeoCoordinate &center, bool animated = false);
  double zoom() const { return zoom_; }
  void setZoom(double level);
  void zoomIn() { setZoom(zoom_ + 1); }
  void zoomOut() { setZoom(zoom_ - 1); }
  CoordinateRegion region() const;
  void showRegion(const CoordinateRegion &region, bool animated = false);
  bool tiltEnabled() const { return tiltEnabled_; }
  void setTiltEnabled(bool on) { tiltEnabled_ = on; }
  bool rotationEnabled() const { return rotationEnabled_; }
  void setRotationEnabled(bool on) { rotationEnabled_ = on; }

  QPointF convertCoordinate(const GeoCoordinate &coordinate) const;
  GeoCoordinate convertPoint(const QPointF &point) const;

  // Markers: shared with the caller; the map keeps them while they are on it.
  // The list forms lay the markers out once for the whole list, so a map
  // reply of thousands of posts costs linear time, not one layout per pin.
  void addMarker(const std::shared_ptr<MapPointMarker> &marker);
  void addMarkers(const QList<std::shared_ptr<MapPointMarker>> &markers);
  void removeMarker(const std::shared_ptr<MapPointMarker> &marker);
  void removeMarkers(const QList<std::shared_ptr<MapPointMarker>> &markers);
  QList<std::shared_ptr<MapPointMarker>> markers() const;
  // The map shows a marker's view only while it is in sight; to take a
  // marker off the map, remove it rather than hide its view.
  MapMarkerView *viewForMarker(const MapPointMarker *marker) const;
  void selectMarker(const std::shared_ptr<MapPointMarker> &marker, bool animated = false);
  void deselectMarker(const std::shared_ptr<MapPointMarker> &marker, bool animated = false);
  std::shared_ptr<MapPointMarker> selectedMarker() const { return selected_.lock(); }
  // The topmost marker whose view holds the point, or null.
  std::shared_ptr<MapPointMarker> markerAt(const QPointF &point) const;

  // The member's location dot; while shown, the map follows the locator.
  bool showUserLocation() const { return showUserLocation_; }
  void setShowUserLocation(bool show);
  void updateUserLocation(const GeoLocation &location);
  GeoLocation userLocation() const { return userLocation_; }

  // Points of interest drawn at the current zoom, with their positions.
  QList<TappedPoi> visiblePois() const;
  static constexpr double kPoiMinZoom = 12;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;

 private:
  struct Entry {
    std::shared_ptr<MapPointMarker> marker;
    QPointer<MapMarkerView> view;
    bool culled = false;  // hidden by the map while outside its bounds
  };
  void onLocationUpdated(GeoLocator *locator, const GeoLocation &location) override;
  const Entry *entryOf(const MapPointMarker *marker) const;
  // Adds without laying out; false when the marker is null or already on.
  bool insertMarker(const std::shared_ptr<MapPointMarker> &marker);
  void raiseSelected();
  void reindex();
  void layoutMarkers();
  // Lays out the markers from this one on, then the callout.
  void layoutMarkersFrom(size_t first);
  void layoutCallout();
  void regionChanged();
  void tapAt(const QPointF &point);
  void doSelect(const Entry &entry);
  void doDeselect();
  void announceLoaded();
  QPointF centerWorld() const;
  void setCenterWorld(const QPointF &world);
  void paintBackground(QPainter &p);
  void paintTiles(QPainter &p);
  void paintPois(QPainter &p);
  void paintUserLocation(QPainter &p);

  GeoMapListener *listener_ = nullptr;
  GeoCoordinate center_{39.9042, 116.4074};
  double zoom_ = 12;
  bool tiltEnabled_ = true;
  bool rotationEnabled_ = true;
  std::vector<Entry> entries_;
  QHash<const MapPointMarker *, size_t> index_;  // position in entries_
  std::weak_ptr<MapPointMarker> selected_;
  bool showUserLocation_ = false;
  GeoLocation userLocation_;
  GeoLocator *locator_ = nullptr;
  QPointer<MapCalloutView> bubble_;  // default callout of the selected marker
  bool hasPendingSpan_ = false;      // a region shown before the map had a size
  CoordinateSpan pendingSpan_;
  bool onScreen_ = false;
  bool loadedAnnounced_ = false;
  // Touch tracking.
  QPointF pressPos_;
  QPointF pressCenterWorld_;
  bool pressing_ = false;
  bool dragging_ = false;
};
