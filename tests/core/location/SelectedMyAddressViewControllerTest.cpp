// The map address picker on real widgets: the first fix, searches,
// suggestions and taps all hand city, address and coordinate to the opener.
#include <QLineEdit>
#include <QTest>
#include <cmath>

#include "../../platform/ui/UiFixture.h"
#include "GeoCoder.h"
#include "GeoLocator.h"
#include "GeoMapView.h"
#include "MYPointAnnotation.h"
#include "MapCalloutView.h"
#include "MapMarkerView.h"
#include "MapPointMarker.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "PlaceSuggester.h"
#include "Preferences.h"
#include "Screenshots.h"
#include "SelectedMyAddressViewController.h"
#include "Value.h"

namespace {

// The frame of a widget (the table's own geometry() is its row layout).
QRect frameOf(const QWidget *w) { return w->geometry(); }

// One call of the page's block. They are gathered in order, so a test can check how many reports
// came as well as what they held. Opening the page with a fix already adds one, which is why many
// tests clear the list after open().
struct Pick {
  QString city, address;
  double lat, lng;
};

const GeoCoordinate kFix{39.9150, 116.4100};       // by Wangfujing, Beijing
const GeoCoordinate kWangfujing{39.9147, 116.4109};  // a place drawn on the map

// SetUp builds the page but does not push it, so a test can still change the locator or the window
// size before open() shows it and lets the first answers arrive.
class AddressPickerTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // Several tests check that nothing was stored, which means something only if both keys are
    // gone at the start.
    Preferences::standard().removeObject("BDLat");
    Preferences::standard().removeObject("BDLng");
    // The fix has to be in place before the page is opened, because the first report is built from
    // it.
    GeoLocator::simulatePosition(kFix);
    opener = new ui::ViewController;
    nav = new ui::NavigationController(opener);
    window->setRootViewController(nav);
    page = new SelectedMyAddressViewController;
    page->setTappedMapViewBlock([this](const QString &city, const QString &address, double lat, double lng) {
      picks.push_back({city, address, lat, lng});
    });
  }
  void TearDown() override {
    GeoLocator::useDeviceSource();
    UiFixture::TearDown();
  }
  void open() {
    nav->pushViewController(page, false);
    settle();
  }
  // SDK answers come on the main queue, one turn after another.
  static void settle() {
    // One answer can start the next search, as when a fix leads to an address lookup and then to a
    // report, so a single turn might stop halfway.
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
  }
  // The point is given in the widget's own coordinates and rounded to a whole pixel before it is
  // moved into the window's.
  void clickAt(QWidget *w, QPointF p) { clickWindowAt(w->mapTo(window.get(), p.toPoint())); }
  // One key event per character, as a keyboard delivers Chinese text.
  static void typeText(QLineEdit *field, const QString &text) {
    for (const QChar ch : text) {
      // QLineEdit inserts the text an event carries, not its key code, so Key_unknown serves for
      // characters that have no key of their own.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QCoreApplication::sendEvent(field, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QCoreApplication::sendEvent(field, &release);
    }
  }
  void typeAndReturn(const QString &text) {
    QLineEdit *field = page->searchView()->searchValue();
    field->setFocus();
    typeText(field, text);
    // Return submits the field's text. The settle after it lets the geocoder's answer arrive
    // before the caller checks anything.
    QTest::keyClick(field, Qt::Key_Return);
    settle();
  }
  void keyboard(bool shown, double height = 0) {
    // Posts the notification the page listens for in place of a real keyboard. With a height of
    // 216 the frame runs from 451 to 667, the bottom of the phone-sized window.
    NotificationCenter::defaultCenter().postNotificationName(
        shown ? SelectedMyAddressViewController::kKeyboardDidShow : SelectedMyAddressViewController::kKeyboardDidHide,
        nullptr, {{SelectedMyAddressViewController::kKeyboardFrameBeginKey, QRectF(0, 451, 375, height)}});
  }
  // A point on the map with no marker and no drawn place near it.
  QPointF blankPoint() {
    // Tries a grid of points 20 pixels apart, away from the edges, and returns the first one that
    // is at least 40 pixels from every drawn place and hits no marker. Distances are measured on
    // screen, so the result holds for the current view alone and has to be found again after the
    // map moves.
    GeoMapView *map = page->mapView();
    for (int y = 60; y < map->height() - 20; y += 20) {
      for (int x = 20; x < map->width() - 20; x += 20) {
        const QPointF p(x, y);
        bool nearPoi = false;
        for (const TappedPoi &poi : map->visiblePois()) {
          const QPointF d = map->convertCoordinate(poi.position) - p;
          nearPoi |= std::hypot(d.x(), d.y()) < 40;
        }
        if (!nearPoi && !map->markerAt(p)) return p;
      }
    }
    ADD_FAILURE() << "no blank spot";
    // The failure is already recorded, so the point (0, 0) returned here just lets the caller run
    // on.
    return {};
  }
  QVariant stored(const char *key) { return Preferences::standard().objectForKey(key); }

  ui::ViewController *opener = nullptr;
  ui::NavigationController *nav = nullptr;
  SelectedMyAddressViewController *page = nullptr;
  std::vector<Pick> picks;
};

