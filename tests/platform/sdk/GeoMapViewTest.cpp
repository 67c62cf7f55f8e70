// The drawn map: projection round trips, region fitting, markers and their
// callouts under real clicks, points of interest, pan and zoom.
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "Clock.h"
#include "GeoLocator.h"
#include "GeoMapListener.h"
#include "GeoMapView.h"
#include "MapCalloutView.h"
#include "MapMarkerView.h"
#include "MapPointMarker.h"
#include "MapProjection.h"

namespace {

// Drives a real map widget with clicks, drags and wheel events and checks what its listener hears.
// The recorder logs marker, callout and tap events in one list, because their order matters, and
// keeps region changes, loads and user fixes apart. Its makeView hook lets a test supply its own
// marker views; while it is unset the recorder returns null and the map draws its default pin. The
// expected pixel positions rest on the fixed window size set by the fixture.
struct MapRecorder : GeoMapListener {
  QStringList events;
  QList<GeoCoordinate> blankTaps;
  QList<TappedPoi> poiTaps;
  QList<MapMarkerView *> selected;
  int regionChanges = 0;
  int loaded = 0;
  QList<GeoLocation> userFixes;
  std::function<MapMarkerView *(MapPointMarker *)> makeView;

  MapMarkerView *viewForMarker(GeoMapView *, MapPointMarker *m) override { return makeView ? makeView(m) : nullptr; }
  void onMapLoaded(GeoMapView *) override { ++loaded; }
  void onRegionChanged(GeoMapView *, const CoordinateRegion &) override { ++regionChanges; }
  void onMarkerSelected(GeoMapView *, MapMarkerView *v) override {
    events << "select";
    selected << v;
  }
  void onMarkerDeselected(GeoMapView *, MapMarkerView *) override { events << "deselect"; }
  void onPoiTapped(GeoMapView *, const TappedPoi &poi) override {
    events << "poi";
    poiTaps << poi;
  }
  void onBlankTapped(GeoMapView *, const GeoCoordinate &c) override {
    events << "blank";
    blankTaps << c;
  }
  void onCalloutTapped(GeoMapView *, MapMarkerView *) override { events << "callout"; }
  void onUserLocationUpdated(GeoMapView *, const GeoLocation &l) override { userFixes << l; }
};

class GeoMapViewTest : public ::testing::Test {
 protected:
  // The window is 360 by 560, so the map's centre is at pixel (180, 280), a point that many checks
  // below use directly.
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1000.0);
    Clock::install(clock);
    map = std::make_unique<GeoMapView>();
    map->resize(360, 560);
    map->setListener(&rec);
    map->show();
  }
  // The map goes first, while its clock is still installed and before the position source changes,
  // so it cannot react to either step.
  void TearDown() override {
    map.reset();
    GeoLocator::useDeviceSource();
    Clock::install(nullptr);
  }
  // Rounds to whole pixels, as a mouse event from QTest carries an integer position. The click is
  // sent to the map itself, which has to work out what was hit.
  void click(QPointF at) { QTest::mouseClick(map.get(), Qt::LeftButton, {}, at.toPoint()); }
  // The caller shares ownership with the map, so a marker can be compared, moved or removed later,
  // even after it has left the map.
  std::shared_ptr<MapPointMarker> marker(GeoCoordinate at, const QString &title = {}) {
    auto m = std::make_shared<MapPointMarker>(at, title);
    map->addMarker(m);
    return m;
  }
  std::shared_ptr<VirtualClock> clock;
  MapRecorder rec;
  std::unique_ptr<GeoMapView> map;
};

TEST_F(GeoMapViewTest, PointsAndCoordinatesRoundTripAtEveryZoom) {
  const double zooms[] = {3, 7.5, 12, 15.3, 19};
  const QPointF points[] = {{0, 0}, {180, 280}, {359, 1}, {17.5, 543.25}};
  for (double z : zooms) {
    map->centerOn({31.2304, 121.4737});
    map->setZoom(z);
    // Fractional zooms such as 7.5 must be kept as given, not rounded to a whole level.
    EXPECT_DOUBLE_EQ(map->zoom(), z);
    for (const QPointF &p : points) {
      const QPointF back = map->convertCoordinate(map->convertPoint(p));
      EXPECT_NEAR(back.x(), p.x(), 1e-6) << "zoom " << z;
      EXPECT_NEAR(back.y(), p.y(), 1e-6) << "zoom " << z;
    }
    const QPointF mid = map->convertCoordinate(map->center());
    EXPECT_NEAR(mid.x(), 180, 1e-6);
    EXPECT_NEAR(mid.y(), 280, 1e-6);
  }
}

