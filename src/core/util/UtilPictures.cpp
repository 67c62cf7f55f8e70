// Picture fields: "path#width#height" entries joined by ",".
#include "Util.h"

#include "HostConfig.h"
#include "Screen.h"
#include "Value.h"

#include <QStringList>
#include <cmath>

namespace {

struct Entry {
  QString path;
  QStringList fields;
};

// Every reader drops the same entries, so the n-th address and the n-th size
// of one field belong to the same picture. An entry without a path names no
// picture and is dropped too, rather than pointing at the host's root.
QList<Entry> entries(const QVariant &field) {
  QList<Entry> out;
  if (!Value::isString(field)) return out;  // null and missing count as empty
  const QStringList pieces = field.toString().split(',');
  for (const QString &piece : pieces) {
    if (piece.isEmpty() || piece == " ") continue;
    QStringList parts = piece.split('#');
    if (parts.first().trimmed().isEmpty()) continue;
    out.append({parts.first(), parts});
  }
  return out;
}

QString apiBase() { return HostConfig::apiHost(); }
QString imageBase() { return HostConfig::imageHost(); }

QUrl address(const QString &base, const QString &path) { return QUrl(base + path); }

QList<QUrl> addresses(const QVariant &field, const QString &base) {
  QList<QUrl> out;
  for (const Entry &e : entries(field)) out.append(address(base, e.path));
  return out;
}

bool isDrawableLength(double v) { return std::isfinite(v) && v > 0; }

// A finite positive decimal number, or nothing ("inf" and "nan" read as numbers).
std::optional<double> dimension(const QStringList &fields, int index) {
  if (fields.size() <= index) return std::nullopt;
  bool ok = false;
  const double v = fields.at(index).trimmed().toDouble(&ok);
  if (!ok || !isDrawableLength(v)) return std::nullopt;
  return v;
}

}  // namespace

QList<QUrl> Util::getImageUrl(const QVariant &field) { return addresses(field, apiBase()); }

QList<QUrl> Util::getSupplyImageUrl(const QVariant &field) { return addresses(field, imageBase()); }

QList<QUrl> Util::getSupplyBigImageUrl(const QVariant &field) {
  QList<QUrl> out;
  for (const Entry &e : entries(field)) {
    QString full = imageBase() + e.path;
    full.chop(4);
    out.append(QUrl(full + "_da.jpg"));
  }
  return out;
}

QUrl Util::getPerImgUrl(const QString &path) { return address(apiBase(), path); }

QUrl Util::getPerSupplyImgUrl(const QString &path) { return address(imageBase(), path); }

QList<QSizeF> Util::getImageSize(const QVariant &field) { return getImageSize(field, ui::Screen::width()); }

QList<QSizeF> Util::getImageSize(const QVariant &field, double screenWidth) {
  const double maxWidth = screenWidth - 20;
  QList<QSizeF> out;
  for (const Entry &e : entries(field)) {
    const auto w = dimension(e.fields, 1);
    const auto h = dimension(e.fields, 2);
    QSizeF size;
    if (w && h) size = *w > maxWidth ? QSizeF(maxWidth, *h * (maxWidth / *w)) : QSizeF(*w, *h);
    // Size unknown, or one that scales to nothing or to infinity: a square
    // of the full width keeps the picture visible.
    if (!isDrawableLength(size.width()) || !isDrawableLength(size.height())) size = QSizeF(maxWidth, maxWidth);
    out.append(size);
  }
  return out;
}