TEST_F(AddressPickerTest, FirstFixShowsTheMapAndReportsTheCurrentPlaceOnce) {
  open();
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].city, "北京市");
  EXPECT_EQ(picks[0].address, "北京市东城区王府井大街255号");
  EXPECT_DOUBLE_EQ(picks[0].lat, kFix.latitude);
  EXPECT_DOUBLE_EQ(picks[0].lng, kFix.longitude);
  EXPECT_DOUBLE_EQ(page->lat(), kFix.latitude);
  EXPECT_EQ(page->cityName(), "北京市");
  EXPECT_EQ(page->locationLabel()->text(), picks[0].address);
  EXPECT_FALSE(page->locationService()->isUpdating());  // one fix only
  EXPECT_FALSE(stored("BDLat").isValid());               // the fix is not stored

  GeoMapView *map = page->mapView();
  EXPECT_TRUE(map->isVisible());
  EXPECT_TRUE(page->reverseGeoView()->isVisible());
  // As designed at the phone's size: the map H − 40 − 64 high, the strip
  // under it 40 points high, its mark W × 20 / 320 at (10, 10) and the
  // address beside it.
  EXPECT_EQ(map->geometry(), QRect(0, 0, 375, 667 - 40 - 64));
  // The map takes 667 − 40 − 64 = 563 points, so the strip starts at y 563, right where the map
  // ends.
  EXPECT_EQ(page->reverseGeoView()->geometry(), QRect(0, 667 - 40 - 64, 375, 40));
  // 375 × 20 / 320 is 23.4, cut to 23. The label therefore starts at 43 and is 332 wide.
  EXPECT_EQ(page->locationImg()->geometry(), QRect(10, 10, 23, 23));
  EXPECT_EQ(page->locationLabel()->geometry(), QRect(23 + 20, 10, 375 - 20 - 23, 23));
  EXPECT_TRUE(frameOf(page->suggestTable()).isEmpty());
  EXPECT_EQ(page->region().span, (CoordinateSpan{0.01, 0.01}));
  EXPECT_EQ(map->selectedMarker(), page->annotation());
  EXPECT_EQ(page->annotation()->coordinate(), kFix);
  EXPECT_TRUE(map->showUserLocation());
  EXPECT_EQ(page->navigationItem()->titleView(), page->searchView());
  EXPECT_EQ(page->searchView()->searchValue()->placeholderText(), "输入地址");

  // More time on the clock must not bring a second fix or a second report.
  clock->advance(600);
  settle();
  EXPECT_EQ(picks.size(), 1u);  // nothing more without the member
}