TEST_F(GeoMapViewTest, ProjectionMatchesWebMercatorReferencePoints) {
  struct Case {
    GeoCoordinate c;
    double zoom;
    QPointF world;
  };
  // The world is a square of 256 × 2^zoom pixels: 256 at zoom 0, 512 at zoom 1 and 1024 at zoom 2.
  // The origin is the north-west corner and y grows southwards, so the northern limit maps to 0
  // and the southern one to 1024.
  const Case cases[] = {
      {{0, 0}, 0, {128, 128}},
      {{0, -180}, 1, {0, 256}},
      {{MapProjection::kMaxLatitude, 180}, 2, {1024, 0}},
      {{-MapProjection::kMaxLatitude, 0}, 2, {512, 1024}},
  };
  for (const Case &c : cases) {
    const QPointF w = MapProjection::worldPoint(c.c, c.zoom);
    EXPECT_NEAR(w.x(), c.world.x(), 1e-6);
    EXPECT_NEAR(w.y(), c.world.y(), 1e-3);
  }
  // Longitude wraps, latitude clamps.
  EXPECT_NEAR(MapProjection::coordinate({256 * 8 + 128, 128}, 0).longitude, 0, 1e-9);
  // At zoom 0 a y of -500 lies above the top edge, so it gives the northern limit. The x above, 8
  // × 256 + 128, is eight whole turns past the middle.
  EXPECT_NEAR(MapProjection::coordinate({128, -500}, 0).latitude, MapProjection::kMaxLatitude, 1e-9);
}

TEST_F(GeoMapViewTest, ShownRegionFitsTheSpanAndReportsTheChange) {
  // Setting up the map may already have reported changes, so the test compares with this count
  // rather than with zero.
  const int before = rec.regionChanges;
  map->showRegion({{39.9087, 116.3975}, {0.01, 0.01}}, true);
  EXPECT_GT(rec.regionChanges, before);
  const CoordinateRegion shown = map->region();
  EXPECT_EQ(shown.center, (GeoCoordinate{39.9087, 116.3975}));
  // The window's shape seldom matches the requested span, so one side shows more. At latitude 39.9
  // in a 360 by 560 window longitude is the tighter side at 0.01, and latitude shows about 0.0119.
  EXPECT_GE(shown.span.latitudeDelta, 0.01 - 1e-9);
  EXPECT_GE(shown.span.longitudeDelta, 0.01 - 1e-9);
  // The tighter side fits exactly.
  EXPECT_NEAR(std::min(shown.span.latitudeDelta, shown.span.longitudeDelta), 0.01, 1e-6);
}

TEST_F(GeoMapViewTest, RegionShownBeforeTheMapHasASizeAppliesOnResize) {
  GeoMapView fresh;
  fresh.resize(0, 0);
  // With no size there is no zoom that fits the span, so the request has to be kept until the map
  // has one.
  fresh.showRegion({{30.2741, 120.1551}, {0.02, 0.02}});
  fresh.resize(300, 300);
  fresh.show();  // a hidden widget hears of its size when shown
  const CoordinateSpan span = fresh.region().span;
  EXPECT_NEAR(std::min(span.latitudeDelta, span.longitudeDelta), 0.02, 1e-6);
  // In a square window at latitude 30.27 latitude is the tighter side, so longitude shows about
  // 0.0232 degrees.
  EXPECT_GE(span.longitudeDelta, 0.02 - 1e-9);
}

TEST_F(GeoMapViewTest, TapOnAMarkerSelectsItAndShowsItsTitleInACallout) {
  map->centerOn({39.9087, 116.3975});
  map->setZoom(15);
  auto m = marker({39.9087, 116.3975}, "天安门广场");
  MapMarkerView *view = map->viewForMarker(m.get());
  ASSERT_NE(view, nullptr);
  // The default pin stands on the coordinate with its tip.
  EXPECT_EQ(QRectF(view->geometry()).bottom(), 280);
  // QRectF keeps half pixels and takes the bottom as top plus height. QRect would round the centre
  // and give a bottom one pixel less.
  EXPECT_EQ(QRectF(view->geometry()).center().x(), 180);
  click(view->geometry().center());
  EXPECT_EQ(rec.events, QStringList{"select"});
  EXPECT_EQ(map->selectedMarker(), m);
  auto *bubble = map->findChild<MapCalloutView *>();
  ASSERT_NE(bubble, nullptr);
  EXPECT_TRUE(bubble->isVisible());
  EXPECT_EQ(bubble->title(), "天安门广场");
  // The callout must end above the pin and not cover it.
  EXPECT_LE(bubble->geometry().bottom(), view->geometry().top());
  // A second tap on the selected marker changes nothing.
  click(view->geometry().center());
  EXPECT_EQ(rec.events, QStringList{"select"});
}

