#pragma once
// Hears the answers of a GeoCoder on the main queue. Not owned.
#include "GeoTypes.h"

class GeoCoder;

class GeoCoderListener {
 public:
  virtual ~GeoCoderListener() = default;
  virtual void onGeocodeResult(GeoCoder *coder, const GeocodeResult &result) {}
  virtual void onReverseGeocodeResult(GeoCoder *coder, const ReverseGeocodeResult &result) {}
};
