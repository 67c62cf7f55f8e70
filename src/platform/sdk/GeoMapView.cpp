/*
 * Keeps the centre and zoom of the map and places marker views and the callout over it. The region
 * setters end in regionChanged(), which lays out the markers, repaints and tells the listener;
 * setCenterWorld() moves the map without telling it. Markers live in entries_, and index_ maps
 * each one to its position there, so both must change together. The selection is a weak pointer
 * beside them, and each marker layout ends by placing the callout again.
 */
#include "GeoMapView.h"

#include <QSet>
#include <cmath>

#include "Dispatch.h"
#include "GeoLocator.h"
#include "GeoMapListener.h"
#include "MapCalloutView.h"
#include "MapMarkerView.h"
#include "MapPointMarker.h"
#include "MapProjection.h"
#include "MapTileLoader.h"

namespace {
QSet<GeoMapView *> &allMaps() {
  static QSet<GeoMapView *> maps;
  return maps;
}
}  // namespace

GeoMapView::GeoMapView(QWidget *parent) : QWidget(parent) {
  allMaps().insert(this);
  // Qt does not clear the widget before painting with this attribute, so paintEvent() has to cover
  // the whole area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(&MapTileLoader::shared(), &MapTileLoader::tileLoaded, this, [this]() { update(); });
}

GeoMapView::~GeoMapView() {
  allMaps().remove(this);
  // The locator is a child and is deleted by the base destructor, after this class's part is gone;
  // without this it could still call into it.
  if (locator_) locator_->setListener(nullptr);
}

void GeoMapView::onScreenAppear() {
  onScreen_ = true;
  if (showUserLocation_ && locator_) locator_->startUpdates();
  announceLoaded();
  update();
}

void GeoMapView::onScreenDisappear() {
  onScreen_ = false;
  if (locator_) locator_->stopUpdates();
}

void GeoMapView::enterBackground() { MapTileLoader::shared().setPaused(true); }

void GeoMapView::enterForeground() {
  MapTileLoader::shared().setPaused(false);
  // Tiles not fetched while the loader was paused are asked for again by the repaint, so each
  // living map needs one.
  for (GeoMapView *m : allMaps()) m->update();
}

void GeoMapView::announceLoaded() {
  if (loadedAnnounced_) return;
  // Set before posting, so that onScreenAppear() and the first showEvent() together announce the
  // map once.
  loadedAnnounced_ = true;
  Dispatch::mainAsync(this, [this]() {
    if (listener_) listener_->onMapLoaded(this);
  });
}

void GeoMapView::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  announceLoaded();
}

void GeoMapView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // A span becomes a zoom only once there is a size to fit it into, so the one kept by
  // showRegion() is applied at the first non-empty resize.
  if (hasPendingSpan_ && !size().isEmpty()) {
    hasPendingSpan_ = false;
    zoom_ = MapProjection::zoomForSpan(center_, pendingSpan_, size());
    regionChanged();
  }
  // Positions are measured from the middle of the widget, so a new size shifts the markers even
  // when the region stays.
  layoutMarkers();
}

// ---- region ----

QPointF GeoMapView::centerWorld() const { return MapProjection::worldPoint(center_, zoom_); }

void GeoMapView::setCenterWorld(const QPointF &world) {
  center_ = MapProjection::coordinate(world, zoom_);
  layoutMarkers();
  update();
}

void GeoMapView::centerOn(const GeoCoordinate &center, bool) {
  if (!center.isValid()) return;
  // Mercator stretches without limit towards the poles, so the latitude is clamped before it
  // becomes the centre.
  center_ = {MapProjection::clampLatitude(center.latitude), center.longitude};
  regionChanged();
}

void GeoMapView::setZoom(double level) {
  zoom_ = MapProjection::clampZoom(level);
  regionChanged();
}