TEST_F(GeoMapViewTest, OverlappingMarkersHitTheTopmostAndBlankTapsDeselect) {
  map->centerOn({30.0, 110.0});
  map->setZoom(10);
  auto lower = marker({30.0, 110.0});
  auto upper = marker({30.0, 110.0});
  // At zoom 10 this is about 36 pixels right of the other two and 42 above them, near enough to
  // catch a sloppy hit test.
  auto aside = marker({30.05, 110.05});
  const QPointF pin = map->viewForMarker(upper.get())->geometry().center();
  EXPECT_EQ(map->markerAt(pin), upper);
  map->selectMarker(lower);
  EXPECT_EQ(map->markerAt(pin), lower);  // the selected one is drawn on top
  EXPECT_EQ(map->markerAt(QPointF(5, 5)), nullptr);
  EXPECT_EQ(map->markerAt(map->viewForMarker(aside.get())->geometry().center()), aside);

  // Selecting from code may have logged events, and the list below should hold just those of the
  // click.
  rec.events.clear();
  const QPointF blank(40, 500);
  click(blank);
  // The old selection is cleared before the tap is reported, so a listener handling the blank tap
  // already sees no selected marker.
  EXPECT_EQ(rec.events, (QStringList{"deselect", "blank"}));
  ASSERT_EQ(rec.blankTaps.size(), 1);
  // Converted after the click, so it also relies on a blank tap not moving the map.
  const GeoCoordinate expected = map->convertPoint(blank);
  EXPECT_NEAR(rec.blankTaps[0].latitude, expected.latitude, 1e-9);
  EXPECT_NEAR(rec.blankTaps[0].longitude, expected.longitude, 1e-9);
  EXPECT_EQ(map->selectedMarker(), nullptr);
}

TEST_F(GeoMapViewTest, OwnMarkerViewsAndCalloutsTakeTheirTouches) {
  int pressed = 0;
  // Set before any marker is added, so that the map gets this view instead of the default pin.
  rec.makeView = [&](MapPointMarker *m) {
    auto *v = new MapMarkerView(m, "myAnnotation");
    QImage img(40, 20, QImage::Format_ARGB32);
    img.fill(Qt::darkGreen);
    v->setImage(img);
    auto *content = new QWidget;
    // The content's size becomes the callout's size; a custom callout gets no extra frame or
    // arrow.
    content->resize(120, 60);
    auto *button = new QPushButton(QStringLiteral("更多>>"), content);
    button->setGeometry(10, 10, 100, 40);
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    v->setCalloutView(new MapCalloutView(content));
    return v;
  };
  map->centerOn({22.5431, 114.0579});
  map->setZoom(14);
  auto m = marker({22.5431, 114.0579}, "ignored by own callouts");
  MapMarkerView *view = map->viewForMarker(m.get());
  ASSERT_EQ(view->reuseIdentifier(), "myAnnotation");
  EXPECT_EQ(view->size(), QSize(40, 20));
  EXPECT_EQ(QRectF(view->geometry()).center(), QPointF(180, 280));  // own images are centred
  click(view->geometry().center());
  MapCalloutView *callout = view->calloutView();
  ASSERT_TRUE(callout->isVisible());
  EXPECT_EQ(callout->size(), QSize(120, 60));
  EXPECT_EQ(map->findChildren<MapCalloutView *>().size(), 1);  // no default bubble as well
  rec.events.clear();
  auto *button = callout->findChild<QPushButton *>();
  // Sent to the button itself. Qt passes unhandled mouse events up to the parent widget, so the
  // checks below make sure the press does not reach the map as a blank tap and clear the
  // selection.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
  EXPECT_FALSE(rec.events.contains("blank"));
  EXPECT_EQ(map->selectedMarker(), m);
}