TEST_F(AddressPickerTest, WithoutAFixOnlyTheSearchFieldShowsYetATypedAddressIsReported) {
  // Replaces the fix from SetUp and has to come before open(), or the page would receive that fix.
  GeoLocator::simulateUnavailable();
  open();
  EXPECT_TRUE(picks.empty());
  EXPECT_FALSE(page->mapView()->isVisible());
  EXPECT_FALSE(page->reverseGeoView()->isVisible());
  typeAndReturn("大雁塔");
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].city, "西安市");
  EXPECT_EQ(picks[0].address, "陕西省西安市雁塔区雁塔路");
  EXPECT_DOUBLE_EQ(picks[0].lat, 34.2197);
  EXPECT_DOUBLE_EQ(stored("BDLng").toDouble(), 108.9644);
  // A geocoded address is reported and stored, yet it does not bring up the map, which stays
  // hidden without a fix.
  EXPECT_FALSE(page->mapView()->isVisible());
}

TEST_F(AddressPickerTest, ReturnKeyGeocodesTheTypedAddress) {
  open();
  // Drops the report of the first fix, so that the count below covers the typed address alone.
  picks.clear();
  typeAndReturn("外滩");
  EXPECT_FALSE(page->searchView()->searchValue()->hasFocus());
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].city, "上海市");
  EXPECT_EQ(picks[0].address, "上海市黄浦区中山东一路1号");
  EXPECT_DOUBLE_EQ(picks[0].lat, 31.24);
  EXPECT_DOUBLE_EQ(picks[0].lng, 121.49);
  // A searched place is written to the preferences, while the first fix is not.
  EXPECT_DOUBLE_EQ(stored("BDLat").toDouble(), 31.24);
  EXPECT_DOUBLE_EQ(stored("BDLng").toDouble(), 121.49);
  EXPECT_EQ(page->annotation()->coordinate(), (GeoCoordinate{31.24, 121.49}));
  EXPECT_EQ(page->region().center, (GeoCoordinate{31.24, 121.49}));
  EXPECT_EQ(page->cityName(), "上海市");
  // The geocode query keeps the city it was made with.
  EXPECT_EQ(page->geoSearchOption().city, "北京市");
}

TEST_F(AddressPickerTest, UnknownAddressShowsTheHintAndKeepsTheChoice) {
  open();
  picks.clear();
  typeAndReturn("火星基地一号");
  EXPECT_TRUE(picks.empty());
  ui::OverlayHud *hud = ui::OverlayHud::topHudIn(window.get());
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->caption(), "定位失败");
  // A failed search must not touch the earlier choice: the page's coordinate and its marker both
  // stay on the first fix.
  EXPECT_DOUBLE_EQ(page->bdLat(), kFix.latitude);
  EXPECT_EQ(page->annotation()->coordinate(), kFix);
  EXPECT_FALSE(stored("BDLat").isValid());
}

