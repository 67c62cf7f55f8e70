#include "SupplyPinView.h"

#include <QHash>
#include <QPainter>
#include <QtMath>

#include "ImageNamed.h"
#include "MYPointAnnotation.h"
#include "NinePatch.h"
#include "Screen.h"
#include "SupplyAndNeedPaoPaoView.h"
#include "SupplyViewKit.h"
#include "Util.h"
#include "Value.h"

const char *const SupplyPinView::kReuseIdentifier = "myAnnotation";

namespace SupplyPinViewDrawing {
constexpr int kLeftCap = 3;
constexpr int kTopCap = 5;

// The picture at twice its density, so a stretched pin stays sharp; made
// once per name, as every pin paints it on every frame.
QImage sharpPicture(const QString &name) {
  static QHash<QString, QImage> made;
  auto it = made.constFind(name);
  if (it != made.cend()) return *it;
  const QImage base = ui::Image::named(name);
  QImage sharp = ui::Image::named(name, base.size() * 2).copy();
  sharp.setDevicePixelRatio(2);
  if (!sharp.isNull()) made.insert(name, sharp);
  return sharp;
}

void paintPin(QPainter &p, const QSize &size, const QString &picture, const QString &text, const QRectF &labelFrame,
              const QFont &font) {
  ui::NinePatch::draw(p, QRect(QPoint(0, 0), size), sharpPicture(picture), kLeftCap, kTopCap);
  p.setPen(Qt::white);
  p.setFont(font);
  p.drawText(labelFrame, Qt::AlignCenter, text);
}
}  // namespace SupplyPinViewDrawing

MapMarkerView *SupplyPinView::viewForMarker(MapPointMarker *marker, SupplyAndNeedPaoPaoViewDelegate *delegate,
                                            double mapWidth) {
  auto *annotation = qobject_cast<MYPointAnnotation *>(marker);
  if (!annotation) return nullptr;
  return new SupplyPinView(annotation, annotation->info(), delegate, mapWidth);
}

QString SupplyPinView::labelText(const QVariantMap &post) {
  const QVariant keyword = post.value(QStringLiteral("keyword"));
  if (SupplyViewKit::isAbsent(keyword)) return QStringLiteral("未设置关键字");
  return Value::str(keyword).section(u',', 0, 0);
}

QString SupplyPinView::imageName(const QVariantMap &post) {
  return Value::intValue(post.value(QStringLiteral("yl1"))) == 1 ? QStringLiteral("gong") : QStringLiteral("xu");
}

SupplyPinView::SupplyPinView(MapPointMarker *marker, const QVariantMap &post, SupplyAndNeedPaoPaoViewDelegate *delegate,
                             double mapWidth, QWidget *parent)
    : MapMarkerView(marker, QString::fromLatin1(kReuseIdentifier), parent),
      text_(labelText(post)),
      pictureName_(imageName(post)),
      u_(ui::Screen::scaledFor(mapWidth)) {
  // Drops the default pin (and its offset); the pin paints itself, centred
  // on the coordinate.
  setImage(QImage());
  fitLabel();

  // The profile state of now decides the callout, as if it were made now.
  const bool complete = SupplyViewKit::profileComplete();
  setCalloutMaker([post, delegate, complete]() -> MapCalloutView * {
    if (!complete) {
      // No callout to show until the profile is complete.
      auto *empty = new QWidget;
      empty->resize(1, 1);
      empty->setAttribute(Qt::WA_TranslucentBackground);
      return new MapCalloutView(empty);
    }
    auto *view = new SupplyAndNeedPaoPaoView(post);
    view->setDelegate(delegate);
    return new MapCalloutView(view);
  });
}

void SupplyPinView::fitLabel() {
  const double u = u_;
  const QSizeF measured = Util::sizeWithString(text_, QSizeF(1e9, 10 * u), SupplyViewKit::font(10 * u));
  const int w = qCeil(measured.width()), h = qCeil(measured.height());
  resize(w + 10, h + 15);
  labelFrame_ = QRectF(2.5, 2.5, w + 5, h + 5);
}

void SupplyPinView::setMapWidth(double mapWidth) {
  const double u = ui::Screen::scaledFor(mapWidth);
  if (u == u_) return;
  u_ = u;
  fitLabel();
}

QImage SupplyPinView::stretchedImage() const {
  QImage out(size() * 2, QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(2);
  out.fill(Qt::transparent);
  QPainter p(&out);
  SupplyPinViewDrawing::paintPin(p, size(), pictureName_, text_, labelFrame_, SupplyViewKit::font(10 * u_));
  return out;
}

void SupplyPinView::paintEvent(QPaintEvent *) {
  // Drawn once into a picture of its own: a pan repaints every pin in sight,
  // and laying out the label each frame would cost more than the frame has.
  const qreal dpr = devicePixelRatioF();
  if (rendered_.isNull() || rendered_.devicePixelRatio() != dpr || rendered_.deviceIndependentSize() != size()) {
    rendered_ = QPixmap(size() * dpr);
    rendered_.setDevicePixelRatio(dpr);
    rendered_.fill(Qt::transparent);
    QPainter r(&rendered_);
    r.setRenderHint(QPainter::SmoothPixmapTransform);
    SupplyPinViewDrawing::paintPin(r, size(), pictureName_, text_, labelFrame_, SupplyViewKit::font(10 * u_));
  }
  QPainter p(this);
  p.drawPixmap(0, 0, rendered_);
}