TEST_F(GeoMapViewTest, CalloutMakerRunsOnceWhenTheMarkerIsFirstOpened) {
  int made = 0;
  rec.makeView = [&](MapPointMarker *m) {
    auto *v = new MapMarkerView(m, "myAnnotation");
    QImage img(30, 20, QImage::Format_ARGB32);
    img.fill(Qt::darkRed);
    v->setImage(img);
    // The maker postpones building the callout until the marker is first opened, which saves
    // widgets on a map with many markers.
    v->setCalloutMaker([&made] {
      ++made;
      auto *content = new QWidget;
      content->resize(90, 40);
      return new MapCalloutView(content);
    });
    return v;
  };
  map->centerOn({22.5431, 114.0579});
  map->setZoom(14);
  auto a = marker({22.5431, 114.0579});
  // About 117 pixels right of a and 126 above it at this zoom, so a click on a cannot land on b.
  auto b = marker({22.5531, 114.0679});
  EXPECT_EQ(made, 0);  // nothing built for markers never opened
  MapMarkerView *view = map->viewForMarker(a.get());
  click(view->geometry().center());
  ASSERT_NE(view->calloutView(), nullptr);
  EXPECT_TRUE(view->calloutView()->isVisible());
  EXPECT_EQ(view->calloutView()->size(), QSize(90, 40));
  EXPECT_EQ(made, 1);
  map->deselectMarker(a, false);
  click(view->geometry().center());
  EXPECT_EQ(made, 1);  // the same callout shows again
  // A callout set later replaces the maker.
  MapMarkerView *other = map->viewForMarker(b.get());
  // Even a null callout counts as set and discards the maker, so calloutView() then returns null
  // without building anything.
  other->setCalloutView(nullptr);
  EXPECT_FALSE(other->hasCalloutMaker());
  EXPECT_EQ(other->calloutView(), nullptr);
  EXPECT_EQ(made, 1);
}

TEST_F(GeoMapViewTest, MovingAndRemovingMarkersKeepsViewsAndCalloutInStep) {
  map->centerOn({23.1291, 113.2644});
  map->setZoom(13);
  auto a = marker({23.1291, 113.2644}, "A");
  auto b = marker({23.14, 113.28}, "B");
  map->selectMarker(a);
  // Moved while selected, so both the pin and the open callout have to follow without a further
  // call on the map.
  a->setCoordinate({23.12, 113.25});
  const QPointF expected = map->convertCoordinate({23.12, 113.25});
  MapMarkerView *viewA = map->viewForMarker(a.get());
  // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge where
  // the tip stands.
  EXPECT_NEAR(viewA->geometry().bottom() + 1, expected.y(), 1.0);
  auto *bubble = map->findChild<MapCalloutView *>();
  ASSERT_NE(bubble, nullptr);
  EXPECT_NEAR(QRectF(bubble->geometry()).center().x(), QRectF(viewA->geometry()).center().x(), 0.5);

  map->removeMarkers({a, b});
  EXPECT_TRUE(map->markers().isEmpty());
  EXPECT_EQ(map->selectedMarker(), nullptr);
  // Removed widgets are deleted later, not at once. Sending the deferred deletions by hand is
  // needed before the children are counted, or the old views would still be found.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(map->findChildren<MapMarkerView *>().isEmpty());
  EXPECT_TRUE(map->findChildren<MapCalloutView *>().isEmpty());
  a->setCoordinate({0, 0});  // a marker off the map moves nothing
}

TEST_F(GeoMapViewTest, PointsOfInterestAreTappableCloseUp) {
  map->centerOn({39.9087, 116.3975});
  map->setZoom(10);
  // Points of interest appear somewhere between zoom 10 and 16; below that there is nothing to
  // tap.
  EXPECT_TRUE(map->visiblePois().isEmpty());
  map->setZoom(16);
  const QList<TappedPoi> pois = map->visiblePois();
  ASSERT_FALSE(pois.isEmpty());
  // The tap is a few pixels off on purpose. It must still hit, and the position reported is that
  // of the place, not of the tap.
  click(map->convertCoordinate({39.9087, 116.3975}) + QPointF(3, 2));
  ASSERT_EQ(rec.poiTaps.size(), 1);
  EXPECT_EQ(rec.poiTaps[0].text, "天安门");
  EXPECT_EQ(rec.poiTaps[0].position, (GeoCoordinate{39.9087, 116.3975}));
  EXPECT_TRUE(rec.blankTaps.isEmpty());
}