CoordinateRegion GeoMapView::region() const {
  // Latitude is not linear in Mercator, so its span is measured between the top and bottom edges.
  // Longitude is linear: a map 256 points wide on a world 1024 points wide spans 90 degrees.
  const GeoCoordinate top = convertPoint(QPointF(width() / 2.0, 0));
  const GeoCoordinate bottom = convertPoint(QPointF(width() / 2.0, height()));
  const double lngDelta = width() / MapProjection::worldSize(zoom_) * 360.0;
  return {center_, {top.latitude - bottom.latitude, lngDelta}};
}

void GeoMapView::showRegion(const CoordinateRegion &region, bool) {
  if (!region.center.isValid()) return;
  // The centre applies at once even without a size; only the span has to wait.
  center_ = {MapProjection::clampLatitude(region.center.latitude), region.center.longitude};
  if (size().isEmpty()) {
    hasPendingSpan_ = true;
    pendingSpan_ = region.span;
  } else {
    zoom_ = MapProjection::zoomForSpan(center_, region.span, size());
  }
  regionChanged();
}

void GeoMapView::regionChanged() {
  layoutMarkers();
  update();
  if (listener_) listener_->onRegionChanged(this, region());
}

QPointF GeoMapView::convertCoordinate(const GeoCoordinate &c) const {
  QPointF d = MapProjection::worldPoint(c, zoom_) - centerWorld();
  // Of the copies of the world side by side, take the one nearest the centre.
  const double world = MapProjection::worldSize(zoom_);
  // With a world 1000 points wide, a marker at x 990 and the centre at x 10, the distance 980
  // becomes -20: the marker is drawn 20 points to the left, across the date line.
  if (d.x() > world / 2) d.rx() -= world;
  if (d.x() < -world / 2) d.rx() += world;
  return d + QPointF(width() / 2.0, height() / 2.0);
}

GeoCoordinate GeoMapView::convertPoint(const QPointF &point) const {
  return MapProjection::coordinate(centerWorld() + point - QPointF(width() / 2.0, height() / 2.0), zoom_);
}

// ---- markers ----

const GeoMapView::Entry *GeoMapView::entryOf(const MapPointMarker *marker) const {
  // The pointer returned leads into entries_, so it must not be kept across adding or removing
  // markers.
  const auto it = index_.constFind(marker);
  return it == index_.cend() ? nullptr : &entries_[it.value()];
}

void GeoMapView::reindex() {
  index_.clear();
  index_.reserve(qsizetype(entries_.size()));
  // Removal shifts the later entries, so the positions are rebuilt from scratch.
  for (size_t i = 0; i < entries_.size(); ++i) index_.insert(entries_[i].marker.get(), i);
}

bool GeoMapView::insertMarker(const std::shared_ptr<MapPointMarker> &marker) {
  if (!marker || entryOf(marker.get())) return false;
  // The marker is not registered yet during this call, so looking it up on the map from the
  // callback gives null.
  MapMarkerView *view = listener_ ? listener_->viewForMarker(this, marker.get()) : nullptr;
  if (!view) view = new MapMarkerView(marker.get(), QStringLiteral("pin"));
  view->setParent(this);
  view->show();
  // The view is the context object: deleting it cuts the connection, even if the caller keeps the
  // marker alive.
  connect(marker.get(), &MapPointMarker::changed, view, [this]() { layoutMarkers(); });
  connect(view, &MapMarkerView::layoutChanged, this, [this]() { layoutMarkers(); });
  // Taken before push_back(), the size is the position the new entry will get.
  index_.insert(marker.get(), entries_.size());
  entries_.push_back({marker, view});
  return true;
}

void GeoMapView::raiseSelected() {
  if (const auto sel = selected_.lock()) {
    // New views are stacked above the older ones, so the selected one has to be lifted again after
    // an insertion.
    if (const Entry *e = entryOf(sel.get()); e && e->view) e->view->raise();
  }
}

// Markers added are laid out alone: the others have not moved since the map
// last laid them out (every change of place, zoom or size lays out all), so
// adding a page of pins costs the same however many are on the map.
void GeoMapView::addMarker(const std::shared_ptr<MapPointMarker> &marker) {
  // Insertion only appends, so everything from this position on is new.
  const size_t first = entries_.size();
  if (!insertMarker(marker)) return;
  raiseSelected();
  layoutMarkersFrom(first);
}

