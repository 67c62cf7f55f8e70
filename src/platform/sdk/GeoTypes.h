#pragma once
// Plain values of the map SDK: coordinates, spans, regions, address parts
// and the results its searches hand to their listeners.
#include <QList>
#include <QMetaType>
#include <QString>

struct GeoCoordinate {
  double latitude = 0;
  double longitude = 0;
  // The SDK treats (0, 0) as "no coordinate", as the phone's SDKs do.
  bool isZero() const { return latitude == 0 && longitude == 0; }
  bool isValid() const {
    return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180;
  }
  bool operator==(const GeoCoordinate &) const = default;
};

struct CoordinateSpan {
  double latitudeDelta = 0;
  double longitudeDelta = 0;
  bool operator==(const CoordinateSpan &) const = default;
};

struct CoordinateRegion {
  GeoCoordinate center;
  CoordinateSpan span;
  bool operator==(const CoordinateRegion &) const = default;
};

// A fix of the location service.
struct GeoLocation {
  GeoCoordinate coordinate;
  double horizontalAccuracy = -1;  // metres; negative: no fix
  double timestamp = 0;            // seconds on the app clock
  bool hasFix() const { return horizontalAccuracy >= 0 && coordinate.isValid(); }
};

// The parts of an address as a reverse geocode finds them.
struct GeoAddressParts {
  QString country;
  QString province;
  QString city;
  QString district;
  QString streetName;
  QString streetNumber;
};

// A point of interest drawn on the map and tapped by the member.
struct TappedPoi {
  QString text;
  GeoCoordinate position;
};

// Error codes of the SDK's searches; 0 is success.
namespace GeoSearchError {
inline constexpr int kNone = 0;
inline constexpr int kNotFound = 4;
inline constexpr int kBadInput = 6;
}  // namespace GeoSearchError

struct GeocodeQuery {
  QString city;
  QString address;
};

struct GeocodeResult {
  int errorCode = GeoSearchError::kNone;
  GeoCoordinate location;
  QString address;
};

struct ReverseGeocodeQuery {
  GeoCoordinate location;
};

struct ReverseGeocodeResult {
  int errorCode = GeoSearchError::kNone;
  GeoCoordinate location;
  QString address;  // the whole address as one text
  QString name;     // the nearest named place, or empty
  GeoAddressParts addressDetail;
};

struct PlaceSuggestQuery {
  QString keyword;
  QString city;
};

struct PlaceSuggestion {
  QString name;
  QString city;
  QString district;
  GeoCoordinate location;
};

struct PlaceSuggestResult {
  int errorCode = GeoSearchError::kNone;
  QList<PlaceSuggestion> suggestions;
  QStringList keyList() const {
    QStringList names;
    for (const PlaceSuggestion &s : suggestions) names << s.name;
    return names;
  }
};
