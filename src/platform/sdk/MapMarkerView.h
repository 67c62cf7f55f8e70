#pragma once
// The view of one marker on a GeoMapView: its image (the default pin when
// none) placed with its centre on the coordinate plus centerOffset, and the
// callout shown while it is selected. Touches go to the map, which does the
// hit-testing, so a marker view's own children never swallow a tap.
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

class MapCalloutView;
class MapPointMarker;

class MapMarkerView : public QWidget {
  Q_OBJECT
 public:
  MapMarkerView(MapPointMarker *marker, const QString &reuseIdentifier, QWidget *parent = nullptr);
  ~MapMarkerView() override;

  MapPointMarker *marker() const { return marker_; }
  QString reuseIdentifier() const { return reuseIdentifier_; }

  // Setting an image sizes the view to it, as the phone's marker views do.
  QImage image() const { return image_; }
  void setImage(const QImage &image);
  QPointF centerOffset() const { return centerOffset_; }
  void setCenterOffset(const QPointF &offset);

  // The callout is owned by the marker view; null clears it.
  MapCalloutView *calloutView() const;
  void setCalloutView(MapCalloutView *callout);
  // A callout made on the first read of calloutView(), so that a map with
  // thousands of markers builds only the callouts that are opened. Replaces
  // any callout or maker set before; setCalloutView() replaces it.
  void setCalloutMaker(std::function<MapCalloutView *()> maker);
  bool hasCalloutMaker() const { return bool(calloutMaker_); }
  bool canShowCallout() const { return canShowCallout_; }
  void setCanShowCallout(bool can) { canShowCallout_ = can; }

  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { selected_ = selected; }

  static QImage defaultPinImage();

 signals:
  void layoutChanged();

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QPointer<MapPointMarker> marker_;
  QString reuseIdentifier_;
  QImage image_;
  QPointF centerOffset_;
  mutable QPointer<MapCalloutView> callout_;
  mutable std::function<MapCalloutView *()> calloutMaker_;
  bool canShowCallout_ = true;
  bool defaultPin_ = false;
  bool selected_ = false;
};