TEST_F(AddressPickerTest, TypingSuggestsWithTheTextBeforeEachKeyAndARowIsGeocoded) {
  open();
  picks.clear();
  keyboard(true, 216);
  EXPECT_DOUBLE_EQ(page->keyboardHeight(), 216);
  QLineEdit *field = page->searchView()->searchValue();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_W);
  // The query is made before the key reaches the field, so the first key typed into an empty field
  // asks for nothing.
  EXPECT_EQ(page->option().keyword, "");  // the empty text goes first
  field->clear();
  typeText(field, "西湖");
  // After two characters the query holds the first one alone. That is enough to find both 北京西站 and
  // 西湖.
  EXPECT_EQ(page->option().keyword, "西");
  settle();
  const QStringList rows = page->tableArray();
  ASSERT_TRUE(rows.contains("西湖"));
  EXPECT_EQ(rows.first(), "北京西站");  // places of the page's city first
  ui::TableView *table = page->suggestTable();
  // Above the keyboard, which a desktop does not draw: down to the bottom.
  EXPECT_EQ(frameOf(table), QRect(0, 0, 375, 667 - 36));
  EXPECT_EQ(table->numberOfRowsInSection(0), rows.size());

  const int row = int(rows.indexOf("西湖"));
  // The row is brought into view first, so that a cell exists for it and the click lands inside
  // the table.
  table->scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0), ui::TableView::ScrollPosition::Top);
  ui::TableViewCell *cell = table->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->reuseIdentifier(), "SUGGESTCELL");
  EXPECT_EQ(cell->textLabel()->text(), "西湖");
  clickAt(cell, QPointF(cell->width() / 2.0, cell->height() / 2.0));
  settle();
  // A tapped row puts its text into the field and is geocoded as if it had been typed. The
  // selection is cleared again afterwards.
  EXPECT_EQ(field->text(), "西湖");
  EXPECT_FALSE(table->indexPathForSelectedRow().isValid());
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].city, "杭州市");
  EXPECT_EQ(picks[0].address, "浙江省杭州市西湖区龙井路1号");
  EXPECT_DOUBLE_EQ(picks[0].lat, 30.2431);
  EXPECT_DOUBLE_EQ(picks[0].lng, 120.15);

  keyboard(false);
  EXPECT_TRUE(frameOf(table).isEmpty());  // the list goes with the keyboard
}

TEST_F(AddressPickerTest, EmptyOrFailedSuggestionsKeepTheListFrame) {
  open();
  // The result is made at once and handed straight to the page, so neither typing nor the main
  // queue plays a part here.
  page->onSuggestions(nullptr, PlaceSuggester::suggestNow({"外", ""}));
  ASSERT_FALSE(page->tableArray().isEmpty());
  const QRect frame = frameOf(page->suggestTable());
  EXPECT_FALSE(frame.isEmpty());
  // A result with an error code leaves the old rows alone. The default result further down has
  // none set and counts as an answer without rows, which empties the list.
  PlaceSuggestResult failed;
  failed.errorCode = GeoSearchError::kNotFound;
  page->onSuggestions(nullptr, failed);
  EXPECT_FALSE(page->tableArray().isEmpty());  // a failure changes nothing
  // Hiding the keyboard takes the table's frame away. The empty answer that follows must not bring
  // it back.
  keyboard(false);
  page->onSuggestions(nullptr, PlaceSuggestResult{});
  EXPECT_TRUE(page->tableArray().isEmpty());
  EXPECT_EQ(page->suggestTable()->numberOfRowsInSection(0), 0);
  EXPECT_TRUE(frameOf(page->suggestTable()).isEmpty());
}

TEST_F(AddressPickerTest, SearchesBeforeTheFirstAddressCarryNoCityForGood) {
  // Pushed without settling, so that no fix or address has been answered when the first key is
  // typed.
  nav->pushViewController(page, false);
  QLineEdit *field = page->searchView()->searchValue();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A);  // before any answer came back
  EXPECT_EQ(page->option().city, "");
  settle();
  EXPECT_EQ(page->cityName(), "北京市");
  QTest::keyClick(field, Qt::Key_B);
  EXPECT_EQ(page->option().keyword, "a");
  // The page knows its city by now, but the suggestion query keeps the empty city it had when it
  // was first used.
  EXPECT_EQ(page->option().city, "");
}

