#pragma once
// A point on the map: coordinate, title and subtitle (shown in the default
// callout), and an optional image (the default pin otherwise). Shared
// between the caller and the map views that show it.
#include <QImage>
#include <QObject>
#include <QString>

#include "GeoTypes.h"

class MapPointMarker : public QObject {
  Q_OBJECT
 public:
  MapPointMarker() = default;
  explicit MapPointMarker(const GeoCoordinate &coordinate, const QString &title = {}, const QString &subtitle = {});
  ~MapPointMarker() override = default;

  GeoCoordinate coordinate() const { return coordinate_; }
  void setCoordinate(const GeoCoordinate &coordinate);
  QString title() const { return title_; }
  void setTitle(const QString &title);
  QString subtitle() const { return subtitle_; }
  void setSubtitle(const QString &subtitle);
  QImage image() const { return image_; }
  void setImage(const QImage &image);

 signals:
  // Any property changed; maps showing the marker lay it out again.
  void changed();

 private:
  GeoCoordinate coordinate_;
  QString title_;
  QString subtitle_;
  QImage image_;
};
