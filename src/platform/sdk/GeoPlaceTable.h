#pragma once
// The shipped place table behind the stand-in geocoder and suggester:
// provinces, cities, districts and well-known places of the big cities,
// with approximate coordinates. Lookups are plain in-memory scans.
#include <QList>
#include <QString>
#include <optional>

#include "GeoTypes.h"

struct GeoPlace {
  enum class Kind { Province, City, District, Poi };
  Kind kind = Kind::Poi;
  QString name;
  QString province;
  QString city;
  QString district;
  QString street;
  QString number;
  GeoCoordinate coordinate;
};

class GeoPlaceTable {
 public:
  static const GeoPlaceTable &shared();

  const QList<GeoPlace> &places() const { return places_; }

  // Great-circle distance in metres.
  static double distance(const GeoCoordinate &a, const GeoCoordinate &b);

  // Address parts and nearest named place for a coordinate; nothing when the
  // point is far from every city in the table.
  std::optional<ReverseGeocodeResult> reverse(const GeoCoordinate &at) const;
  // The best place for an address text, inside `city` when one is given and
  // it has a match, anywhere otherwise.
  std::optional<GeoPlace> find(const QString &address, const QString &city) const;
  // Places whose name contains the keyword (case-insensitive): those of
  // `city` first, then the rest, at most `limit`.
  QList<GeoPlace> suggest(const QString &keyword, const QString &city, int limit = 10) const;

  // Drops the administrative suffix ("市", "省", "区" …) for loose matching.
  static QString shortName(const QString &name);

 private:
  GeoPlaceTable();
  std::optional<GeoPlace> nearest(GeoPlace::Kind kind, const GeoCoordinate &at, double maxMetres,
                                  const QString &city = {}) const;
  static bool inCity(const GeoPlace &p, const QString &city);
  QList<GeoPlace> places_;
};
