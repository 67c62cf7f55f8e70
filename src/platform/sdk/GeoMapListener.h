#pragma once
// Hears a GeoMapView. Every operation is optional; the listener is not owned.
#include "GeoTypes.h"

class GeoMapView;
class MapMarkerView;
class MapPointMarker;

class GeoMapListener {
 public:
  virtual ~GeoMapListener() = default;
  // A view of one's own for a marker, or null for the default pin. The map
  // takes ownership of a returned view.
  virtual MapMarkerView *viewForMarker(GeoMapView *map, MapPointMarker *marker) { return nullptr; }
  virtual void onMapLoaded(GeoMapView *map) {}
  virtual void onRegionChanged(GeoMapView *map, const CoordinateRegion &region) {}
  virtual void onMarkerSelected(GeoMapView *map, MapMarkerView *view) {}
  virtual void onMarkerDeselected(GeoMapView *map, MapMarkerView *view) {}
  // Markers here cannot be dragged; kept for listeners written against it.
  virtual void onMarkerDragState(GeoMapView *map, MapMarkerView *view, int newState, int oldState) {}
  virtual void onPoiTapped(GeoMapView *map, const TappedPoi &poi) {}
  virtual void onBlankTapped(GeoMapView *map, const GeoCoordinate &coordinate) {}
  virtual void onCalloutTapped(GeoMapView *map, MapMarkerView *view) {}
  virtual void onUserLocationUpdated(GeoMapView *map, const GeoLocation &location) {}
};
