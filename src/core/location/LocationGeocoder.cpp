/*
 * Turns a position into at most one placemark and hands it to the caller's completion. The
 * completion waits in pending_, and whichever of finish and cancelGeocode takes it out first is
 * the one that answers. Searches are numbered, so a late reply to an older one is dropped.
 */
#include "LocationGeocoder.h"

#include "Dispatch.h"
#include "GeoCoder.h"

LocationGeocoder::LocationGeocoder(QObject *parent) : QObject(parent), coder_(new GeoCoder(this)) {}

LocationGeocoder::~LocationGeocoder() = default;

void LocationGeocoder::cancelGeocode() {
  if (!pending_) return;
  coder_->cancel();
  Completion done = std::move(pending_);
  pending_ = nullptr;
  Dispatch::mainAsync(this, [done]() { done({}, kErrorCanceled); });
}

void LocationGeocoder::finish(quint64 search, const QList<Placemark> &placemarks, int error) {
  // Both tests are needed: a cancel empties pending_ but leaves search_ alone, while a new search
  // fills pending_ again under a higher number.
  if (search != search_ || !pending_) return;
  Completion done = std::move(pending_);
  // Emptied before the call, so the completion may start another search.
  pending_ = nullptr;
  done(placemarks, error);
}

void LocationGeocoder::reverseGeocodeLocation(const std::optional<DeviceLocation> &location, Completion completion) {
  cancelGeocode();
  // An empty completion is replaced, since pending_ also marks a search in flight.
  pending_ = completion ? std::move(completion) : Completion([](const QList<Placemark> &, int) {});
  const quint64 search = ++search_;
  const bool started =
      location && coder_->reverseGeocode(GeoCoordinate{location->latitude, location->longitude},
                                         [this, search](const ReverseGeocodeResult &r) {
                                           if (r.errorCode != GeoSearchError::kNone) return finish(search, {}, kErrorNoResult);
                                           const GeoAddressParts &p = r.addressDetail;
                                           auto part = [](const QString &s) { return s.isEmpty() ? QString() : s; };
                                           Placemark mark;
                                           mark.name = part(r.name.isEmpty() ? r.address : r.name);
                                           mark.administrativeArea = part(p.province);
                                           mark.locality = part(p.city);
                                           mark.subLocality = part(p.district);
                                           finish(search, {mark}, kErrorNone);
                                         });
  if (!started) {
    // Posted, so the completion doesn't run inside the caller's own call.
    Dispatch::mainAsync(this, [this, search]() { finish(search, {}, kErrorNoResult); });
  }
}
