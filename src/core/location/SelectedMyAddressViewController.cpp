/*
 * Runs a map page around one pin. The first usable fix centres the map, places the pin and stops
 * the locator; after that a tap on the map or a geocoded address moves it. Each of these routes
 * asks for a reverse geocode, whose answer fills the address strip and calls the opener's block
 * with bdLat_ and bdLng_. Typed text asks for suggestions, and a chosen row is geocoded in the
 * same way as text confirmed with the done button. Views and search objects are made by their
 * accessors on first use, and placeParts lays out whichever of them exist.
 */
#include "SelectedMyAddressViewController.h"

#include "GeoCoder.h"
#include "GeoLocator.h"
#include "GeoMapView.h"
#include "ImageNamed.h"
#include "Log.h"
#include "MapPointMarker.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PlaceSuggester.h"
#include "Preferences.h"
#include "Screen.h"

namespace {
const QString kSuggestCell = QStringLiteral("SUGGESTCELL");
// The extent of region_ in both directions. Later moves change only the centre, so showing the
// region again also brings back this extent.
constexpr double kSpan = 0.01;
// The side of the location mark, designed 20 points on a 320-point page and
// scaled with the page's width.
int markSide(int pageWidth) { return int(20 * ui::Screen::scaledFor(pageWidth)); }
}  // namespace

SelectedMyAddressViewController::SelectedMyAddressViewController(QObject *parent) : ui::ViewController(parent) {}

SelectedMyAddressViewController::~SelectedMyAddressViewController() {
  // The keyboard handlers capture this, so they must be gone before the page is.
  NotificationCenter::defaultCenter().removeObserver(this);
  // The SDK objects are children of the page; keep them from calling a page
  // that is going away.
  if (locationService_) locationService_->setListener(nullptr);
  if (geoCodeSearch_) geoCodeSearch_->setListener(nullptr);
  if (suggestSearch_) suggestSearch_->setListener(nullptr);
  // The map belongs to the page's view, and its QPointer reads null if the view has already
  // deleted it. The raw pointers above stay valid here because ~QObject deletes the children only
  // after this body.
  if (mapView_) mapView_->setListener(nullptr);
}

// ---- views and SDK objects ----

SearchView *SelectedMyAddressViewController::searchView() {
  if (!searchView_) {
    searchView_ = SearchView::initWithFrame(QRect(0, 7, view()->width() - 44, 30), QStringLiteral("输入地址"));
    searchView_->setDelegate(this);
  }
  return searchView_;
}

GeoMapView *SelectedMyAddressViewController::mapView() {
  if (!mapView_) {
    mapView_ = new GeoMapView(view());
    // Must follow the assignment: placeParts looks at the member itself and skips a null one, so
    // an earlier call would leave the new map without its place.
    placeParts();
    mapView_->hide();  // joins the page with the first fix
  }
  return mapView_;
}

std::shared_ptr<MapPointMarker> SelectedMyAddressViewController::annotation() {
  // One marker serves the page for good. It starts at lat_ and lng_ as they stand now, and later
  // moves change its coordinate instead of adding another.
  if (!annotation_) annotation_ = std::make_shared<MapPointMarker>(GeoCoordinate{lat_, lng_});
  return annotation_;
}

PlaceSuggester *SelectedMyAddressViewController::suggestSearch() {
  if (!suggestSearch_) {
    suggestSearch_ = new PlaceSuggester(this);
    suggestSearch_->setListener(this);
  }
  return suggestSearch_;
}

PlaceSuggestQuery &SelectedMyAddressViewController::option() {
  // The city is taken once, as it stands when the query is made.
  if (!option_) option_ = std::make_unique<PlaceSuggestQuery>(PlaceSuggestQuery{QString(), cityName_});
  return *option_;
}

ui::TableView *SelectedMyAddressViewController::suggestTable() {
  if (!suggestTable_) {
    suggestTable_ = new ui::TableView(ui::TableView::Style::Plain, view());
    // The empty rectangle keeps the table out of sight even after addSubviews shows it; placeParts
    // gives it a size once suggestionsShown_ is true.
    suggestTable_->setGeometry(QRect());
    suggestTable_->setDataSource(this);
    suggestTable_->setDelegate(this);
    suggestTable_->hide();
  }
  return suggestTable_;
}

GeoCoder *SelectedMyAddressViewController::geoCodeSearch() {
  if (!geoCodeSearch_) {
    geoCodeSearch_ = new GeoCoder(this);
    geoCodeSearch_->setListener(this);
  }
  return geoCodeSearch_;
}

