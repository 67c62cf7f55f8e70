/*
 * Looks the place table up at once in the caller's thread, then hands the finished answer to the
 * main queue through deliver(). The listener and completion forms share the same static lookups
 * and one generation counter, so cancel() drops waiting answers of both kinds.
 */
#include "GeoCoder.h"

#include "Dispatch.h"
#include "GeoCoderListener.h"
#include "GeoPlaceTable.h"

GeoCoder::GeoCoder(QObject *parent) : QObject(parent) {}

GeocodeResult GeoCoder::geocodeNow(const GeocodeQuery &query) {
  GeocodeResult r;
  r.address = query.address;
  const auto hit = GeoPlaceTable::shared().find(query.address, query.city);
  if (!hit) {
    r.errorCode = GeoSearchError::kNotFound;
    return r;
  }
  r.location = hit->coordinate;
  return r;
}

ReverseGeocodeResult GeoCoder::reverseGeocodeNow(const GeoCoordinate &at) {
  // A table hit is returned unchanged; a miss is built here and echoes the queried point, so the
  // receiver can tell which search failed.
  if (auto hit = GeoPlaceTable::shared().reverse(at)) return *hit;
  ReverseGeocodeResult r;
  r.errorCode = GeoSearchError::kNotFound;
  r.location = at;
  return r;
}

void GeoCoder::deliver(std::function<void()> fn) {
  // The number is captured at posting: an answer posted at 3 is dropped once cancel() has made it
  // 4, while one posted afterwards carries 4 and runs.
  const quint64 gen = generation_;
  Dispatch::mainAsync(this, [this, gen, fn = std::move(fn)]() {
    if (gen == generation_) fn();
  });
}

void GeoCoder::cancel() { ++generation_; }

bool GeoCoder::geocode(const GeocodeQuery &query) {
  if (query.address.trimmed().isEmpty()) return false;
  const GeocodeResult r = geocodeNow(query);
  deliver([this, r]() {
    if (listener_) listener_->onGeocodeResult(this, r);
  });
  return true;
}

bool GeoCoder::reverseGeocode(const ReverseGeocodeQuery &query) {
  if (!query.location.isValid()) return false;
  const ReverseGeocodeResult r = reverseGeocodeNow(query.location);
  deliver([this, r]() {
    if (listener_) listener_->onReverseGeocodeResult(this, r);
  });
  return true;
}

bool GeoCoder::geocode(const GeocodeQuery &query, std::function<void(const GeocodeResult &)> completion) {
  // An empty std::function is refused here because calling it later would throw.
  if (query.address.trimmed().isEmpty() || !completion) return false;
  const GeocodeResult r = geocodeNow(query);
  deliver([r, completion = std::move(completion)]() { completion(r); });
  return true;
}

bool GeoCoder::reverseGeocode(const GeoCoordinate &at, std::function<void(const ReverseGeocodeResult &)> completion) {
  if (!at.isValid() || !completion) return false;
  const ReverseGeocodeResult r = reverseGeocodeNow(at);
  deliver([r, completion = std::move(completion)]() { completion(r); });
  return true;
}