TEST_F(GeoMapViewTest, DragPansWithoutTappingAndWheelZoomsAboutTheCursor) {
  map->centerOn({30.5928, 114.3055});
  map->setZoom(12);
  const GeoCoordinate under = map->convertPoint({100, 100});
  const int changes = rec.regionChanges;
  QTest::mousePress(map.get(), Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(map.get(), QPoint(150, 140));
  QTest::mouseMove(map.get(), QPoint(200, 180));
  QTest::mouseRelease(map.get(), Qt::LeftButton, {}, QPoint(200, 180));
  // The coordinate first under the cursor must stay under it, so it moves with the drag from (100,
  // 100) to (200, 180).
  const QPointF now = map->convertCoordinate(under);
  EXPECT_NEAR(now.x(), 200, 1e-6);
  EXPECT_NEAR(now.y(), 180, 1e-6);
  EXPECT_TRUE(rec.blankTaps.isEmpty());
  // Two mouse moves make up the drag, yet the listener hears of one change.
  EXPECT_EQ(rec.regionChanges, changes + 1);

  const QPointF cursor(80, 400);
  const GeoCoordinate anchor = map->convertPoint(cursor);
  // A usual wheel notch is 120, so 240 is two notches. They raise the zoom from 12 to 13, half a
  // level each.
  QWheelEvent wheel(cursor, map->mapToGlobal(cursor), {}, {0, 240}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(map.get(), &wheel);
  EXPECT_DOUBLE_EQ(map->zoom(), 13);
  // Zooming keeps the place under the cursor fixed, not the centre of the map.
  const QPointF still = map->convertCoordinate(anchor);
  EXPECT_NEAR(still.x(), cursor.x(), 1e-6);
  EXPECT_NEAR(still.y(), cursor.y(), 1e-6);
  // Values beyond the range are clamped to the limit rather than refused.
  map->setZoom(40);
  EXPECT_DOUBLE_EQ(map->zoom(), MapProjection::kMaxZoom);
}

TEST_F(GeoMapViewTest, LoadsOnceAndFollowsTheMemberWhileShowingLocation) {
  map->onScreenAppear();
  QCoreApplication::processEvents();
  map->onScreenAppear();
  QCoreApplication::processEvents();
  // Appearing a second time must not announce loading again.
  EXPECT_EQ(rec.loaded, 1);

  GeoLocator::simulatePosition({34.2610, 108.9470}, 30);
  // The map now tracks the position by itself and passes each fix on to its listener.
  map->setShowUserLocation(true);
  QCoreApplication::processEvents();
  ASSERT_EQ(rec.userFixes.size(), 1);
  EXPECT_EQ(map->userLocation().coordinate, (GeoCoordinate{34.2610, 108.9470}));
  map->onScreenDisappear();
  GeoLocator::simulatePosition({34.3, 109.0});
  QCoreApplication::processEvents();
  EXPECT_EQ(rec.userFixes.size(), 1);  // off screen: no tracking
  // An empty location must not wipe out the last known position.
  map->updateUserLocation(GeoLocation{});  // no fix: ignored
  EXPECT_EQ(map->userLocation().coordinate, (GeoCoordinate{34.2610, 108.9470}));
}

}  // namespace

namespace {

TEST_F(GeoMapViewTest, SelectedMarkerDrawsItsBubbleAboveThePin) {
  map->centerOn({31.2397, 121.4998});
  map->setZoom(15);
  auto m = marker({31.2397, 121.4998}, "东方明珠");
  m->setSubtitle("浦东新区世纪大道1号");
  map->selectMarker(m);
  // Renders the map with its child widgets into an image, so the test sees what is drawn and not
  // just the widgets' state.
  const QImage img = map->grab().toImage();
  auto *bubble = map->findChild<MapCalloutView *>();
  ASSERT_NE(bubble, nullptr);
  EXPECT_EQ(bubble->subtitle(), "浦东新区世纪大道1号");
  // White bubble with dark text where the callout sits.
  const QRect box = bubble->geometry().adjusted(4, 4, -4, -MapCalloutView::kArrowHeight - 4);
  // A comparison adds 1 or 0. Greys from 110 to 250, such as smoothed text edges, count as neither
  // white nor dark.
  int white = 0, dark = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const int g = qGray(img.pixel(x, y));
      white += g > 250;
      dark += g < 110;
    }
  // More than half of the box must be background, while 30 dark pixels are enough to show that
  // text was drawn.
  EXPECT_GT(white, box.width() * box.height() / 2);
  EXPECT_GT(dark, 30);
  // Saving the picture is optional and happens only when this variable names a directory.
  const QByteArray dir = qgetenv("UI_SCREENSHOT_DIR");
  if (!dir.isEmpty()) EXPECT_TRUE(img.save(QString::fromLocal8Bit(dir) + "/map-marker-callout.png"));
}

}  // namespace