TEST_F(AddressPickerTest, TapsOnAPlaceOrABlankSpotMoveTheMarkerAndReport) {
  struct Case {
    const char *name;
    bool onPoi;
  };
  const Case cases[] = {{"place", true}, {"blank", false}};
  open();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    picks.clear();
    GeoMapView *map = page->mapView();
    // The case before has moved the map to its own spot, so the view is put back before a point is
    // chosen.
    map->centerOn(kFix);  // the same view for each case
    const QPointF at = c.onPoi ? map->convertCoordinate(kWangfujing) : blankPoint();
    // Worked out before the click, because the tap recentres the map and the same pixel would then
    // mean another coordinate. A tap on a drawn place must give that place's own coordinate, so
    // pixel rounding does not matter there.
    const GeoCoordinate expected = c.onPoi ? kWangfujing : map->convertPoint(at);
    clickAt(map, at);
    settle();
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_NEAR(picks[0].lat, expected.latitude, 1e-9);
    EXPECT_NEAR(picks[0].lng, expected.longitude, 1e-9);
    EXPECT_EQ(picks[0].city, "北京市");
    EXPECT_EQ(picks[0].address, page->locationLabel()->text());
    EXPECT_TRUE(picks[0].address.startsWith("北京市"));
    // Province and city are both 北京市, so joining the parts without a check would name it twice.
    EXPECT_FALSE(picks[0].address.startsWith("北京市北京市"));
    EXPECT_NEAR(stored("BDLat").toDouble(), expected.latitude, 1e-9);
    EXPECT_NEAR(stored("BDLng").toDouble(), expected.longitude, 1e-9);
    EXPECT_EQ(page->annotation()->coordinate(), (GeoCoordinate{picks[0].lat, picks[0].lng}));
    EXPECT_EQ(map->selectedMarker(), page->annotation());
    EXPECT_EQ(page->region().span, (CoordinateSpan{0.01, 0.01}));
    EXPECT_EQ(page->region().center, (GeoCoordinate{picks[0].lat, picks[0].lng}));
  }
}

TEST_F(AddressPickerTest, LeavingThePageSilencesItsSearches) {
  open();
  picks.clear();
  page->geoCodeSearch()->geocode(GeocodeQuery{"", "黄鹤楼"});
  // Called by hand while the answer is still on its way. The page stays on the stack, so it can be
  // brought back below without being pushed again.
  page->viewWillDisappear(false);
  settle();
  EXPECT_TRUE(picks.empty());
  EXPECT_EQ(page->mapView()->listener(), nullptr);
  page->viewWillAppear(false);  // back on top: answers count again
  page->geoCodeSearch()->geocode(GeocodeQuery{"", "黄鹤楼"});
  settle();
  // Exactly one report shows that the silenced search did not come through late along with the new
  // one.
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].city, "武汉市");
}

TEST(MYPointAnnotation, CarriesItsRecordAsACopy) {
  QVariantMap post{{"ID", 7}, {"yl1", 1}, {"lat", 30.1}, {"lng", Value::null()}};
  MYPointAnnotation marker(GeoCoordinate{30.1, 120.2}, "供应");
  marker.setInfo(post);
  // The record is changed after it was handed over. The marker must still hold 7, so later edits
  // by the caller do not reach it.
  post["ID"] = 8;
  EXPECT_EQ(marker.info().value("ID").toInt(), 7);
  // A key with a null value has to survive the copy and not be dropped as if it were missing.
  EXPECT_TRUE(marker.info().contains("lng"));
  MapPointMarker *base = &marker;
  // Code that holds a marker by its base type can find out with a cast whether it carries a
  // record.
  EXPECT_NE(qobject_cast<MYPointAnnotation *>(base), nullptr);
}

}  // namespace

namespace {

// Pixels inside rect that are clearly red (the pin).
int redInside(const QImage &img, const QRect &rect) {
  int n = 0;
  // QRect counts right() and bottom() as part of the rectangle, hence <= in both loops. The
  // rectangle must lie inside the image.
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor c = img.pixelColor(x, y);
      n += c.red() > 180 && c.green() < 110 && c.blue() < 110;
    }
  return n;
}

