/*
 * Looks places up directly in the shared table and delivers the result to the listener through a
 * task posted with Dispatch::mainAsync.
 */
#include "PlaceSuggester.h"

#include "Dispatch.h"
#include "GeoPlaceTable.h"
#include "PlaceSuggesterListener.h"

PlaceSuggester::PlaceSuggester(QObject *parent) : QObject(parent) {}

PlaceSuggestResult PlaceSuggester::suggestNow(const PlaceSuggestQuery &query) {
  PlaceSuggestResult r;
  for (const GeoPlace &p : GeoPlaceTable::shared().suggest(query.keyword, query.city, kMaxSuggestions)) {
    r.suggestions << PlaceSuggestion{p.name, p.city, p.district, p.coordinate};
  }
  return r;
}

bool PlaceSuggester::suggest(const PlaceSuggestQuery &query) {
  if (query.keyword.trimmed().isEmpty()) return false;
  const PlaceSuggestResult r = suggestNow(query);
  Dispatch::mainAsync(this, [this, r]() {
    // Read when the task runs, so a listener cleared in the meantime hears nothing.
    if (listener_) listener_->onSuggestions(this, r);
  });
  return true;
}
