/*
 * Declares a page that is its own listener for the map, locator, geocoder, suggester, search field
 * and table, and reports through a single callback. The opener sets the callback and, if it has
 * them, the city and street name before the page first uses them. Accessors build the views,
 * queries and service objects when first called, so calling one, even from a test, may create what
 * it returns.
 */
#pragma once
// The page on which the member picks a place on the map and hands its city,
// address text and coordinate back to the page that opened it.
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "GeoCoderListener.h"
#include "GeoLocatorListener.h"
#include "GeoMapListener.h"
#include "GeoTypes.h"
#include "ImageView.h"
#include "NotificationCenter.h"
#include "PlaceSuggesterListener.h"
#include "SearchView.h"
#include "TableView.h"
#include "ViewController.h"

class GeoCoder;
class GeoLocator;
class GeoMapView;
class MapPointMarker;
class PlaceSuggester;

// The service objects hold plain pointers back to this page through its listener bases, so the
// destructor clears them before the page goes.
class SelectedMyAddressViewController : public ui::ViewController,
                                        public SearchViewDelegate,
                                        public GeoMapListener,
                                        public GeoLocatorListener,
                                        public GeoCoderListener,
                                        public PlaceSuggesterListener,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
  Q_OBJECT
 public:
  // City text, address text, latitude, longitude.
  using TappedMapViewBlock = std::function<void(const QString &, const QString &, double, double)>;

  // Keyboard notifications of the platform, as the page listens for them;
  // the start frame (a QRectF) comes under kKeyboardFrameBeginKey.
  static inline const QString kKeyboardDidShow = QStringLiteral("UIKeyboardDidShowNotification");
  static inline const QString kKeyboardDidHide = QStringLiteral("UIKeyboardDidHideNotification");
  // The frame's height is what the page reads from it, to end the suggestion list above the
  // keyboard.
  static inline const QString kKeyboardFrameBeginKey = QStringLiteral("UIKeyboardFrameBeginUserInfoKey");

  explicit SelectedMyAddressViewController(QObject *parent = nullptr);
  ~SelectedMyAddressViewController() override;

  // The address text of reverse-geocoded parts, run together without separators.
  static QString addressText(const GeoAddressParts &parts);

  // Replaces any block set before. It is called on each reverse geocode answer while a point is
  // known, the one for the first fix included, so it must bear repeated calls.
  void setTappedMapViewBlock(TappedMapViewBlock block) { tappedMapViewBlock_ = std::move(block); }
  TappedMapViewBlock tappedMapViewBlock() const { return tappedMapViewBlock_; }

  double lat() const { return lat_; }
  // Holds only until the first fix, which overwrites both lat_ and lng_.
  void setLat(double v) { lat_ = v; }
  double lng() const { return lng_; }
  void setLng(double v) { lng_ = v; }
  QString cityName() const { return cityName_; }
  // Set this before the first search: the suggestion and geocode queries copy the city when they
  // are made. Each reverse geocode answer replaces it.
  void setCityName(const QString &v) { cityName_ = v; }
  QString streetNameString() const { return streetNameString_; }
  // Read once, when the address label is made.
  void setStreetNameString(const QString &v) { streetNameString_ = v; }

  // State, readable for the opener's tests.
  double bdLat() const { return bdLat_; }
  double bdLng() const { return bdLng_; }
  CoordinateRegion region() const { return region_; }
  double keyboardHeight() const { return keyboardHeight_; }
  QStringList tableArray() const { return tableArray_; }

  // Views and SDK objects, made on first access.
  SearchView *searchView();
  GeoMapView *mapView();
  std::shared_ptr<MapPointMarker> annotation();
  PlaceSuggester *suggestSearch();
  PlaceSuggestQuery &option();
  ui::TableView *suggestTable();
  GeoCoder *geoCodeSearch();
  GeocodeQuery &geoSearchOption();
  ReverseGeocodeQuery &reverseGeoOption();
  GeoLocator *locationService();
  QWidget *reverseGeoView();
  ui::ImageView *locationImg();
  QLabel *locationLabel();

  void leftBtnPressed();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // SearchViewDelegate
  void searchValueChanged(const QString &text) override;
  void doneButtonPressedWithValue(const QString &text) override;
  // GeoLocatorListener
  void onLocationUpdated(GeoLocator *locator, const GeoLocation &location) override;
  // GeoMapListener
  void onPoiTapped(GeoMapView *map, const TappedPoi &poi) override;
  void onBlankTapped(GeoMapView *map, const GeoCoordinate &coordinate) override;
  // PlaceSuggesterListener
  void onSuggestions(PlaceSuggester *suggester, const PlaceSuggestResult &result) override;
  // GeoCoderListener
  void onGeocodeResult(GeoCoder *coder, const GeocodeResult &result) override;
  void onReverseGeocodeResult(GeoCoder *coder, const ReverseGeocodeResult &result) override;
  // Table
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  void keyboardWasShown(const Notification &notification);
  void keyboardWasHidden(const Notification &notification);

 private:
  // Safe to call at any time: it returns early without a loaded view and skips parts not made yet.
  // Whatever changes suggestionsShown_ has to call it for the table to follow.
  void placeParts();
  void setNavigation();
  void registerForKeyboardNotifications();
  void addSubviews();
  void moveToTappedPoint(const GeoCoordinate &point);
  void geocodeAddress(const QString &text);
  void storeChosenPoint();

  TappedMapViewBlock tappedMapViewBlock_;
  // Where the page starts: the opener's values at first, then the first fix. Taps and found
  // addresses do not change them.
  double lat_ = 0, lng_ = 0;
  // The point now chosen, which the callback receives. Zero in either stands for no point.
  double bdLat_ = 0, bdLng_ = 0;
  // The centre moves with each choice, while the extent is set with the first fix.
  CoordinateRegion region_;
  double keyboardHeight_ = 0;
  // Decides whether placeParts gives the table a real size. A result with rows raises it and the
  // hiding of the keyboard lowers it.
  bool suggestionsShown_ = false;
  QStringList tableArray_;
  QString cityName_;
  QString streetNameString_;

  // The view tree may delete the widgets before the page goes. QPointer then turns null, so the
  // accessors and placeParts do not touch a dead widget.
  QPointer<SearchView> searchView_;
  QPointer<GeoMapView> mapView_;
  std::shared_ptr<MapPointMarker> annotation_;
  // A child of the page, as are the geocoder and the locator, so a plain pointer is enough and
  // nothing here deletes it.
  PlaceSuggester *suggestSearch_ = nullptr;
  std::unique_ptr<PlaceSuggestQuery> option_;
  QPointer<ui::TableView> suggestTable_;
  GeoCoder *geoCodeSearch_ = nullptr;
  std::unique_ptr<GeocodeQuery> geoSearchOption_;
  std::unique_ptr<ReverseGeocodeQuery> reverseGeoOption_;
  GeoLocator *locationService_ = nullptr;
  QPointer<QWidget> reverseGeoView_;
  QPointer<ui::ImageView> locationImg_;
  QPointer<QLabel> locationLabel_;
  // Set with the first fix, so that later ones only move the map and the pin.
  bool subviewsAdded_ = false;
};
