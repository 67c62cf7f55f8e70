#pragma once
// The pin of one post on the supply and demand map: the "gong" (supply) or
// "xu" (demand) picture stretched round the post's first keyword, and the
// post's callout, or an empty 1 x 1 one while the profile is incomplete.
// A map shows thousands of these, so the pin paints its picture and label
// itself (no child widgets) and makes its callout only when first opened.
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QVariantMap>

// MapMarkerView keeps guarded pointers to these, so they must be complete here.
#include "MapCalloutView.h"
#include "MapMarkerView.h"
#include "MapPointMarker.h"

class SupplyAndNeedPaoPaoViewDelegate;

class SupplyPinView : public MapMarkerView {
  Q_OBJECT
 public:
  static const char *const kReuseIdentifier;  // "myAnnotation"

  // A view for a post's marker; null for any other marker (such as the
  // member's position), which keeps the map's own view. The callout's taps
  // go to `delegate`. The label is sized for a map `mapWidth` points wide.
  static MapMarkerView *viewForMarker(MapPointMarker *marker, SupplyAndNeedPaoPaoViewDelegate *delegate,
                                      double mapWidth);

  SupplyPinView(MapPointMarker *marker, const QVariantMap &post, SupplyAndNeedPaoPaoViewDelegate *delegate,
                double mapWidth, QWidget *parent = nullptr);

  // The label of a post: its "keyword" up to the first ",", or
  // "未设置关键字" when it has none.
  static QString labelText(const QVariantMap &post);
  // "gong" for supply ("yl1" 1), "xu" otherwise.
  static QString imageName(const QVariantMap &post);

  // What the pin shows: the label's text and frame, and its picture name.
  QString text() const { return text_; }
  QRectF labelFrame() const { return labelFrame_; }
  QString pictureName() const { return pictureName_; }
  // The picture stretched to the pin's size, as painted.
  QImage stretchedImage() const;
  // Sizes the label for a map now `mapWidth` points wide; the map places
  // the pin again when it lays its markers out.
  void setMapWidth(double mapWidth);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  void fitLabel();
  QString text_;
  QRectF labelFrame_;
  QString pictureName_;
  double u_;  // the map's design factor
  QPixmap rendered_;
};
