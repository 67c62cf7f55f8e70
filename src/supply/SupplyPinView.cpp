#include "SupplyPinView.h"

#include <QLabel>
#include <QPainter>
#include <QtMath>

#include "ImageNamed.h"
#include "MYPointAnnotation.h"
#include "MapCalloutView.h"
#include "NinePatch.h"
#include "SupplyAndNeedPaoPaoView.h"
#include "SupplyViewKit.h"
#include "Util.h"
#include "Value.h"

const char *const SupplyPinView::kReuseIdentifier = "myAnnotation";

namespace SupplyPinViewDrawing {
constexpr int kLeftCap = 3;
constexpr int kTopCap = 5;

// The picture stretched from its caps to `size`, drawn at twice the density.
QImage stretched(const QString &name, const QSize &size) {
  const QImage base = ui::Image::named(name);
  QImage sharp = ui::Image::named(name, base.size() * 2);
  sharp.setDevicePixelRatio(2);
  QImage out(size * 2, QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(2);
  out.fill(Qt::transparent);
  QPainter p(&out);
  ui::NinePatch::draw(p, QRect(QPoint(0, 0), size), sharp, kLeftCap, kTopCap);
  return out;
}
}  // namespace SupplyPinViewDrawing

MapMarkerView *SupplyPinView::viewForMarker(MapPointMarker *marker, SupplyAndNeedPaoPaoViewDelegate *delegate) {
  auto *annotation = qobject_cast<MYPointAnnotation *>(marker);
  if (!annotation) return nullptr;
  return new SupplyPinView(annotation, annotation->info(), delegate);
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
                             QWidget *parent)
    : MapMarkerView(marker, QString::fromLatin1(kReuseIdentifier), parent), label_(new QLabel(this)) {
  const double u = SupplyViewKit::u();
  const QString text = labelText(post);
  const QFont font = SupplyViewKit::font(10 * u);
  const QSizeF measured = Util::sizeWithString(text, QSizeF(1e9, 10 * u), font);
  const int w = qCeil(measured.width()), h = qCeil(measured.height());

  setImage(SupplyPinViewDrawing::stretched(imageName(post), QSize(w + 10, h + 15)));
  label_->setGeometry(QRectF(2.5, 2.5, w + 5, h + 5).toAlignedRect());
  label_->setFont(font);
  label_->setAlignment(Qt::AlignCenter);
  label_->setTextFormat(Qt::PlainText);
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  label_->setPalette(pal);
  label_->setText(text);

  MapCalloutView *callout = nullptr;
  if (SupplyViewKit::profileComplete()) {
    auto *view = new SupplyAndNeedPaoPaoView(post);
    view->setDelegate(delegate);
    callout = new MapCalloutView(view);
  } else {
    // No callout to show until the profile is complete.
    auto *empty = new QWidget;
    empty->resize(1, 1);
    empty->setAttribute(Qt::WA_TranslucentBackground);
    callout = new MapCalloutView(empty);
  }
  setCalloutView(nullptr);
  setCalloutView(callout);
}