namespace {

// A view that counts how often the map moves it.
class CountingMarkerView : public MapMarkerView {
 public:
  using MapMarkerView::MapMarkerView;
  int moves = 0;

 protected:
  // Counts the move and passes it on, so the base class still handles it as usual.
  void moveEvent(QMoveEvent *event) override {
    ++moves;
    MapMarkerView::moveEvent(event);
  }
};

TEST_F(GeoMapViewTest, ABatchIsLaidOutOnceAndRemovedInOnePass) {
  map->centerOn({39.9087, 116.3975});
  map->setZoom(14);
  QList<CountingMarkerView *> views;
  rec.makeView = [&](MapPointMarker *m) {
    auto *v = new CountingMarkerView(m, "count");
    v->setImage(MapMarkerView::defaultPinImage());
    // Views are stored in the order the map asks for them. The checks below pair views[i] with
    // batch[i], so they also rely on that order.
    views << v;
    return v;
  };
  QList<std::shared_ptr<MapPointMarker>> batch;
  // Forms a grid of 20 latitudes by 10 longitudes; i = 45 is 5 steps north and 2 east. At zoom 14
  // it covers about 11 by 29 pixels, so all markers are in sight.
  for (int i = 0; i < 200; ++i)
    batch << std::make_shared<MapPointMarker>(GeoCoordinate{39.9087 + (i % 20) * 1e-4, 116.3975 + (i / 20) * 1e-4});
  batch << batch.first() << nullptr;  // a repeat and a null are skipped
  map->addMarkers(batch);
  ASSERT_EQ(map->markers().size(), 200);
  ASSERT_EQ(views.size(), 200);
  QCoreApplication::processEvents();
  for (int i = 0; i < 200; ++i) {
    // Placed at its coordinate, and moved by one layout, not one per marker.
    EXPECT_NEAR(QRectF(views[i]->geometry()).center().x(), map->convertCoordinate(batch[i]->coordinate()).x(), 1.0);
    // Laying out again after each added marker would move the early views up to 200 times.
    EXPECT_LE(views[i]->moves, 2) << i;
    EXPECT_EQ(map->viewForMarker(batch[i].get()), views[i]);
  }

  // Removing every other one keeps the rest, findable and in order.
  map->selectMarker(batch[4]);
  QList<std::shared_ptr<MapPointMarker>> evens;
  for (int i = 0; i < 200; i += 2) evens << batch[i];
  map->removeMarkers(evens);
  EXPECT_EQ(map->selectedMarker(), nullptr);
  ASSERT_EQ(map->markers().size(), 100);
  for (int i = 0; i < 100; ++i) {
    // The odd ones remain in their old order: position 3 now holds batch[7].
    EXPECT_EQ(map->markers().at(i), batch[2 * i + 1]);
    EXPECT_EQ(map->viewForMarker(batch[2 * i + 1].get()), views[2 * i + 1]);
    EXPECT_EQ(map->viewForMarker(batch[2 * i].get()), nullptr);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(map->findChildren<MapMarkerView *>().size(), 100);
}

TEST_F(GeoMapViewTest, MarkersOutOfSightAreHiddenUntilAPanBringsThemBack) {
  map->centerOn({39.9087, 116.3975});
  map->setZoom(15);
  auto near = marker({39.9087, 116.3975}, "near");
  // About 2,390 pixels east of the centre at zoom 15, far outside the 360 pixel window.
  auto far = marker({39.9087, 116.5}, "far");
  MapMarkerView *nearView = map->viewForMarker(near.get());
  MapMarkerView *farView = map->viewForMarker(far.get());
  EXPECT_TRUE(nearView->isVisible());
  EXPECT_FALSE(farView->isVisible());
  // Nothing to tap where the far one would be.
  EXPECT_EQ(map->markerAt(map->convertCoordinate(far->coordinate())), nullptr);

  map->centerOn(far->coordinate());
  // Checked without running the event loop, so visibility has to be updated within centerOn().
  EXPECT_TRUE(farView->isVisible());
  EXPECT_FALSE(nearView->isVisible());
  EXPECT_NEAR(QRectF(farView->geometry()).center().x(), map->width() / 2.0, 1.0);
  // A view that was hidden must be fully usable once it returns, including for taps.
  click(QRectF(farView->geometry()).center());
  EXPECT_EQ(map->selectedMarker(), far);
  map->centerOn(near->coordinate());
  EXPECT_TRUE(nearView->isVisible());
}

}  // namespace
