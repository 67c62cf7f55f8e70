/*
 * Answers geocoding questions by scanning one in-memory list of places, filled once from
 * geoPlaceData(). Going from a coordinate to an address, it settles the city first and then looks
 * for finer detail inside that city alone. Going from text to a place, it scores name matches and
 * keeps the best; suggestions are filtered, sorted and then cut. A city passed in as a filter is
 * compared by short form, so "北京" and "北京市" mean the same.
 */
#include "GeoPlaceTable.h"

#include <QtMath>
#include <algorithm>
#include <tuple>

QList<GeoPlace> geoPlaceData();

namespace {
constexpr double kCityRadius = 120000;     // a point this far from every city is "nowhere"
constexpr double kDistrictRadius = 15000;
constexpr double kPoiRadius = 1500;        // a named place names the address only nearby

// The finer kind ranks higher: find() breaks ties between equally good name matches with it,
// suggest() orders its hits by it.
int kindRank(GeoPlace::Kind k) {
  switch (k) {
    case GeoPlace::Kind::Poi: return 3;
    case GeoPlace::Kind::District: return 2;
    case GeoPlace::Kind::City: return 1;
    case GeoPlace::Kind::Province: return 0;
  }
  return 0;
}
}  // namespace

const GeoPlaceTable &GeoPlaceTable::shared() {
  static const GeoPlaceTable table;
  return table;
}

GeoPlaceTable::GeoPlaceTable() : places_(geoPlaceData()) {}

// Haversine formula on a sphere. The squared sine of half the longitude difference repeats every
// 360°, so pairs on both sides of the 180° meridian come out right. One degree of latitude gives
// about 111,195 m.
double GeoPlaceTable::distance(const GeoCoordinate &a, const GeoCoordinate &b) {
  constexpr double kEarthRadius = 6371000;
  const double p1 = qDegreesToRadians(a.latitude), p2 = qDegreesToRadians(b.latitude);
  const double dp = p2 - p1, dl = qDegreesToRadians(b.longitude - a.longitude);
  const double h = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  // Rounding can lift the root just above 1 for opposite points of the globe, and asin would then
  // return NaN.
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

QString GeoPlaceTable::shortName(const QString &name) {
  // Longer suffixes must stand before those they end with: "广西壮族自治区" becomes "广西", but with "自治区"
  // tried first it would become "广西壮族".
  static const QStringList suffixes = {
      QStringLiteral("特别行政区"), QStringLiteral("维吾尔自治区"), QStringLiteral("壮族自治区"),
      QStringLiteral("回族自治区"), QStringLiteral("自治区"),       QStringLiteral("新区"),
      QStringLiteral("省"),         QStringLiteral("市"),           QStringLiteral("区"),
      QStringLiteral("县")};
  const QString n = name.trimmed();
  for (const QString &s : suffixes) {
    // At least two characters must remain: "北京市" becomes "北京", while "沙市" stays whole.
    if (n.endsWith(s) && n.size() - s.size() >= 2) return n.left(n.size() - s.size());
  }
  return n;
}

bool GeoPlaceTable::inCity(const GeoPlace &p, const QString &city) {
  return !city.trimmed().isEmpty() && shortName(p.city) == shortName(city);
}

std::optional<GeoPlace> GeoPlaceTable::nearest(GeoPlace::Kind kind, const GeoCoordinate &at, double maxMetres,
                                               const QString &city) const {
  const GeoPlace *best = nullptr;
  double bestDistance = maxMetres;
  for (const GeoPlace &p : places_) {
    if (p.kind != kind || (!city.isEmpty() && !inCity(p, city))) continue;
    const double d = distance(p.coordinate, at);
    // Starting from maxMetres makes the limit inclusive; at equal distances the later row wins.
    if (d <= bestDistance) {
      bestDistance = d;
      best = &p;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

std::optional<ReverseGeocodeResult> GeoPlaceTable::reverse(const GeoCoordinate &at) const {
  if (!at.isValid()) return std::nullopt;
  const std::optional<GeoPlace> city = nearest(GeoPlace::Kind::City, at, kCityRadius);
  if (!city) return std::nullopt;
  ReverseGeocodeResult r;
  r.location = at;
  GeoAddressParts &parts = r.addressDetail;
  parts.country = QStringLiteral("中国");
  parts.province = city->province;
  parts.city = city->city;
  // The city filter keeps a place just across the border from lending its street to this city. A
  // district is tried only when no such place is near, and then name and street stay empty.
  if (const auto poi = nearest(GeoPlace::Kind::Poi, at, kPoiRadius, city->city)) {
    parts.district = poi->district;
    parts.streetName = poi->street;
    parts.streetNumber = poi->number;
    r.name = poi->name;
  } else if (const auto district = nearest(GeoPlace::Kind::District, at, kDistrictRadius, city->city)) {
    parts.district = district->district;
  }
  // One text for display; a municipality is not named twice.
  const QString head = parts.province == parts.city ? parts.city : parts.province + parts.city;
  r.address = head + parts.district + parts.streetName + parts.streetNumber;
  return r;
}

std::optional<GeoPlace> GeoPlaceTable::find(const QString &address, const QString &city) const {
  const QString text = address.simplified().remove(QLatin1Char(' '));
  if (text.isEmpty()) return std::nullopt;
  auto bestIn = [&](bool cityOnly) -> std::optional<GeoPlace> {
    const GeoPlace *best = nullptr;
    std::tuple<int, int, int> bestScore{0, 0, 0};
    for (const GeoPlace &p : places_) {
      if (cityOnly && !inCity(p, city)) continue;
      const QString shortN = shortName(p.name);
      int base = 0;
      if (p.name == text || shortN == text) {
        base = 3;
      } else if (text.contains(p.name) || (shortN.size() >= 2 && text.contains(shortN))) {
        base = 2;
      } else if (text.size() >= 2 && p.name.contains(text)) {
        base = 1;
      }
      if (!base) continue;
      // Compared left to right: match quality, kind, name length. For "北京市朝阳区", a city row "北京市"
      // scores (2, 1, 3) and a district row "朝阳区" (2, 2, 3), so the district wins. On a full tie
      // the earlier row stays.
      const std::tuple<int, int, int> score{base, kindRank(p.kind), int(p.name.size())};
      if (score > bestScore) {
        bestScore = score;
        best = &p;
      }
    }
    if (!best) return std::nullopt;
    return *best;
  };
  if (!city.trimmed().isEmpty()) {
    if (auto hit = bestIn(true)) return hit;
  }
  return bestIn(false);
}

QList<GeoPlace> GeoPlaceTable::suggest(const QString &keyword, const QString &city, int limit) const {
  const QString key = keyword.trimmed();
  QList<GeoPlace> hits;
  if (key.isEmpty() || limit <= 0) return hits;
  for (const GeoPlace &p : places_) {
    if (!p.name.contains(key, Qt::CaseInsensitive)) continue;
    const bool duplicate = std::any_of(hits.begin(), hits.end(), [&](const GeoPlace &h) {
      return h.name == p.name && h.city == p.city;
    });
    if (!duplicate) hits << p;
  }
  std::stable_sort(hits.begin(), hits.end(), [&](const GeoPlace &a, const GeoPlace &b) {
    const bool ia = inCity(a, city), ib = inCity(b, city);
    if (ia != ib) return ia;
    return kindRank(a.kind) > kindRank(b.kind);
  });
  // Cut only after sorting, or hits in the wanted city that come late in the table could be lost.
  if (hits.size() > limit) hits.resize(limit);
  return hits;
}
