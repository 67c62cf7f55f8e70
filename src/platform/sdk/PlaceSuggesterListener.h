#pragma once
// Hears the answers of a PlaceSuggester on the main queue. Not owned.
#include "GeoTypes.h"

class PlaceSuggester;

class PlaceSuggesterListener {
 public:
  virtual ~PlaceSuggesterListener() = default;
  virtual void onSuggestions(PlaceSuggester *suggester, const PlaceSuggestResult &result) {}
};