GeocodeQuery &SelectedMyAddressViewController::geoSearchOption() {
  // Like the suggestion query, this one keeps the city it was made with; a later change of
  // cityName_ does not reach it.
  if (!geoSearchOption_) geoSearchOption_ = std::make_unique<GeocodeQuery>(GeocodeQuery{cityName_, QString()});
  return *geoSearchOption_;
}

ReverseGeocodeQuery &SelectedMyAddressViewController::reverseGeoOption() {
  // The fix, the taps and the found addresses share this one query, so each sets the location
  // before it sends.
  if (!reverseGeoOption_) reverseGeoOption_ = std::make_unique<ReverseGeocodeQuery>();
  return *reverseGeoOption_;
}

GeoLocator *SelectedMyAddressViewController::locationService() {
  if (!locationService_) locationService_ = new GeoLocator(this);
  return locationService_;
}

QWidget *SelectedMyAddressViewController::reverseGeoView() {
  if (!reverseGeoView_) {
    reverseGeoView_ = new QWidget(view());
    reverseGeoView_->hide();
    placeParts();
  }
  return reverseGeoView_;
}

ui::ImageView *SelectedMyAddressViewController::locationImg() {
  if (!locationImg_) {
    locationImg_ = new ui::ImageView(ui::Image::named(QStringLiteral("loc_img")), reverseGeoView());
    placeParts();
  }
  return locationImg_;
}

QLabel *SelectedMyAddressViewController::locationLabel() {
  if (!locationLabel_) {
    // The opener's street name stands here until the first reverse geocode replaces it. A name set
    // after the label is made does not show.
    locationLabel_ = new QLabel(streetNameString_, reverseGeoView());
    locationLabel_->setAttribute(Qt::WA_TranslucentBackground);
    placeParts();
  }
  return locationLabel_;
}

// ---- life cycle ----

void SelectedMyAddressViewController::viewDidLayoutSubviews() { placeParts(); }

// The map over the page but for the address band on its bottom edge; the
// suggestions, while they show, from the top down to the keyboard. Only the
// parts made so far.
void SelectedMyAddressViewController::placeParts() {
  if (!isViewLoaded()) return;
  const int w = view()->width(), h = view()->height();
  // The address strip is 40 points, grown above the phone sizes as the mark
  // in it is.
  const double g = ui::Screen::pointsFor(w);
  // The map and the strip use the same rounded height, so they meet without a gap or an overlap:
  // with g at 1 and a page 500 high, the map takes the top 460 and the strip the last 40.
  const int strip = qRound(40 * g);
  if (searchView_) searchView_->resize(w - 44, 30);
  if (mapView_) mapView_->setGeometry(0, 0, w, h - strip);
  if (reverseGeoView_) reverseGeoView_->setGeometry(0, h - strip, w, strip);
  const int s = markSide(w);
  const int top = qRound(10 * g);
  if (locationImg_) locationImg_->setGeometry(10, top, s, s);
  // The label starts 10 points after the mark and runs to the right edge: a 20-point mark on a
  // 320-point page puts it at 40, 280 wide. Its height is at least one text line but is cut at the
  // strip's bottom.
  if (locationLabel_)
    locationLabel_->setGeometry(s + 20, top, w - 20 - s, qMin(strip - top, int(ui::Screen::atLeastLine(s, locationLabel_->font()))));
  // The keyboard is measured on the window, which also holds the navigation bar.
  if (suggestTable_)
    suggestTable_->setGeometry(suggestionsShown_ ? QRect(0, 0, w, int(h + ui::NavigationController::kBarHeight - keyboardHeight_ - 36))
                                                 : QRect());
}

void SelectedMyAddressViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setAutoFillBackground(true);
  QPalette pal = view()->palette();
  pal.setColor(QPalette::Window, Qt::white);
  view()->setPalette(pal);
  setEdgesForExtendedLayout(EdgeBottom);
  // The listener goes in before the updates start, so that the first fix finds one.
  locationService()->setListener(this);
  locationService()->startUpdates();
  setNavigation();
  registerForKeyboardNotifications();
}

void SelectedMyAddressViewController::setNavigation() { navigationItem()->setTitleView(searchView()); }

// Runs with the loading of the view and is undone only in the destructor, so the page goes on
// following the keyboard while another page covers it.
void SelectedMyAddressViewController::registerForKeyboardNotifications() {
  NotificationCenter &nc = NotificationCenter::defaultCenter();
  nc.addObserver(this, kKeyboardDidShow, [this](const Notification &n) { keyboardWasShown(n); });
  nc.addObserver(this, kKeyboardDidHide, [this](const Notification &n) { keyboardWasHidden(n); });
}

void SelectedMyAddressViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The accessors make the map and the search objects here if nothing has asked for them yet. A
  // map made here stays hidden until addSubviews shows it.
  mapView()->onScreenAppear();
  mapView()->setListener(this);
  // Searches must answer again when the page comes back from under another.
  geoCodeSearch()->setListener(this);
  suggestSearch()->setListener(this);
}

// Takes back what viewWillAppear set, so map events and search answers do not reach a covered
// page. The locator keeps its listener, and a first fix can still arrive meanwhile.
void SelectedMyAddressViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  mapView()->onScreenDisappear();
  mapView()->setListener(nullptr);
  geoCodeSearch()->setListener(nullptr);
  suggestSearch()->setListener(nullptr);
}

void SelectedMyAddressViewController::leftBtnPressed() {
  if (navigationController()) navigationController()->popViewController(true);
}

// ---- the first fix ----

void SelectedMyAddressViewController::onLocationUpdated(GeoLocator *, const GeoLocation &location) {
  // An update without a fix is passed over and the locator keeps running, since the stop comes
  // only at the end.
  if (!location.hasFix()) return;
  // The address answer hands on bdLat_ and bdLng_, so the opener hears of the starting position
  // before any tap. This position is not written to the preferences; only taps and found addresses
  // are.
  lat_ = bdLat_ = location.coordinate.latitude;
  lng_ = bdLng_ = location.coordinate.longitude;
  addSubviews();
  reverseGeoOption().location = location.coordinate;
  geoCodeSearch()->reverseGeocode(reverseGeoOption());
  locationService()->stopUpdates();
}

void SelectedMyAddressViewController::addSubviews() {
  if (!subviewsAdded_) {
    subviewsAdded_ = true;
    // Raised in this order, the address strip ends above the suggestions, and these above the map.
    // The flag keeps a later fix from stacking them again.
    for (QWidget *w : {static_cast<QWidget *>(mapView()), static_cast<QWidget *>(suggestTable()), reverseGeoView()}) {
      w->raise();
      w->show();
    }
    // Qt leaves a child hidden when it is made under a parent already on screen, so the mark and
    // the label are shown by themselves.
    locationImg()->show();
    locationLabel()->show();
  }
  mapView()->setShowUserLocation(true);
  region_ = {{lat_, lng_}, {kSpan, kSpan}};
  mapView()->showRegion(region_, true);
  annotation()->setCoordinate({lat_, lng_});
  mapView()->addMarker(annotation());
  mapView()->selectMarker(annotation(), true);
}

// ---- taps on the map ----

void SelectedMyAddressViewController::onPoiTapped(GeoMapView *, const TappedPoi &poi) { moveToTappedPoint(poi.position); }

void SelectedMyAddressViewController::onBlankTapped(GeoMapView *, const GeoCoordinate &coordinate) {
  moveToTappedPoint(coordinate);
}

void SelectedMyAddressViewController::moveToTappedPoint(const GeoCoordinate &point) {
  region_.center = point;
  mapView()->showRegion(region_, true);
  // The marker was added to the map with the first fix; here it is only moved and selected again.
  annotation()->setCoordinate(point);
  mapView()->selectMarker(annotation(), true);
  // The answer to the request below passes on these two and no coordinate of its own, so they have
  // to hold the new point by then.
  bdLat_ = point.latitude;
  bdLng_ = point.longitude;
  storeChosenPoint();
  reverseGeoOption().location = point;
  geoCodeSearch()->reverseGeocode(reverseGeoOption());
}

// The keys are fixed, so each choice replaces the one stored before it.
void SelectedMyAddressViewController::storeChosenPoint() {
  Preferences &prefs = Preferences::standard();
  prefs.setObject(QStringLiteral("BDLat"), bdLat_);
  prefs.setObject(QStringLiteral("BDLng"), bdLng_);
  prefs.synchronize();
}

// ---- suggestions ----

void SelectedMyAddressViewController::searchValueChanged(const QString &text) {
  option().keyword = text;
  // The result tells only whether the request went out; the places themselves come to
  // onSuggestions.
  const bool sent = suggestSearch()->suggest(option());
  Log::line(sent ? QStringLiteral("建议检索发送成功") : QStringLiteral("建议检索发送失败"));
}