void GeoMapView::addMarkers(const QList<std::shared_ptr<MapPointMarker>> &markers) {
  const size_t first = entries_.size();
  for (const auto &m : markers) insertMarker(m);
  if (entries_.size() == first) return;
  raiseSelected();
  layoutMarkersFrom(first);
}

void GeoMapView::removeMarker(const std::shared_ptr<MapPointMarker> &marker) {
  if (marker) removeMarkers({marker});
}

void GeoMapView::removeMarkers(const QList<std::shared_ptr<MapPointMarker>> &markers) {
  // The set holds only markers on the map and folds duplicates, so its size is the number of
  // entries that go and the reserve() below cannot underflow.
  QSet<const MapPointMarker *> gone;
  for (const auto &m : markers)
    if (m && entryOf(m.get())) gone.insert(m.get());
  if (gone.isEmpty()) return;
  // Removing the selected marker clears the selection without calling onMarkerDeselected().
  if (const auto sel = selected_.lock(); sel && gone.contains(sel.get())) {
    selected_.reset();
    delete bubble_.data();
  }
  // One pass over the markers, whatever the number removed.
  std::vector<Entry> kept;
  kept.reserve(entries_.size() - size_t(gone.size()));
  for (Entry &e : entries_) {
    if (gone.contains(e.marker.get()))
      delete e.view.data();
    else
      kept.push_back(std::move(e));
  }
  entries_ = std::move(kept);
  reindex();
}

QList<std::shared_ptr<MapPointMarker>> GeoMapView::markers() const {
  QList<std::shared_ptr<MapPointMarker>> out;
  for (const Entry &e : entries_) out << e.marker;
  return out;
}

MapMarkerView *GeoMapView::viewForMarker(const MapPointMarker *marker) const {
  const Entry *e = entryOf(marker);
  return e ? e->view.data() : nullptr;
}

std::shared_ptr<MapPointMarker> GeoMapView::markerAt(const QPointF &point) const {
  // The selected marker is drawn on top, then the later ones.
  if (const auto sel = selected_.lock()) {
    const Entry *e = entryOf(sel.get());
    if (e && e->view && e->view->geometry().contains(point.toPoint())) return sel;
  }
  // Later views lie above earlier ones, hence the backward walk; views culled by the layout are
  // not visible and are skipped.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->view && it->view->isVisible() && it->view->geometry().contains(point.toPoint())) return it->marker;
  }
  return nullptr;
}

void GeoMapView::selectMarker(const std::shared_ptr<MapPointMarker> &marker, bool) {
  const Entry *e = marker ? entryOf(marker.get()) : nullptr;
  if (!e) return;
  // Selecting the same marker again only refreshes its callout; the listener hears nothing.
  if (selected_.lock() == marker) {
    layoutCallout();
    return;
  }
  doDeselect();
  doSelect(*e);
}

void GeoMapView::deselectMarker(const std::shared_ptr<MapPointMarker> &marker, bool) {
  if (marker && selected_.lock() == marker) doDeselect();
}

void GeoMapView::doSelect(const Entry &entry) {
  selected_ = entry.marker;
  if (entry.view) {
    entry.view->setSelected(true);
    entry.view->raise();
  }
  // The callout is in place before the listener is told, so the listener finds the finished state.
  layoutCallout();
  if (listener_ && entry.view) listener_->onMarkerSelected(this, entry.view);
}

void GeoMapView::doDeselect() {
  const auto sel = selected_.lock();
  // Cleared before the listener is called, so selectedMarker() already answers null there.
  selected_.reset();
  delete bubble_.data();
  if (!sel) return;
  const Entry *e = entryOf(sel.get());
  if (!e || !e->view) return;
  e->view->setSelected(false);
  // A callout supplied by the view is only hidden, as it can be shown again at the next selection;
  // the default bubble is deleted and rebuilt on demand.
  if (MapCalloutView *own = e->view->calloutView()) own->hide();
  if (listener_) listener_->onMarkerDeselected(this, e->view);
}

void GeoMapView::layoutMarkers() { layoutMarkersFrom(0); }

