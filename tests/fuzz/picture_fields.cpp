// Picture fields: every reader keeps the same entries, and every display size
// is a finite, positive size that fits the screen.
#include "FuzzInput.h"
#include "Util.h"

#include <QSizeF>
#include <QUrl>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput in(data, size);
  const double screenWidth = 240 + in.byte() * 4;
  const QVariant field = QString::fromUtf8(in.pieces(1).first());
  const QList<QUrl> api = Util::getImageUrl(field);
  const QList<QUrl> supply = Util::getSupplyImageUrl(field);
  const QList<QUrl> big = Util::getSupplyBigImageUrl(field);
  const QList<QSizeF> sizes = Util::getImageSize(field, screenWidth);
  FUZZ_CHECK(api.size() == supply.size() && supply.size() == big.size() && big.size() == sizes.size());
  for (const QSizeF &s : sizes) {
    FUZZ_CHECK(std::isfinite(s.width()) && s.width() > 0 && s.width() <= screenWidth - 20);
    FUZZ_CHECK(std::isfinite(s.height()) && s.height() > 0);
  }
  return 0;
}