TEST_F(AddressPickerTest, ScreenShowsTheMapWithTheMarkerAndTheAddressBar) {
  open();
  const QImage img = window->grab().toImage();
  GeoMapView *map = page->mapView();
  MapMarkerView *pin = map->viewForMarker(page->annotation().get());
  ASSERT_NE(pin, nullptr);
  // The image shows the whole window, so the pin's corner is moved into window coordinates before
  // its pixels are read. Points and pixels match at a device pixel ratio of 1.
  const QRect pinRect(pin->mapTo(window.get(), QPoint(0, 0)), pin->size());
  EXPECT_GT(redInside(img, pinRect), 100);
  // The address text is drawn in the bar below the map.
  QLabel *label = page->locationLabel();
  const QRect textRect(label->mapTo(window.get(), QPoint(0, 0)), label->size());
  // Counts pixels darker than mid grey. A label that was laid out but had no text drawn would
  // leave the count near zero.
  int ink = 0;
  for (int y = textRect.top(); y <= textRect.bottom(); ++y)
    for (int x = textRect.left(); x <= textRect.right(); ++x) ink += qGray(img.pixel(x, y)) < 128;
  EXPECT_GT(ink, 50);
  Screenshots::keep(img, QStringLiteral("map-address-picker.png"));
}

// The pin and the address stand whole in the strip under the map, the page
// opened at a size or resized to it.
TEST_F(AddressPickerTest, ThePinStandsWholeInItsStripAtEverySize) {
  const auto check = [this](const std::string &where) {
    SCOPED_TRACE(where);
    // The parts' geometry is relative to the strip, so they are compared with its rect(), which
    // starts at (0, 0), and not with its place on the page.
    const QRect strip = page->reverseGeoView()->rect();
    ASSERT_TRUE(page->reverseGeoView()->isVisible());
    EXPECT_TRUE(page->view()->rect().contains(page->reverseGeoView()->geometry()));
    // The casts give the image and the label one common type, which the list in the loop needs.
    for (QWidget *part : {static_cast<QWidget *>(page->locationImg()), static_cast<QWidget *>(page->locationLabel())}) {
      EXPECT_TRUE(part->isVisible());
      EXPECT_TRUE(strip.contains(part->geometry()))
          << part->geometry().y() << "+" << part->geometry().height() << " in a strip " << strip.height() << " high";
    }
    // The map ends where the strip begins.
    EXPECT_EQ(page->mapView()->geometry().bottom() + 1, page->reverseGeoView()->y());
  };
  // Resized before the page is opened, so its very first layout happens at this size. The loop
  // afterwards covers layouts that change under an open page.
  window->resize(690, 950);
  open();
  check("opened at 690x950");
  for (const QSize size : {QSize(320, 480), QSize(690, 950), QSize(375, 667)}) {
    window->resize(size);
    settle();
    check(QStringLiteral("resized to %1x%2").arg(size.width()).arg(size.height()).toStdString());
  }
}

TEST(AddressPickerText, NamesAMunicipalityOnce) {
  struct Case {
    GeoAddressParts parts;
    QString text;
  };
  auto parts = [](QString province, QString city, QString district, QString street, QString number) {
    GeoAddressParts p;
    p.province = province;
    p.city = city;
    p.district = district;
    p.streetName = street;
    p.streetNumber = number;
    return p;
  };
  const Case cases[] = {
      {parts("北京市", "北京市", "东城区", "王府井大街", "255号"), "北京市东城区王府井大街255号"},
      {parts("上海市", "上海市", "黄浦区", "", ""), "上海市黄浦区"},
      {parts("浙江省", "杭州市", "西湖区", "文三路", "1号"), "浙江省杭州市西湖区文三路1号"},
      {parts("", "", "", "", ""), ""},
  };
  // When province and city are equal the name is used once, giving 上海市黄浦区. When they differ both
  // stay, as in 浙江省杭州市, and empty parts add nothing, so five empty parts give an empty text.
  for (const Case &c : cases) EXPECT_EQ(SelectedMyAddressViewController::addressText(c.parts), c.text);
}

}  // namespace