void GeoMapView::layoutMarkersFrom(size_t first) {
  const QRect bounds = rect();
  for (size_t i = first; i < entries_.size(); ++i) {
    Entry &e = entries_[i];
    if (!e.view) continue;
    // The offset moves the view's centre, not its corner. For a 20 by 30 view with offset (0, -15)
    // and a marker at (100, 80), the centre is (100, 65) and the corner (90, 50), so the bottom
    // edge touches the place.
    const QPointF at = convertCoordinate(e.marker->coordinate()) + e.view->centerOffset();
    const QPointF topLeft = at - QPointF(e.view->width() / 2.0, e.view->height() / 2.0);
    const QPoint pos(int(std::lround(topLeft.x())), int(std::lround(topLeft.y())));
    // Markers outside the map are hidden, so a pan or zoom with thousands
    // of them moves and paints only those in sight.
    const bool inSight = QRect(pos, e.view->size()).intersects(bounds);
    // culled marks views hidden by the map itself, and only those are shown again below. While the
    // map is hidden isVisible() is false for its children, so nothing is culled until a layout
    // after it appears.
    if (!inSight && !e.culled && e.view->isVisible()) {
      e.culled = true;
      e.view->hide();
    }
    e.view->move(pos);
    if (inSight && e.culled) {
      e.culled = false;
      e.view->show();
    }
  }
  layoutCallout();
}

void GeoMapView::layoutCallout() {
  const auto sel = selected_.lock();
  const Entry *e = sel ? entryOf(sel.get()) : nullptr;
  if (!e || !e->view) return;
  MapMarkerView *view = e->view;
  MapCalloutView *callout = view->calloutView();
  // The view's own callout comes first. The default bubble needs a title and is kept between
  // layouts while its texts still match, so panning does not recreate it.
  if (!callout && view->canShowCallout() && !sel->title().isEmpty()) {
    if (!bubble_ || bubble_->title() != sel->title() || bubble_->subtitle() != sel->subtitle()) {
      delete bubble_.data();
      bubble_ = new MapCalloutView(sel->title(), sel->subtitle(), this);
    }
    callout = bubble_;
  } else if (bubble_) {
    // Reached when the view has its own callout or may show none; a default bubble left from
    // before must go.
    delete bubble_.data();
  }
  if (!callout) return;
  if (callout->parentWidget() != this) callout->setParent(this);
  // Layout runs again and again on the same callout; the property keeps it to one connection, as a
  // second would report each tap twice.
  if (!callout->property("geoMapWired").toBool()) {
    callout->setProperty("geoMapWired", true);
    connect(callout, &MapCalloutView::tapped, this, [this, view = QPointer<MapMarkerView>(view)]() {
      if (listener_ && view) listener_->onCalloutTapped(this, view);
    });
  }
  const QRectF anchor = view->geometry();
  // Centred above the view with a gap of 2: a 120 by 40 callout over a view centred at x 200 with
  // its top at 100 goes to (140, 58).
  callout->move(int(std::lround(anchor.center().x() - callout->width() / 2.0)), int(anchor.top()) - callout->height() - 2);
  callout->show();
  callout->raise();
}

// ---- the member's location ----

void GeoMapView::setShowUserLocation(bool show) {
  if (show == showUserLocation_) return;
  showUserLocation_ = show;
  if (show) {
    // The locator is created at the first use and kept when the dot is switched off, so switching
    // it on again only restarts it.
    if (!locator_) {
      locator_ = new GeoLocator(this);
      locator_->setListener(this);
    }
    locator_->startUpdates();
  } else if (locator_) {
    locator_->stopUpdates();
  }
  update();
}

void GeoMapView::onLocationUpdated(GeoLocator *, const GeoLocation &location) { updateUserLocation(location); }

void GeoMapView::updateUserLocation(const GeoLocation &location) {
  // A location without a fix is ignored, so the last known dot stays.
  if (!location.hasFix()) return;
  userLocation_ = location;
  update();
  if (listener_) listener_->onUserLocationUpdated(this, location);
}
