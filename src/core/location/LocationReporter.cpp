/*
 * Reports the member's position to the API host and keeps the report repeating. One report runs
 * from updateLocationWithType, which takes the fix, through the geocoder to geocoded, which saves
 * the address parts and posts the request, and on to requestFinished. That last step either starts
 * the whole chain again after a failure or arms the next repeat after a success. Each pending step
 * holds a shared pointer to the reporter.
 */
#include "LocationReporter.h"

#include <QVariantMap>

#include "ApiHttpClient.h"
#include "Dispatch.h"
#include "HostConfig.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "Value.h"

const QString LocationReporter::kLocationKey = QStringLiteral("location");
const QString LocationReporter::kProvinceKey = QStringLiteral("province");
const QString LocationReporter::kCityKey = QStringLiteral("city");
const QString LocationReporter::kCountryKey = QStringLiteral("country");

namespace {
QString textOrEmpty(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// A record field that can fill a parameter: present and not JSON null.
std::optional<QString> recordText(const QVariantMap &record, const QString &key) {
  const QVariant v = record.value(key);
  if (Value::isMissing(v) || Value::isNull(v)) return std::nullopt;
  return Value::str(v);
}
}  // namespace

std::shared_ptr<LocationReporter> LocationReporter::create() {
  // The constructor is private, so make_shared can't reach it. The object must be owned by a
  // shared_ptr because updateLocationWithType calls shared_from_this.
  return std::shared_ptr<LocationReporter>(new LocationReporter);
}

std::shared_ptr<LocationReporter> LocationReporter::shared() {
  // A weak pointer, so this function alone doesn't keep the reporter alive; its users and its
  // pending work do.
  static std::weak_ptr<LocationReporter> current;
  std::shared_ptr<LocationReporter> reporter = current.lock();
  if (!reporter) {
    reporter = create();
    current = reporter;
  }
  return reporter;
}

LocationReporter::~LocationReporter() = default;

void LocationReporter::updateLocationWithType(const QString &type) {
  ++updateLocationTimes_;
  using Status = LocationManager::AuthorizationStatus;
  const Status status = LocationManager::authorizationStatus();
  if (!LocationManager::locationServicesEnabled() || status == Status::Restricted || status == Status::Denied) return;

  if (!locationManager_) locationManager_ = std::make_unique<LocationManager>();
  LocationManager *manager = locationManager_.get();
  manager->setDelegate(this);
  manager->setDistanceFilter(kDistanceFilterMetres);
  manager->setDesiredAccuracy(LocationManager::kAccuracyBest);
  if (manager->offersWhenInUseAuthorization()) manager->requestWhenInUseAuthorization();
  manager->startUpdatingLocation();

  // The position of this moment is the one reported, not a later fix.
  const std::optional<DeviceLocation> fix = manager->location();
  // Written without a fix too, as 0 and 0. Those zeros stay in the preferences: geocoded is given
  // the empty fix itself and sends nothing.
  Preferences::standard().setObject(kLocationKey, QVariantMap{{QStringLiteral("latitude"), fix ? fix->latitude : 0.0},
                                                              {QStringLiteral("longitude"), fix ? fix->longitude : 0.0}});

  // Each report has its own geocoder, because a shared one would cancel the search of an earlier
  // report. It is released with deleteLater since the completion can be running inside one of its
  // methods.
  auto *geocoder = new LocationGeocoder;
  geocoder->cancelGeocode();
  std::shared_ptr<LocationReporter> self = shared_from_this();
  geocoder->reverseGeocodeLocation(fix, [self, type, fix, geocoder](const QList<Placemark> &placemarks, int) {
    geocoder->deleteLater();
    self->geocoded(type, fix, placemarks);
  });
}

void LocationReporter::geocoded(const QString &type, const std::optional<DeviceLocation> &fix,
                                const QList<Placemark> &placemarks) {
  const QVariantMap record = SessionStore::userInfoRecord();
  if (record.isEmpty()) return;
  // When the geocoder found nothing, value(0) gives a placemark of null texts, which become empty
  // ones below. The report still goes out with its coordinates.
  const Placemark mark = placemarks.value(0);
  const QString province = textOrEmpty(mark.administrativeArea);
  const QString city = textOrEmpty(mark.locality);
  const QString district = textOrEmpty(mark.subLocality);
  Preferences &prefs = Preferences::standard();
  prefs.setObject(kProvinceKey, province);
  prefs.setObject(kCityKey, city);
  prefs.setObject(kCountryKey, district);

  // Without a member id the server cannot place the report; nothing is sent.
  const std::optional<QString> cruID = recordText(record, QStringLiteral("cruID"));
  if (!cruID) return;
  // Any real fix is reported, near the equator and the prime meridian too;
  // only a report without a fix sends nothing.
  if (!fix) return;

  const double lat = fix->latitude;
  const double lng = fix->longitude;
  // "Point" holds the longitude first, and %lf writes six decimals: latitude 31.2304 and longitude
  // 121.4737 give "121.473700,31.230400". A missing "yl3" is sent as empty text, whereas a missing
  // member id has already ended the report.
  const QVariantMap parameters{
      {QStringLiteral("CRUID"), *cruID},
      {QStringLiteral("IPAddress"), textOrEmpty(mark.name)},
      {QStringLiteral("Point"), QString::asprintf("%lf,%lf", lng, lat)},
      {QStringLiteral("PointProvince"), province},
      {QStringLiteral("PointCity"), city},
      {QStringLiteral("PointCountry"), district},
      {QStringLiteral("sType"), type},
      {QStringLiteral("lat"), QString::asprintf("%lf", lat)},
      {QStringLiteral("lng"), QString::asprintf("%lf", lng)},
      {QStringLiteral("yl3"), recordText(record, QStringLiteral("yl3")).value_or(QStringLiteral(""))},
  };
  std::shared_ptr<LocationReporter> self = shared_from_this();
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/RefrshUserPoint"), parameters,
      [self, type](const QVariant &, const WebResponse &, const WebError &error) { self->requestFinished(type, error); });
}

void LocationReporter::requestFinished(const QString &type, const WebError &error) {
  if (error.isError()) {
    // Starting from a count of 0, the first report makes it 1, and failures at 1, 2 and 3 each
    // start another. The fourth failure in a row finds 4 and stops. A retry begins at once and
    // takes a new fix.
    if (updateLocationTimes_ <= kMaxCountForRetry) updateLocationWithType(type);
    return;
  }
  updateLocationTimes_ = 0;
  // One repeat at a time: a later success replaces the one already armed.
  const quint64 generation = ++repeatGeneration_;
  std::shared_ptr<LocationReporter> self = shared_from_this();
  // The timer can't be withdrawn, so it compares generations when it fires. If successes come at 0
  // and 300 seconds, the timer due at 1200 finds a newer generation and does nothing, and the one
  // due at 1500 reports. The repeat has type "1" whatever type succeeded.
  Dispatch::after(kRepeatSeconds, [self, generation]() {
    if (generation == self->repeatGeneration_) self->updateLocationWithType(QStringLiteral("1"));
  });
}
