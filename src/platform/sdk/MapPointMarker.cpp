/*
 * Each setter stores its value and emits changed(), and the text and coordinate setters return
 * early when nothing differs, sparing listeners a needless layout.
 */
#include "MapPointMarker.h"

MapPointMarker::MapPointMarker(const GeoCoordinate &coordinate, const QString &title, const QString &subtitle)
    : coordinate_(coordinate), title_(title), subtitle_(subtitle) {}

void MapPointMarker::setCoordinate(const GeoCoordinate &coordinate) {
  if (coordinate == coordinate_) return;
  coordinate_ = coordinate;
  emit changed();
}

void MapPointMarker::setTitle(const QString &title) {
  if (title == title_) return;
  title_ = title;
  emit changed();
}

void MapPointMarker::setSubtitle(const QString &subtitle) {
  if (subtitle == subtitle_) return;
  subtitle_ = subtitle;
  emit changed();
}

void MapPointMarker::setImage(const QImage &image) {
  // Not compared first, so setting the same image again still emits changed().
  image_ = image;
  emit changed();
}
