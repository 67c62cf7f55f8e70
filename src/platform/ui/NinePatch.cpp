/*
 * Draws a picture in a three by three grid, so that its corners keep their size while the middle
 * grows with the target. draw() cuts each axis separately and then paints the cells.
 * StretchImageView stores a picture with its caps and hands them to draw() on every paint.
 */
#include "NinePatch.h"

#include <QPainter>
#include <algorithm>

namespace ui {

void NinePatch::draw(QPainter &p, const QRect &target, const QImage &img, int leftCap, int topCap) {
  if (img.isNull() || target.isEmpty()) return;
  // Work in the picture's points, so a 2x picture keeps its caps in points.
  const double dpr = img.devicePixelRatio() > 0 ? img.devicePixelRatio() : 1.0;
  const int iw = int(img.width() / dpr), ih = int(img.height() / dpr);
  // Gives four cut positions per axis, in the target and in the picture. With size 20, cap 5 and
  // target 50, b is 14: the picture is cut at 0, 5, 6, 20 and the target at 0, 5, 36, 50, so one
  // point stretches to 31.
  const auto cuts = [](int size, int cap, int targetSize, int out[4], int in[4]) {
    int a = (cap > 0 && cap < size) ? cap : 0;
    int b = a > 0 ? std::max(0, size - a - 1) : 0;
    if (a + b > targetSize) {  // smaller than the caps: shrink them evenly
      const double k = double(targetSize) / double(a + b);
      in[0] = 0, in[1] = a, in[2] = size - b, in[3] = size;
      out[0] = 0, out[1] = int(a * k), out[2] = out[1], out[3] = targetSize;
      return;
    }
    in[0] = 0, in[1] = a, in[2] = a > 0 ? a + 1 : size, in[3] = size;
    if (a == 0) in[2] = size;
    out[0] = 0, out[1] = a, out[2] = targetSize - b, out[3] = targetSize;
    if (a == 0) out[2] = targetSize, out[1] = 0;
  };
  int ox[4], ix[4], oy[4], iy[4];
  cuts(iw, leftCap, target.width(), ox, ix);
  cuts(ih, topCap, target.height(), oy, iy);
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const QRectF dst(target.x() + ox[c], target.y() + oy[r], ox[c + 1] - ox[c], oy[r + 1] - oy[r]);
      const QRectF src(ix[c] * dpr, iy[r] * dpr, (ix[c + 1] - ix[c]) * dpr, (iy[r + 1] - iy[r]) * dpr);
      // Empty cells occur when a cap is 0 or the target is too small for the caps.
      if (dst.width() <= 0 || dst.height() <= 0 || src.width() <= 0 || src.height() <= 0) continue;
      p.drawImage(dst, img, src);
    }
  p.restore();
}

void StretchImageView::setImage(const QImage &img, int leftCap, int topCap) {
  image_ = img;
  leftCap_ = leftCap;
  topCap_ = topCap;
  update();
}

void StretchImageView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  NinePatch::draw(p, rect(), image_, leftCap_, topCap_);
}

}  // namespace ui
