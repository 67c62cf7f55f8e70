#pragma once
// Place names for a keyword typed so far, those of the query's city first,
// answered on the main queue. Backed by the shipped place table.
#include <QObject>

#include "GeoTypes.h"

class PlaceSuggesterListener;

class PlaceSuggester : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxSuggestions = 10;

  explicit PlaceSuggester(QObject *parent = nullptr);

  PlaceSuggesterListener *listener() const { return listener_; }
  void setListener(PlaceSuggesterListener *listener) { listener_ = listener; }

  // False (not sent, nothing will be heard) for an empty keyword. A keyword
  // that matches nothing answers success with an empty list.
  bool suggest(const PlaceSuggestQuery &query);

  static PlaceSuggestResult suggestNow(const PlaceSuggestQuery &query);

 private:
  PlaceSuggesterListener *listener_ = nullptr;
};