// After an error the former rows stay. An empty result clears the rows but leaves
// suggestionsShown_ alone, so a table already open stays open, without rows, until the keyboard
// hides.
void SelectedMyAddressViewController::onSuggestions(PlaceSuggester *, const PlaceSuggestResult &result) {
  if (result.errorCode != GeoSearchError::kNone) {
    Log::line(QStringLiteral("抱歉，未找到结果"));
    return;
  }
  tableArray_ = result.keyList();
  if (!tableArray_.isEmpty()) suggestionsShown_ = true;
  // Makes the table if need be, so that placeParts has something to size before the rows are
  // loaded.
  suggestTable();
  placeParts();
  suggestTable()->reloadData();
}

int SelectedMyAddressViewController::numberOfRowsInSection(ui::TableView *, int) { return int(tableArray_.size()); }

ui::TableViewCell *SelectedMyAddressViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                          const ui::IndexPath &indexPath) {
  ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kSuggestCell);
  if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, kSuggestCell);
  // value() gives an empty string for a row past the end, where at() would not be allowed.
  cell->textLabel()->setText(tableArray_.value(indexPath.row));
  return cell;
}

// The chosen name goes through the same search as typed text. Nothing here closes the list;
// keyboardWasHidden does that.
void SelectedMyAddressViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= tableArray_.size()) return;
  const QString name = tableArray_.at(indexPath.row);
  searchView()->searchValue()->setText(name);
  searchView()->searchValue()->clearFocus();
  geocodeAddress(name);
}

// ---- keyboard ----

void SelectedMyAddressViewController::keyboardWasShown(const Notification &n) {
  // Only the height is kept; the table takes it up at the next placeParts. A notification without
  // a frame gives a height of 0.
  keyboardHeight_ = n.userInfo.value(kKeyboardFrameBeginKey).toRectF().height();
  Log::line(QString::asprintf("keyBoard:%f", keyboardHeight_));
}

void SelectedMyAddressViewController::keyboardWasHidden(const Notification &) {
  Log::line(QString::asprintf("keyboardWasHidden keyBoard:%f", keyboardHeight_));
  // Folds the table to an empty rectangle. The rows and the last keyboard height are kept.
  suggestionsShown_ = false;
  suggestTable();
  placeParts();
}

// ---- finding an address ----

void SelectedMyAddressViewController::doneButtonPressedWithValue(const QString &text) {
  searchView()->searchValue()->clearFocus();
  geocodeAddress(text);
}

// First step of two: onGeocodeResult moves the pin and asks for the address at that point, so the
// opener gets the geocoder's wording and not the text typed here.
void SelectedMyAddressViewController::geocodeAddress(const QString &text) {
  geoSearchOption().address = text;
  geoCodeSearch()->geocode(geoSearchOption());
}

void SelectedMyAddressViewController::onGeocodeResult(GeoCoder *, const GeocodeResult &result) {
  const GeoCoordinate at = result.location;
  // A zero on either axis counts as not found, and then the pin, the region and the stored point
  // stay as they were. A result of (0, 116.4) is turned down as well as (0, 0).
  if (at.latitude == 0 || at.longitude == 0) {
    showHint(QStringLiteral("定位失败"));
    return;
  }
  region_.center = at;
  mapView()->showRegion(region_, true);
  annotation()->setCoordinate(at);
  mapView()->selectMarker(annotation(), true);
  reverseGeoOption().location = at;
  geoCodeSearch()->reverseGeocode(reverseGeoOption());
  bdLat_ = at.latitude;
  bdLng_ = at.longitude;
  storeChosenPoint();
}

QString SelectedMyAddressViewController::addressText(const GeoAddressParts &parts) {
  // A municipality is its own province: "北京市" once, not "北京市北京市".
  const QString head = parts.province == parts.city ? parts.city : parts.province + parts.city;
  // With 广东省, 深圳市, 南山区, 深南大道 and 1号 the text is 广东省深圳市南山区深南大道1号. A missing part adds nothing.
  return head + parts.district + parts.streetName + parts.streetNumber;
}

void SelectedMyAddressViewController::onReverseGeocodeResult(GeoCoder *, const ReverseGeocodeResult &result) {
  const GeoAddressParts &parts = result.addressDetail;
  const QString address = addressText(parts);
  // From here on the city comes from the geocoder and no longer from the opener.
  cityName_ = parts.city;
  locationLabel()->setText(address);
  // Runs for every answer, so the opener may be called many times before the page closes. A zero
  // coordinate means that no point is known yet, and then only the label changes.
  if (bdLat_ != 0 && bdLng_ != 0 && tappedMapViewBlock_) tappedMapViewBlock_(cityName_, address, bdLat_, bdLng_);
}
